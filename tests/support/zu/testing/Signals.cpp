/*
 * Makes repeatable test signals in JUCE buffers and plain vectors, and scans buffers for samples
 * that are NaN or infinite. Both noise generators seed an engine of their own from the caller's
 * number, so no state passes from one call to the next.
 */
#include "zu/testing/Signals.h"

#include "zu/Acn.h"

#include <cmath>
#include <random>

namespace zu::testing
{

template <typename SampleType>
void fillNoise(juce::AudioBuffer<SampleType>& buffer, SampleType amplitude, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    // Drawn in double whatever the sample type, so float and double buffers of one shape and seed
    // hold the same noise up to rounding.
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, (SampleType)(amplitude * dist(engine)));
}

juce::AudioBuffer<float> ambisonicNoise(int channels, int order, int numSamples, float amplitude,
                                        std::uint32_t seed)
{
    juce::AudioBuffer<float> buffer(channels, numSamples);
    fillNoise(buffer, amplitude, seed);
    // Silenced only after all channels were drawn, so the channels kept do not depend on the
    // order.
    for (int ch = channelsForOrder(order); ch < channels; ++ch)
        buffer.clear(ch, 0, numSamples);
    return buffer;
}

template <typename SampleType>
void fillSine(juce::AudioBuffer<SampleType>& buffer, int channel, double frequency, double sampleRate,
              SampleType amplitude)
{
    // The phase comes from the sample index, not a running sum, so rounding does not pile up. 1
    // kHz at 48 kHz repeats every 48 samples.
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample(channel, i, (SampleType)(amplitude * std::sin(step * i)));
}

template <typename SampleType>
bool allFinite(const juce::AudioBuffer<SampleType>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

std::vector<float> noiseSamples(int numSamples, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples((size_t)numSamples);
    for (auto& x : samples)
        x = uniform(engine);
    return samples;
}

// The bodies are not in the header, so a further sample type needs its own instantiation here to
// link.
template void fillNoise<float>(juce::AudioBuffer<float>&, float, std::uint32_t);
template void fillNoise<double>(juce::AudioBuffer<double>&, double, std::uint32_t);
template void fillSine<float>(juce::AudioBuffer<float>&, int, double, double, float);
template void fillSine<double>(juce::AudioBuffer<double>&, int, double, double, double);
template bool allFinite<float>(const juce::AudioBuffer<float>&);
template bool allFinite<double>(const juce::AudioBuffer<double>&);

} // namespace zu::testing
