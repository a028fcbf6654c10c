#pragma once

#include "dynamics/DynamicsRoad.h"
#include "zu/dynamics/GainComputers.h"

namespace zu::dynamics
{

using CompressorState = DynamicsState<double>;

/** The compressor's block processing: a feed-forward soft-knee compressor driven
    by the W channel, one gain on every processed channel; detector, curve
    and smoother in double precision, samples and gains in single. */
void processCompressorBlock(juce::AudioBuffer<float>& block, CompressorState& state,
                            const DynamicsSettings& settings, const RoadChannels& channels,
                            double sampleRate) noexcept;

/** The compressor's settings of the processor frame and block processing it
    shares with the gate: double precision, the compressor's curve, attack
    while the gain falls, the target gain kept through preparation, the ratio
    as set, its name and its state tag. */
struct CompressorDynamics
{
    using Real = double;
    using GainComputer = CompressorGainComputer<double>;
    static constexpr AttackWhen attackWhen = AttackWhen::gainFalls;
    static constexpr bool preparationResetsTargetGain = false;
    static constexpr const char* name = "ZuCompressor";
    static constexpr const char* stateWord = "Compressor";

    /** The ratio unchanged, over its whole range of 1 to 20. */
    static float effectiveRatio(float ratio) noexcept { return ratio; }

    static void processBlock(juce::AudioBuffer<float>& block, CompressorState& state,
                             const DynamicsSettings& settings, const RoadChannels& channels,
                             double sampleRate) noexcept
    {
        processCompressorBlock(block, state, settings, channels, sampleRate);
    }
};

} // namespace zu::dynamics
