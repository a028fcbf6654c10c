/*
 * Checks the W-channel detector in float and double, and the gain smoother, mostly against
 * closed-form values. The detector tests fill a DynamicsState for 48 kHz, build a step from one of
 * its coefficients and carry the level from call to call themselves, as the step keeps none. The
 * smoother is tested through single calls.
 */
#include "dynamics/DynamicsState.h"
#include "dynamics/GainSmoother.h"
#include "dynamics/LevelDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace zu::dynamics;

template <typename Real>
class WChannelDetector : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(WChannelDetector, Precisions);

TYPED_TEST(WChannelDetector, RmsModeSettlesAtTheRmsOfASine)
{
    using Real = TypeParam;
    DynamicsState<Real> state;
    setDetectorCoefficients(state, 48000.0);

    // 1 kHz at 48 kHz for 0.5 s: the 10 ms average has long settled; the
    // ripple at twice the frequency is a few per cent.
    const DetectorStep<Real, LevelDetection::rms> step(state.rmsCoeff);
    Real level = 0, lowest = 10, highest = 0;
    for (int i = 0; i < 24000; ++i)
    {
        const float x = 0.5f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
        level = step(level, x);
        // Sample 23040 is 48 time constants in; the remaining 960 samples cover 20 whole sine
        // periods, so both ripple extremes are caught.
        if (i >= 23040)
        {
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
        }
    }
    EXPECT_NEAR(0.5 * (lowest + highest), 0.5 / std::sqrt(2.0), 2e-3);
    EXPECT_LT(highest - lowest, 0.05 * 0.5 / std::sqrt(2.0));
}

TYPED_TEST(WChannelDetector, RmsModeAveragesTheSquareOverTenMilliseconds)
{
    using Real = TypeParam;
    DynamicsState<Real> state;
    setDetectorCoefficients(state, 48000.0);

    // A unit step: the mean square reaches 1 - 1/e after one time constant.
    const DetectorStep<Real, LevelDetection::rms> step(state.rmsCoeff);
    Real level = 0;
    for (int i = 0; i < 480; ++i)
        level = step(level, 1.0f);
    // With coefficient c the squared level after n steps is 1 - c^n; c = exp(-1/480) gives 1 - 1/e
    // = 0.632 at n = 480. The step returns the root, hence the square here.
    EXPECT_NEAR((double)(level * level), 1.0 - std::exp(-1.0), 1e-4);
}

TYPED_TEST(WChannelDetector, PeakModeFollowsTheMagnitudeWithinAFewSamples)
{
    using Real = TypeParam;
    DynamicsState<Real> state;
    setDetectorCoefficients(state, 48000.0);

    // 25 microseconds is 1.2 samples at 48 kHz.
    const DetectorStep<Real, LevelDetection::peak> step(state.peakCoeff);
    Real level = 0;
    for (float x : {-0.8f, -0.8f, -0.8f, -0.8f, -0.8f, -0.8f})
        level = step(level, x);
    // Each step leaves exp(-1/1.2) = 0.435 of the gap, so six leave exp(-5) of it, about 0.0054
    // below 0.8; the factor 1.01 allows for rounding.
    EXPECT_NEAR((double)level, 0.8, 0.8 * std::exp(-6.0 / 1.2) * 1.01);
}

TYPED_TEST(WChannelDetector, SkipsSamplesThatWouldMakeItNonFinite)
{
    using Real = TypeParam;
    DynamicsState<Real> state;
    setDetectorCoefficients(state, 48000.0);

    const DetectorStep<Real, LevelDetection::peak> peak(state.peakCoeff);
    const DetectorStep<Real, LevelDetection::rms> rms(state.rmsCoeff);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        const Real level = Real(0.25);
        EXPECT_EQ(peak(level, bad), level);
        EXPECT_EQ(rms(level, bad), level);
    }

    // A finite sample whose square overflows the single-precision detector.
    const Real level = Real(0.25);
    // In float the square overflows and the step is skipped; in double 1e60 fits and the level
    // jumps to about 4.6e28. Only finiteness holds for both.
    const Real next = rms(level, 1e30f);
    EXPECT_TRUE(std::isfinite(next));
}

TEST(DetectorCoefficients, AreZeroBeforeARateIsKnown)
{
    DynamicsState<float> single;
    DynamicsState<double> twice;
    setDetectorCoefficients(single, 0.0);
    setDetectorCoefficients(twice, 0.0);
    // A rate of 0 makes the exponent -infinity, whose exp is exactly 0, so no tolerance is needed.
    EXPECT_EQ(single.rmsCoeff, 0.0f);
    EXPECT_EQ(single.peakCoeff, 0.0f);
    EXPECT_EQ(twice.rmsCoeff, 0.0);
    EXPECT_EQ(twice.peakCoeff, 0.0);
}

TEST(GainSmoother, CoefficientCoversTenToNinetyPercentInTheGivenTime)
{
    EXPECT_NEAR(tenToNinetyCoefficient<float>(10.0f, 48000.0), 0.99543, 1e-5);
    // Going from 10% to 90% shrinks the remaining gap from 0.9 to 0.1, a factor of 9, so c^480 =
    // 1/9 over 10 ms.
    EXPECT_NEAR(tenToNinetyCoefficient<double>(10.0f, 48000.0), std::exp(-std::log(9.0) / 480.0), 1e-7);
    EXPECT_EQ(tenToNinetyCoefficient<float>(10.0f, 0.0), 0.0f);
}

TEST(GainSmoother, TheGateAttacksWhenTheGainRisesTheCompressorWhenItFalls)
{
    const float attack = 0.5f, release = 0.75f;
    // From -10 towards 0 (rising) and towards -20 (falling).
    EXPECT_EQ((smoothGainChange<AttackWhen::gainRises, float>(-10.0f, 0.0f, attack, release)), -5.0f);
    EXPECT_EQ((smoothGainChange<AttackWhen::gainRises, float>(-10.0f, -20.0f, attack, release)), -12.5f);
    EXPECT_EQ((smoothGainChange<AttackWhen::gainFalls, double>(-10.0, 0.0, attack, release)), -7.5);
    EXPECT_EQ((smoothGainChange<AttackWhen::gainFalls, double>(-10.0, -20.0, attack, release)), -15.0);
}

// The smoothed gain feeds the next step, so a NaN let through once would stay.
TEST(GainSmoother, ATargetThatIsNotANumberLeavesTheGainAsItIs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((smoothGainChange<AttackWhen::gainRises, float>(-7.0f, nan, 0.5f, 0.9f)), -7.0f);
    EXPECT_EQ((smoothGainChange<AttackWhen::gainFalls, double>(-7.0, (double)nan, 0.5f, 0.9f)), -7.0);
}

} // namespace
