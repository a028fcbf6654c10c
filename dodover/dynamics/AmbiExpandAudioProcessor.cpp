#include "dynamics/AmbiExpandAudioProcessor.h"

namespace zu::dynamics
{

juce::AudioProcessorEditor* AmbiExpandAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

} // namespace zu::dynamics
