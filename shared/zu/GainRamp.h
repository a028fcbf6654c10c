#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu
{

/** AudioBuffer::applyGainRamp over every channel, the same numbers: the gain
    of sample k is the start gain plus k increments, added one after the
    other, and multiplies sample k of each channel; a start and end gain
    that are approximately equal apply the start gain as a plain gain. The
    gains are added up once for all channels, a chunk at a time, instead of
    once per channel, and the multiply goes a register at a time. No
    allocation. */
inline void applyGainRamp(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, float startGain,
                          float endGain) noexcept
{
    if (buffer.hasBeenCleared() || numSamples <= 0)
        return;
    if (juce::approximatelyEqual(startGain, endGain))
    {
        buffer.applyGain(startSample, numSamples, startGain);
        return;
    }

    constexpr int chunk = 256;
    float gains[chunk];
    const float increment = (endGain - startGain) / (float)numSamples;
    float gain = startGain;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = juce::jmin(chunk, numSamples - start);
        for (int i = 0; i < length; ++i)
        {
            gains[i] = gain;
            gain += increment;
        }
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch, startSample + start), gains,
                                                  length);
    }
}

} // namespace zu
