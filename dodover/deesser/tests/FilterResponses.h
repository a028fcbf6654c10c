#pragma once

#include "zu/testing/Dtft.h"
#include "zu/testing/LinkwitzRileyResponses.h"

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace zu::deesser::testing
{

using Complex = std::complex<double>;
using zu::testing::dtft;
using zu::testing::linkwitzRileyHighPass;
using zu::testing::linkwitzRileyLowPass;

inline constexpr double pi = 3.14159265358979323846;

/** The response of a biquad {b0, b1, b2, a0, a1, a2} at a frequency. */
inline Complex biquadResponse(const std::array<float, 6>& c, double frequency, double sampleRate)
{
    const Complex zInv = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
    return ((double)c[0] + (double)c[1] * zInv + (double)c[2] * zInv * zInv) /
           ((double)c[3] + (double)c[4] * zInv + (double)c[5] * zInv * zInv);
}

/** Frequencies from 20 Hz to just below Nyquist, a third of an octave apart, with DC and Nyquist. */
inline std::vector<double> testFrequencies(double sampleRate)
{
    std::vector<double> frequencies{0.0};
    for (double f = 20.0; f < sampleRate / 2; f *= std::pow(2.0, 1.0 / 3.0))
        frequencies.push_back(f);
    frequencies.push_back(sampleRate / 2);
    return frequencies;
}

inline double toDecibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

} // namespace zu::deesser::testing
