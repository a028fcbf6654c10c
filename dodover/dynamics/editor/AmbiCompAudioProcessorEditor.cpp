/*
 * Hands the compressor's parameters and published meter values to the shared dynamics editor, with
 * a plain label as the input caption.
 */
#include "dynamics/editor/AmbiCompAudioProcessorEditor.h"

namespace zu::dynamics
{

AmbiCompAudioProcessorEditor::AmbiCompAudioProcessorEditor(
    AmbiCompAudioProcessor& owner, juce::AudioProcessorValueTreeState& ownerParameters)
    : DynamicsEditor({owner, ownerParameters, owner.publishedGainReductionDb, owner.detectedOrder},
                     std::make_unique<juce::Label>())
{
}

} // namespace zu::dynamics
