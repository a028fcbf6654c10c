#pragma once

#include "dynamics/LevelDetector.h"

namespace zu::dynamics
{

/** The state the dynamics processing carries from sample to sample and
    block to block, in the product's precision (float in the gate, double in
    the compressor). Levels in dBFS of the W channel, gain changes in dB (0 or
    negative), coefficients of the detector's one-pole filters. Owned and
    written by the audio thread; prepared on the message thread. */
template <typename Real>
struct DynamicsState
{
    Real detectorLevel = 0;   // linear peak or RMS envelope of W
    Real levelDb = 0;         // detectorLevel in dB, floored at -100
    Real curveLevelDb = 0;    // the static curve's output level
    Real targetGainDb = 0;    // curveLevelDb - levelDb, before smoothing
    Real gainReductionDb = 0; // the smoothed gain change
    Real rmsCoeff = 0;
    Real peakCoeff = 0;
};

/** The detector coefficients for a sample rate (0 before the host gives one). */
template <typename Real>
void setDetectorCoefficients(DynamicsState<Real>& state, double sampleRate) noexcept
{
    state.rmsCoeff = detectorCoefficient<Real>(sampleRate, rmsTimeConstantMs);
    state.peakCoeff = detectorCoefficient<Real>(sampleRate, peakTimeConstantMs);
}

/** A fresh start at a new rate: detector and smoothed gain at rest; the
    intermediate levels carry over, as each sample rewrites them first. */
template <typename Real>
void prepareDynamicsState(DynamicsState<Real>& state, double sampleRate, bool resetTargetGain) noexcept
{
    state.detectorLevel = 0;
    state.gainReductionDb = 0;
    if (resetTargetGain)
        state.targetGainDb = 0;
    setDetectorCoefficients(state, sampleRate);
}

} // namespace zu::dynamics
