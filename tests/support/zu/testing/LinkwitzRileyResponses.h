#pragma once

#include <cmath>
#include <complex>

namespace zu::testing
{

/** s of the analog prototype at the frequency the bilinear transform maps f
    to, for an edge at sample rate fs: j tan(pi f / fs) / tan(pi edge / fs). */
inline std::complex<double> warpedS(double f, double edge, double fs)
{
    return {0.0, std::tan(M_PI * f / fs) / std::tan(M_PI * edge / fs)};
}

/** The analog second-order Linkwitz-Riley halves 1 / (1 + s)^2 and
    s^2 / (1 + s)^2 at warpedS: what a bilinear design should match. */
inline std::complex<double> linkwitzRileyLowPass(double f, double edge, double fs)
{
    const auto s = warpedS(f, edge, fs);
    return 1.0 / ((1.0 + s) * (1.0 + s));
}

inline std::complex<double> linkwitzRileyHighPass(double f, double edge, double fs)
{
    const auto s = warpedS(f, edge, fs);
    return s * s / ((1.0 + s) * (1.0 + s));
}

} // namespace zu::testing
