#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::monitor
{

/** The embedded default HRIR set for an order (1 to 7) and a supported rate
    in Hz: (order + 1)^2 channels of left-ear responses in ACN order (SN3D),
    read with the framework's WAV reader straight from the module's memory.
    Empty for any other order or rate. Not for the audio thread. */
juce::AudioBuffer<float> readEmbeddedHrir(int order, int rate);

} // namespace zu::monitor
