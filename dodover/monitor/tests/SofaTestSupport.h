#pragma once

#include "monitor/sofa/SofaHrtfRenderer.h"
#include "zu/testing/Dtft.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace zu::monitor::testing
{

/** A folder under the system's temporary folder, deleted with its content. */
struct ScopedTempFolder
{
    ScopedTempFolder();
    ~ScopedTempFolder();
    juce::File folder;
};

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

using zu::testing::dtft;

/** Level in dB of a response at one frequency (its transform there). */
inline double levelAt(const std::vector<float>& response, double frequency, double sampleRate)
{
    return 20.0 * std::log10(std::abs(dtft(response, frequency, sampleRate)));
}

/** The left and right responses of a renderer's source slot 0. */
struct Hrirs
{
    std::vector<float> left, right;
};

inline Hrirs hrirsOf(SofaHrtfRenderer& renderer)
{
    Hrirs h{std::vector<float>(std::size_t(renderer.getFilterLength())),
            std::vector<float>(std::size_t(renderer.getFilterLength()))};
    renderer.getSourceHrirs(h.left.data(), h.right.data());
    return h;
}

} // namespace zu::monitor::testing
