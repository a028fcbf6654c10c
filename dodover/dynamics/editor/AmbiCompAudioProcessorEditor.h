/*
 * Declares the compressor's editor as a thin subclass of the shared one: only a constructor, with
 * painting, layout and timing inherited.
 */
#pragma once

#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/editor/DynamicsEditor.h"

namespace zu::dynamics
{

/** ZuCompressor's window: the dynamics editor. */
class AmbiCompAudioProcessorEditor final : public DynamicsEditor
{
public:
    AmbiCompAudioProcessorEditor(AmbiCompAudioProcessor& owner,
                                 juce::AudioProcessorValueTreeState& ownerParameters);
};

} // namespace zu::dynamics
