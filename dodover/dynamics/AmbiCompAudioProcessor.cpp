/*
 * Builds an editor tied to this processor and its parameters; the caller deletes it.
 */
#include "dynamics/AmbiCompAudioProcessor.h"

#include "dynamics/editor/AmbiCompAudioProcessorEditor.h"

namespace zu::dynamics
{

juce::AudioProcessorEditor* AmbiCompAudioProcessor::createEditor()
{
    return new AmbiCompAudioProcessorEditor(*this, parameters);
}

} // namespace zu::dynamics
