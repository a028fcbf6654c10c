#pragma once

#include "dynamics/DynamicsAudioProcessor.h"
#include "dynamics/GateProcessing.h"

namespace zu::dynamics
{

/** ZuGate: an ambisonic downward expander on the shared dynamics frame,
    its dynamics state in single precision. */
class AmbiExpandAudioProcessor final : public DynamicsAudioProcessor<GateDynamics>
{
public:
    AmbiExpandAudioProcessor() = default;

    juce::AudioProcessorEditor* createEditor() override;
};

} // namespace zu::dynamics
