#include "MonitorResources.h"

#include "MonitorData.h"

#include <juce_core/juce_core.h>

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

EmbeddedWav defaultHrirResource(int order, int rate)
{
    return namedResource("order_" + juce::String(order), rate);
}

} // namespace zu::monitor
