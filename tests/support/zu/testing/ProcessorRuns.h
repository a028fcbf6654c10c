#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zu::testing
{

/** Runs the buffer through the processor in place as a host would, in
    blocks of `blockSize` samples (the last one shorter); float or double. */
template <typename SampleType>
void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<SampleType>& buffer, int blockSize);

/** Prepares the processor for `preparedBlockSize` samples at `sampleRate`,
    then runs `input` through it in blocks of `blockSize` samples; the output. */
juce::AudioBuffer<float> renderInBlocks(juce::AudioProcessor& processor, double sampleRate,
                                        int preparedBlockSize, const juce::AudioBuffer<float>& input,
                                        int blockSize);

/** The largest difference between two buffers of the same shape. */
float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** What a processor costs in small blocks when the host announced those
    blocks as its maximum, and when it announced a much larger one: shares
    of one core (1 is real time). */
struct PreparedSizeCost
{
    int blockSize = 64, largeMaximum = 8192;
    double preparedForBlock = 0.0, preparedForLargeMaximum = 0.0;

    double ratio() const { return preparedForLargeMaximum / preparedForBlock; }
};

using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

/** Measures the two costs for 64 channels of noise at 48 kHz, timing only
    processBlock, a fresh processor from `make` for each measurement. The
    two take turns, and the best of `rounds` turns of each counts, so that
    another load on the machine weighs on neither alone. */
PreparedSizeCost measurePreparedSizeCost(const ProcessorFactory& make, int blockSize = 64,
                                         int largeMaximum = 8192, double secondsOfAudio = 5.0,
                                         int rounds = 3);

/** One line: the setting, both costs and their ratio against the aim of 1.3. */
void printPreparedSizeCost(const char* setting, const PreparedSizeCost& cost);

} // namespace zu::testing
