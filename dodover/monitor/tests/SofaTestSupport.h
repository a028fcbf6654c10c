#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace zu::monitor::testing
{

/** One of the small SOFA files made by tools/make_test_sofa_files.py. */
inline juce::String testSofa(const char* name)
{
    return juce::File(ZU_TEST_SOFA_FOLDER).getChildFile(name).getFullPathName();
}

/** Debian's MIT KEMAR set (libmysofa1's data). */
inline juce::String kemarSofa()
{
    return ZU_KEMAR_SOFA;
}

/** A response's transform at one frequency. */
inline std::complex<double> spectrumAt(const float* response, int length, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (int t = 0; t < length; ++t)
        sum += double(response[t]) * std::polar(1.0, -2.0 * M_PI * frequency * double(t) / sampleRate);
    return sum;
}

/** Level in dB of a response at one frequency (its transform there). */
inline double levelAt(const std::vector<float>& response, double frequency, double sampleRate)
{
    return 20.0 *
           std::log10(std::abs(spectrumAt(response.data(), int(response.size()), frequency, sampleRate)));
}

/** Collects what is written to the standard output and error streams (the
    file descriptors, so C and C++ writers alike) until finish(). */
class CapturedStandardStreams
{
public:
    CapturedStandardStreams();
    ~CapturedStandardStreams();
    std::string finish();

private:
    std::FILE* file = nullptr;
    int saved[2] = {-1, -1};
};

} // namespace zu::monitor::testing
