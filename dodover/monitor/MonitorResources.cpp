#include "MonitorResources.h"
#include "EmbeddedHrirs.h"
#include "SupportedRates.h"

#include "MonitorData.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zu::monitor
{
namespace
{

EmbeddedWav namedResource(const juce::String& stem, int rate)
{
    // The resource compiler names "delayFIR_48000.wav" delayFIR_48000_wav.
    const auto name = stem + "_" + juce::String(rate) + "_wav";
    int size = 0;
    const char* data = MonitorData::getNamedResource(name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    return {data, (std::size_t)size};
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
    return isSupportedRate(sampleRate) ? (int)sampleRate : 48000;
}

juce::AudioBuffer<float> readEmbeddedWav(EmbeddedWav resource)
{
    if (!resource.isValid())
        return {};
    juce::WavAudioFormat format;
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

} // namespace zu::monitor
