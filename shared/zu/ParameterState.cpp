/*
 * Turns a parameter tree into a binary XML block and back, replacing the live tree only after the
 * block has passed its checks.
 */
#include "zu/ParameterState.h"

namespace zu
{

void saveParameterState(juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

bool restoreParameterState(juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    // Valid XML with another root tag is refused before the tree is touched.
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType()))
        return false;

    parameters.replaceState(juce::ValueTree::fromXml(*xml));
    return true;
}

} // namespace zu
