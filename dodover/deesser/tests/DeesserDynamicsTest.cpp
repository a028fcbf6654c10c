/*
 * Drives the dynamics with constant levels or noise in blocks and reads the gains left behind. A
 * constant signal has an RMS equal to its amplitude, so the settled gain follows from threshold
 * and ratio alone. State carries over from one process call to the next, which lets a test settle
 * the detector first and then change a parameter or the input. Short, oversized and non-finite
 * input is covered too.
 */
#include "deesser/DeesserDynamics.h"

#include "zu/testing/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

using zu::deesser::DeesserDynamics;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Runs a constant sidechain level for a time; returns the last gain.
float runSteady(DeesserDynamics& dynamics, float amplitude, double seconds)
{
    // Time is rounded up to whole blocks of 10 ms: 4 s is 400 blocks. Nothing is reset here, so a
    // second call continues from the state the first one left.
    const std::vector<float> block((size_t)blockSize, amplitude);
    const int blocks = (int)std::ceil(seconds * sampleRate / blockSize);
    for (int b = 0; b < blocks; ++b)
        dynamics.process(block.data(), blockSize);
    return dynamics.getGains()[blockSize - 1];
}

float dbToAmplitude(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

TEST(DeesserDynamics, SettlesOnTheGainComputersValue)
{
    struct Case
    {
        float threshold, ratio, level, gain;
    };
    // Above the threshold the gain in dB is (threshold - level) x (1 - 1 / ratio). First row: -10
    // x 3/4 = -7.5 dB, or 0.4217. Last row: -110 x 19/20 = -104.5 dB.
    const Case cases[] = {
        {-25, 4, -15, 0.4217f},                        // 10 dB over at 4:1: -7.5 dB
        {-25, 4, -25, 1.0f},                           // at the threshold: nothing
        {-25, 4, -40, 1.0f},                           // below: nothing
        {-40, 2, -20, 0.3162f},                        // 20 dB over at 2:1: -10 dB
        {-10, 20, 0, dbToAmplitude(-10.0f * 19 / 20)}, // 10 dB over at 20:1
        {-60, 1, -6, 1.0f},                            // ratio 1: the identity
        {-90, 20, 20, 0.0f},                           // target below -100 dB: silence
    };
    for (const auto& c : cases)
    {
        DeesserDynamics dynamics;
        dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});
        dynamics.setParameters(c.threshold, c.ratio, 40.0f, 40.0f);
        // The single-precision detector settles within a few thousandths of a dB.
        const float gain = runSteady(dynamics, dbToAmplitude(c.level), 4.0);
        // Silence is compared exactly: the logarithm of 0 is minus infinity, and the difference of
        // two such values is not a number.
        if (c.gain == 0.0f)
            EXPECT_EQ(gain, 0.0f);
        else
            EXPECT_NEAR(20.0f * std::log10(gain), 20.0f * std::log10(c.gain), 0.01f)
                << c.threshold << " dB, " << c.ratio << ":1, level " << c.level << " dB";
    }
}

TEST(DeesserDynamics, RatioOneLeavesEverySampleAtUnity)
{
    DeesserDynamics dynamics;
    dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});
    // The threshold lies far below the noise, so it is the factor 1 - 1/1 = 0 that keeps the gain
    // at 1.
    dynamics.setParameters(-90.0f, 1.0f, 5.0f, 5.0f);

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
    std::vector<float> block((size_t)blockSize);
    for (int b = 0; b < 20; ++b)
    {
        for (auto& x : block)
            x = noise(rng);
        dynamics.process(block.data(), blockSize);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR(dynamics.getGains()[i], 1.0f, 1e-6f);
    }
}

TEST(DeesserDynamics, AttackAndReleaseFollowTheirTimeConstants)
{
    const float attackMs = 20.0f, releaseMs = 150.0f;
    DeesserDynamics dynamics;
    dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});

    // Settle the detector at -15 dB without reduction, then ask for 4:1 at
    // -25 dB: the reduction heads for -7.5 dB.
    dynamics.setParameters(-25.0f, 1.0f, attackMs, releaseMs);
    runSteady(dynamics, dbToAmplitude(-15.0f), 4.0);
    dynamics.setParameters(-25.0f, 4.0f, attackMs, releaseMs);
    const float afterAttack = runSteady(dynamics, dbToAmplitude(-15.0f), attackMs / 1000.0);
    // One time constant covers 1 - 1/e = 63 % of the way, counted in dB: -7.5 x 0.632 = -4.74 dB.
    EXPECT_NEAR(20.0f * std::log10(afterAttack), -7.5f * (1.0f - std::exp(-1.0f)), 0.02f);

    const float settled = runSteady(dynamics, dbToAmplitude(-15.0f), 1.0);
    dynamics.setParameters(-25.0f, 1.0f, attackMs, releaseMs);
    const float afterRelease = runSteady(dynamics, dbToAmplitude(-15.0f), releaseMs / 1000.0);
    // Release leaves 1/e = 37 % of the reduction after one time constant: from -7.5 dB to about
    // -2.76 dB.
    EXPECT_NEAR(20.0f * std::log10(afterRelease), 20.0f * std::log10(settled) * std::exp(-1.0f), 0.02f);
}

TEST(DeesserDynamics, ShortBlocksLeaveTheRestOfTheGainsAtZeroAndResetStartsFromUnity)
{
    DeesserDynamics dynamics;
    dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});
    dynamics.setParameters(-40.0f, 10.0f, 5.0f, 5.0f);
    runSteady(dynamics, 0.5f, 1.0);
    // 0.5 is -6 dB, 34 dB over the threshold; at 10:1 that settles at -30.6 dB, a gain near 0.03.
    EXPECT_LT(dynamics.getGains()[blockSize - 1], 0.1f);

    dynamics.reset();
    const std::vector<float> loud(100, 0.5f);
    std::vector<float> out(100, -1.0f);
    dynamics.process(loud.data(), 100, out.data());
    EXPECT_GT(out[0], 0.99f);
    EXPECT_LT(out[99], out[0]);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[(size_t)i], dynamics.getGains()[i]);
    for (int i = 100; i < blockSize; ++i)
        EXPECT_EQ(dynamics.getGains()[i], 0.0f);

    // A full block, then a short one without a reset in between.
    const std::vector<float> full((size_t)blockSize, 0.5f);
    // Fills all 480 gains with nonzero values, so zeros from index 30 on prove that the short call
    // cleared the tail.
    dynamics.process(full.data(), blockSize);
    dynamics.process(loud.data(), 30);
    EXPECT_GT(dynamics.getGains()[29], 0.0f);
    for (int i = 30; i < blockSize; ++i)
        ASSERT_EQ(dynamics.getGains()[i], 0.0f) << i;
}

TEST(DeesserDynamics, RecoversFromANonFiniteSidechain)
{
    DeesserDynamics dynamics;
    dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});
    dynamics.setParameters(-25.0f, 4.0f, 40.0f, 40.0f);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // One block of bad samples. A recursive smoother that took in a NaN would hold it for
        // good, so reaching -7.5 dB afterwards, without a reset, shows that the state recovered.
        runSteady(dynamics, bad, 0.01);
        EXPECT_NEAR(20.0f * std::log10(runSteady(dynamics, dbToAmplitude(-15.0f), 4.0)), -7.5f, 0.01f);
    }
}

TEST(DeesserDynamics, ProcessingNeverAllocatesNorRunsPastThePreparedSize)
{
    DeesserDynamics dynamics;
    dynamics.prepare({sampleRate, (juce::uint32)blockSize, 1});
    // Allocated before the guard starts counting. The input really holds twice the prepared size,
    // so reading it stays in bounds and the gain storage is what could be overrun.
    const std::vector<float> input((size_t)blockSize * 2, 0.25f);
    zu::testing::AllocationGuard guard;
    dynamics.process(input.data(), blockSize * 2);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_GT(dynamics.getGains()[blockSize - 1], 0.0f);
}

} // namespace
