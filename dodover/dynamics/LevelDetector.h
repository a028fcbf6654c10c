#pragma once

#include "dynamics/DynamicsParameters.h"

#include <cmath>
#include <limits>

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

/** The W-channel detector for one mode, with its coefficient and the
    coefficient's complement worked out once: the peak envelope (|x|
    smoothed) or the RMS envelope (x^2 smoothed, then the root), as a
    linear level, one step per sample. A step that would leave the level
    non-finite (a NaN or infinite sample, or a square beyond the type's
    range) is skipped, so that one bad sample cannot hold the detector until
    the next preparation. Audio thread. */
template <typename Real, LevelDetection mode>
struct DetectorStep
{
    explicit DetectorStep(Real coefficient) noexcept : coeff(coefficient), complement(Real(1) - coefficient)
    {
    }

    Real operator()(Real level, float sample) const noexcept
    {
        const Real x = (Real)sample;
        const Real next = mode == LevelDetection::peak
                              ? std::abs(x) * complement + coeff * level
                              : std::sqrt(complement * x * x + coeff * level * level);
        // Finite, as a comparison that stays with the floating-point values.
        return std::abs(next) <= std::numeric_limits<Real>::max() ? next : level;
    }

    Real coeff, complement;
};

} // namespace zu::dynamics
