#pragma once

#include "zu/HostFacingDefaults.h"
#include "zu/ParameterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::testing
{

/** A processor with nothing but a parameter store of a state type and a
    layout, saved and restored as the family's processors do. */
class StoreOnlyProcessor : public juce::AudioProcessor
{
public:
    StoreOnlyProcessor(const juce::Identifier& stateType,
                       juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : parameters(*this, nullptr, stateType, std::move(layout))
    {
    }

    const juce::String getName() const override { return "StoreOnly"; }
    ZU_HOST_FACING_DEFAULTS
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation(juce::MemoryBlock& block) override { saveParameterState(parameters, block); }
    void setStateInformation(const void* data, int size) override
    {
        restoreParameterState(parameters, data, size);
    }

    juce::AudioProcessorValueTreeState parameters;
};

} // namespace zu::testing
