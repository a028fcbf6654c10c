#include "MonitorTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zu::monitor::testing
{

FixedHostEnvironment vst3Host()
{
    FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_VST3;
    host.faithfulBusChannels = 16;
    return host;
}

FixedHostEnvironment aaxHost()
{
    FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_AAX;
    return host;
}

MonitorUnderTest::MonitorUnderTest(const FixedHostEnvironment& environment) : host(environment) {}

void MonitorUnderTest::set(const juce::String& id, float value)
{
    auto* parameter = processor->parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void MonitorUnderTest::process(juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       length);
        processor->processBlock(block, midi);
    }
}

juce::AudioBuffer<float> planeWave(const juce::AudioBuffer<float>& signal, int channels,
                                   double azimuthDegrees, double elevationDegrees)
{
    const double az = juce::degreesToRadians(azimuthDegrees);
    const double el = juce::degreesToRadians(elevationDegrees);
    const double gains[4] = {1.0, std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};

    juce::AudioBuffer<float> buffer(channels, signal.getNumSamples());
    buffer.clear();
    for (int ch = 0; ch < juce::jmin(4, channels); ++ch)
        buffer.addFrom(ch, 0, signal, 0, 0, signal.getNumSamples(), (float)gains[ch]);
    return buffer;
}

std::complex<double> phasor(const juce::AudioBuffer<float>& buffer, int channel, int start, int n,
                            double frequency, double sampleRate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;
    const float* x = buffer.getReadPointer(channel);
    for (int i = 0; i < n; ++i)
        sum += (double)x[start + i] * std::polar(1.0, -w * (start + i));
    return sum * (2.0 / n);
}

std::complex<double> dtft(const float* response, int length, double frequency, double sampleRate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += (double)response[i] * std::polar(1.0, -w * i);
    return sum;
}

juce::AudioBuffer<float> readWav(const void* data, std::size_t size, double* sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return buffer;
}

} // namespace zu::monitor::testing
