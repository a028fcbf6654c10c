#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zu::testing
{

/** Fills every channel with independent uniform noise in [-amplitude, amplitude]. */
template <typename SampleType>
void fillNoise(juce::AudioBuffer<SampleType>& buffer, SampleType amplitude, std::uint32_t seed);

/** One channel of uniform noise in [-1, 1], as a plain array. */
std::vector<float> noiseSamples(int numSamples, std::uint32_t seed);

/** Independent uniform noise in [-amplitude, amplitude] on the channels of
    an order, silence on the channels above it. */
juce::AudioBuffer<float> ambisonicNoise(int channels, int order, int numSamples, float amplitude,
                                        std::uint32_t seed);

/** Fills one channel with a sine of the given frequency in Hz. */
template <typename SampleType>
void fillSine(juce::AudioBuffer<SampleType>& buffer, int channel, double frequency, double sampleRate,
              SampleType amplitude = SampleType(1));

/** True when every sample of the buffer is finite. */
template <typename SampleType>
bool allFinite(const juce::AudioBuffer<SampleType>& buffer);

} // namespace zu::testing
