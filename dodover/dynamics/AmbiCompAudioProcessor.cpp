#include "dynamics/AmbiCompAudioProcessor.h"

namespace zu::dynamics
{

juce::AudioProcessorEditor* AmbiCompAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

} // namespace zu::dynamics
