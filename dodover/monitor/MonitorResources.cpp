/*
 * Finds the module's embedded files by building their resource names, and decodes the WAV ones
 * into float buffers. An unknown order or rate simply names no resource, and that travels on as an
 * invalid EmbeddedWav, then an empty buffer or empty text.
 */
#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"

#include "MonitorData.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zu::monitor
{
namespace
{

// The resource compiler names "delayFIR_48000.wav" delayFIR_48000_wav.
EmbeddedWav namedResource(const juce::String& name)
{
    int size = 0;
    const char* data = MonitorData::getNamedResource(name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    return {data, (std::size_t)size};
}

EmbeddedWav namedResource(const juce::String& stem, int rate)
{
    return namedResource(stem + "_" + juce::String(rate) + "_wav");
}

} // namespace

EmbeddedWav delayFirResource(int rate)
{
    return namedResource("delayFIR", rate);
}

EmbeddedWav hilbertFirResource(int rate)
{
    return namedResource("hilbertFIR", rate);
}

int firResourceRate(double sampleRate)
{
    // The cast is exact only because a supported rate has been matched first.
    return isSupportedRate(sampleRate) ? (int)sampleRate : 48000;
}

juce::AudioBuffer<float> readAllSamples(juce::AudioFormatReader& reader)
{
    const auto length = reader.lengthInSamples;
    // Buffer sizes are int while a reader's length is 64-bit, so longer files are refused before
    // the casts below.
    if (length <= 0 || length > std::numeric_limits<int>::max() || reader.numChannels == 0)
        return {};

    juce::AudioBuffer<float> samples((int)reader.numChannels, (int)length);
    if (!reader.read(&samples, 0, (int)length, 0, true, true))
        return {};
    return samples;
}

juce::AudioBuffer<float> readEmbeddedWav(EmbeddedWav resource)
{
    if (!resource.isValid())
        return {};
    juce::WavAudioFormat format;
    // The stream reads the embedded bytes in place; the reader owns it, and the final true deletes
    // it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(resource.data, resource.size, false), true));
    if (reader == nullptr)
        return {};
    return readAllSamples(*reader);
}

EmbeddedWav defaultHrirResource(int order, int rate)
{
    return namedResource("order_" + juce::String(order), rate);
}

std::string_view loudspeakerTableText(int order)
{
    const auto resource = namedResource("loudspeakers_" + juce::String(order) + "_txt");
    // A missing table gives an empty view, which the table parser rejects at its first line.
    return {static_cast<const char*>(resource.data), resource.size};
}

} // namespace zu::monitor
