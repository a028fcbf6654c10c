#pragma once

#include "zu/BiquadGlide.h"

#include <juce_dsp/juce_dsp.h>

namespace zu::deesser
{

/** A mono biquad (transposed direct form II) whose coefficient changes
    glide through its gain, zeros and poles over rampLength samples, for the
    de-esser's sidechain band-pass.

    The owner writes new values into the shared `coefficients` (a biquad:
    five normalised values) before process(), which notices the change and
    glides to it. Sets of another order leave the signal unchanged. Audio
    thread; process() never allocates. */
class SmoothedIIRFilter
{
public:
    explicit SmoothedIIRFilter(juce::dsp::IIR::Coefficients<float>::Ptr coefficientsToUse);

    /** Takes the stored coefficients as target and current values without a
        glide and sets the state to initialState. */
    void reset(float initialState = 0.0f) noexcept;

    /** Filters channel 0 of the context's block in place. */
    void process(const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Samples per glide; a running glide keeps its own. */
    void setRampLength(int samples) noexcept { glide.setRampLength(samples); }
    int getRampLength() const noexcept { return glide.getRampLength(); }
    bool isGliding() const noexcept { return glide.isGliding(); }

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;

private:
    BiquadGlide glide;
    float state[2] = {0.0f, 0.0f};
};

} // namespace zu::deesser
