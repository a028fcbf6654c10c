#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace zu::monitor
{

/** b0, b1, b2 or 1, a1, a2 of a biquad. */
using BiquadTerms = std::array<float, 3>;

/** A second-order Linkwitz-Riley crossover: low-pass and high-pass
    numerators over one shared denominator. */
struct LinkwitzRiley2
{
    BiquadTerms lowPass;
    BiquadTerms highPass;
    BiquadTerms denominator;
};

/** The pair of two cascaded first-order Butterworth sections each (bilinear
    transform, prewarped to the crossover), sharing the double pole
    (k - 1) / (k + 1), k = tan(pi fc / fs): both are 6.02 dB down at the
    crossover and LP - HP is an all-pass. */
LinkwitzRiley2 designLinkwitzRiley2(float crossoverHz, float sampleRate);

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
