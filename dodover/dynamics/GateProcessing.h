#pragma once

#include "dynamics/DynamicsRoad.h"
#include "zu/dynamics/GainComputers.h"

namespace zu::dynamics
{

using GateState = DynamicsState<float>;

/** The gate's block processing: a feed-forward downward expander driven by the W
    channel, one gain on every processed channel, in single precision. */
void processGateBlock(juce::AudioBuffer<float>& block, GateState& state, const DynamicsSettings& settings,
                      const RoadChannels& channels, double sampleRate) noexcept;

/** The gate's settings of the processor frame and block processing it shares
    with the compressor: single precision, the expander's curve, attack while
    the gain rises, the target gain reset by preparation, the top ratio
    turned into 200, its name and its state tag. */
struct GateDynamics
{
    using Real = float;
    using GainComputer = ExpanderGainComputer<float>;
    static constexpr AttackWhen attackWhen = AttackWhen::gainRises;
    static constexpr bool preparationResetsTargetGain = true;
    static constexpr const char* name = "ZuGate";
    static constexpr const char* stateWord = "Gate";

    /** The top of the ratio range (20) expands by 200: below the threshold
        the gate then all but shuts. */
    static float effectiveRatio(float ratio) noexcept { return ratio > 19.9f ? 200.0f : ratio; }

    static void processBlock(juce::AudioBuffer<float>& block, GateState& state,
                             const DynamicsSettings& settings, const RoadChannels& channels,
                             double sampleRate) noexcept
    {
        processGateBlock(block, state, settings, channels, sampleRate);
    }
};

} // namespace zu::dynamics
