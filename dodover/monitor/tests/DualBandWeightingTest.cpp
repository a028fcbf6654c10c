/*
 * Checks a second-order Linkwitz-Riley crossover and the weighting built on it, mainly by sending
 * impulses through them and comparing the dtft of the output with the analog responses. The filter
 * tests look at one designed pair alone: its match with the analog pair, how the bands combine,
 * and its start from rest. The weighting tests then pass whole buffers through
 * applyDualBandWeighting, where each channel should come out as LP + w HP with the w of its
 * degree. The last one covers inputs with too few channels and orders that have no weighting.
 */
#include "monitor/DualBandWeighting.h"
#include "monitor/LoudspeakerLayouts.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"
#include "zu/testing/LinkwitzRileyResponses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using zu::designLinkwitzRiley2;
using zu::testing::linkwitzRileyHighPass;
using zu::testing::linkwitzRileyLowPass;
using Complex = std::complex<double>;

// The slowest case is 690 Hz at 192 kHz, where this is 85 ms or about 59 periods of the crossover.
// A shorter run would cut the tail and show up as an error in the spectrum.
constexpr int responseLength = 16384;

// The position must be below the length; it is not checked.
std::vector<float> impulse(int length, int at = 0)
{
    std::vector<float> x((size_t)length, 0.0f);
    x[(size_t)at] = 1.0f;
    return x;
}

double decibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

struct CrossoverCase
{
    // Kept as a plain aggregate, so that the tests can unpack it into names and build it again
    // from braces.
    double fc, fs;
};

// The impulse responses of a designed pair, long enough to have died away.
struct PairResponses
{
    explicit PairResponses(const CrossoverCase& c)
    {
        // Both bands share one denominator, so they have the same poles and differ only in their
        // numerators.
        const auto design = designLinkwitzRiley2((float)c.fc, (float)c.fs);
        const auto x = impulse(responseLength);
        low = applyBiquad(x.data(), design.lowPass, design.denominator, responseLength);
        high = applyBiquad(x.data(), design.highPass, design.denominator, responseLength);
    }
    // The tests unpack these by position as [low, high]; swapping the declarations would silently
    // swap the bands.
    std::vector<float> low, high;
};

// The crossovers of orders 1, 2, 8 and 10 at rates from 44.1 to 192 kHz.
const CrossoverCase crossoverCases[] = {
    {690, 48000}, {1250, 96000}, {4877, 44100}, {6086, 192000}, {690, 192000}};

TEST(LinkwitzRiley2, MatchesTheAnalogPairAndMeetsMinusSixDecibelsAtTheCrossover)
{
    for (const auto& [fc, fs] : crossoverCases)
    {
        SCOPED_TRACE(juce::String(fc) + " Hz at " + juce::String(fs));
        const auto [low, high] = PairResponses({fc, fs});

        for (double f : {20.0, fc / 4, fc / 1.5, fc, fc * 1.5, fc * 4, 0.45 * fs})
        {
            // The difference is taken between complex values, so an error in phase fails as well
            // as one in level.
            EXPECT_LT(std::abs(dtft(low, f, fs) - linkwitzRileyLowPass(f, fc, fs)), 5e-4) << f;
            EXPECT_LT(std::abs(dtft(high, f, fs) - linkwitzRileyHighPass(f, fc, fs)), 5e-4) << f;
        }
        // Half amplitude: 20 log10(0.5) = -6.0206.
        EXPECT_NEAR(decibels(std::abs(dtft(low, fc, fs))), -6.0206, 0.005);
        EXPECT_NEAR(decibels(std::abs(dtft(high, fc, fs))), -6.0206, 0.005);
    }
}

// With s relative to the crossover, LP = 1 / (1 + s)^2 and HP = s^2 / (1 + s)^2. Their difference
// is (1 - s) / (1 + s), of magnitude 1 at all frequencies, while their sum has the numerator 1 +
// s^2, which is zero at s = j.
TEST(LinkwitzRiley2, LowMinusHighIsAnAllPassWhileTheirSumCancelsAtTheCrossover)
{
    for (const auto& [fc, fs] : crossoverCases)
    {
        SCOPED_TRACE(juce::String(fc) + " Hz at " + juce::String(fs));
        const auto [low, high] = PairResponses({fc, fs});

        // LP + w HP with w = -1, the limit of the negative high-band weights.
        for (double f = 10.0; f < 0.49 * fs; f *= 1.25)
            EXPECT_NEAR(std::abs(dtft(low, f, fs) - dtft(high, f, fs)), 1.0, 5e-4) << f;
        // With w = +1 the bands would cancel at the crossover (both -6 dB, in antiphase).
        EXPECT_LT(std::abs(dtft(low, fc, fs) + dtft(high, fc, fs)), 1e-3);
    }
}

TEST(LinkwitzRiley2, FiltersFromRestOverTheGivenLength)
{
    const auto design = designLinkwitzRiley2(690.0f, 48000.0f);
    const std::vector<float> ones(64, 1.0f);
    const auto low = applyBiquad(ones.data(), design.lowPass, design.denominator, 64);
    ASSERT_EQ(low.size(), 64u);
    // From rest: the first output is b0 alone.
    EXPECT_FLOAT_EQ(low[0], design.lowPass[0]);
    // The length argument decides, not the input: zero gives an empty result although 64 samples
    // are there.
    EXPECT_TRUE(applyBiquad(ones.data(), design.lowPass, design.denominator, 0).empty());
}

TEST(DualBandWeighting, OrderOneAt48kHzScalesTheHighBandOfWAndOfTheFirstDegree)
{
    // Each channel an impulse of its own delay and height, so that a
    // channel's output can only have come from its own input.
    constexpr double fs = 48000.0, fc = 690.0;
    const int delays[] = {0, 5, 11, 17};
    const double heights[] = {1.0, -0.5, 0.25, 0.75};
    // Channel 0 is degree 0, and channels 1 to 3 are the three of degree 1, which share a weight.
    const double weights[] = {-1.414153, -0.816532, -0.816532, -0.816532};

    juce::AudioBuffer<float> input(4, 8192);
    input.clear();
    for (int c = 0; c < 4; ++c)
        input.setSample(c, delays[c], (float)heights[c]);

    const auto out = applyDualBandWeighting(input, fs, 1);
    ASSERT_EQ(out.getNumChannels(), 4);
    ASSERT_EQ(out.getNumSamples(), 8192);
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        for (double f : {30.0, 300.0, 690.0, 1500.0, 6000.0, 20000.0})
        {
            // A delay of d samples turns the phase by -2 pi f d / fs: for channel 3 at 690 Hz, 17
            // samples are about a quarter turn. Comparing with this phase catches a channel that
            // took its neighbour's input.
            const Complex expected =
                heights[c] * std::polar(1.0, -2.0 * M_PI * f / fs * delays[c]) *
                (linkwitzRileyLowPass(f, fc, fs) + weights[c] * linkwitzRileyHighPass(f, fc, fs));
            EXPECT_LT(std::abs(dtft(out.getReadPointer(c), 8192, f, fs) - expected), 5e-4) << f;
        }
        // Far below the crossover the channel passes as it is, far above at
        // the weight's size.
        EXPECT_NEAR(std::abs(dtft(out.getReadPointer(c), 8192, 30.0, fs)), std::abs(heights[c]), 0.01);
        // For channel 1 this is 0.5 * 0.816532 = 0.408.
        EXPECT_NEAR(std::abs(dtft(out.getReadPointer(c), 8192, 20000.0, fs)),
                    std::abs(heights[c] * weights[c]), 0.01);
    }
}

TEST(DualBandWeighting, EveryChannelTakesTheWeightOfItsDegreeAtItsOrdersCrossover)
{
    // At the crossover LP = -j/2 and HP = +j/2: the gain is (1 - w) / 2.
    constexpr double fs = 44100.0;
    for (int order = lowestLayoutOrder; order <= highestLayoutOrder; ++order)
    {
        SCOPED_TRACE(order);
        // The expected gains come from the same table, so this test covers which weight goes to
        // which channel; the literal weights are pinned by the order 1 test above.
        const auto table = readVirtualLoudspeakerTable(order);
        const int size = table.numChannels();
        juce::AudioBuffer<float> input(size + 3, 4096); // extra channels are left out
        input.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            input.setSample(c, 0, 1.0f);

        const auto out = applyDualBandWeighting(input, fs, order);
        ASSERT_EQ(out.getNumChannels(), size);
        // In ACN numbering a degree n takes the 2n + 1 channels from n^2 on, so degree 2 is
        // channels 4 to 8.
        for (int n = 0; n <= order; ++n)
            for (int m = -n; m <= n; ++m)
            {
                const double gain =
                    std::abs(dtft(out.getReadPointer(zu::channelOf(n, m)), 4096, table.crossoverHz, fs));
                // With a weight of -0.8165, for example, the gain is 1.8165 / 2 = 0.908.
                EXPECT_NEAR(gain, (1.0 - table.highBandWeights[(size_t)n]) / 2.0, 5e-4) << n << " " << m;
            }
    }
}

TEST(DualBandWeighting, MissingChannelsComeOutSilentAndUnknownOrdersGiveNone)
{
    juce::AudioBuffer<float> input(2, 256);
    input.clear();
    input.setSample(0, 0, 1.0f);
    input.setSample(1, 0, 1.0f);
    // Order 2 needs nine channels and the input has two: the output is still full size. Channel 2
    // shares its degree with channel 1, so its silence shows that nothing spreads within a degree.
    const auto out = applyDualBandWeighting(input, 48000.0, 2);
    ASSERT_EQ(out.getNumChannels(), 9);
    EXPECT_GT(out.getMagnitude(1, 0, 256), 0.0f);
    EXPECT_EQ(out.getMagnitude(2, 0, 256), 0.0f);
    EXPECT_EQ(out.getMagnitude(8, 0, 256), 0.0f);

    // An order without a weighting gives no channels, rather than passing the input through
    // unweighted.
    EXPECT_EQ(applyDualBandWeighting(input, 48000.0, 0).getNumChannels(), 0);
    EXPECT_EQ(applyDualBandWeighting(input, 48000.0, 11).getNumChannels(), 0);
}

} // namespace
