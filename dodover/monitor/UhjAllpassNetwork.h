#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zu::monitor
{

/** The IIR phase shifter of UHJ super-stereo: per channel, an in-phase chain
    of four second-order all-pass sections and a one-sample delay, and a
    quadrature chain of four sections whose output leads the in-phase chain's
    by 90 degrees (within 0.71 degrees from 30 Hz to 22 kHz at 44.1 and
    48 kHz; the lower edge scales with the rate). Each section is
    H(z) = (a - z^-2) / (1 - a z^-2). The coefficients do not depend on the
    rate.

    setUp() on the preparing thread; process() on the audio thread. Filter
    states survive setUp() and are never cleared: switching methods or
    preparing again leaves them as they are. */
class UhjAllpassNetwork
{
public:
    static constexpr int numSections = 4;
    static constexpr int numChannels = 4;

    /** Gives every section its coefficients and the delays theirs. */
    void setUp();

    /** W, Y and X of `inPhase` through the in-phase chains, W and X of
        `quadrature` through the quadrature chains, in place. */
    void process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature, int numSamples);

private:
    using Sections = std::array<std::array<juce::IIRFilter, numChannels>, numSections>;

    Sections inPhaseAllpass, quadratureAllpass; // [section][channel]
    std::array<juce::IIRFilter, numChannels> oneSampleDelay;
};

} // namespace zu::monitor
