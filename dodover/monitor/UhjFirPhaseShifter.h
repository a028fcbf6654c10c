#pragma once

#include "MonitorResources.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace zu::monitor
{

/** The FIR phase shifter of UHJ super-stereo: W, Y and X through a pure
    delay of 128 samples, W and X (their quadrature copies) through a 257-tap
    Hilbert transformer centred on the same sample, so the quadrature signals
    lag the in-phase ones by exactly 90 degrees and the method's latency is
    128 samples.

    Uses the framework's zero-latency convolution, whose engines are built on
    the loader thread of `queue`. prepare() loads the responses before it
    prepares, so the engines hold them when it returns and the first block
    already runs on them. prepare() and reset() on the preparing thread,
    process() on the audio thread, never at the same time. */
class UhjFirPhaseShifter
{
public:
    explicit UhjFirPhaseShifter(juce::dsp::ConvolutionMessageQueue& queue);

    /** Loads the delay and Hilbert responses (WAV data for this rate) into
        every convolver and prepares them for the rate and block size. */
    void prepare(double sampleRate, int maximumBlockSize, EmbeddedWav delay, EmbeddedWav hilbert);

    void reset();

    /** W, Y, X of `inPhase` through the delay, W and X of `quadrature`
        through the Hilbert transformer, in place. An unprepared shifter
        leaves the signals as they are. */
    void process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature, int numSamples);

private:
    std::array<std::unique_ptr<juce::dsp::Convolution>, 3> delayConvolvers;   // W, Y, X
    std::array<std::unique_ptr<juce::dsp::Convolution>, 2> hilbertConvolvers; // W, X
};

} // namespace zu::monitor
