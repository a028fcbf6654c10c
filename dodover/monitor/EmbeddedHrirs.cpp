#include "monitor/EmbeddedHrirs.h"
#include "monitor/MonitorResources.h"

namespace zu::monitor
{

juce::AudioBuffer<float> readAllSamples(juce::AudioFormatReader& reader)
{
    const auto length = reader.lengthInSamples;
    if (length <= 0 || length > std::numeric_limits<int>::max() || reader.numChannels == 0)
        return {};

    juce::AudioBuffer<float> samples((int)reader.numChannels, (int)length);
    if (!reader.read(&samples, 0, (int)length, 0, true, true))
        return {};
    return samples;
}

juce::AudioBuffer<float> readEmbeddedHrir(int order, int rate)
{
    return readEmbeddedWav(defaultHrirResource(order, rate));
}

} // namespace zu::monitor
