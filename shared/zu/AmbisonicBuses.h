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

/** True when the host is Reaper with a major version of 7 or more, the one
    case that gets the 10th-order layout. */
bool isReaper7OrLater(const HostEnvironment& host);

/** The buses of every processor but the monitor's, from the wrapper and the
    host, all ambisonic (ACN, SN3D): in Reaper 7 and later (VST3 or Audio
    Unit) five buses each way of orders 7, 3, 3, 3 and 2; otherwise, AAX and
    VST3 alike, one order-7 bus each way, since hosts that take every bus
    after the first for a side chain would silence orders 4 to 7; any other
    wrapper none. Inputs first. */
BusesProperties makeAmbisonicBuses(const HostEnvironment& host = currentHost());

/** The largest order the processors handle, agreeing with
    makeAmbisonicBuses: 10 in Reaper 7 and later (VST3 or Audio Unit), 7 for
    AAX and every other VST3 host, 0 for any other wrapper. */
int getMaxAmbisonicOrder(juce::AudioProcessor::WrapperType wrapperType,
                         const HostEnvironment& host = currentHost());

/** The layout rule shared by every processor but the monitor's.

    In Reaper with exactly five buses each way: exactly orders 7, 3, 3, 3, 2
    on both sides. Otherwise input bus 0 must be ambisonic of order 1 to 7 or
    64 discrete channels, and output bus 0 the same set; later buses are not
    examined. */
bool isAmbisonicLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, bool isReaperHost);

} // namespace zu
