#pragma once

#include <cmath>

namespace zu::dynamics
{

/** Which movement of the gain change the attack time governs: the gate's
    opening (the gain rises) or the compressor's clamping down (it falls). */
enum class AttackWhen
{
    gainRises,
    gainFalls
};

/** The coefficient of a one-pole smoother that covers 10 % to 90 % of a step
    in timeMs: exp(-ln 9 / (timeMs / 1000 * fs)), in Real, the time in seconds
    held in single precision; stored in single precision. A rate of 0 gives 0
    (the smoother jumps to its target). */
template <typename Real>
float tenToNinetyCoefficient(float timeMs, double sampleRate) noexcept
{
    const Real seconds = (Real)(float)((Real)timeMs / Real(1000));
    return (float)std::exp(-std::log(Real(9)) / (seconds * (Real)sampleRate));
}

/** One step of the gain-change smoother (dB, 0 or negative): towards the
    target with the attack coefficient when the gain moves the attack's way,
    else with the release coefficient. A target that is not a number leaves
    the gain change as it is. */
template <AttackWhen attackWhen, typename Real>
Real smoothGainChange(Real gainChangeDb, Real targetDb, float attackCoeff, float releaseCoeff) noexcept
{
    const bool attacking =
        attackWhen == AttackWhen::gainRises ? gainChangeDb < targetDb : gainChangeDb > targetDb;
    const bool releasing =
        attackWhen == AttackWhen::gainRises ? gainChangeDb >= targetDb : gainChangeDb <= targetDb;

    if (!(attacking || releasing))
        return gainChangeDb;

    // The coefficient is chosen rather than the branch: on a signal near its
    // target the smoother swaps between the two at random.
    const Real coefficient = (Real)(attacking ? attackCoeff : releaseCoeff);
    return (Real(1) - coefficient) * targetDb + coefficient * gainChangeDb;
}

} // namespace zu::dynamics
