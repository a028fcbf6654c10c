#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::delay
{

/** The memory of one delay tap: a circular buffer with one channel per
    ambisonic component (ACN), the feedback loop inside it, whole-sample delays
    without interpolation or smoothing.

    Each processed block writes input + feedback x delayed signal into the
    line and outputs level x outGain x delayed signal + dryGain x input, so the
    k-th repeat of an impulse leaves after k x delaySamples samples with
    amplitude level x outGain x feedback^(k-1). Every channel of a block starts
    from the same write position. Gains are in dB (gainDb, feedbackDb; -100 dB
    and below, or NaN, is silence) or linear (dryGain, outGain).

    The owner writes gainDb, feedbackDb, dryGain, outGain and order directly.
    prepare() is the only call that allocates. One thread at a time: the audio
    thread for process(), otherwise the thread of the owner's preparation. */
template <typename T>
class TapDelayLine
{
public:
    /** Sizes the memory (contents not kept, cleared) and rewinds it. */
    void prepare(double newSampleRate, int numChannels, int length);

    /** Delay in milliseconds, truncated to whole samples and limited to the
        line's length (a NaN or negative time gives 0). Takes effect at the
        next sample, without a crossfade. */
    void setDelayTime(float milliseconds);

    /** Silences the memory and rewinds it; time and gains stay. */
    void clear();

    /** Turns channels 0 to (order+1)^2 - 1 of the input (all its samples)
        into the tap's signal in the same channels and samples of the output,
        a different buffer at least as large. Other output channels are not
        touched. */
    void process(const juce::AudioBuffer<T>& input, juce::AudioBuffer<T>& output);

    int getDelaySamples() const noexcept { return delaySamples; }
    int getBufferLength() const noexcept { return buffer.getNumSamples(); }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }

    float gainDb = -6.0f;
    float feedbackDb = -6.0f;
    float dryGain = 1.0f;
    float outGain = 1.0f;
    int order = 1;

private:
    int readIndexFor(int position) const noexcept;

    juce::AudioBuffer<T> buffer;
    int delaySamples = 0;
    int savedWriteIndex = 0; // where the next block starts, for every channel alike
    double sampleRate = 44100.0;
};

/** Samples the line needs for the longest tap time plus one block:
    ceil(sampleRate x maxMilliseconds x 0.001) + maximumBlockSize. */
int tapDelayLineLength(double sampleRate, float maxMilliseconds, int maximumBlockSize);

} // namespace zu::delay
