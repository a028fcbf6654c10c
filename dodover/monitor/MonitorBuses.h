#pragma once

#include "zu/AmbisonicBuses.h"

namespace zu::monitor
{

/** The monitor's own buses: an ambisonic input of order 7 ("7th Order
    input") and one "Stereo Output". A wrapper that carries a 64-channel bus
    intact (AAX) gets one order-7 input bus; JUCE 7.0.5's VST3 wrapper, which
    carries at most 16 channels per bus faithfully, gets the family's four
    order-3 input buses (ACN 0-15, 16-31, 32-47, 48-63). */
BusesProperties makeMonitorBuses(const HostEnvironment& host = currentHost());

/** The monitor's layout rule: output bus 0 stereo (tested first) and input
    bus 0 ambisonic of order 1 to 7, no wider than the wrapper carries
    intact. Later buses are not examined. */
bool isMonitorLayoutSupported(const juce::AudioProcessor::BusesLayout& layout,
                              int largestFaithfulBusChannels = currentHost().largestFaithfulBusChannels());

/** How many of the layout's input channels form one ambisonic signal in ACN
    order: input bus 0, followed by further buses only while bus 0 and every
    bus so far are full order-3 buses of 16 channels (the split VST3 input).
    At most 64. */
int ambisonicInputChannels(const juce::AudioProcessor::BusesLayout& layout);

} // namespace zu::monitor
