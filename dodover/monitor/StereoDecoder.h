#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::monitor
{

/** Decodes first-order input to two cardioids facing left and right:
    left = (W + Y) / 2, right = (W - Y) / 2, added into output channels 0 and
    1 (cleared by the caller). `input` holds W, Y, Z, X in its channels 0 to
    3 (ACN, SN3D). Audio thread. */
void decodeStereo(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples);

} // namespace zu::monitor
