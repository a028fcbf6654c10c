/*
 * Runs processors block by block the way a host does, to get their output or their cost.
 * processInBlocks cuts a buffer into blocks and works in place, and renderInBlocks prepares the
 * processor and lets it do so on a copy. The cost measurement instead hands processBlock to
 * blockCost, which supplies the noise and the timing, and compares two prepared sizes at the same
 * block size.
 */
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/BlockCosts.h"

#include <cstdio>

namespace zu::testing
{

template <typename SampleType>
void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<SampleType>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    // 1000 samples in blocks of 256 run as 256, 256, 256 and 232. blockSize must be positive, or
    // start never reaches the end.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int count = juce::jmin(blockSize, buffer.getNumSamples() - start);
        // This buffer refers to the caller's samples from start on and copies nothing, so the
        // output lands in the caller's buffer.
        juce::AudioBuffer<SampleType> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            count);
        processor.processBlock(block, midi);
    }
}

// The template's body is visible only here, so callers elsewhere link against these two
// instantiations; another sample type would need its own line.
template void processInBlocks(juce::AudioProcessor&, juce::AudioBuffer<float>&, int);
template void processInBlocks(juce::AudioProcessor&, juce::AudioBuffer<double>&, int);

juce::AudioBuffer<float> renderInBlocks(juce::AudioProcessor& processor, double sampleRate,
                                        int preparedBlockSize, const juce::AudioBuffer<float>& input,
                                        int blockSize)
{
    processor.prepareToPlay(sampleRate, preparedBlockSize);
    // The copy keeps the caller's input intact for comparison with the output.
    juce::AudioBuffer<float> output(input);
    processInBlocks(processor, output, blockSize);
    return output;
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Both loops take their limits from a alone, so b must have at least its shape; jassert checks
    // this in debug builds only.
    jassert(a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}

PreparedSizeCost measurePreparedSizeCost(const ProcessorFactory& make, int blockSize, int largeMaximum,
                                         double secondsOfAudio, int rounds)
{
    PreparedSizeCost cost;
    cost.blockSize = blockSize;
    cost.largeMaximum = largeMaximum;

    double best[2] = {1e300, 1e300};
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 2; ++which)
        {
            // A new processor each time keeps one measurement's state, and the other's prepared
            // size, out of the next. Making and preparing it happen outside the timed call.
            auto processor = make();
            processor->prepareToPlay(blockCostRate, which == 0 ? blockSize : largeMaximum);
            juce::MidiBuffer midi;
            // The last argument runs 0.5 s untimed first, which is 375 blocks of 64 samples, so
            // that costs of the first blocks don't count.
            const double share =
                blockCost([&](juce::AudioBuffer<float>& block) { processor->processBlock(block, midi); },
                          blockSize, secondsOfAudio, 0.5);
            best[which] = juce::jmin(best[which], share);
        }

    cost.preparedForBlock = best[0];
    cost.preparedForLargeMaximum = best[1];
    return cost;
}

void printPreparedSizeCost(const char* setting, const PreparedSizeCost& cost)
{
    // The aim is only printed, not checked: 2.0 % against 2.4 % shows as 1.20 times.
    std::printf("%s, %d-sample blocks at 48 kHz, 64 channels: prepared for %d %.2f %% of a core, prepared "
                "for %d %.2f %%: %.2f times (aim: at most 1.3)\n",
                setting, cost.blockSize, cost.blockSize, 100.0 * cost.preparedForBlock, cost.largeMaximum,
                100.0 * cost.preparedForLargeMaximum, cost.ratio());
    std::fflush(stdout);
}

} // namespace zu::testing
