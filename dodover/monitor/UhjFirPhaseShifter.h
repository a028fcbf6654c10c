#pragma once

#include "monitor/SparseFir.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace zu::monitor
{

/** The FIR phase shifter of UHJ super-stereo: W, Y and X through a pure
    delay of 128 samples, W and X (their quadrature copies) through a 257-tap
    Hilbert transformer centred on the same sample, so that the method's
    latency is 128 samples at every rate. The quadrature signals lead the
    in-phase ones by 90 degrees, as the IIR network's do: the embedded
    transformer lags its delay by 90 degrees and is loaded negated.

    The responses run in direct form (SparseFir): the delay is one tap, the
    transformer its taps, with no latency of their own and nothing allocated
    or transformed per call, whatever the call's length. The taps are the
    same at every rate and play at the processing rate, unresampled.
    prepare() and reset() on the preparing thread, process() on the audio
    thread, never at once. */
class UhjFirPhaseShifter
{
public:
    /** Loads the delay and the Hilbert transformer (one channel each) into
        every filter and clears their histories. */
    void prepare(const juce::dsp::ProcessSpec& spec, const juce::AudioBuffer<float>& delay,
                 const juce::AudioBuffer<float>& hilbert);

    void reset();

    /** W, Y, X of `inPhase` through the delay, W and X of `quadrature`
        through the negated Hilbert transformer, in place. An unprepared
        shifter leaves the signals as they are. */
    void process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature, int numSamples);

private:
    std::array<SparseFir, 3> delayFilters;   // W, Y, X
    std::array<SparseFir, 2> hilbertFilters; // W, X
};

} // namespace zu::monitor
