#pragma once

#include "dynamics/DynamicsRoad.h"
#include "zu/dynamics/GainComputers.h"

namespace zu::dynamics
{

using CompressorState = DynamicsState<double>;

/** The compressor's block road: a feed-forward soft-knee compressor driven
    by the W channel, one gain on every processed channel; detector, curve
    and smoother in double precision, samples and gains in single. */
void processCompressorBlock(juce::AudioBuffer<float>& block, CompressorState& state,
                            const DynamicsSettings& settings, const RoadChannels& channels,
                            double sampleRate) noexcept;

/** What makes the shared frame and road the compressor's. */
struct CompressorDynamics
{
    using Real = double;
    using GainComputer = CompressorGainComputer<double>;
    static constexpr AttackWhen attackWhen = AttackWhen::gainFalls;
    static constexpr bool preparationResetsTargetGain = false;
    static constexpr const char* name = "ZuCompressor";
    static constexpr const char* stateWord = "Compressor";

    /** The whole range, 1 to 20, as it stands. */
    static float effectiveRatio(float ratio) noexcept { return ratio; }

    static void processBlock(juce::AudioBuffer<float>& block, CompressorState& state,
                             const DynamicsSettings& settings, const RoadChannels& channels,
                             double sampleRate) noexcept
    {
        processCompressorBlock(block, state, settings, channels, sampleRate);
    }
};

} // namespace zu::dynamics
