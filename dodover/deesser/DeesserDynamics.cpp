/*
 * Turns a mono signal into one gain per sample in three steps: a running RMS level, a static
 * compressor curve in dB, and smoothing of the resulting reduction before it becomes a linear
 * gain. prepare() must come first, as it sizes the gain buffer that process() limits itself to.
 * The detector level and the reduction carry over from one block to the next, so the smoothing
 * runs on across block borders.
 */
#include "deesser/DeesserDynamics.h"

#include "zu/Decibels.h"

#include <algorithm>
#include <cmath>

namespace zu::deesser
{
namespace
{

constexpr float detectorTimeMs = 200.0f;

// One-pole coefficient of a time constant in ms.
float smoothingCoefficient(double sampleRate, float timeMs)
{
    // At 48 kHz and 40 ms this is exp(-1000 / 1920000), about 0.99948. A rate or time of 0 gives
    // exp(-infinity) = 0, which means no smoothing.
    return std::exp(-1000.0f / ((float)sampleRate * timeMs));
}

} // namespace

void DeesserDynamics::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gainVector.assign((size_t)spec.maximumBlockSize, 0.0f);
    rmsCoefficient = smoothingCoefficient(sampleRate, detectorTimeMs);
    updateCoefficients();
    reset();
}

void DeesserDynamics::setParameters(float thresholdDb, float newRatio, float attackMs, float releaseMs)
{
    gainComputer = dynamics::CompressorGainComputer<float>(thresholdDb, 0.0f, newRatio);
    attackTime = attackMs;
    releaseTime = releaseMs;
    updateCoefficients();
}

void DeesserDynamics::updateCoefficients()
{
    attackCoefficient = smoothingCoefficient(sampleRate, attackTime);
    releaseCoefficient = smoothingCoefficient(sampleRate, releaseTime);
}

void DeesserDynamics::reset()
{
    reduction = 0.0f;
    rmsLevel = 0.0f;
    std::fill(gainVector.begin(), gainVector.end(), 0.0f);
    writtenLength = 0;
}

void DeesserDynamics::process(const float* sidechain, int numSamples, float* gainsOut)
{
    // A longer request is cut to the prepared size, and gainsOut is then left untouched past that
    // point.
    numSamples = std::clamp(numSamples, 0, (int)gainVector.size());

    // The gains past this block are 0: only those an earlier, longer block
    // wrote need clearing, not the whole prepared length.
    if (writtenLength > numSamples)
        std::fill(gainVector.begin() + numSamples, gainVector.begin() + writtenLength, 0.0f);
    writtenLength = numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = sidechain[i];
        // The averaging is done on power, so the stored root is squared again before it is mixed
        // with the new sample.
        const float meanSquare = x * x * (1.0f - rmsCoefficient) + rmsCoefficient * rmsLevel * rmsLevel;
        rmsLevel = std::sqrt(meanSquare);

        const float level = gainToDecibels(rmsLevel);
        // The target is the change in dB the curve asks for: with a threshold of -25 dB and ratio
        // 4, a level of -13 dB comes out at -22 dB, a target of -9.
        const float target = gainComputer.outputLevelDb(level) - level;

        // The reduction is negative, so a lower target means more compression: going from -3 to -9
        // dB uses the attack, from -9 to -3 the release.
        const float coefficient = reduction >= target ? attackCoefficient : releaseCoefficient;
        reduction = (1.0f - coefficient) * target + coefficient * reduction;

        const float gain = decibelsToGain(reduction);
        gainVector[(size_t)i] = gain;
        if (gainsOut != nullptr)
            gainsOut[i] = gain;
    }

    // A NaN or infinite sample would otherwise hold the detector and the
    // reduction for good.
    if (!std::isfinite(rmsLevel) || !std::isfinite(reduction))
    {
        rmsLevel = 0.0f;
        reduction = 0.0f;
    }
}

} // namespace zu::deesser
