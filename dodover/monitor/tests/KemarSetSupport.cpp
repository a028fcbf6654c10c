#include "monitor/tests/KemarSetSupport.h"
#include "monitor/tests/SofaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zu::monitor::testing
{

juce::File kemarSetBase()
{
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
    static const HrtfStorage storage = []
    {
        HrtfStorage kept(kemarSetBase());
        if (!kept.isCompleteSet(kemarSetName()))
        {
            EXPECT_TRUE(convertKemarSet().succeeded());
        }
        return kept;
    }();
    return storage;
}

std::vector<KemarMeasurement> kemarMeasurements(int rate)
{
    return libmysofaMeasurements(kemarSofa(), (double)rate);
}

} // namespace zu::monitor::testing
