#pragma once

#include "zu/LinkwitzRiley.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zu::monitor
{

/** `length` samples of the signal through the biquad, direct form I from
    rest: y[t] = b0 x[t] + b1 x[t-1] + b2 x[t-2] - a1 y[t-1] - a2 y[t-2]
    (a[0] is taken as 1). */
std::vector<float> applyBiquad(const float* signal, const BiquadTerms& b, const BiquadTerms& a, int length);

/** The SOFA conversion's dual-band weighting of SH HRIRs of an order (1 to
    10): each ACN channel i of degree n becomes LP + w_N[n] HP at the
    order's crossover, with the order's stored high-band weights. Returns
    (order + 1)^2 channels of the input's length; input channels beyond
    those are ignored, missing ones come out silent. No channels for an order
    without a table. Worker thread: allocates. */
juce::AudioBuffer<float> applyDualBandWeighting(const juce::AudioBuffer<float>& channels, double sampleRate,
                                                int order);

} // namespace zu::monitor
