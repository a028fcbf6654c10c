#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::rotator
{

/** The largest update-rate exponent: up to 2^9 sub-blocks per host block. */
inline constexpr int maxUpdateExponent = 9;

/** The rotator's ten parameters in layout order: "yaw", "pitch", "roll"
    (degrees, -180 to 180 in 0.1 steps), "updateRate", "microMovements",
    "enableConnection", "oscConnect", and the boolean flips "yawFlip",
    "pitchFlip", "rollFlip". */
juce::AudioProcessorValueTreeState::ParameterLayout createRotatorParameterLayout();

/** The state property that keeps the OSC port across sessions. */
inline const juce::Identifier oscPortProperty{"oscPortNumber"};

/** Sets a parameter the way a host would see a user change it (notifying
    listeners and the host); not for the audio thread. */
void setThroughState(juce::AudioProcessorValueTreeState& parameters, const char* id, float value);

} // namespace zu::rotator
