#pragma once

#include "zu/HostEnvironment.h"

namespace zu
{

namespace detail
{
// AudioProcessor keeps its bus description types protected; this exposes them
// to the builder (never instantiated).
struct BusTypes : juce::AudioProcessor
{
    using juce::AudioProcessor::BusesProperties;
    using juce::AudioProcessor::BusProperties;
};
} // namespace detail

/** The description of a processor's buses that its base constructor takes. */
using BusesProperties = detail::BusTypes::BusesProperties;
using BusProperties = detail::BusTypes::BusProperties;

/** The ambisonic channel set of an order: (order + 1)^2 channels, ACN order,
    SN3D. JUCE 7.0.5 has channel types only up to ACN 35 (order 5); orders 6
    and above are a discrete set of the same width, so "ambisonic order 7"
    and "64 discrete channels" are the same set there. */
juce::AudioChannelSet ambisonicChannelSet(int order);

/** True when the host is Reaper with a major version of 7 or more, the one
    case that gets the 10th-order layout. */
bool isReaper7OrLater(const HostEnvironment& host);

/** The buses of every processor but the monitor's, from the wrapper and the
    host: AAX one order-7 bus each way; VST3 (and Audio Unit) four order-3
    buses each way, or in Reaper 7 and later five buses each way of orders 7,
    3, 3, 3 and 2 when the wrapper carries a 64-channel bus intact; any other
    wrapper none. Inputs first. */
BusesProperties makeAmbisonicBuses(const HostEnvironment& host = currentHost());

/** The largest order the processors handle, agreeing with
    makeAmbisonicBuses: AAX 7; VST3 or Audio Unit 10 in the 10th-order case,
    else 7; any other wrapper 0. */
int getMaxAmbisonicOrder(juce::AudioProcessor::WrapperType wrapperType,
                         const HostEnvironment& host = currentHost());

/** The layout rule shared by every processor but the monitor's.

    In Reaper with exactly five buses each way: exactly orders 7, 3, 3, 3, 2
    on both sides. Otherwise input bus 0 must be ambisonic of order 1 to 7 or
    64 discrete channels, and output bus 0 the same set; later buses are not
    examined. A bus wider than the wrapper carries intact is refused. */
bool isAmbisonicLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, bool isReaperHost,
                                int largestFaithfulBusChannels = currentHost().largestFaithfulBusChannels());

} // namespace zu
