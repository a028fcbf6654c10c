#pragma once

#include "dynamics/DynamicsParameters.h"
#include "dynamics/DynamicsState.h"
#include "dynamics/GainSmoother.h"
#include "zu/Decibels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::dynamics
{

/** The channels of one block: how many carry the host's input, and how many
    the dynamics gain is applied to (those of the detected order, within the
    output). */
struct RoadChannels
{
    int input = 0;
    int processed = 0;
};

namespace detail
{
// Multiplies a run of samples by their gains; a gain of exactly 1 leaves the
// sample as it is, a gain of 0 writes 0.
inline void applySampleGains(float* samples, const float* gains, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (gains[i] != 1.0f)
            samples[i] = gains[i] == 0.0f ? 0.0f : samples[i] * gains[i];
}
} // namespace detail

/** The block road the gate and the compressor share, in place on the block:
    input gain on every channel; the processed channels without input
    cleared; then per sample the W-channel (channel 0) detector, the
    product's static curve, the branching attack/release smoother and the
    make-up gain, one gain for every processed channel. Product gives the
    precision (Real), the curve (GainComputer), the smoother's sense
    (attackWhen) and the ratio it uses (effectiveRatio). Audio thread; no
    allocation. */
template <typename Product>
void runDynamicsRoad(juce::AudioBuffer<float>& block, DynamicsState<typename Product::Real>& state,
                     const DynamicsSettings& settings, const RoadChannels& channels,
                     double sampleRate) noexcept
{
    using Real = typename Product::Real;
    const int numSamples = block.getNumSamples();
    const int processed = juce::jlimit(0, block.getNumChannels(), channels.processed);

    block.applyGain(decibelsToGain(settings.inputGainDb));

    const Real ratio = (Real)Product::effectiveRatio(settings.ratio);
    const float attackCoeff = tenToNinetyCoefficient<Real>(settings.attackMs, sampleRate);
    const float releaseCoeff = tenToNinetyCoefficient<Real>(settings.releaseMs, sampleRate);

    for (int ch = juce::jmax(0, channels.input); ch < processed; ++ch)
        block.clear(ch, 0, numSamples);

    if (processed == 0 || numSamples <= 0)
        return;

    const typename Product::GainComputer curve((Real)settings.thresholdDb, (Real)settings.kneeWidthDb, ratio);
    const float* w = block.getReadPointer(0);
    float* const* samples = block.getArrayOfWritePointers();

    // Gains are worked out for a run of samples, then applied channel by
    // channel: the detector reads only W before its own gain, so this is the
    // per-sample order with contiguous memory access.
    constexpr int runLength = 64;
    float gains[runLength];

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int length = juce::jmin(runLength, numSamples - start);
        for (int i = 0; i < length; ++i)
        {
            state.detectorLevel = updateDetectorLevel(state.detectorLevel, w[start + i], settings.detection,
                                                      state.peakCoeff, state.rmsCoeff);
            state.levelDb = gainToDecibels(state.detectorLevel);
            state.curveLevelDb = curve.outputLevelDb(state.levelDb);
            state.targetGainDb = state.curveLevelDb - state.levelDb;
            state.gainReductionDb = smoothGainChange<Product::attackWhen>(
                state.gainReductionDb, state.targetGainDb, attackCoeff, releaseCoeff);
            gains[i] = decibelsToGain((float)state.gainReductionDb + settings.makeUpGainDb);
        }
        for (int ch = 0; ch < processed; ++ch)
            detail::applySampleGains(samples[ch] + start, gains, length);
    }
}

} // namespace zu::dynamics
