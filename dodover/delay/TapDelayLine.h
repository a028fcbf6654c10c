#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace zu::delay
{

/** The longest tap time a line holds, in milliseconds. */
inline constexpr float longestTapTimeMs = 10000.0f;

/** The memory of one delay tap: a circular buffer with one channel per
    ambisonic component (ACN), the feedback loop inside it, whole-sample delays
    without interpolation or smoothing.

    Each processed block writes input + feedback x delayed signal into the
    line and outputs level x outGain x delayed signal + dryGain x input, so the
    k-th repeat of an impulse leaves after k x delaySamples samples with
    amplitude level x outGain x feedback^(k-1). Every channel of a block starts
    from the same write position. Gains are in dB (gainDb, feedbackDb; -100 dB
    and below, or NaN, is silence) or linear (dryGain, outGain).

    Emptying the line (clear, or new memory) takes constant time whatever its
    size: the line remembers how far it has written since, reads every slot it
    has not written as silence, and until it has come round once it keeps the
    channels above the processed order silent where it passes. So no slot it
    reads is older than the emptying, and a reset on the audio thread clears
    nothing.

    The memory can be made on one thread and handed to the line on another:
    makeMemory() and prepare() allocate it and write it once, so that its
    pages are in memory before the audio thread reaches them; adopt() and
    releaseMemory() only move it, so the audio thread can take memory and give
    it up without allocating or freeing. A line without memory processes
    nothing.

    The owner writes gainDb, feedbackDb, dryGain, outGain and order directly.
    One thread at a time: the audio thread for process(), otherwise the thread
    of the owner's preparation. */
template <typename T>
class TapDelayLine
{
public:
    /** channels x (longest tap time + one block) samples. */
    using Memory = juce::AudioBuffer<T>;

    /** Memory for a line prepared with this ProcessSpec, written once. Memory of
        that shape given as `reusable` comes back as it is (what it holds is
        never read); other memory is freed first. Allocates; not on the audio
        thread. */
    static std::unique_ptr<Memory> makeMemory(const juce::dsp::ProcessSpec& spec,
                                              std::unique_ptr<Memory> reusable = {});

    /** Takes the rate and the shape of its memory from the ProcessSpec
        (channels; the longest tap time plus the maximum block size) and is
        then empty, in memory of that shape: its own when it has that shape,
        else new memory. */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** The same without memory: silent until it adopts some. */
    void prepareWithoutMemory(const juce::dsp::ProcessSpec& spec);

    /** Takes memory, which must not already hold one; the line is then empty
        and rewound, with the memory's shape. Neither allocates nor clears. */
    void adopt(std::unique_ptr<Memory> memory) noexcept;

    /** Gives its memory up (none if it had none) without freeing it. */
    std::unique_ptr<Memory> releaseMemory() noexcept;

    bool hasMemory() const noexcept { return memory != nullptr; }

    /** True when it has no memory or nothing but exact zeros in it (empty, or
        every sound it held has been overwritten by silence): giving the memory
        up then changes nothing it would play. */
    bool holdsOnlySilence() const noexcept { return memory == nullptr || soundChannels == 0; }

    /** Delay in milliseconds, truncated to whole samples and limited to the
        line's length (a NaN or negative time gives 0). Takes effect at the
        next sample, without a crossfade. */
    void setDelayTime(float milliseconds);

    /** Empties the memory and rewinds it, in constant time; time and gains
        stay. */
    void clear() noexcept;

    /** Turns channels 0 to (order+1)^2 - 1 of the input (all its samples)
        into the tap's signal in the same channels and samples of the output,
        a different buffer at least as large. Other output channels are not
        touched. */
    void process(const juce::AudioBuffer<T>& input, juce::AudioBuffer<T>& output);

    int getDelaySamples() const noexcept { return delaySamples; }
    int getBufferLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return channels; }

    float gainDb = -6.0f;
    float feedbackDb = -6.0f;
    float dryGain = 1.0f;
    float outGain = 1.0f;
    int order = 1;

private:
    int readIndexFor(int position) const noexcept;
    void silenceUnprocessedChannels(int firstChannel, int numSamples) noexcept;
    void noteWhatWasWritten(bool wroteSound, int numChannels, int numSamples) noexcept;

    std::unique_ptr<Memory> memory;
    int channels = 0, length = 0; // the memory's shape
    int delaySamples = 0;
    int savedWriteIndex = 0; // where the next block starts, for every channel alike

    // Slots 0 to writtenLength - 1 were written since the line was emptied
    // (it starts writing at 0); the length once it has come round.
    int writtenLength = 0;

    // Channels 0 to soundChannels - 1 may hold sound, the others hold only
    // silence; in those, the quietRun slots before the write position are
    // silent. A quiet run of the whole length leaves only silence.
    int soundChannels = 0;
    int quietRun = 0;

    double sampleRate = 44100.0;
};

/** Samples the line needs for the longest tap time plus one block:
    ceil(sampleRate x maxMilliseconds x 0.001) + maximumBlockSize. */
int tapDelayLineLength(double sampleRate, float maxMilliseconds, int maximumBlockSize);

} // namespace zu::delay
