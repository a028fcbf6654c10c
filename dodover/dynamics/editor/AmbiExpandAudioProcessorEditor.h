#pragma once

#include "dynamics/AmbiExpandAudioProcessor.h"
#include "dynamics/editor/DynamicsEditor.h"

namespace zu::dynamics
{

/** ZuGate's window: the dynamics editor, its input caption a
    Label_attachBelow placed like the others. */
class AmbiExpandAudioProcessorEditor final : public DynamicsEditor
{
public:
    AmbiExpandAudioProcessorEditor(AmbiExpandAudioProcessor& owner,
                                   juce::AudioProcessorValueTreeState& ownerParameters);
};

} // namespace zu::dynamics
