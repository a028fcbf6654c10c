#include "delay/TapDelayLine.h"
#include "zu/Acn.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using zu::delay::TapDelayLine;

// At 1 kHz a millisecond is a sample, so times in the tests read as samples.
constexpr double rate = 1000.0;
constexpr int maxBlock = 64;

template <typename T = float>
TapDelayLine<T> makeLine(int order, float timeMs, float gainDb, float feedbackDb, float dryGain = 0.0f)
{
    TapDelayLine<T> line;
    line.prepare({rate, (juce::uint32)maxBlock, (juce::uint32)zu::channelsForOrder(order)});
    line.order = order;
    line.gainDb = gainDb;
    line.feedbackDb = feedbackDb;
    line.dryGain = dryGain;
    line.setDelayTime(timeMs);
    return line;
}

// Runs a whole signal through the line in consecutive blocks of the given sizes
// (repeated until the signal ends).
template <typename T>
juce::AudioBuffer<T> run(TapDelayLine<T>& line, const juce::AudioBuffer<T>& signal,
                         std::vector<int> blockSizes)
{
    juce::AudioBuffer<T> result(signal.getNumChannels(), signal.getNumSamples());
    result.clear();
    juce::AudioBuffer<T> in, out;
    size_t next = 0;
    for (int start = 0; start < signal.getNumSamples();)
    {
        const int n = std::min(blockSizes[next++ % blockSizes.size()], signal.getNumSamples() - start);
        in.setSize(signal.getNumChannels(), n);
        out.setSize(signal.getNumChannels(), n);
        out.clear();
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            in.copyFrom(ch, 0, signal, ch, start, n);
        line.process(in, out);
        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            result.copyFrom(ch, start, out, ch, 0, n);
        start += n;
    }
    return result;
}

float gainOf(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

struct EchoCase
{
    float timeMs;
    float gainDb;
    float feedbackDb;
};

class ImpulseEchoes : public ::testing::TestWithParam<EchoCase>
{
};

// The closed form of a feedback comb: an impulse comes back after every
// multiple of the delay, the k-th time with level x feedback^(k-1); nothing
// sounds in between.
TEST_P(ImpulseEchoes, ComeBackAtMultiplesOfTheDelayWithGeometricGains)
{
    const auto c = GetParam();
    auto line = makeLine(1, c.timeMs, c.gainDb, c.feedbackDb);
    const int d = (int)c.timeMs;
    ASSERT_EQ(line.getDelaySamples(), d);

    const int repeats = 3;
    juce::AudioBuffer<float> impulse(4, d * repeats + 10);
    impulse.clear();
    const float amplitude[] = {1.0f, -0.5f, 0.25f, 2.0f};
    for (int ch = 0; ch < 4; ++ch)
        impulse.setSample(ch, 0, amplitude[ch]);

    const auto out = run(line, impulse, {maxBlock});

    const float level = gainOf(c.gainDb), feedback = gainOf(c.feedbackDb);
    for (int ch = 0; ch < 4; ++ch)
        for (int s = 0; s < out.getNumSamples(); ++s)
        {
            const int k = s / d;
            const float expected =
                (s % d == 0 && k >= 1) ? amplitude[ch] * level * std::pow(feedback, k - 1) : 0.0f;
            ASSERT_NEAR(out.getSample(ch, s), expected, 1.0e-6f * std::abs(amplitude[ch]) + 1.0e-9f)
                << "channel " << ch << " sample " << s;
        }
}

INSTANTIATE_TEST_SUITE_P(TapDelayLine, ImpulseEchoes,
                         ::testing::Values(EchoCase{1.0f, 0.0f, -6.0206f}, EchoCase{100.0f, 0.0f, -6.0206f},
                                           EchoCase{50.0f, -6.0f, -60.0f}, EchoCase{37.0f, 6.0f, 0.0f},
                                           EchoCase{333.0f, -20.0f, -3.0f},
                                           EchoCase{10000.0f, -6.0f, -6.0f}));

TEST(TapDelayLine, ZeroDelayPassesTheInputAndStoresItForALongerTime)
{
    auto line = makeLine(0, 0.0f, 0.0f, -6.0206f, 0.25f);
    juce::AudioBuffer<float> x(1, 40);
    zu::testing::fillNoise(x, 1.0f, 3);

    const auto out = run(line, x, {16});
    for (int s = 0; s < 40; ++s)
        ASSERT_NEAR(out.getSample(0, s), 1.25f * x.getSample(0, s), 1e-6f) << s;

    // The line now holds (1 + feedback) x input; raised to 40 samples, the
    // first 40 samples read are exactly those values.
    line.setDelayTime(40.0f);
    juce::AudioBuffer<float> silence(1, 40);
    silence.clear();
    const auto later = run(line, silence, {40});
    for (int s = 0; s < 40; ++s)
        ASSERT_NEAR(later.getSample(0, s), 1.5f * x.getSample(0, s), 1e-6f) << s;
}

TEST(TapDelayLine, RandomBlockSplitsGiveTheSameOutputAsOneBlock)
{
    juce::AudioBuffer<float> x(9, 3000);
    zu::testing::fillNoise(x, 0.5f, 17);

    auto whole = makeLine(2, 123.0f, -3.0f, -2.0f, 0.5f);
    const auto reference = run(whole, x, {3000});

    std::mt19937 rng(5);
    std::uniform_int_distribution<int> size(0, maxBlock);
    std::vector<int> sizes(200);
    for (auto& s : sizes)
        s = size(rng);
    sizes[0] = 1; // never only empty blocks

    auto split = makeLine(2, 123.0f, -3.0f, -2.0f, 0.5f);
    const auto pieces = run(split, x, sizes);
    for (int ch = 0; ch < 9; ++ch)
        for (int s = 0; s < 3000; ++s)
            ASSERT_EQ(pieces.getSample(ch, s), reference.getSample(ch, s)) << ch << " " << s;
}

TEST(TapDelayLine, ATimeChangeJumpsAtTheNextBlockAndKeepsTheMemory)
{
    auto line = makeLine(0, 100.0f, 0.0f, -100.0f);
    juce::AudioBuffer<float> impulse(1, 64);
    impulse.clear();
    impulse.setSample(0, 0, 1.0f);
    juce::AudioBuffer<float> silence(1, 64);
    silence.clear();

    run(line, impulse, {64}); // the impulse is stored at position 0
    line.setDelayTime(70.0f);
    // The next block writes positions 64 to 127 and reads 70 behind them.
    auto second = run(line, silence, {64});
    EXPECT_EQ(second.getSample(0, 6), 1.0f);
    second.setSample(0, 6, 0.0f);
    EXPECT_EQ(second.getMagnitude(0, 0, 64), 0.0f);
}

TEST(TapDelayLine, FeedbackAtZeroDecibelsRepeatsWithoutDecay)
{
    auto line = makeLine(0, 20.0f, 0.0f, 0.0f);
    juce::AudioBuffer<float> impulse(1, 2001);
    impulse.clear();
    impulse.setSample(0, 0, 1.0f);
    const auto out = run(line, impulse, {maxBlock});
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(out.getSample(0, 20 * k), 1.0f) << k;
}

TEST(TapDelayLine, TimesBeyondTheLineAreLimitedToItsLength)
{
    auto line = makeLine(0, 10000.0f, 0.0f, -100.0f);
    EXPECT_EQ(line.getDelaySamples(), 10000);
    EXPECT_LE(line.getDelaySamples(), line.getBufferLength());

    for (float t : {20000.0f, std::numeric_limits<float>::infinity()})
    {
        line.setDelayTime(t);
        EXPECT_EQ(line.getDelaySamples(), line.getBufferLength()) << t;
    }
    for (float t : {-5.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
    {
        line.setDelayTime(t);
        EXPECT_EQ(line.getDelaySamples(), 0) << t;
    }

    // At the limit the line reads the slot it is about to overwrite: a
    // delay of exactly its length.
    line.setDelayTime(1.0e9f);
    const int length = line.getBufferLength();
    juce::AudioBuffer<float> impulse(1, length + 5);
    impulse.clear();
    impulse.setSample(0, 2, 1.0f);
    const auto out = run(line, impulse, {maxBlock});
    EXPECT_EQ(out.getSample(0, length + 2), 1.0f);
    EXPECT_EQ(out.getMagnitude(0, 0, length + 2), 0.0f);
}

TEST(TapDelayLine, ANonFiniteSampleDoesNotCirculate)
{
    auto line = makeLine(0, 10.0f, 0.0f, 0.0f);
    juce::AudioBuffer<float> x(1, 200);
    x.clear();
    x.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
    x.setSample(0, 4, std::numeric_limits<float>::infinity());
    x.setSample(0, 5, 1.0f);

    const auto out = run(line, x, {maxBlock});
    for (int s = 6; s < 200; ++s)
    {
        ASSERT_TRUE(std::isfinite(out.getSample(0, s))) << s;
        // the finite impulse keeps circulating at full level
        ASSERT_EQ(out.getSample(0, s), (s - 5) % 10 == 0 ? 1.0f : 0.0f) << s;
    }
}

TEST(TapDelayLine, LeavesChannelsAboveItsOrderAloneAndHandlesEmptyBlocks)
{
    auto line = makeLine(2, 5.0f, 0.0f, -100.0f);
    line.order = 1;
    juce::AudioBuffer<float> in(9, 10), out(9, 10);
    zu::testing::fillNoise(in, 1.0f, 1);
    out.clear();
    for (int ch = 4; ch < 9; ++ch)
        juce::FloatVectorOperations::fill(out.getWritePointer(ch), 7.0f, 10);
    line.process(in, out);
    for (int ch = 4; ch < 9; ++ch)
        EXPECT_EQ(out.getSample(ch, 9), 7.0f);

    // Empty blocks and negative orders do not move the line.
    juce::AudioBuffer<float> none(9, 0);
    line.process(none, out);
    line.order = -1;
    line.process(in, out);
    line.order = 1;
    juce::AudioBuffer<float> silence(9, 10);
    silence.clear();
    line.process(silence, out);
    // Positions 10 to 19: the first five read the end of the first block.
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(out.getSample(0, s), in.getSample(0, s + 5)) << s;
    for (int s = 5; s < 10; ++s)
        EXPECT_EQ(out.getSample(0, s), 0.0f) << s;
}

// What a line reads after it was emptied must be what a line in cleared
// memory reads: memory full of NaN, an emptied line full of old sound, and
// fresh cleared memory give the same output, bit for bit, through order
// changes (channels above a lowered order are not written) and times that
// reach back past what was written, up to the whole line.
TEST(TapDelayLine, AnEmptiedLineReadsNothingOlderThanTheEmptying)
{
    constexpr int channels = 9;
    const juce::dsp::ProcessSpec spec{rate, (juce::uint32)maxBlock, (juce::uint32)channels};

    // Blocks of 48 samples: order and time change from block to block.
    struct Step
    {
        int order;
        float timeMs;
    };
    const std::vector<Step> steps{{1, 30.0f},  {1, 30.0f}, {2, 30.0f},  {2, 500.0f},   {1, 10000.0f},
                                  {2, 1.0e9f}, {0, 64.0f}, {2, 100.0f}, {2, 10064.0f}, {1, 0.0f}};
    juce::AudioBuffer<float> input(channels, 48 * 240); // comes round in block 209
    zu::testing::fillNoise(input, 0.5f, 31);

    const auto render = [&](TapDelayLine<float>& line)
    {
        line.gainDb = 0.0f;
        line.feedbackDb = -3.0f;
        line.dryGain = 0.25f;
        juce::AudioBuffer<float> in(channels, 48), out(channels, 48), result(channels, input.getNumSamples());
        for (int block = 0; block * 48 < input.getNumSamples(); ++block)
        {
            const auto& step = steps[(size_t)block % steps.size()];
            line.order = step.order;
            line.setDelayTime(step.timeMs);
            for (int ch = 0; ch < channels; ++ch)
                in.copyFrom(ch, 0, input, ch, block * 48, 48);
            out.clear();
            line.process(in, out);
            for (int ch = 0; ch < channels; ++ch)
                result.copyFrom(ch, block * 48, out, ch, 0, 48);
        }
        return result;
    };

    TapDelayLine<float> fresh;
    fresh.prepare(spec);
    const auto reference = render(fresh);

    TapDelayLine<float> garbage;
    garbage.prepareWithoutMemory(spec);
    auto memory = TapDelayLine<float>::makeMemory(spec);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(memory->getWritePointer(ch),
                                          std::numeric_limits<float>::quiet_NaN(), memory->getNumSamples());
    garbage.adopt(std::move(memory));

    // Filled with loud sound in every channel, past the end of the line.
    auto emptied = makeLine(2, 3.0f, 0.0f, 0.0f);
    juce::AudioBuffer<float> loud(channels, emptied.getBufferLength() + 700);
    zu::testing::fillNoise(loud, 4.0f, 8);
    run(emptied, loud, {maxBlock});
    emptied.clear();

    for (auto* line : {&garbage, &emptied})
    {
        const auto result = render(*line);
        for (int ch = 0; ch < channels; ++ch)
            for (int s = 0; s < result.getNumSamples(); ++s)
                ASSERT_EQ(result.getSample(ch, s), reference.getSample(ch, s))
                    << (line == &garbage ? "memory of NaN" : "emptied line") << ", channel " << ch
                    << ", sample " << s;
    }
}

// A line holds only silence once every sample it stored has been
// overwritten by an exact zero; channels above a lowered order keep what
// they held until they are processed again.
TEST(TapDelayLine, KnowsWhenItHoldsNothingButSilence)
{
    juce::AudioBuffer<float> impulse(9, maxBlock), silence(9, maxBlock), out(9, maxBlock);
    impulse.clear();
    silence.clear();
    for (int ch = 0; ch < 9; ++ch)
        impulse.setSample(ch, 5, 1.0f);

    // feedback -100 dB: the impulse is stored once, so it is gone when the
    // line has come round (10064 samples, 158 blocks).
    auto line = makeLine(2, 20.0f, 0.0f, -100.0f);
    EXPECT_TRUE(line.holdsOnlySilence());
    line.process(impulse, out);
    EXPECT_FALSE(line.holdsOnlySilence());
    const int blocksToComeRound = line.getBufferLength() / maxBlock + 1;
    for (int b = 0; b < blocksToComeRound - 1; ++b)
        line.process(silence, out);
    EXPECT_FALSE(line.holdsOnlySilence()) << "the stored impulse is not yet overwritten";
    line.process(silence, out);
    EXPECT_TRUE(line.holdsOnlySilence());

    // Sound in channels 4 to 8, then first order only: those channels keep
    // it however long the line runs, until second order overwrites them.
    line.process(impulse, out);
    line.order = 1;
    for (int b = 0; b < 2 * blocksToComeRound; ++b)
        line.process(silence, out);
    EXPECT_FALSE(line.holdsOnlySilence());
    line.order = 2;
    line.process(silence, out);
    EXPECT_FALSE(line.holdsOnlySilence()) << "the high channels have only begun to be overwritten";
    for (int b = 1; b < blocksToComeRound; ++b)
        line.process(silence, out);
    EXPECT_TRUE(line.holdsOnlySilence());

    // Repeats at 0 dB never die; emptying leaves silence at once.
    auto endless = makeLine(0, 20.0f, 0.0f, 0.0f);
    endless.process(impulse, out);
    for (int b = 0; b < 2 * blocksToComeRound; ++b)
        endless.process(silence, out);
    EXPECT_FALSE(endless.holdsOnlySilence());
    endless.clear();
    EXPECT_TRUE(endless.holdsOnlySilence());

    // Memory given up and taken back: the same memory, empty.
    auto* memory = endless.releaseMemory().release();
    EXPECT_FALSE(endless.hasMemory());
    EXPECT_TRUE(endless.holdsOnlySilence());
    out.clear();
    endless.process(impulse, out); // without memory: nothing
    EXPECT_EQ(out.getMagnitude(0, 0, maxBlock), 0.0f);
    endless.adopt(std::unique_ptr<TapDelayLine<float>::Memory>(memory));
    EXPECT_TRUE(endless.hasMemory());
    endless.process(silence, out);
    EXPECT_EQ(out.getMagnitude(0, 0, maxBlock), 0.0f);
}

TEST(TapDelayLine, DoublePrecisionMatchesFloatAndNeitherAllocates)
{
    juce::AudioBuffer<float> xf(4, 1000);
    zu::testing::fillNoise(xf, 0.5f, 23);
    juce::AudioBuffer<double> xd(4, 1000);
    for (int ch = 0; ch < 4; ++ch)
        for (int s = 0; s < 1000; ++s)
            xd.setSample(ch, s, xf.getSample(ch, s));

    auto lf = makeLine<float>(1, 77.0f, -6.0f, -1.0f, 0.5f);
    auto ld = makeLine<double>(1, 77.0f, -6.0f, -1.0f, 0.5f);
    juce::AudioBuffer<float> outF(4, maxBlock);
    juce::AudioBuffer<double> outD(4, maxBlock);
    juce::AudioBuffer<float> inF(4, maxBlock);
    juce::AudioBuffer<double> inD(4, maxBlock);

    for (int start = 0; start + maxBlock <= 1000; start += maxBlock)
    {
        for (int ch = 0; ch < 4; ++ch)
        {
            inF.copyFrom(ch, 0, xf, ch, start, maxBlock);
            inD.copyFrom(ch, 0, xd, ch, start, maxBlock);
        }
        {
            zu::testing::AllocationGuard guard;
            lf.process(inF, outF);
            ld.process(inD, outD);
            ASSERT_EQ(guard.allocations(), 0u);
        }
        for (int ch = 0; ch < 4; ++ch)
            for (int s = 0; s < maxBlock; ++s)
                ASSERT_NEAR(outF.getSample(ch, s), outD.getSample(ch, s), 1e-5) << ch << " " << s;
    }
}

} // namespace
