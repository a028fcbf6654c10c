/*
 * Checks how the ambisonic order that a signal really carries is found from its blocks. A detector
 * record keeps the last order, a call counter and a period between calls of detectAmbisonicOrder.
 * A call that is due analyses the block, a silent block or a skipped call keeps the recorded
 * order, and the channel count limits the answer either way. The tests write the record directly
 * to choose the starting order, and use a fresh or prepared detector when the next call has to
 * analyse.
 */
#include "zu/AmbisonicOrderDetector.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

// A block whose components of the listed orders carry noise, all else silent.
template <typename SampleType>
juce::AudioBuffer<SampleType> blockWithOrders(int numChannels, const std::vector<int>& orders,
                                              int numSamples = 256)
{
    juce::AudioBuffer<SampleType> buffer(numChannels, numSamples);
    buffer.clear();
    juce::AudioBuffer<SampleType> noise(1, numSamples);
    std::uint32_t seed = 1;
    // Order n fills the channels from n * n up to (n + 1) * (n + 1) - 1, so order 2 fills 4 to 8.
    // A narrower buffer cuts the range off: with 3 channels, order 1 fills just 1 and 2.
    for (int order : orders)
        for (int acn = zu::channelsForOrder(order - 1);
             acn < zu::channelsForOrder(order) && acn < numChannels; ++acn)
        {
            // The seed moves on with each channel, so the components carry different noise, and
            // the same arguments give the same block in each run.
            zu::testing::fillNoise(noise, SampleType(0.5), seed++);
            buffer.copyFrom(acn, 0, noise, 0, 0, numSamples);
        }
    return buffer;
}

// Runs a single call on a new detector. The first call analyses, so the result shows the analysis
// and not the schedule; previous is the order a silent block falls back to.
template <typename SampleType>
int detectOnce(int numChannels, const std::vector<int>& orders, int previous = 7)
{
    zu::AmbisonicOrderDetector detector;
    detector.detectedOrder = previous;
    return zu::detectAmbisonicOrder(detector, blockWithOrders<SampleType>(numChannels, orders));
}

struct DetectionCase
{
    const char* name;
    int channels;
    std::vector<int> orders;
    // The order in the record before the call. Silent blocks return it, limited to the channels; a
    // block with signal may move it up or down.
    int previous;
    int expected;
};

class Detection : public testing::TestWithParam<DetectionCase>
{
};

// Both sample types have to find the same order, as hosts may process in float or double.
TEST_P(Detection, FindsTheOrderTheBlockCarries)
{
    const auto& c = GetParam();
    EXPECT_EQ(detectOnce<float>(c.channels, c.orders, c.previous), c.expected);
    EXPECT_EQ(detectOnce<double>(c.channels, c.orders, c.previous), c.expected);
}

// With 3 channels the limit is order 0, so a recorded 7 comes down to 0 while a recorded -1 stays
// at -1. No channels give -1. The 196 channels of the widest case could hold order 13, yet the
// answer stops at 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Detection,
    testing::Values(DetectionCase{"FullSeventhOrder", 64, {0, 1, 2, 3, 4, 5, 6, 7}, 7, 7},
                    DetectionCase{"OrdersFiveToSevenMuted", 64, {0, 1, 2, 3, 4}, 7, 4},
                    DetectionCase{"OneSilentOrderInsideDoesNotStop", 64, {0, 1, 2, 3, 5, 6, 7}, 7, 7},
                    DetectionCase{"FirstOrderOnly", 64, {0, 1}, 7, 1},
                    DetectionCase{"FirstOrderOnlyFromBelow", 64, {0, 1}, 0, 1},
                    DetectionCase{"RaisedByAnAnalysisWithSignal", 64, {0, 1, 2, 3}, 1, 3},
                    DetectionCase{"SilentInputKeepsTheOrder", 64, {}, 5, 5},
                    DetectionCase{"SilentFirstBlockOn64Channels", 64, {}, 7, 7},
                    DetectionCase{"SilentFirstBlockOn16ChannelsIsCapped", 16, {}, 7, 3},
                    // A single silent order at the cap keeps what was found below it.
                    DetectionCase{"NineChannelsFirstOrderContentKeepsTwo", 9, {0, 1}, 7, 2},
                    DetectionCase{"TopOrderSilentAtCap", 16, {0, 1, 2}, 7, 2},
                    DetectionCase{"TenthOrder", 121, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 10},
                    DetectionCase{"OnlyWSignalGivesOrderOne", 64, {0}, 7, 1},
                    DetectionCase{"NoChannels", 0, {}, 7, -1},
                    DetectionCase{"ThreeChannels", 3, {0, 1}, 7, 0},
                    DetectionCase{"ThreeChannelsAfterMinusOne", 3, {0, 1}, -1, -1},
                    DetectionCase{"EightChannels", 8, {0, 1, 2}, 7, 1},
                    // Wider than any layout of the family: never past order 10.
                    DetectionCase{
                        "WiderThanTenthOrder", 196, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10, 10}),
    [](const auto& p) { return std::string(p.param.name); });

// Order 2 has the degrees -2 to 2 on ACN 4 to 8, so its outer and centre degrees are ACN 4, 6 and
// 8.
TEST(Detection, LooksOnlyAtTheOuterAndCentreDegreesAboveOrderOne)
{
    // Order 2 present only in its m = -1 and +1 components (ACN 5 and 7): not seen.
    auto buffer = blockWithOrders<float>(64, {0, 1});
    juce::AudioBuffer<float> noise(1, buffer.getNumSamples());
    zu::testing::fillNoise(noise, 0.5f, 99);
    buffer.copyFrom(5, 0, noise, 0, 0, noise.getNumSamples());
    buffer.copyFrom(7, 0, noise, 0, 0, noise.getNumSamples());

    zu::AmbisonicOrderDetector detector;
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, buffer), 1);

    // One of ACN 4, 6, 8 is enough.
    buffer.copyFrom(8, 0, noise, 0, 0, noise.getNumSamples());
    // A new record makes the next call analyse again. With the used one, the second call would be
    // skipped and return the 1 found before.
    detector = {};
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, buffer), 2);
}

// Pins the comparison with the threshold as strict: a mean level equal to it still counts as
// silence, both for the block as a whole and for a single order.
TEST(Detection, LevelExactlyAtTheThresholdIsSilent)
{
    const float threshold = (float)zu::orderSilenceThreshold;
    juce::AudioBuffer<float> buffer(16, 64);
    buffer.clear();
    for (int i = 0; i < 64; ++i)
        buffer.setSample(0, i, 2.0f * threshold); // (sum0 + sum1) / 2 is exactly the threshold

    zu::AmbisonicOrderDetector detector;
    detector.detectedOrder = 2;
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, buffer), 2) << "silent block keeps the order";

    for (int i = 0; i < 64; ++i)
        buffer.setSample(4, i, threshold); // order 2 at exactly the threshold: silent
    // Raises channel 0 to 20 times the threshold, so orders 0 and 1 together average 10 times the
    // threshold and the block is no longer silent. Order 2 stays at the threshold, and order 3 is
    // empty.
    buffer.applyGain(0, 0, 64, 10.0f);
    detector = {};
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, buffer), 1) << "orders 2 and 3 silent";
}

// Comparisons with NaN are false, so the outcome depends on how the level test is phrased. Here
// NaN has to count as loud: channel 0 makes the block audible and channel 9, the first of order 3,
// raises the result from 0 to 3.
TEST(Detection, NotANumberCountsAsSignal)
{
    auto buffer = blockWithOrders<float>(16, {});
    buffer.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(9, 3, std::numeric_limits<float>::quiet_NaN());
    zu::AmbisonicOrderDetector detector;
    detector.detectedOrder = 0;
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, buffer), 3);
}

TEST(Detection, EmptyOrClearedBlocksAreSilent)
{
    zu::AmbisonicOrderDetector detector;
    detector.detectedOrder = 2;
    // A block without samples has no level to average, and has to leave the order alone.
    juce::AudioBuffer<float> empty(16, 0);
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, empty), 2);

    auto cleared = blockWithOrders<float>(16, {0, 1, 2, 3});
    // JUCE marks a cleared buffer as clear. The noise written before must not be found any more,
    // so the recorded 1 stays although four orders were filled.
    cleared.clear();
    detector = {};
    detector.detectedOrder = 1;
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, cleared), 1);
}

//==============================================================================
// Which calls of a run analyse: the block is first order, the record says 3,
// so an analysed call answers 1 and a skipped one the value before it.
std::vector<int> analysedCalls(int period, int numCalls)
{
    zu::AmbisonicOrderDetector detector;
    detector.period = period;
    const auto firstOrder = blockWithOrders<float>(64, {0, 1});
    std::vector<int> analysed;
    for (int call = 1; call <= numCalls; ++call)
    {
        // Set anew before each call, since an analysed call leaves 1 behind, and the skipped calls
        // after it would then look analysed too.
        detector.detectedOrder = 3;
        if (zu::detectAmbisonicOrder(detector, firstOrder) == 1)
            analysed.push_back(call);
    }
    return analysed;
}

// A period of 10 puts ten calls between two analyses, the first of which comes at once and not
// after a full period.
TEST(Schedule, AnalysesOnTheFirstCallThenEveryPeriodCalls)
{
    EXPECT_EQ(analysedCalls(10, 31), (std::vector<int>{1, 11, 21, 31}));
}

// With a period of 1 one call is still skipped between two analyses, so the distance is 2 calls,
// unlike the 10 for a period of 10.
TEST(Schedule, PeriodOneAnalysesEverySecondCall)
{
    EXPECT_EQ(analysedCalls(1, 7), (std::vector<int>{1, 3, 5, 7}));
}

TEST(Schedule, FollowsTheLengthOfTheBlocksNotTheAnnouncedMaximum)
{
    // 64-sample blocks at 48 kHz analyse every 75 blocks (100 ms), whether
    // the host announced 64 samples or 8192; blocks of the announced size
    // keep the announced schedule.
    const auto firstOrder = blockWithOrders<float>(64, {0, 1}, 64);
    const auto fullLength = blockWithOrders<float>(64, {0, 1}, 8192);
    // The hold of 100 ms is 4800 samples at 48 kHz, and 4800 / 64 = 75 calls, hence 1, 76 and 151.
    // Counting calls against the announced 8192 samples would analyse far more often.
    for (int announced : {64, 8192})
    {
        zu::AmbisonicOrderDetector detector;
        zu::prepareOrderDetector(detector, 48000.0, announced, 100.0f);
        std::vector<int> analysed;
        for (int call = 1; call <= 160; ++call)
        {
            detector.detectedOrder = 3;
            if (zu::detectAmbisonicOrder(detector, firstOrder) == 1)
                analysed.push_back(call);
        }
        EXPECT_EQ(analysed, (std::vector<int>{1, 76, 151})) << "announced " << announced;
    }

    // A block of 8192 samples lasts about 171 ms, longer than the hold, so the period is 1 and
    // every second call analyses.
    zu::AmbisonicOrderDetector detector;
    zu::prepareOrderDetector(detector, 48000.0, 8192, 100.0f);
    std::vector<int> analysed;
    for (int call = 1; call <= 5; ++call)
    {
        detector.detectedOrder = 3;
        if (zu::detectAmbisonicOrder(detector, fullLength) == 1)
            analysed.push_back(call);
    }
    EXPECT_EQ(analysed, (std::vector<int>{1, 3, 5}));
}

// The second call does not analyse, yet the answer falls from 7 to 2 because 9 channels hold no
// more. Callers can thus use the order for channel loops after any call.
TEST(Schedule, CapAppliesOnEveryCallAnalysedOrNot)
{
    zu::AmbisonicOrderDetector detector;
    const auto full = blockWithOrders<float>(64, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, full), 7);
    const auto narrow = blockWithOrders<float>(9, {0, 1, 2});
    EXPECT_EQ(zu::detectAmbisonicOrder(detector, narrow), 2) << "second call, not analysed";
}

struct PreparationCase
{
    double sampleRate;
    int blockSize;
    float holdMs;
    int period;
};

class Preparation : public testing::TestWithParam<PreparationCase>
{
};

TEST_P(Preparation, SetsThePeriodFromTheHoldTime)
{
    const auto& c = GetParam();
    zu::AmbisonicOrderDetector detector;
    // Both fields start with values other than their defaults, so the checks show that preparing
    // resets the counter and leaves the order untouched.
    detector.callCounter = 4;
    detector.detectedOrder = 2;
    zu::prepareOrderDetector(detector, c.sampleRate, c.blockSize, c.holdMs);
    EXPECT_EQ(detector.period, c.period);
    EXPECT_EQ(detector.callCounter, 0);
    EXPECT_EQ(detector.detectedOrder, 2) << "preparation keeps the order";
}

// The period is the number of whole blocks in the hold, at least 1: 4800 / 512 = 9.4 gives 9, and
// 8820 / 512 = 17.2 gives 17. A block size or sample rate that is not positive also gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, Preparation,
                         testing::Values(PreparationCase{48000.0, 512, 100.0f, 9},  // 10.67 ms blocks
                                         PreparationCase{48000.0, 480, 100.0f, 10}, // exactly 10 ms
                                         PreparationCase{44100.0, 512, 200.0f, 17}, // the equaliser's hold
                                         PreparationCase{48000.0, 8192, 100.0f, 1}, // longer than the hold
                                         PreparationCase{48000.0, 3, 100.0f, 1600},
                                         PreparationCase{48000.0, 0, 100.0f, 1}, // no division by zero
                                         PreparationCase{48000.0, -5, 100.0f, 1},
                                         PreparationCase{0.0, 512, 100.0f, 1}));

} // namespace
