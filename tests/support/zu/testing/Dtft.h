#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace zu::testing
{

/** The discrete-time Fourier transform of a finite response at a frequency. */
inline std::complex<double> dtft(const float* response, int length, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += (double)response[i] * std::polar(1.0, -w * i);
    return sum;
}

inline std::complex<double> dtft(const std::vector<float>& response, double frequency, double sampleRate)
{
    return dtft(response.data(), (int)response.size(), frequency, sampleRate);
}

} // namespace zu::testing
