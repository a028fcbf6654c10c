/*
 * Glides a biquad between coefficient sets by interpolating gain, zeros and poles instead of the
 * coefficients. retarget() works out fixed root increments, step() adds them and rebuilds the set,
 * and a last step copies the target. The target set and its roots are replaced together, so both
 * describe one filter.
 */
#include "zu/BiquadGlide.h"

#include <cmath>

namespace zu
{

BiquadGlide::BiquadGlide(int rampLengthInSamples) noexcept
    : rampLength(rampLengthInSamples > 0 ? rampLengthInSamples : 1)
{
    targetRoots = currentRoots = biquadToRoots(targetCoefficients.data());
}

bool BiquadGlide::isFinite(const Set& set) noexcept
{
    for (float value : set)
        if (!std::isfinite(value))
            return false;
    return true;
}

void BiquadGlide::snapTo(const Set& set) noexcept
{
    if (isFinite(set))
        targetCoefficients = set;
    rampCoefficients = targetCoefficients;
    rootIncrements.fill(0.0);
    targetRoots = biquadToRoots(targetCoefficients.data());
    currentRoots = targetRoots;
}

void BiquadGlide::retarget(const Set& set) noexcept
{
    // The comparison is with the target, not the set reached so far, so repeating the same target
    // mid-glide does not restart the ramp.
    if (!isFinite(set) || set == targetCoefficients)
        return;

    targetCoefficients = set;
    targetRoots = biquadToRoots(set.data());

    // A set without finite roots has no path to glide along: take it at once.
    if (!areFinite(targetRoots) || !areFinite(currentRoots))
    {
        rampCoefficients = targetCoefficients;
        if (areFinite(targetRoots))
            currentRoots = targetRoots;
        gliding = false;
        return;
    }

    for (size_t k = 0; k < targetRoots.size(); ++k)
        rootIncrements[k] = (targetRoots[k] - currentRoots[k]) / (double)rampLength;
    rampCounter = 0;
    gliding = true;
}

void BiquadGlide::step() noexcept
{
    if (!gliding)
        return;

    // With rampLength 4, calls 0 to 3 add increments and the fifth copies the stored target,
    // dropping the rounding error the additions gathered.
    const int r = rampCounter++;
    if (r >= rampLength)
    {
        rampCoefficients = targetCoefficients;
        currentRoots = targetRoots;
        gliding = false;
        return;
    }

    for (size_t k = 0; k < currentRoots.size(); ++k)
        currentRoots[k] += rootIncrements[k];
    rampCoefficients = rootsToBiquad(currentRoots);
}

} // namespace zu
