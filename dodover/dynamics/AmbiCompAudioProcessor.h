#pragma once

#include "dynamics/CompressorProcessing.h"
#include "dynamics/DynamicsAudioProcessor.h"

namespace zu::dynamics
{

/** ZuCompressor: an ambisonic soft-knee compressor on the shared dynamics
    frame, its dynamics state in double precision. */
class AmbiCompAudioProcessor final : public DynamicsAudioProcessor<CompressorDynamics>
{
public:
    AmbiCompAudioProcessor() = default;

    juce::AudioProcessorEditor* createEditor() override;
};

} // namespace zu::dynamics
