#include "monitor/sofa/SofaReaderProcess.h"
#include "monitor/tests/SadieSetSupport.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// The tool's file holds each WAV file's measurement as it is, in the order
// of their names, the repeated zenith included.
TEST(SadieSet, TheSofaFileHoldsEveryMeasurementOfTheWavFilesWithTheZenithSixTimes)
{
    const auto wavs = sadieWavMeasurements();
    ASSERT_EQ(wavs.size(), 1555u);
    const auto read = readSofaFile(sadieSet().sofaPath);
    ASSERT_TRUE(read.measurements.has_value()) << read.reason;
    const auto& s = *read.measurements;
    ASSERT_EQ(s.measurements, wavs.size());
    ASSERT_EQ(s.samples, 256u);
    EXPECT_EQ(s.sampleRate, 48000.0);
    std::set<double> zenithAzimuths;
    for (std::uint64_t m = 0; m < s.measurements; ++m)
    {
        SCOPED_TRACE(juce::String(wavs[m].azimuth) + ", " + juce::String(wavs[m].elevation));
        const auto direction = zu::testing::directionFromDegrees(wavs[m].azimuth, wavs[m].elevation);
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(s.sourcePositions[3 * m + (std::uint64_t)i], direction[(std::size_t)i], 1e-12);
        for (std::uint64_t t = 0; t < s.samples; ++t)
        {
            ASSERT_EQ(s.response(m, 0)[t], wavs[m].left[t]);
            ASSERT_EQ(s.response(m, 1)[t], wavs[m].right[t]);
        }
        if (wavs[m].elevation == 90.0)
            zenithAzimuths.insert(wavs[m].azimuth);
    }
    EXPECT_EQ(zenithAzimuths, (std::set<double>{0.0, 90.0, 94.0, 180.0, 270.0, 316.0}));
}

// Orders 1 to 10, from 100 Hz up to the order's crossover and up to 690 Hz
// (the first crossover), against the 1555 measurements, the six of the
// zenith each on its own. The set holds the left ear, the right is its
// mirror: the KU100 and its measurements are not quite symmetric, and the
// right ears of the measurements differ from the left ears of their mirrored
// directions by -25 dB to 690 Hz and -19 dB to 6086 Hz in the same measure,
// which bounds the right ear's figures from below.
TEST(SadieSet, EachOrderDecodedAtTheMeasuredDirectionsMatchesBothEarsBelowItsCrossover)
{
    const DecodingBounds bounds{
        {-19.0, -18.5, -17.0, -16.5, -15.5, -16.5, -16.5, -14.5, -16.0, -16.0},
        {-17.0, -16.0, -15.0, -14.5, -13.0, -13.5, -13.5, -12.5, -13.0, -13.0},
        {-19.0, -22.0, -24.0, -25.0, -27.0, -29.0, -30.5, -29.5, -31.5, -33.0},
        {-17.0, -18.5, -20.0, -20.5, -22.0, -23.0, -23.5, -23.5, -24.0, -24.5},
    };
    expectDecodedSetNearMeasurements(sadieSet(), {48000, 192000}, sadieMeasurements, 1555, bounds,
                                     "SADIE KU100");
}

} // namespace
