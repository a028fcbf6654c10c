#pragma once

#include "zu/BiquadRoots.h"

namespace zu
{

/** The coefficient glide of the family's smoothed biquads: a change of the
    normalised set {b0, b1, b2, a1, a2} moves the section's gain, zeros and
    poles in straight lines over rampLength samples, rebuilding the set at
    every step; the step after the last lands exactly on the target. Every
    set passed on the way is stable when both ends are. Not-finite sets are
    ignored; a target without finite roots (b0 = 0) is taken at once.

    Plain state, owned by one filter; its thread's calls only, no allocation. */
class BiquadGlide
{
public:
    using Set = std::array<float, 5>;

    explicit BiquadGlide(int rampLengthInSamples = 1024) noexcept;

    /** Takes a set as target and current values without gliding; a running
        glide ends at once. A set that is not finite keeps the last one. */
    void snapTo(const Set& set) noexcept;

    /** Starts a glide from the roots reached so far when the set differs
        from the target (unchanged and not-finite sets start none). */
    void retarget(const Set& set) noexcept;

    /** One sample's step while gliding; nothing otherwise. */
    void step() noexcept;

    bool isGliding() const noexcept { return gliding; }

    /** The set for the current sample. */
    const Set& current() const noexcept { return rampCoefficients; }
    const Set& target() const noexcept { return targetCoefficients; }

    int getRampLength() const noexcept { return rampLength; }
    void setRampLength(int samples) noexcept { rampLength = samples > 0 ? samples : 1; }

    /** Reads the five values of a coefficient object's normalised biquad;
        false when it holds another count or a value that is not finite. */
    template <typename CoefficientsPtr>
    static bool read(const CoefficientsPtr& coefficients, Set& destination) noexcept
    {
        if (coefficients == nullptr || coefficients->coefficients.size() != (int)destination.size())
            return false;
        const float* raw = coefficients->getRawCoefficients();
        for (size_t k = 0; k < destination.size(); ++k)
            destination[k] = raw[k];
        return isFinite(destination);
    }

    static bool isFinite(const Set& set) noexcept;

private:
    Set targetCoefficients{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Set rampCoefficients = targetCoefficients;
    BiquadRoots targetRoots{};
    BiquadRoots currentRoots{};
    BiquadRoots rootIncrements{};
    int rampLength;
    int rampCounter = 0;
    bool gliding = false;
};

} // namespace zu
