#pragma once

#include "zu/AmbisonicBuses.h"

namespace zu::monitor
{

/** The monitor's own buses, whatever the wrapper or host: one ambisonic
    input of order 7 ("7th Order input", 64 channels) and one "Stereo
    Output". */
BusesProperties makeMonitorBuses();

/** The monitor's layout rule: output bus 0 stereo (tested first) and input
    bus 0 ambisonic of order 1 to 7. Later buses are not examined. */
bool isMonitorLayoutSupported(const juce::AudioProcessor::BusesLayout& layout);

/** How many of the layout's input channels carry the ambisonic signal: those
    of input bus 0, at most 64. */
int ambisonicInputChannels(const juce::AudioProcessor::BusesLayout& layout);

} // namespace zu::monitor
