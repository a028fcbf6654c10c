#include "TapDelayLine.h"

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

} // namespace

template <typename T>
void TapDelayLine<T>::prepare(double newSampleRate, int numChannels, int length)
{
    sampleRate = newSampleRate;
    buffer.setSize(juce::jmax(0, numChannels), juce::jmax(0, length), false, false, false);
    buffer.clear();
    savedWriteIndex = 0;
    delaySamples = juce::jmin(delaySamples, buffer.getNumSamples());
}

template <typename T>
void TapDelayLine<T>::setDelayTime(float milliseconds)
{
    const double samples = (double)milliseconds * sampleRate / 1000.0;
    const double longest = (double)buffer.getNumSamples();

    // The read position is corrected by one wrap only, so the delay must stay
    // within the line; NaN compares false and ends at 0.
    delaySamples = samples > 0.0 ? (int)std::min(samples, longest) : 0;
}

template <typename T>
void TapDelayLine<T>::clear()
{
    buffer.clear();
    savedWriteIndex = 0;
}

template <typename T>
int TapDelayLine<T>::readIndexFor(int position) const noexcept
{
    const int index = position - delaySamples;
    return index < 0 ? index + buffer.getNumSamples() : index;
}

template <typename T>
void TapDelayLine<T>::process(const juce::AudioBuffer<T>& input, juce::AudioBuffer<T>& output)
{
    const int numSamples = input.getNumSamples();
    const int length = buffer.getNumSamples();
    const int numChannels = juce::jmin((order + 1) * (order + 1), buffer.getNumChannels(),
                                       input.getNumChannels(), output.getNumChannels());
    jassert(output.getNumSamples() >= numSamples);

    const T feedback = (T)decibelsToGain(feedbackDb);
    const T level = (T)(decibelsToGain(gainDb) * outGain);
    const T dry = (T)dryGain;

    if (order < 0 || length == 0)
        return;

    int writeIndex = savedWriteIndex;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const T* in = input.getReadPointer(ch);
        T* out = output.getWritePointer(ch);
        T* line = buffer.getWritePointer(ch);

        writeIndex = savedWriteIndex;
        int readIndex = readIndexFor(writeIndex);

        for (int s = 0; s < numSamples; ++s)
        {
            const T x = in[s];
            // A zero delay passes the input instead of reading the slot about
            // to be written.
            const T y = delaySamples == 0 ? x : line[readIndex];
            line[writeIndex] = storable(y * feedback + x);
            out[s] = level * y + dry * x;

            if (++writeIndex == length)
                writeIndex = 0;
            readIndex = readIndexFor(writeIndex);
        }
    }

    if (numChannels > 0)
        savedWriteIndex = writeIndex;
}

int tapDelayLineLength(double sampleRate, float maxMilliseconds, int maximumBlockSize)
{
    return (int)std::ceil(sampleRate * (double)maxMilliseconds * 0.001) + juce::jmax(0, maximumBlockSize);
}

template class TapDelayLine<float>;
template class TapDelayLine<double>;

} // namespace zu::delay
