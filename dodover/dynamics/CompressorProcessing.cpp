/*
 * Instantiates the shared block processing with the compressor's settings;
 * CompressorDynamics::processBlock forwards here, with the state carried over between blocks.
 */
#include "dynamics/CompressorProcessing.h"

namespace zu::dynamics
{

void processCompressorBlock(juce::AudioBuffer<float>& block, CompressorState& state,
                            const DynamicsSettings& settings, const RoadChannels& channels,
                            double sampleRate) noexcept
{
    runDynamicsRoad<CompressorDynamics>(block, state, settings, channels, sampleRate);
}

} // namespace zu::dynamics
