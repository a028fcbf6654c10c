#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::monitor
{

/** The two-channel UHJ encoding equations written for SN3D input, whose W is
    3 dB louder than the W the equations assume (so X and Y carry sqrt 2):

        S = 0.9397 W + sqrt2 0.1856 X
        D = sqrt2 0.5099 Xq - 0.342 Wq + sqrt2 0.6555 Y
        left = (S + D) / 2, right = (S - D) / 2

    W, Y, X are the in-phase signals (channels 0, 1, 3 of `inPhase`), Wq and
    Xq the quadrature ones (channels 0 and 3 of `quadrature`), 90 degrees
    apart from them. Overwrites output channels 0 and 1. Audio thread. */
void encodeUhj(const juce::AudioBuffer<float>& inPhase, const juce::AudioBuffer<float>& quadrature,
               juce::AudioBuffer<float>& output, int numSamples);

} // namespace zu::monitor
