/*
 * Checks that zu::BypassDelay passes channels on unchanged but late by the latency last reported,
 * and silences outputs that have no input. Buses supplies the channel counts, Bypassed prepares a
 * delay for them and reports a latency, and run() sends noise through it block by block. The tests
 * then compare output samples with earlier input samples. The delay keeps its history between
 * blocks, so a test that needs a silent start makes a new Bypassed.
 */
#include "zu/BypassDelay.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

// Only the buses matter: how many channels pass and which are cleared.
struct Buses final : juce::AudioProcessor
{
    Buses(int inputs, int outputs)
        : AudioProcessor(BusesProperties()
                             .withInput("In", juce::AudioChannelSet::discreteChannels(inputs))
                             .withOutput("Out", juce::AudioChannelSet::discreteChannels(outputs)))
    {
    }

    const juce::String getName() const override { return "Buses"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// A bypass prepared for a processor of these buses and reporting a latency.
struct Bypassed
{
    // `latency` must not exceed `maxLatency`, which prepare() is given first; the widening case
    // below sits right at the limit with 16 of 16.
    Bypassed(int inputs, int outputs, int latency, int maxLatency = 128) : processor(inputs, outputs)
    {
        bypass.prepare(processor, maxLatency);
        bypass.report(processor, latency);
    }

    // Declared before the bypass, so it is constructed first and destroyed last.
    Buses processor;
    zu::BypassDelay<float> bypass;
};

// Runs a signal through the bypass in blocks of `blockSize`; the blocks
// before `bypassFrom` are active ones, fed and then overwritten as a
// processor would (with zeros here).
juce::AudioBuffer<float> run(zu::BypassDelay<float>& bypass, const juce::AudioBuffer<float>& input,
                             int blockSize, int bypassFrom = 0)
{
    auto output = input;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 333 end with a block of one.
        const int length = juce::jmin(blockSize, input.getNumSamples() - start);
        // Refers to the samples of `output` without copying them, so the bypass works in place. It
        // is built before the guard, which then counts only what happens to the block.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                       length);
        zu::testing::AllocationGuard guard;
        if (start < bypassFrom)
        {
            // feed() has to see the input before clear() wipes it. What the bypass later puts out
            // from this stretch can then only come from its own memory.
            bypass.feed(block);
            block.clear();
        }
        else
            bypass.process(block);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    return output;
}

TEST(BypassDelay, ThePassingChannelsComeOutAsLateAsTheReportedLatency)
{
    juce::AudioBuffer<float> input(4, 1000);
    zu::testing::fillNoise(input, 0.5f, 3);

    // Covers no delay, a delay of two whole blocks, blocks of a single sample, blocks that do not
    // divide the signal, and blocks longer than the delay.
    for (const auto& [latency, blockSize] : {std::pair{0, 64}, {128, 64}, {128, 1}, {128, 333}, {37, 512}})
    {
        Bypassed square(4, 4, latency);
        EXPECT_EQ(square.processor.getLatencySamples(), latency);

        const auto output = run(square.bypass, input, blockSize);
        // A new delay starts silent: with latency 37, samples 0 to 36 are zero and sample 37 is
        // input sample 0.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(ch, i), i < latency ? 0.0f : input.getSample(ch, i - latency))
                    << latency << " " << blockSize << " " << ch << " " << i;
    }
}

TEST(BypassDelay, ADecoderPassesItsFirstInputsAndAWiderOutputIsCleared)
{
    juce::AudioBuffer<float> input(6, 400);
    zu::testing::fillNoise(input, 0.5f, 4);

    // Six in, two out: channels 0 and 1 pass, the others are not outputs.
    Bypassed decoder(6, 2, 128);
    const auto decoded = run(decoder.bypass, input, 100);
    for (int i = 0; i < 400; ++i)
    {
        ASSERT_EQ(decoded.getSample(1, i), i < 128 ? 0.0f : input.getSample(1, i - 128)) << i;
        // The buffer has six channels but the processor only two outputs, so channel 4 stays as it
        // came in, without delay.
        ASSERT_EQ(decoded.getSample(4, i), input.getSample(4, i)) << i;
    }

    // Two in, six out: the outputs without an input are silent.
    Bypassed widening(2, 6, 16, 16);
    const auto widened = run(widening.bypass, input, 100);
    EXPECT_EQ(widened.getSample(0, 16), input.getSample(0, 0));
    // Channels 2 to 5 arrive full of noise, so silence here means they were really cleared.
    for (int ch = 2; ch < 6; ++ch)
        EXPECT_EQ(widened.getMagnitude(ch, 0, 400), 0.0f) << ch;
}

TEST(BypassDelay, ABypassStartingMidStreamGoesOnFromTheInputBeforeIt)
{
    juce::AudioBuffer<float> input(2, 2048);
    zu::testing::fillNoise(input, 0.5f, 5);
    Bypassed stereo(2, 2, 128);
    const auto output = run(stereo.bypass, input, 64, 1024);
    // The first bypassed sample, 1024, is input sample 896, from a block that was fed while the
    // processor was active.
    for (int i = 1024; i < 2048; ++i)
        ASSERT_EQ(output.getSample(0, i), input.getSample(0, i - 128)) << i;

    // A latency reported while bypassed takes effect at the next block.
    stereo.bypass.report(stereo.processor, 0);
    juce::AudioBuffer<float> block(2, 64);
    zu::testing::fillNoise(block, 0.5f, 6);
    auto passed = block;
    stereo.bypass.process(passed);
    EXPECT_EQ(passed.getSample(0, 10), block.getSample(0, 10));
}

} // namespace
