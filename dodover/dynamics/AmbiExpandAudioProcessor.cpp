/*
 * Builds the gate's editor on this processor and its parameter store; JUCE deletes the returned
 * object.
 */
#include "dynamics/AmbiExpandAudioProcessor.h"

#include "dynamics/editor/AmbiExpandAudioProcessorEditor.h"

namespace zu::dynamics
{

juce::AudioProcessorEditor* AmbiExpandAudioProcessor::createEditor()
{
    return new AmbiExpandAudioProcessorEditor(*this, parameters);
}

} // namespace zu::dynamics
