#pragma once

#include "dynamics/DecibelLanes.h"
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

// What a run of gains holds: all exactly 1 (nothing to do), none exactly 1 or
// 0 (a plain vector multiply gives the same products), or a mix.
enum class GainRunKind
{
    unity,
    plain,
    mixed
};

inline GainRunKind kindOf(const float* gains, int count) noexcept
{
    int ones = 0, zeros = 0;
    for (int i = 0; i < count; ++i)
    {
        ones += gains[i] == 1.0f ? 1 : 0;
        zeros += gains[i] == 0.0f ? 1 : 0;
    }
    return ones == count ? GainRunKind::unity : ones + zeros == 0 ? GainRunKind::plain : GainRunKind::mixed;
}

inline void applyGainRun(float* samples, const float* gains, int count, GainRunKind kind) noexcept
{
    if (kind == GainRunKind::mixed)
        applySampleGains(samples, gains, count);
    else if (kind == GainRunKind::plain)
    {
        int i = 0;
        for (; i + laneCount<float> <= count; i += laneCount<float>)
            storeLanes(samples + i, loadLanes(samples + i) * loadLanes(gains + i));
        for (; i < count; ++i)
            samples[i] *= gains[i];
    }
}

// The per-sample part of the block processing, for one detector mode: the W detector,
// the level in dB, the static curve, the smoother, the make-up gain and the
// gain on every processed channel, sample after sample in that order.
//
// It runs as three streams, each a run of samples behind the one before:
// run t is detected while run t - 1 is smoothed and run t - 2 multiplied, a
// few channels per sample; the first and the last run are short, so that
// the streams fill and empty quickly. The detector and the smoother each wait on their
// previous sample; interleaved sample by sample with the multiply, their
// waits are filled. The decibel conversions go a register at a time between
// the streams. Each stream takes its samples in order, and W is detected
// before the gain of those samples is applied, so the numbers are those of
// the plain sample-by-sample order.
template <typename Product, typename Detector>
void runGains(float* const* samples, int processed, int numSamples,
              DynamicsState<typename Product::Real>& state, const DynamicsSettings& settings,
              const typename Product::GainComputer& curve, float attackCoeff, float releaseCoeff,
              const Detector& detect) noexcept
{
    using Real = typename Product::Real;
    constexpr int runLength = 64;
    const float* w = samples[0];
    const float makeUpGainDb = settings.makeUpGainDb;
    Real level = state.detectorLevel, smoothedDb = state.gainReductionDb;

    // Whole registers are converted: lanes past a short run's end hold what
    // was there before, and nothing reads what they give.
    Real levels[2][runLength] = {}, decibels[runLength] = {};
    float gainsDb[runLength] = {}, gains[2][runLength] = {};

    constexpr int edgeLength = 16;
    const int first = juce::jmin(edgeLength, numSamples);
    const int last = juce::jmin(edgeLength, numSamples - first);
    const int middle = numSamples - first - last;
    const int middleRuns = (middle + runLength - 1) / runLength;
    const int runs = 1 + middleRuns + (last > 0 ? 1 : 0);
    const auto runStart = [&](int run) {
        return run <= 0 ? 0 : run <= middleRuns ? first + (run - 1) * runLength : first + middle;
    };
    const auto runSize = [&](int run)
    {
        if (run < 0 || run >= runs)
            return 0;
        if (run == 0)
            return first;
        if (run <= middleRuns)
            return juce::jmin(runLength, middle - (run - 1) * runLength);
        return last;
    };

    for (int t = 0; t < runs + 2; ++t)
    {
        const int detected = runSize(t), smoothed = runSize(t - 1), applied = runSize(t - 2);
        const float* wRun = detected > 0 ? w + runStart(t) : w;
        Real* detectedLevels = levels[t % 2];
        const Real* smoothedLevels = levels[(t + 1) % 2];
        float* smoothedGains = gains[(t + 1) % 2];
        const float* appliedGains = gains[t % 2];
        const int appliedStart = runStart(t - 2);
        const auto kind = applied > 0 ? kindOf(appliedGains, applied) : GainRunKind::unity;
        const int multiplied = kind == GainRunKind::unity ? 0 : processed;

        for (int i = 0; i < smoothed; i += laneCount<Real>)
            storeLanes(decibels + i, levelsToDecibels<Real>(loadLanes(smoothedLevels + i)));

        const int steps = juce::jmax(1, detected, smoothed);
        const int channelsPerStep = (multiplied + steps - 1) / steps;
        for (int i = 0, ch = 0; i < steps; ++i)
        {
            if (i < smoothed)
            {
                const Real levelDb = decibels[i];
                const Real targetDb = curve.outputLevelDb(levelDb) - levelDb;
                smoothedDb =
                    smoothGainChange<Product::attackWhen>(smoothedDb, targetDb, attackCoeff, releaseCoeff);
                gainsDb[i] = (float)smoothedDb + makeUpGainDb;
            }
            if (i < detected)
            {
                level = detect(level, wRun[i]);
                detectedLevels[i] = level;
            }
            for (const int end = juce::jmin(multiplied, ch + channelsPerStep); ch < end; ++ch)
                applyGainRun(samples[ch] + appliedStart, appliedGains, applied, kind);
        }

        for (int i = 0; i < smoothed; i += laneCount<float>)
            storeLanes(smoothedGains + i, decibelsToGains(loadLanes(gainsDb + i)));

        // The intermediate values of the last sample, as the state keeps them.
        if (t == runs)
        {
            state.levelDb = decibels[smoothed - 1];
            state.curveLevelDb = curve.outputLevelDb(state.levelDb);
            state.targetGainDb = state.curveLevelDb - state.levelDb;
        }
    }

    state.detectorLevel = level;
    state.gainReductionDb = smoothedDb;
}
} // namespace detail

/** The block processing the gate and the compressor share, in place on the block:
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
    float* const* samples = block.getArrayOfWritePointers();
    if (settings.detection == LevelDetection::peak)
        detail::runGains<Product>(samples, processed, numSamples, state, settings, curve, attackCoeff,
                                  releaseCoeff, DetectorStep<Real, LevelDetection::peak>(state.peakCoeff));
    else
        detail::runGains<Product>(samples, processed, numSamples, state, settings, curve, attackCoeff,
                                  releaseCoeff, DetectorStep<Real, LevelDetection::rms>(state.rmsCoeff));
}

} // namespace zu::dynamics
