/*
 * Passes the gate's parameters and published values to the shared editor, which takes ownership of
 * the caption and places it in resized().
 */
#include "dynamics/editor/AmbiExpandAudioProcessorEditor.h"

#include "dynamics/editor/Label_attachBelow.h"

namespace zu::dynamics
{

AmbiExpandAudioProcessorEditor::AmbiExpandAudioProcessorEditor(
    AmbiExpandAudioProcessor& owner, juce::AudioProcessorValueTreeState& ownerParameters)
    : DynamicsEditor({owner, ownerParameters, owner.publishedGainReductionDb, owner.detectedOrder},
                     std::make_unique<Label_attachBelow>())
{
}

} // namespace zu::dynamics
