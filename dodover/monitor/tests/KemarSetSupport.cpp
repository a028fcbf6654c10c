/*
 * Gives the KEMAR tests a converted set on disk and the measurements it came from. The set is
 * expensive to make, so kemarSetStorage keeps a complete one and converts only when files are
 * missing, while convertKemarSet starts from nothing. The measurements are read straight from the
 * SOFA file and do not depend on the set.
 */
#include "monitor/tests/KemarSetSupport.h"
#include "monitor/sofa/SofaFile.h"
#include "monitor/tests/SofaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zu::monitor::testing
{

juce::File kemarSetBase()
{
    // The path is a macro set by the build.
    return juce::File(ZU_KEMAR_SET_BASE);
}

SofaConversionOutcome convertKemarSet()
{
    const auto base = kemarSetBase();
    base.deleteRecursively();
    SofaHrtfRenderer renderer(44100.0);
    return convertSofaToAmbisonicHrirs(renderer, HrtfStorage(base), kemarSofa(), {});
}

const HrtfStorage& kemarSetStorage()
{
    // A local static is initialised once, so completeness is checked at the first call only.
    static const HrtfStorage storage = []
    {
        HrtfStorage kept(kemarSetBase());
        if (!kept.isCompleteSet(kemarSetName()))
        {
            // A failed conversion marks the test as failed but still returns the storage, as a
            // reference has to be returned.
            EXPECT_TRUE(convertKemarSet().succeeded());
        }
        return kept;
    }();
    return storage;
}

std::vector<KemarMeasurement> kemarMeasurements(int rate)
{
    juce::String reason;
    const auto file = SofaFile::open(kemarSofa(), (double)rate, reason);
    if (file == nullptr)
    {
        // A function with a return value cannot use ASSERT, so the failure is recorded and callers
        // get an empty list.
        ADD_FAILURE() << reason;
        return {};
    }

    std::vector<KemarMeasurement> measurements;
    const auto length = (std::size_t)file->getFilterLength();
    const auto correction = file->getLevelCorrection();
    for (int m = 0; m < file->getNumMeasurements(); ++m)
    {
        const auto p = file->getSourcePosition(m);
        KemarMeasurement measurement;
        measurement.azimuth = std::atan2(p[1], p[0]) * 180.0 / M_PI;
        measurement.elevation = std::atan2(p[2], std::hypot(p[0], p[1])) * 180.0 / M_PI;
        for (int receiver = 0; receiver < 2; ++receiver)
        {
            auto& ear = receiver == 0 ? measurement.left : measurement.right;
            const float* response = file->getResponse(m, receiver);
            // Copied, because the response belongs to the file, which is closed on return.
            ear.assign(response, response + length);
            // The same factor the blend test applies to the file's responses, so these values can
            // be compared directly with rendered ones.
            for (auto& sample : ear)
                sample *= correction;
        }
        measurements.push_back(std::move(measurement));
    }
    return measurements;
}

} // namespace zu::monitor::testing
