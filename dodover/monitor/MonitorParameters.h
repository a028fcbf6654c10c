#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::monitor
{

/** The decoding methods, numbered as the "method" parameter holds them. */
enum class MonitorMethod
{
    stereo = 0,
    uhjIir = 1,
    uhjFir = 2,
    binaural = 3
};

/** The integer value of a "method" parameter value, truncated toward zero. */
inline int methodNumber(float value)
{
    return (int)value;
}

/** The display text of a "method" value: "Stereo Decode", "UHJ Super Stereo
    (IIR)", "UHJ Super Stereo (FIR)", "Binaural", or empty for any other. */
juce::String methodToText(float value, int maximumLength);

/** "method" (0 to 3, step 1, default 3) then "gain_dB" (-60 to 24 dB, step
    0.1, default 0). */
juce::AudioProcessorValueTreeState::ParameterLayout makeMonitorParameterLayout();

/** Latency of the FIR UHJ method in samples: the Hilbert filter's centre tap. */
inline constexpr int firUhjLatencySamples = 128;

/** The latency a method requires. */
inline int latencyForMethod(int method)
{
    return method == (int)MonitorMethod::uhjFir ? firUhjLatencySamples : 0;
}

} // namespace zu::monitor
