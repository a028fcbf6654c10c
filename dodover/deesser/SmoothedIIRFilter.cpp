/*
 * Runs a mono biquad whose coefficients move towards the shared stored set while samples pass.
 * Each process() call reads that set once, makes it the glide's target and steps the glide before
 * every sample, whereas reset() jumps to it at once. The two state values carry the filter from
 * block to block.
 */
#include "deesser/SmoothedIIRFilter.h"

#include <cmath>

namespace zu::deesser
{

SmoothedIIRFilter::SmoothedIIRFilter(juce::dsp::IIR::Coefficients<float>::Ptr coefficientsToUse)
    : coefficients(std::move(coefficientsToUse))
{
    reset(0.0f);
}

void SmoothedIIRFilter::reset(float initialState) noexcept
{
    BiquadGlide::Set stored = glide.target();
    BiquadGlide::read(coefficients, stored);
    glide.snapTo(stored);
    state[0] = state[1] = initialState;
}

void SmoothedIIRFilter::process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0 || coefficients == nullptr || coefficients->coefficients.size() != 5)
        return;

    BiquadGlide::Set stored;
    BiquadGlide::read(coefficients, stored);
    glide.retarget(stored); // a set that is not finite is ignored

    float* samples = block.getChannelPointer(0);
    const size_t numSamples = block.getNumSamples();
    float s0 = state[0], s1 = state[1];

    for (size_t i = 0; i < numSamples; ++i)
    {
        glide.step();
        const auto& c = glide.current();
        const float x = samples[i];
        const float y = c[0] * x + s0;
        // s1 still holds the previous sample's value here, so s0 has to be updated before s1 is
        // overwritten.
        s0 = c[1] * x - c[3] * y + s1;
        s1 = c[2] * x - c[4] * y;
        samples[i] = y;
    }

    // Tiny values are flushed; a non-finite input must not stick in the state.
    for (float* s : {&s0, &s1})
        if (!(std::abs(*s) > 1.0e-8f) || !std::isfinite(*s))
            *s = 0.0f;
    state[0] = s0;
    state[1] = s1;
}

} // namespace zu::deesser
