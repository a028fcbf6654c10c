#pragma once

#include "dynamics/DynamicsParameters.h"

#include <cmath>

namespace zu::dynamics
{

/** Time constants of the W-channel detector, in ms: RMS averaging and the
    peak detector's smoothing. */
inline constexpr double rmsTimeConstantMs = 10.0;
inline constexpr double peakTimeConstantMs = 0.025;

/** The one-pole coefficient exp(-1000 / (fs * ms)) in Real, the rate taken
    to Real first. A rate of 0 gives 0 (the detector then follows the input). */
template <typename Real>
Real detectorCoefficient(double sampleRate, double timeConstantMs) noexcept
{
    return std::exp(Real(-1000) / ((Real)sampleRate * (Real)timeConstantMs));
}

/** One step of the W-channel detector: the peak envelope (|x| smoothed) or the
    RMS envelope (x^2 smoothed, then the root), as a linear level. A step
    that would leave the level non-finite (a NaN or infinite sample, or a
    square beyond the type's range) is skipped, so that one bad sample
    cannot hold the detector until the next preparation. Audio thread. */
template <typename Real>
Real updateDetectorLevel(Real level, float sample, LevelDetection mode, Real peakCoeff,
                         Real rmsCoeff) noexcept
{
    const Real x = (Real)sample;
    const Real next = mode == LevelDetection::peak
                          ? std::abs(x) * (Real(1) - peakCoeff) + peakCoeff * level
                          : std::sqrt((Real(1) - rmsCoeff) * x * x + rmsCoeff * level * level);
    return std::isfinite(next) ? next : level;
}

} // namespace zu::dynamics
