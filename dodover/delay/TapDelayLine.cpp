#include "delay/TapDelayLine.h"

#include "zu/Acn.h"
#include "zu/Decibels.h"

#include <algorithm>
#include <cmath>

namespace zu::delay
{
namespace
{

// What the loop stores: a non-finite value (a NaN or infinity from the host,
// or an overflow) would otherwise circulate for as long as the feedback lasts.
template <typename T>
T storable(T value)
{
    return std::isfinite(value) ? value : T(0);
}

int lineLengthFor(const juce::dsp::ProcessSpec& spec)
{
    return tapDelayLineLength(spec.sampleRate, longestTapTimeMs, (int)spec.maximumBlockSize);
}

// Whether any of `count` slots from `start` on, wrapping at the end, is not
// an exact zero.
template <typename T>
bool holdsSound(const T* line, int start, int count, int length)
{
    count = juce::jmin(count, length);
    for (int done = 0; done < count;)
    {
        const int piece = juce::jmin(count - done, length - start);
        const auto range = juce::FloatVectorOperations::findMinAndMax(line + start, piece);
        if (range.getStart() != T(0) || range.getEnd() != T(0))
            return true;
        done += piece;
        start = 0;
    }
    return false;
}

} // namespace

template <typename T>
std::unique_ptr<typename TapDelayLine<T>::Memory>
TapDelayLine<T>::makeMemory(const juce::dsp::ProcessSpec& spec, std::unique_ptr<Memory> reusable)
{
    const int numChannels = (int)spec.numChannels, numSamples = juce::jmax(0, lineLengthFor(spec));
    if (reusable != nullptr && reusable->getNumChannels() == numChannels &&
        reusable->getNumSamples() == numSamples)
        return reusable;
    reusable.reset(); // before the new memory: never both at once

    auto memory = std::make_unique<Memory>(numChannels, numSamples);
    // Not for the contents: the first write to each page here, and not on the
    // audio thread, which would otherwise fault every page in as it passes.
    memory->clear();
    return memory;
}

template <typename T>
void TapDelayLine<T>::prepare(const juce::dsp::ProcessSpec& spec)
{
    auto own = releaseMemory();
    prepareWithoutMemory(spec);
    adopt(makeMemory(spec, std::move(own)));
}

template <typename T>
void TapDelayLine<T>::prepareWithoutMemory(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    memory.reset();
    channels = (int)spec.numChannels;
    length = juce::jmax(0, lineLengthFor(spec));
    delaySamples = juce::jmin(delaySamples, length);
    clear();
}

template <typename T>
void TapDelayLine<T>::adopt(std::unique_ptr<Memory> newMemory) noexcept
{
    jassert(memory == nullptr); // replacing memory would free it here
    if (newMemory == nullptr)
        return;

    memory = std::move(newMemory);
    channels = memory->getNumChannels();
    length = memory->getNumSamples();
    delaySamples = juce::jmin(delaySamples, length);
    clear();
}

template <typename T>
std::unique_ptr<typename TapDelayLine<T>::Memory> TapDelayLine<T>::releaseMemory() noexcept
{
    return std::move(memory);
}

template <typename T>
void TapDelayLine<T>::setDelayTime(float milliseconds)
{
    const double samples = (double)milliseconds * sampleRate / 1000.0;
    const double longest = (double)length;

    // The read position is corrected by one wrap only, so the delay must stay
    // within the line; NaN compares false and ends at 0.
    delaySamples = samples > 0.0 ? (int)std::min(samples, longest) : 0;
}

template <typename T>
void TapDelayLine<T>::clear() noexcept
{
    savedWriteIndex = 0;
    writtenLength = 0;
    soundChannels = 0;
    quietRun = 0;
}

template <typename T>
int TapDelayLine<T>::readIndexFor(int position) const noexcept
{
    const int index = position - delaySamples;
    return index < 0 ? index + length : index;
}

template <typename T>
void TapDelayLine<T>::process(const juce::AudioBuffer<T>& input, juce::AudioBuffer<T>& output)
{
    const int numSamples = input.getNumSamples();
    const int numChannels =
        juce::jmin(channelsForOrder(order), channels, input.getNumChannels(), output.getNumChannels());
    jassert(output.getNumSamples() >= numSamples);

    const T feedback = (T)decibelsToGain(feedbackDb);
    const T level = (T)(decibelsToGain(gainDb) * outGain);
    const T dry = (T)dryGain;

    if (order < 0 || memory == nullptr || length == 0)
        return;

    // Until the line has come round, the first reads of a block can reach
    // slots not written since it was emptied, which hold silence.
    const int unwrittenReads =
        writtenLength < length ? juce::jlimit(0, numSamples, delaySamples - writtenLength) : 0;

    bool wroteSound = false;
    int writeIndex = savedWriteIndex;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const T* in = input.getReadPointer(ch);
        T* out = output.getWritePointer(ch);
        T* line = memory->getWritePointer(ch);

        writeIndex = savedWriteIndex;
        int s = 0;
        for (; s < unwrittenReads; ++s)
        {
            const T x = in[s];
            const T stored = storable(x);
            line[writeIndex] = stored;
            out[s] = dry * x;

            if (++writeIndex == length)
                writeIndex = 0;
        }

        int readIndex = readIndexFor(writeIndex);
        for (; s < numSamples; ++s)
        {
            const T x = in[s];
            // A zero delay passes the input instead of reading the slot about
            // to be written.
            const T y = delaySamples == 0 ? x : line[readIndex];
            const T stored = storable(y * feedback + x);
            line[writeIndex] = stored;
            out[s] = level * y + dry * x;

            if (++writeIndex == length)
                writeIndex = 0;
            readIndex = readIndexFor(writeIndex);
        }

        // Once one channel wrote sound the others need no look.
        wroteSound = wroteSound || holdsSound(line, savedWriteIndex, numSamples, length);
    }

    if (numChannels == 0)
        return;

    if (writtenLength < length)
        silenceUnprocessedChannels(numChannels, numSamples);
    savedWriteIndex = writeIndex;
    writtenLength = (int)juce::jmin((juce::int64)length, (juce::int64)writtenLength + numSamples);
    noteWhatWasWritten(wroteSound, numChannels, numSamples);
}

// Channels above the processed ones are not written; while the line comes
// round for the first time they get silence where it passes, so that a higher
// order later reads no slot older than the emptying.
template <typename T>
void TapDelayLine<T>::silenceUnprocessedChannels(int firstChannel, int numSamples) noexcept
{
    const int count = juce::jmin(numSamples, length - writtenLength);
    for (int ch = firstChannel; ch < channels; ++ch)
        juce::FloatVectorOperations::clear(memory->getWritePointer(ch, writtenLength), count);
}

template <typename T>
void TapDelayLine<T>::noteWhatWasWritten(bool wroteSound, int numChannels, int numSamples) noexcept
{
    if (wroteSound)
    {
        soundChannels = juce::jmax(soundChannels, numChannels);
        quietRun = 0;
    }
    else if (numChannels >= soundChannels)
    {
        quietRun = (int)juce::jmin((juce::int64)length, (juce::int64)quietRun + numSamples);
        if (quietRun == length)
            soundChannels = 0;
    }
    else
    {
        quietRun = 0; // channels that may hold sound were passed without being written
    }
}

int tapDelayLineLength(double sampleRate, float maxMilliseconds, int maximumBlockSize)
{
    return (int)std::ceil(sampleRate * (double)maxMilliseconds * 0.001) + juce::jmax(0, maximumBlockSize);
}

template class TapDelayLine<float>;
template class TapDelayLine<double>;

} // namespace zu::delay
