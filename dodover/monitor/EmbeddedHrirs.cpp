/*
 * Finds the resource for the order and rate and decodes it.
 */
#include "monitor/EmbeddedHrirs.h"
#include "monitor/MonitorResources.h"

namespace zu::monitor
{

juce::AudioBuffer<float> readEmbeddedHrir(int order, int rate)
{
    return readEmbeddedWav(defaultHrirResource(order, rate));
}

} // namespace zu::monitor
