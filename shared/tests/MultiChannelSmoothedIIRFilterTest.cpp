/*
 * Checks a SIMD biquad filter that runs channels in groups of four and glides to new coefficients
 * instead of jumping. Owners write a design into the shared coefficients object, and a process
 * call picks it up; prepare and reset adopt it at once, while a later change starts a glide of
 * 1024 samples through gain, zeros and poles. JUCE's scalar filter serves as the reference for the
 * steady state, and impulses probe the section in force during a glide. The remaining tests cover
 * active groups, filters in series, resting on the identity, non-finite input, denormals and
 * allocations.
 */
#include "zu/MultiChannelSmoothedIIRFilter.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Cookbook.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <xmmintrin.h>

namespace
{

using zu::MultiChannelSmoothedIIRFilter;
using zu::testing::CookbookType;

constexpr double rate = 48000.0;

// Writes a {b0, b1, b2, a0, a1, a2} design into the shared object, as owners do.
void setDesign(MultiChannelSmoothedIIRFilter& filter, const std::array<double, 6>& c)
{
    *filter.coefficients =
        std::array<float, 6>{(float)c[0], (float)c[1], (float)c[2], (float)c[3], (float)c[4], (float)c[5]};
}

// A normalised set b0 b1 b2 a1 a2.
void setNormalised(MultiChannelSmoothedIIRFilter& filter, std::array<float, 5> c)
{
    *filter.coefficients = std::array<float, 6>{c[0], c[1], c[2], 1.0f, c[3], c[4]};
}

// Two clearly different designs shared by the tests. Both still contain a0, so the filter has to
// normalise them.
const auto lowPass1k = zu::testing::cookbookBiquad(CookbookType::lowPass, rate, 1000.0, 0.7);
const auto peak2k = zu::testing::cookbookBiquad(CookbookType::peak, rate, 2000.0, 2.0, 9.0);

// JUCE's scalar filter, one per channel: the reference for the SIMD one.
struct ReferenceFilters
{
    // The channels share one set of coefficients but each has its own filter, and so its own
    // state. JUCE's constructor divides by a0, as the tested filter has to.
    ReferenceFilters(int channels, const std::array<double, 6>& c)
    {
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients = new juce::dsp::IIR::Coefficients<float>(
            (float)c[0], (float)c[1], (float)c[2], (float)c[3], (float)c[4], (float)c[5]);
        for (int ch = 0; ch < channels; ++ch)
            filters.emplace_back(coefficients);
    }

    // The state runs on from call to call, so the ranges of one channel have to be passed in
    // rising sequence and without gaps. A range left out corresponds to a group that stood still.
    void process(juce::AudioBuffer<float>& buffer, int channel, int start, int count)
    {
        auto* data = buffer.getWritePointer(channel, start);
        for (int i = 0; i < count; ++i)
            data[i] = filters[(size_t)channel].processSample(data[i]);
    }

    std::vector<juce::dsp::IIR::Filter<float>> filters;
};

juce::AudioBuffer<float> noise(int channels, int samples, std::uint32_t seed)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    zu::testing::fillNoise(buffer, 0.5f, seed);
    return buffer;
}

void expectBuffersNear(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                       float tolerance, const std::string& what)
{
    // A failing ASSERT leaves this helper but not the test that called it. It also limits the
    // output to the first differing sample.
    ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_NEAR(actual.getSample(ch, i), expected.getSample(ch, i), tolerance)
                << what << ", channel " << ch << ", sample " << i;
}

// Runs blocks of the given lengths (cycled) through the filter in place.
template <typename Fn>
void forEachBlock(int total, std::initializer_list<int> lengths, Fn&& fn)
{
    // The lengths repeat until the total is reached, and the last block is cut to fit. With 3000
    // samples and lengths that add up to 1027, the third round ends with 174 samples in place of
    // 601 or 255. Lengths have to be above 0, or start would not advance.
    int start = 0;
    while (start < total)
        for (int length : lengths)
        {
            const int count = juce::jmin(length, total - start);
            if (count <= 0)
                break;
            fn(start, count);
            start += count;
        }
}

void processRange(MultiChannelSmoothedIIRFilter& filter, juce::AudioBuffer<float>& buffer, int start,
                  int count)
{
    // The view refers to the samples of the given buffer, so filtering it changes that buffer in
    // place. The filter sees a block that starts at its own sample 0.
    juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
    filter.process(view);
}

TEST(MultiChannelSmoothedIIRFilter, MatchesAScalarFilterPerChannelForAnyWidthAndBlockLength)
{
    // Widths that are no multiple of 4 leave lanes of the last group without a channel: 121
    // channels take 30 full groups and one more with a single channel. The filter is prepared for
    // 121 throughout, so narrower buffers are covered as well.
    for (int channels : {1, 2, 3, 4, 5, 7, 16, 33, 64, 121})
    {
        MultiChannelSmoothedIIRFilter filter;
        setDesign(filter, peak2k);
        filter.prepare({rate, 256, 121});

        auto buffer = noise(channels, 3000, (std::uint32_t)channels);
        auto expected = buffer;
        ReferenceFilters reference(channels, peak2k);

        // Odd lengths, and one longer than prepared, which the filter splits itself.
        forEachBlock(buffer.getNumSamples(), {1, 3, 37, 130, 601, 255},
                     [&](int start, int count)
                     {
                         processRange(filter, buffer, start, count);
                         for (int ch = 0; ch < channels; ++ch)
                             reference.process(expected, ch, start, count);
                     });

        expectBuffersNear(buffer, expected, 1e-5f, std::to_string(channels) + " channels");
        // The design was set before prepare, so the filter starts on it directly. A glide at the
        // start would also have spoilt the comparison above.
        EXPECT_FALSE(filter.isGliding());
    }
}

TEST(MultiChannelSmoothedIIRFilter, NeverWritesPastTheBuffersChannels)
{
    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, lowPass1k);
    filter.prepare({rate, 128, 8});

    // Five channels seen by the filter, three more behind them in memory.
    auto storage = noise(8, 128, 3);
    // Five channels need two groups, and the three spare lanes of the second one would fall on
    // channels 5 to 7. Those hold silence and one marker, so any write there shows up.
    for (int ch = 5; ch < 8; ++ch)
        storage.clear(ch, 0, 128);
    storage.setSample(5, 0, 42.0f);
    const auto untouched = storage;

    juce::AudioBuffer<float> view(storage.getArrayOfWritePointers(), 5, 128);
    for (int round = 0; round < 3; ++round)
        filter.process(view);

    for (int ch = 5; ch < 8; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(storage.getSample(ch, i), untouched.getSample(ch, i)) << ch << " " << i;
}

TEST(MultiChannelSmoothedIIRFilter, FiltersOnlyTheActiveGroups)
{
    // Block 1: two groups. Block 2: first order only. Block 3: two groups
    // again. setActiveChannels brings group 1 back with the state it stopped
    // with; activateChannels starts it empty. Group 0 runs on throughout.
    for (const bool emptying : {false, true})
    {
        MultiChannelSmoothedIIRFilter filter;
        setDesign(filter, lowPass1k);
        filter.prepare({rate, 512, 64});

        auto buffer = noise(64, 1536, 11);
        const auto input = buffer;
        auto expected = buffer;
        // reference keeps its state through all three blocks, while restarted is first used in
        // block 2 and so begins empty. Both are told apart on channels 4 to 7 after their pause.
        ReferenceFilters reference(64, lowPass1k), restarted(64, lowPass1k);

        for (int block = 0; block < 3; ++block)
        {
            const int activeChannels = block == 1 ? 4 : 8;
            if (emptying)
                filter.activateChannels(activeChannels);
            else
                filter.setActiveChannels(activeChannels);
            EXPECT_EQ(filter.numActiveGroups, activeChannels / 4);
            processRange(filter, buffer, block * 512, 512);
            // Channels outside the active groups are left out of the reference too. In block 2,
            // channels 4 to 7 continue from sample 511 with setActiveChannels, or start empty with
            // activateChannels.
            for (int ch = 0; ch < activeChannels; ++ch)
                (emptying && block == 2 && ch >= 4 ? restarted : reference)
                    .process(expected, ch, block * 512, 512);
        }

        expectBuffersNear(buffer, expected, 1e-5f, emptying ? "activated groups" : "active groups");
        // Channels 8 to 63 were not active in any block, so they have to equal the input bit for
        // bit.
        for (int ch = 8; ch < 64; ++ch)
            for (int i = 0; i < 1536; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i)) << ch;

        // More channels than prepared are cut to the prepared 64, which makes 16 groups of four.
        filter.setActiveChannels(200);
        EXPECT_EQ(filter.numActiveGroups, 16);
    }
}

TEST(MultiChannelSmoothedIIRFilter, InSeriesGivesWhatEachGivesInTurnBitForBit)
{
    // More filters than one pass takes, gliding from the second block on, on
    // six channels (two silent lanes) in blocks longer than prepared.
    constexpr int count = 20;
    std::vector<std::unique_ptr<MultiChannelSmoothedIIRFilter>> series, inTurn;
    std::vector<MultiChannelSmoothedIIRFilter*> seriesPointers;
    // Both sets get the same designs, alternating between peak and low pass, so they differ just
    // in how they are run.
    for (auto* filters : {&series, &inTurn})
        for (int k = 0; k < count; ++k)
        {
            auto& filter = *filters->emplace_back(std::make_unique<MultiChannelSmoothedIIRFilter>());
            setDesign(filter, k % 2 == 0 ? peak2k : lowPass1k);
            filter.prepare({rate, 256, 6});
        }
    for (auto& filter : series)
        seriesPointers.push_back(filter.get());

    auto buffer = noise(6, 3 * 700, 5);
    auto expected = buffer;
    for (int block = 0; block < 3; ++block)
    {
        // All 20 filters swap designs before the second block, so that they glide at the same
        // time.
        if (block == 1)
            for (auto* filters : {&series, &inTurn})
                for (int k = 0; k < count; ++k)
                    setDesign(*(*filters)[(size_t)k], k % 2 == 0 ? lowPass1k : peak2k);

        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 6, block * 700, 700);
        MultiChannelSmoothedIIRFilter::processInSeries(seriesPointers.data(), count, view);
        for (auto& filter : inTurn)
            processRange(*filter, expected, block * 700, 700);
        // The glide of 1024 samples covers the 700 of block 1 and the first 324 of block 2. It is
        // therefore running after block 1 and over after block 2.
        EXPECT_EQ(series.back()->isGliding(), block == 1);
    }

    // Exact equality is asked for, as running filters together must not change the rounding.
    for (int ch = 0; ch < 6; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ(buffer.getSample(ch, i), expected.getSample(ch, i)) << ch << " " << i;
}

TEST(MultiChannelSmoothedIIRFilter, ComesToRestOnTheIdentityWithAnEmptyState)
{
    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, peak2k);
    filter.prepare({rate, 512, 8});
    auto buffer = noise(8, 512, 5);
    filter.process(buffer);
    EXPECT_FALSE(filter.passesUnchanged());

    // The glide to the identity takes 1024 samples, the state two more.
    setNormalised(filter, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // The last of the 1025 samples completes the glide, but the state still holds remains of
    // earlier samples. Passing blocks through unchanged at this point would cut those off.
    auto gliding = noise(8, 1025, 6);
    filter.process(gliding);
    EXPECT_FALSE(filter.passesUnchanged());
    auto settling = noise(8, 2, 7);
    filter.process(settling);
    EXPECT_TRUE(filter.passesUnchanged());

    auto after = noise(8, 512, 8);
    const auto input = after;
    filter.process(after);
    // A tolerance of 0 demands the input back bit for bit.
    expectBuffersNear(after, input, 0.0f, "at rest on the identity");

    // A design again: from silence it sounds nothing.
    setDesign(filter, peak2k);
    // The 2048 samples cover the whole glide back to the peak. Any state left over from before the
    // rest would be heard as a tail in this silence.
    juce::AudioBuffer<float> silence(8, 2048);
    silence.clear();
    filter.process(silence);
    EXPECT_EQ(silence.getMagnitude(0, 2048), 0.0f);
    EXPECT_FALSE(filter.passesUnchanged());
}

struct ResponseCase
{
    const char* name;
    std::array<double, 6> design;
    double frequency;
    double expectedDb;
};

// The expected levels follow from the designs: a Butterworth filter passes half the power at its
// cutoff, 10 log10(1/2) = -3.0103 dB, and a peak or shelf reaches its set gain. All four lanes
// carry the same sine, so a fault in one lane shows as well.
TEST(MultiChannelSmoothedIIRFilter, GivesTheTextbookResponsesAtTellingFrequencies)
{
    using zu::testing::cookbookBiquad;
    const ResponseCase cases[] = {
        {"Butterworth low pass at its cutoff", cookbookBiquad(CookbookType::lowPass, rate, 1000, M_SQRT1_2),
         1000, -3.0103},
        {"Butterworth low pass an octave below", cookbookBiquad(CookbookType::lowPass, rate, 1000, M_SQRT1_2),
         50, 0.0},
        {"Butterworth high pass at its cutoff", cookbookBiquad(CookbookType::highPass, rate, 500, M_SQRT1_2),
         500, -3.0103},
        {"peak of +6.02 dB at its centre", cookbookBiquad(CookbookType::peak, rate, 3000, 1.5, 6.0206), 3000,
         6.0206},
        {"band pass at its centre", cookbookBiquad(CookbookType::bandPass, rate, 2000, 4), 2000, 0.0},
        {"low shelf far below its corner", cookbookBiquad(CookbookType::lowShelf, rate, 2000, 0.7, -12), 30,
         -12.0},
    };

    for (const auto& c : cases)
    {
        MultiChannelSmoothedIIRFilter filter;
        setDesign(filter, c.design);
        filter.prepare({rate, 4800, 4});

        juce::AudioBuffer<float> buffer(4, 48000);
        for (int ch = 0; ch < 4; ++ch)
            zu::testing::fillSine(buffer, ch, c.frequency, rate, 0.25f);
        for (int start = 0; start < buffer.getNumSamples(); start += 4800)
            processRange(filter, buffer, start, 4800);

        for (int ch = 0; ch < 4; ++ch)
        {
            // The fit uses the second half of the one-second signal, after the filter's onset has
            // died away, which would otherwise disturb the measured amplitude.
            const double amplitude =
                zu::testing::fittedSineAmplitude(buffer.getReadPointer(ch, 24000), 24000, c.frequency, rate);
            // Dividing by the input amplitude of 0.25 turns the fitted amplitude into the filter's
            // gain.
            EXPECT_NEAR(juce::Decibels::gainToDecibels(amplitude / 0.25), c.expectedDb, 0.02)
                << c.name << ", lane " << ch;
        }
    }

    // The notch removes its centre frequency.
    MultiChannelSmoothedIIRFilter notch;
    setDesign(notch, cookbookBiquad(CookbookType::notch, rate, 1000, 2));
    notch.prepare({rate, 48000, 1});
    juce::AudioBuffer<float> buffer(1, 48000);
    zu::testing::fillSine(buffer, 0, 1000, rate, 0.25f);
    notch.process(buffer);
    // At most a thousandth of the input may remain, which is 60 dB of attenuation.
    EXPECT_LT(zu::testing::fittedSineAmplitude(buffer.getReadPointer(0, 24000), 24000, 1000, rate),
              0.25 * 1e-3);
}

// The probe: an impulse at sample index k through a section whose poles are
// at 0 returns the section in force at k: y[k] = b0, y[k+1] = b1, y[k+2] = b2.
std::array<float, 3> probeZeros(MultiChannelSmoothedIIRFilter& filter, int samplesBefore)
{
    // The call runs samplesBefore + 3 samples through the filter, and a glide moves on by as many.
    // Tests that probe twice have to count those three samples.
    juce::AudioBuffer<float> buffer(1, samplesBefore + 3);
    buffer.clear();
    buffer.setSample(0, samplesBefore, 1.0f);
    filter.process(buffer);
    return {buffer.getSample(0, samplesBefore), buffer.getSample(0, samplesBefore + 1),
            buffer.getSample(0, samplesBefore + 2)};
}

// Moves a glide on by the given number of samples. Silence excites no output of its own, so a
// later probe reads clean taps.
void processSilence(MultiChannelSmoothedIIRFilter& filter, int samples)
{
    juce::AudioBuffer<float> buffer(1, samples);
    buffer.clear();
    filter.process(buffer);
}

TEST(MultiChannelSmoothedIIRFilter, GlidesThroughGainAndZerosNotThroughCoefficients)
{
    MultiChannelSmoothedIIRFilter filter;
    // (1 - 0.5 / z) squared gives the taps 1, -1 and 0.25.
    setNormalised(filter, {1, -1, 0.25f, 0, 0}); // double zero at 0.5
    filter.prepare({rate, 2048, 1});

    // To gain 3 with a double zero at -0.5: halfway the zeros meet at 0, so
    // b1 and b2 pass through 0, where the coefficients' midpoint would be 0.5.
    setNormalised(filter, {3, 3, 0.75f, 0, 0});
    // The impulse at index 511 meets the 512th step of 1024, the middle of the glide, where the
    // gain is (1 + 3) / 2 = 2.
    const auto half = probeZeros(filter, 511);
    EXPECT_NEAR(half[0], 2.0f, 1e-5f);
    EXPECT_NEAR(half[1], 0.0f, 1e-5f);
    EXPECT_NEAR(half[2], 0.0f, 1e-5f);

    // A quarter later: gain 2.5, zeros at -0.25.
    processSilence(filter, 256 - 3);
    const auto threeQuarters = probeZeros(filter, 0);
    EXPECT_NEAR(threeQuarters[0], 2.5f, 1e-5f);
    EXPECT_NEAR(threeQuarters[1], 2.5f * 0.5f, 1e-5f);
    EXPECT_NEAR(threeQuarters[2], 2.5f * 0.0625f, 1e-5f);
}

TEST(MultiChannelSmoothedIIRFilter, GlidesThroughThePoles)
{
    MultiChannelSmoothedIIRFilter filter;
    // A double pole at p gives a1 = -2 p and a2 = p * p. The two sections therefore share a2 and
    // differ in the sign of a1, and a glide of plain coefficients would leave a2 unchanged.
    setNormalised(filter, {1, 0, 0, -1, 0.25f}); // double pole at 0.5
    filter.prepare({rate, 2048, 1});
    setNormalised(filter, {1, 0, 0, 1, 0.25f}); // double pole at -0.5

    // Halfway both poles are at 0: the impulse does not ring on (a2 = 0.25
    // on the coefficients' midpoint would give -0.25 two samples later).
    juce::AudioBuffer<float> buffer(1, 515);
    buffer.clear();
    // Index 511 is step 512 of 1024. On the way from 0.5 to -0.5 the poles are then at 0, and just
    // the gain of 1 passes the impulse on.
    buffer.setSample(0, 511, 1.0f);
    filter.process(buffer);
    EXPECT_NEAR(buffer.getSample(0, 511), 1.0f, 1e-6f);
    EXPECT_NEAR(buffer.getSample(0, 512), 0.0f, 1e-3f);
    EXPECT_NEAR(buffer.getSample(0, 513), 0.0f, 1e-3f);
}

TEST(MultiChannelSmoothedIIRFilter, TheGlideEndsExactlyOnTheTargetAtSample1025)
{
    MultiChannelSmoothedIIRFilter filter;
    setNormalised(filter, {0.5f, 0.2f, 0.1f, 0, 0});
    filter.prepare({rate, 4096, 4});

    // Both poles are at 0, so the output is a plain sum over three input samples and can be
    // computed directly for the comparison.
    const std::array<float, 5> target{1.5f, -0.7f, 0.3f, 0, 0};
    setNormalised(filter, target);

    auto buffer = noise(4, 1024, 5);
    filter.process(buffer);
    // After 1024 samples the filter still reports a glide. The first sample of the next block is
    // number 1025 and settles it on the target.
    EXPECT_TRUE(filter.isGliding());

    auto tail = noise(4, 1000, 6);
    const auto input = tail;
    filter.process(tail);
    EXPECT_FALSE(filter.isGliding());

    // From the third sample of the tail on, every tap in force is the target's.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 2; i < tail.getNumSamples(); ++i)
        {
            const auto* x = input.getReadPointer(ch);
            const float expected = target[0] * x[i] + target[1] * x[i - 1] + target[2] * x[i - 2];
            ASSERT_NEAR(tail.getSample(ch, i), expected, 1e-6f) << ch << " " << i;
        }
}

// Writing the shared object is not in itself a change: the values are compared, so owners may
// store an unchanged design again at any time. The second half shows that 16 samples are enough to
// notice a real change.
TEST(MultiChannelSmoothedIIRFilter, RestatingTheSameCoefficientsStartsNoGlide)
{
    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, lowPass1k);
    filter.prepare({rate, 512, 4});

    setDesign(filter, lowPass1k);
    processSilence(filter, 16);
    EXPECT_FALSE(filter.isGliding());

    setDesign(filter, peak2k);
    processSilence(filter, 16);
    EXPECT_TRUE(filter.isGliding());
}

TEST(MultiChannelSmoothedIIRFilter, AChangeMidGlideContinuesFromTheRootsReached)
{
    MultiChannelSmoothedIIRFilter filter;
    setNormalised(filter, {1, -1, 0.25f, 0, 0}); // double zero at 0.5
    filter.prepare({rate, 4096, 1});

    setNormalised(filter, {1, 1, 0.25f, 0, 0}); // towards -0.5
    // After 512 of 1024 steps the double zero has moved from 0.5 to 0, half of the way to -0.5.
    processSilence(filter, 512);                // zeros now at 0

    setNormalised(filter, {1, -1, 0.25f, 0, 0}); // back towards 0.5
    // A quarter of the new glide: zeros at 0.125 (a restart from 0.5 would stay at 0.5).
    const auto quarter = probeZeros(filter, 255);
    EXPECT_NEAR(quarter[1], -0.25f, 1e-5f);
    EXPECT_NEAR(quarter[2], 0.015625f, 1e-5f);

    // The new glide takes 1024 samples of its own.
    processSilence(filter, 1024 - 258);
    EXPECT_TRUE(filter.isGliding());
    processSilence(filter, 1);
    EXPECT_FALSE(filter.isGliding());
}

TEST(MultiChannelSmoothedIIRFilter, ResetDuringAGlideSnapsToTheTarget)
{
    MultiChannelSmoothedIIRFilter filter;
    setNormalised(filter, {1, -1, 0.25f, 0, 0});
    filter.prepare({rate, 2048, 1});
    setNormalised(filter, {2, 0, 0, 0, 0});
    // 100 samples are about a tenth of the glide, so the section in force is still far from the
    // target when reset comes.
    processSilence(filter, 100);
    ASSERT_TRUE(filter.isGliding());

    filter.reset();
    // The impulse is the first sample after the reset. Any remaining glide or state would show in
    // the second and third tap, which are 0 in the target.
    const auto probe = probeZeros(filter, 0);
    EXPECT_FLOAT_EQ(probe[0], 2.0f);
    EXPECT_FLOAT_EQ(probe[1], 0.0f);
    EXPECT_FLOAT_EQ(probe[2], 0.0f);
}

TEST(MultiChannelSmoothedIIRFilter, GlidesToSectionsWithAZeroConstantTermWithoutNaN)
{
    // A Q of 0.5 for a low pass at fs/4 puts one pole at 0 exactly (a2 = 0).
    const auto design = zu::testing::cookbookBiquad(CookbookType::lowPass, rate, rate / 4, 0.5);
    // Dividing by a0 = design[3] gives the normalised set. The last entry is written as 0 and not
    // computed, so that rounding cannot move it off 0, the case this test is about.
    const std::array<float, 5> normalised{(float)(design[0] / design[3]), (float)(design[1] / design[3]),
                                          (float)(design[2] / design[3]), (float)(design[4] / design[3]),
                                          0.0f};

    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, peak2k);
    filter.prepare({rate, 512, 4});
    setNormalised(filter, normalised);
    auto buffer = noise(4, 2048, 8);
    // 2048 samples go beyond the end of the glide, so both the way to the root at 0 and the rest
    // on it are checked for NaN.
    for (int start = 0; start < 2048; start += 512)
        processRange(filter, buffer, start, 512);
    EXPECT_TRUE(zu::testing::allFinite(buffer));
    EXPECT_FALSE(filter.isGliding());

    // The second change starts from a section with a2 = 0 and leads to one where b2 is 0 as well.
    // The three blocks, 1536 samples, cover the whole glide.
    setNormalised(filter, {1, 0.5f, 0, 0.3f, 0}); // b2 = 0 and a2 = 0
    processRange(filter, buffer, 0, 512);
    processRange(filter, buffer, 512, 512);
    processRange(filter, buffer, 1024, 512);
    EXPECT_TRUE(zu::testing::allFinite(buffer));
}

TEST(MultiChannelSmoothedIIRFilter, NonFiniteValuesNeverStick)
{
    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, lowPass1k);
    filter.prepare({rate, 256, 4});

    // A NaN and an infinity in the input poison their own lanes for one block only.
    auto buffer = noise(4, 256, 1);
    auto expected = buffer;
    // Lanes 0 and 2 are spoilt while 1 and 3 stay intact. All four are in one SIMD group, so this
    // shows that the lanes do not mix.
    buffer.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(2, 20, std::numeric_limits<float>::infinity());
    filter.process(buffer);

    ReferenceFilters reference(4, lowPass1k);
    for (int ch : {1, 3})
        reference.process(expected, ch, 0, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(buffer.getSample(1, i), expected.getSample(1, i), 1e-6f);

    // Feedback would carry a NaN in the state on for ever, so the state has to be cleaned by the
    // start of the next block. The input here is finite in each lane, and the output has to be as
    // well.
    auto next = noise(4, 256, 2);
    filter.process(next);
    EXPECT_TRUE(zu::testing::allFinite(next));

    // A coefficient set that is not finite is ignored: the filter keeps its section.
    setNormalised(filter, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0});
    // The refused set stays in the shared object while this block runs. The output is finite and
    // no glide has begun towards it.
    auto after = noise(4, 256, 3);
    filter.process(after);
    EXPECT_TRUE(zu::testing::allFinite(after));
    EXPECT_FALSE(filter.isGliding());
}

TEST(MultiChannelSmoothedIIRFilter, FlushesDenormalsAndRestoresTheControlWord)
{
    MultiChannelSmoothedIIRFilter filter;
    // A slowly decaying resonance whose tail runs down through the denormal range.
    setNormalised(filter, {1, 0, 0, -1.98f, 0.9801f});
    filter.prepare({rate, 8192, 4});

    // The SSE control word holds the flags that flush denormals. They belong to the thread, so the
    // filter has to put back what the caller had set.
    const unsigned int before = _mm_getcsr();
    juce::AudioBuffer<float> buffer(4, 8192);
    for (int round = 0; round < 20; ++round)
    {
        buffer.clear();
        // Just the first round gets an impulse, which is tiny so that the tail soon comes near
        // FLT_MIN. The later rounds let the state ring on through silence.
        if (round == 0)
            for (int ch = 0; ch < 4; ++ch)
                buffer.setSample(ch, 0, 1e-30f);
        filter.process(buffer);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float y = std::abs(buffer.getSample(ch, i));
                // FLT_MIN is the smallest normal float, about 1.2e-38. Values between 0 and it are
                // denormal, so an output sample is either exactly 0 or at least that large.
                ASSERT_TRUE(y == 0.0f || y >= FLT_MIN) << "denormal in round " << round;
            }
    }
    EXPECT_EQ(_mm_getcsr(), before);
}

TEST(MultiChannelSmoothedIIRFilter, ProcessesAndGlidesWithoutAllocating)
{
    MultiChannelSmoothedIIRFilter filter;
    setDesign(filter, lowPass1k);
    filter.prepare({rate, 512, 121});
    auto buffer = noise(121, 512, 4);
    // Starting with 64 of the 121 prepared channels lets the later step to 121 wake groups that
    // have not run yet, while allocations are being counted.
    filter.setActiveChannels(64);

    // Counting starts after prepare and the noise buffer, which may allocate. From here on come
    // the calls an audio thread makes: processing, a new design with its glide, and a change of
    // active channels.
    zu::testing::AllocationGuard guard;
    filter.process(buffer);
    setDesign(filter, peak2k);
    filter.process(buffer);
    filter.setActiveChannels(121);
    filter.process(buffer);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
