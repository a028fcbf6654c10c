#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zu
{

/** Bypass for a processor that reports latency: what passes through comes
    out as many samples late as the processed output, so that a host's delay
    compensation keeps a bypassed track in line.

    As JUCE's own bypass, the channels of the main input bus pass on the
    output channels they share, and output channels beyond the main input's
    are cleared; a processor with more inputs than outputs (a decoder) passes
    its first outputs' worth. The delay is the latency last reported through
    report(), which also tells the host, so bypass and host agree while a
    method switch changes it. Active blocks go through feed(), so a bypass
    that starts mid-stream goes on from the input that came before.

    prepare() while the host does not process (it allocates); report() where
    a processor may tell the host (the message thread, or its preparation),
    one call at a time; feed() and process() on the audio thread, neither
    allocating nor locking. */
template <typename SampleType>
class BypassDelay
{
public:
    /** Sizes the ring for the processor's current buses and latencies up to
        `maxLatency` samples; the reported latency is kept. */
    void prepare(const juce::AudioProcessor& processor, int maxLatency)
    {
        passChannels =
            juce::jmin(processor.getMainBusNumInputChannels(), processor.getTotalNumOutputChannels());
        clearFrom = processor.getMainBusNumInputChannels();
        clearTo = processor.getTotalNumOutputChannels();
        ringLength = juce::jmax(0, maxLatency) + 1;
        ring.setSize(juce::jmax(0, passChannels), ringLength);
        ring.clear();
        writeIndex = 0;
    }

    /** Forgets the input it holds. Not beside the audio thread. */
    void reset() noexcept
    {
        ring.clear();
        writeIndex = 0;
    }

    /** Reports the processor's latency to the host (which hears of a change
        only) and delays the bypassed output by it. Never the audio thread. */
    void report(juce::AudioProcessor& processor, int samples)
    {
        latency.store(juce::jmax(0, samples));
        processor.setLatencySamples(samples);
    }

    int getLatency() const noexcept { return latency.load(); }

    /** Remembers the input of an active block: call before processing it. */
    void feed(const juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const int channels = juce::jmin(passChannels, buffer.getNumChannels());
        const int numSamples = buffer.getNumSamples();
        for (int ch = 0; ch < channels; ++ch)
        {
            const SampleType* in = buffer.getReadPointer(ch);
            SampleType* memory = ring.getWritePointer(ch);
            for (int i = 0, w = writeIndex; i < numSamples; ++i)
            {
                memory[w] = in[i];
                w = w + 1 == ringLength ? 0 : w + 1;
            }
        }
        advance(numSamples);
    }

    /** The bypassed block: the passing channels delayed by the reported
        latency (at most the prepared one), the other outputs cleared. */
    void process(juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const int numSamples = buffer.getNumSamples();
        for (int ch = clearFrom; ch < juce::jmin(clearTo, buffer.getNumChannels()); ++ch)
            buffer.clear(ch, 0, numSamples);
        if (ringLength == 0)
            return; // never prepared: nothing to delay by

        const int delay = juce::jmin(latency.load(), ringLength - 1);
        const int channels = juce::jmin(passChannels, buffer.getNumChannels());
        for (int ch = 0; ch < channels; ++ch)
        {
            SampleType* io = buffer.getWritePointer(ch);
            SampleType* memory = ring.getWritePointer(ch);
            int w = writeIndex;
            int r = w - delay < 0 ? w - delay + ringLength : w - delay;
            for (int i = 0; i < numSamples; ++i)
            {
                memory[w] = io[i];
                io[i] = memory[r];
                w = w + 1 == ringLength ? 0 : w + 1;
                r = r + 1 == ringLength ? 0 : r + 1;
            }
        }
        advance(numSamples);
    }

private:
    void advance(int numSamples) noexcept
    {
        if (ringLength > 0)
            writeIndex = (int)(((juce::int64)writeIndex + numSamples) % ringLength);
    }

    juce::AudioBuffer<SampleType> ring;
    int ringLength = 0, writeIndex = 0;
    int passChannels = 0, clearFrom = 0, clearTo = 0;
    std::atomic<int> latency{0};
};

} // namespace zu
