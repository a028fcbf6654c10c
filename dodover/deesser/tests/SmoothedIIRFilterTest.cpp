/*
 * Checks that a filter whose coefficients are overwritten while it runs glides to the new set over
 * a fixed number of samples and then matches a plain biquad of that set. The tests write through
 * filter.coefficients between calls of run, and the next processed samples take the change up;
 * isGliding tells whether the ramp is still under way. Filter state carries over from one run to
 * the next, so the order and lengths of the calls are part of what is tested.
 */
#include "deesser/SmoothedIIRFilter.h"
#include "deesser/BandDesign.h"

#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using zu::deesser::designLinkwitzRiley;
using zu::deesser::SmoothedIIRFilter;
using CoefficientsPtr = juce::dsp::IIR::Coefficients<float>::Ptr;

constexpr double sampleRate = 48000.0;

// Each call makes a new reference-counted object, so a filter and its reference never share a set:
// writing into one leaves the other alone.
CoefficientsPtr makeSet(const std::array<float, 6>& set)
{
    return new juce::dsp::IIR::Coefficients<float>(set);
}

using zu::testing::noiseSamples;

// Filters samples[start, start + numSamples) in place. The block only points into the vector, so
// the range must lie inside it.
void run(SmoothedIIRFilter& filter, std::vector<float>& samples, int start, int numSamples)
{
    float* channels[] = {samples.data() + start};
    juce::dsp::AudioBlock<float> block(channels, 1, (size_t)numSamples);
    filter.process(juce::dsp::ProcessContextReplacing<float>(block));
}

TEST(SmoothedIIRFilter, MatchesThePlainBiquadWhileHolding)
{
    const auto lowPass = designLinkwitzRiley(3000.0f, sampleRate).lowPass;
    SmoothedIIRFilter filter(makeSet(lowPass));
    juce::dsp::IIR::Filter<float> reference(makeSet(lowPass));

    auto samples = noiseSamples(5000, 1);
    auto expected = samples;
    // Five blocks against one sample-by-sample pass: state lost at a block boundary would show
    // from sample 1000 on.
    for (int start = 0; start < 5000; start += 1000)
        run(filter, samples, start, 1000);
    for (auto& x : expected)
        x = reference.processSample(x);

    EXPECT_FALSE(filter.isGliding());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(samples[i], expected[i], 1e-6f) << i;
}

TEST(SmoothedIIRFilter, GlidesForItsRampLengthThenHoldsTheNewSetExactly)
{
    const auto from = designLinkwitzRiley(2000.0f, sampleRate).highPass;
    const auto to = designLinkwitzRiley(8000.0f, sampleRate).highPass;

    // 1115 is odd, so the ramp must also end on time when its length is no power of two.
    for (int rampLength : {1024, 1115})
    {
        SmoothedIIRFilter filter(makeSet(from));
        filter.setRampLength(rampLength);
        filter.reset();

        auto samples = noiseSamples(rampLength * 4, 2);
        run(filter, samples, 0, rampLength);

        *filter.coefficients = to;
        // With a length of 1024, the new set is met at sample 1024, the glide is still on after
        // sample 2047, and processing sample 2048 ends it.
        run(filter, samples, rampLength, rampLength);
        EXPECT_TRUE(filter.isGliding()) << "the step onto the target is still to come";
        run(filter, samples, 2 * rampLength, 1);
        EXPECT_FALSE(filter.isGliding());

        // Writing the same values again starts nothing.
        *filter.coefficients = to;
        run(filter, samples, 2 * rampLength + 1, 10);
        EXPECT_FALSE(filter.isGliding());

        // Once the glide is over, the filter is the plain biquad of the new
        // set (the state it carries decays within a few hundred samples).
        juce::dsp::IIR::Filter<float> reference(makeSet(to));
        auto tail = noiseSamples(rampLength, 3);
        auto expected = tail;
        for (int i = 0; i < 2000; ++i)
            reference.processSample(0.0f);
        std::vector<float> silence(2000, 0.0f);
        run(filter, silence, 0, 2000);
        run(filter, tail, 0, rampLength);
        for (auto& x : expected)
            x = reference.processSample(x);
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_NEAR(tail[i], expected[i], 1e-6f);
    }
}

TEST(SmoothedIIRFilter, AGlideStaysBoundedAndAChangeMidwayStartsAFreshOne)
{
    // The band's high edge moving by an octave and back.
    const auto a = designLinkwitzRiley(5000.0f, sampleRate).lowPass;
    const auto b = designLinkwitzRiley(10000.0f, sampleRate).lowPass;
    SmoothedIIRFilter filter(makeSet(a));

    std::vector<float> samples(8192);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float)std::sin(2.0 * 3.14159265 * 1000.0 * (double)i / sampleRate);

    *filter.coefficients = b;
    run(filter, samples, 0, 500);
    ASSERT_TRUE(filter.isGliding());
    *filter.coefficients = a;
    // No ramp length is set here, so the default must be 1024. The second change comes at sample
    // 500 and has to count from there: a ramp that kept the first one's count would be over by
    // sample 1025, and the check after sample 1523 would fail.
    run(filter, samples, 500, 1024);
    EXPECT_TRUE(filter.isGliding());
    run(filter, samples, 1524, 1);
    EXPECT_FALSE(filter.isGliding());
    run(filter, samples, 1525, 8192 - 1525);

    // The sine peaks at 1, so the limit leaves 0.2 for overshoot across both glides and the hold
    // after them.
    for (float x : samples)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 1.2f) << x;
}

TEST(SmoothedIIRFilter, RecoversFromANonFiniteInputAndNeverAllocates)
{
    SmoothedIIRFilter filter(makeSet(designLinkwitzRiley(3000.0f, sampleRate).lowPass));
    std::vector<float> bad(64, std::numeric_limits<float>::quiet_NaN());
    auto good = noiseSamples(512, 4);

    // Made after the vectors and the filter, so that only the two runs are counted.
    zu::testing::AllocationGuard guard;
    run(filter, bad, 0, 64);
    // No reset in between: a NaN left in the recursive state would feed back into every later
    // output.
    run(filter, good, 0, 512);
    EXPECT_EQ(guard.allocations(), 0u);
    for (float x : good)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(SmoothedIIRFilter, LeavesTheSignalAloneForASetOfAnotherOrder)
{
    // A first-order set holds three coefficients where a biquad's holds five. The output must then
    // equal the input bit for bit, hence the exact comparison.
    SmoothedIIRFilter filter(juce::dsp::IIR::Coefficients<float>::makeFirstOrderLowPass(sampleRate, 1000.0f));
    auto samples = noiseSamples(256, 5);
    const auto original = samples;
    run(filter, samples, 0, 256);
    EXPECT_EQ(samples, original);
}

} // namespace
