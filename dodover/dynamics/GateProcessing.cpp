/*
 * Instantiates the shared block processing with the gate's settings; GateDynamics::processBlock
 * forwards here, in place on the block.
 */
#include "dynamics/GateProcessing.h"

namespace zu::dynamics
{

void processGateBlock(juce::AudioBuffer<float>& block, GateState& state, const DynamicsSettings& settings,
                      const RoadChannels& channels, double sampleRate) noexcept
{
    runDynamicsRoad<GateDynamics>(block, state, settings, channels, sampleRate);
}

} // namespace zu::dynamics
