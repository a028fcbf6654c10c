/*
 * Checks the sparse filter against a convolution summed in double, and the phase shifter against
 * JUCE's convolution of the same embedded responses. In both comparisons one long signal is
 * filtered in place, cut into calls of different lengths, and must come out as if it had been
 * filtered in one piece. That works only if the state carried from call to call is right, so a
 * filter is not reset between its calls. The response is set before processing starts, and
 * processing itself must not touch the heap.
 */
#include "monitor/SparseFir.h"
#include "monitor/MonitorResources.h"
#include "monitor/UhjFirPhaseShifter.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::monitor;

// The convolution summed in double, the reference the filter must meet.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h)
{
    // The output has the input's length, so the tail after the last input sample is dropped. The
    // condition k <= n treats the samples before the start as silence and keeps the unsigned n - k
    // from wrapping.
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double)h[k] * (double)x[n - k];
    return y;
}

std::vector<float> embeddedHilbert()
{
    // The first channel is copied out, so the vector does not depend on the buffer, which ends
    // with this function.
    const auto wav = hilbertFirResource(48000);
    const auto buffer = zu::monitor::testing::readWav(wav.data, wav.size);
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

TEST(SparseFir, EqualsTheDirectConvolutionForAnyResponseAndCallLength)
{
    // One tap of 257 is not zero, so the output is the input 128 samples later.
    std::vector<float> delay(257, 0.0f);
    delay[128] = 1.0f;
    auto sparse = zu::testing::noiseSamples(600, 5); // longer than a chunk, with runs of zeros
    // Keeps taps 0, 3, 6 and so on up to 597, which are 200 of the 600.
    for (size_t k = 0; k < sparse.size(); ++k)
        if (k % 3 != 0)
            sparse[k] = 0.0f;

    struct Case
    {
        const char* name;
        std::vector<float> response;
    };
    const Case cases[] = {{"a pure delay", delay},
                          {"the Hilbert transformer", embeddedHilbert()},
                          {"600 taps, two thirds zero", sparse},
                          {"one tap at 0", {0.5f}}};
    const auto input = zu::testing::noiseSamples(5000, 9);

    for (const auto& c : cases)
    {
        const auto expected = directConvolution(input, c.response);
        // Float rounding grows with the sum of the terms, at most |h|_1 here.
        double l1 = 0.0;
        for (float h : c.response)
            l1 += std::abs(h);
        // 255, 256 and 257 lie around a power of two, and 1 carries the state over after each
        // sample. A length of 7 does not divide 5000: after 714 calls the last one has 2 samples.
        for (int callLength : {1, 7, 64, 255, 256, 257, 1000})
        {
            // A new filter for each length, so that no past from the run before enters the first
            // samples.
            SparseFir filter;
            filter.setResponse(c.response.data(), (int)c.response.size());
            auto output = input;
            // Starts after the response is set and the output copied, as both may allocate; only
            // the calls of process() are to be counted.
            zu::testing::AllocationGuard guard;
            for (int start = 0; start < (int)output.size(); start += callLength)
                filter.process(output.data() + start, std::min(callLength, (int)output.size() - start));
            ASSERT_EQ(guard.heapCalls(), 0u);
            // The tolerance follows the response: 1e-6 for the pure delay, whose l1 is 1, and 5e-7
            // for the single tap of 0.5.
            for (size_t n = 0; n < output.size(); ++n)
                ASSERT_NEAR(output[n], expected[n], 1e-6 * l1)
                    << c.name << ", calls of " << callLength << ", sample " << n;
        }
    }
}

TEST(SparseFir, ResetForgetsThePastAndNoResponseLeavesTheSignal)
{
    const auto response = embeddedHilbert();
    const auto input = zu::testing::noiseSamples(700, 3);

    SparseFir filter;
    filter.setResponse(response.data(), (int)response.size());
    auto first = input;
    filter.process(first.data(), (int)first.size());
    filter.reset();
    auto second = input;
    filter.process(second.data(), (int)second.size());
    // Exact equality is right here: the same arithmetic on the same input gives the same bits,
    // unless something of the first run is left in the state.
    EXPECT_EQ(first, second);

    // No response is ever set on this one, and process() must then leave the samples as they are.
    SparseFir empty;
    auto untouched = input;
    empty.process(untouched.data(), (int)untouched.size());
    EXPECT_EQ(untouched, input);
}

// The phase shifter is the framework's convolution of the same responses,
// sample for sample within float rounding, in calls of any length.
TEST(UhjFirPhaseShifter, MatchesTheFrameworksConvolutionOfTheSameResponses)
{
    const auto delayWav = delayFirResource(48000);
    const auto hilbertWav = hilbertFirResource(48000);
    const auto delay = zu::monitor::testing::readWav(delayWav.data, delayWav.size);
    const auto hilbert = zu::monitor::testing::readWav(hilbertWav.data, hilbertWav.size);
    constexpr int length = 6000;

    juce::AudioBuffer<float> inPhase(4, length), quadrature(4, length);
    for (int ch = 0; ch < 4; ++ch)
    {
        const auto noise = zu::testing::noiseSamples(length, (std::uint32_t)ch);
        inPhase.copyFrom(ch, 0, noise.data(), length);
        // The same noise at half the level, so that a mix-up of the two buffers would show in the
        // results.
        quadrature.copyFrom(ch, 0, noise.data(), length, 0.5f);
    }

    // Filters one channel in a single call over the whole length. The response is copied first
    // because the gain changes it and the load takes it over. It is loaded before prepare(), so
    // that it is in force from the first sample.
    const auto convolved = [&](const juce::AudioBuffer<float>& source, int channel,
                               const juce::AudioBuffer<float>& h, float gain)
    {
        juce::dsp::Convolution convolution;
        juce::AudioBuffer<float> response(h);
        response.applyGain(gain);
        convolution.loadImpulseResponse(std::move(response), 48000.0, juce::dsp::Convolution::Stereo::no,
                                        juce::dsp::Convolution::Trim::no,
                                        juce::dsp::Convolution::Normalise::no);
        convolution.prepare({48000.0, (juce::uint32)length, 1});
        juce::AudioBuffer<float> out(1, length);
        out.copyFrom(0, 0, source, channel, 0, length);
        juce::dsp::AudioBlock<float> block(out);
        convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
        return out;
    };
    const auto expectedW = convolved(inPhase, 0, delay, 1.0f);
    // The gain of -1 stands for the sign the shifter gives its quadrature output.
    const auto expectedWq = convolved(quadrature, 0, hilbert, -1.0f);

    UhjFirPhaseShifter shifter;
    shifter.prepare({48000.0, 512, 1}, delay, hilbert);
    juce::AudioBuffer<float> a(inPhase), b(quadrature);
    // The calls have 37, 137, 237, 337, 437 and 537 samples, then 37 again; 537 is more than the
    // 512 given to prepare(). The increment uses the same value of call as the body did and raises
    // it afterwards, so start moves on by just what was processed. The last call is cut to the 86
    // samples left after 5914.
    for (int start = 0, call = 0; start < length; start += 37 + 100 * (call++ % 6))
    {
        const int n = std::min(37 + 100 * (call % 6), length - start);
        // These buffers only refer to the samples of a and b from start on, so the shifter's
        // output lands in a and b themselves.
        juce::AudioBuffer<float> pieceA(a.getArrayOfWritePointers(), 4, start, n);
        juce::AudioBuffer<float> pieceB(b.getArrayOfWritePointers(), 4, start, n);
        shifter.process(pieceA, pieceB, n);
    }
    for (int i = 0; i < length; ++i)
    {
        ASSERT_NEAR(a.getSample(0, i), expectedW.getSample(0, i), 1e-5f) << i;
        ASSERT_NEAR(b.getSample(0, i), expectedWq.getSample(0, i), 1e-5f) << i;
    }
    // 200 - 72 = 128 samples of delay, compared without a tolerance.
    EXPECT_EQ(a.getSample(0, 200), inPhase.getSample(0, 72)); // the delay is an exact copy
}

} // namespace
