#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::delay
{

/** Taps of the delay; every per-tap loop runs over this. */
inline constexpr int numTaps = 5;

/** The ID of a tap parameter: "Delay", the 0-based tap index, the suffix
    ("_time", "_syncFactor", "_sync", "_dBgain", "_dBfeedback", "_yaw",
    "_pitch", "_roll", "_bypass"). */
juce::String tapParameterId(int tap, const juce::String& suffix);

/** The delay's 47 parameters in host order: "dryGain_dB", "wetGain_dB", then
    the nine parameters of each tap. */
juce::AudioProcessorValueTreeState::ParameterLayout createDelayParameterLayout();

} // namespace zu::delay
