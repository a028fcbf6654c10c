#pragma once

#include <array>

namespace zu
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

/** Two cascaded first-order Butterworth sections each (bilinear transform,
    prewarped to the crossover), sharing the double pole (k - 1) / (k + 1),
    k = tan(pi fc / fs), in single precision: both halves are 6.02 dB down
    at the crossover and LP - HP is an all-pass. */
LinkwitzRiley2 designLinkwitzRiley2(float crossoverHz, float sampleRate);

} // namespace zu
