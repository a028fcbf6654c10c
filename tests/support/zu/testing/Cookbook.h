#pragma once

#include <array>

namespace zu::testing
{

/** The filter types of R. Bristow-Johnson's "Audio EQ Cookbook". */
enum class CookbookType
{
    lowPass,
    highPass,
    bandPass, // constant 0 dB peak gain
    notch,
    peak,
    lowShelf,
    highShelf
};

/** {b0, b1, b2, a0, a1, a2} of a cookbook design, in double precision,
    written from the cookbook's formulas (A = 10^(dB/40), alpha = sin w0 / 2Q). */
std::array<double, 6> cookbookBiquad(CookbookType type, double sampleRate, double frequency, double q,
                                     double gainDb = 0.0);

/** |H(e^jw)| of a {b0, b1, b2, a0, a1, a2} set at a frequency in Hz. */
double biquadMagnitude(const std::array<double, 6>& coefficients, double frequency, double sampleRate);

/** The amplitude of the sinusoid of a known frequency that fits the samples
    best (least squares on sine and cosine): exact for a steady sinusoid of
    any length, unlike an RMS over a part of a period. */
double fittedSineAmplitude(const float* samples, int numSamples, double frequency, double sampleRate);

} // namespace zu::testing
