/*
 * Each output gets half of W plus or minus Y: with both at 1, the left output gains 1 and the
 * right 0.
 */
#include "monitor/StereoDecoder.h"
#include "monitor/FirstOrderChannels.h"

namespace zu::monitor
{

void decodeStereo(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
{
    output.addFrom(0, 0, input, channelW, 0, numSamples, 0.5f);
    output.addFrom(0, 0, input, channelY, 0, numSamples, 0.5f);
    output.addFrom(1, 0, input, channelW, 0, numSamples, 0.5f);
    output.addFrom(1, 0, input, channelY, 0, numSamples, -0.5f);
}

} // namespace zu::monitor
