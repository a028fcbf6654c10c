#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace zu::monitor
{

/** The FIR phase shifter of UHJ super-stereo: W, Y and X through a pure
    delay of 128 samples, W and X (their quadrature copies) through a 257-tap
    Hilbert transformer centred on the same sample, so that the method's
    latency is 128 samples at every rate. The quadrature signals lead the
    in-phase ones by 90 degrees, as the IIR network's do: the embedded
    transformer lags its delay by 90 degrees and is loaded negated.

    Uses the framework's zero-latency convolution, prepared for a fixed
    partition of `partitionSize` samples whatever block size the host
    announces, so a call costs in proportion to its samples; longer calls are
    cut into partitions. The taps are the same at every rate and play at the
    processing rate, unresampled. prepare() loads the responses before it
    prepares, so the first block already runs on them. prepare() and reset()
    on the preparing thread, process() on the audio thread, never at once. */
class UhjFirPhaseShifter
{
public:
    static constexpr int partitionSize = 64;

    explicit UhjFirPhaseShifter(juce::dsp::ConvolutionMessageQueue& queue);

    /** Loads the delay and the Hilbert transformer (one channel each) into
        every convolver and prepares them for spec.sampleRate. */
    void prepare(const juce::dsp::ProcessSpec& spec, const juce::AudioBuffer<float>& delay,
                 const juce::AudioBuffer<float>& hilbert);

    void reset();

    /** W, Y, X of `inPhase` through the delay, W and X of `quadrature`
        through the negated Hilbert transformer, in place. An unprepared
        shifter leaves the signals as they are. */
    void process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature, int numSamples);

private:
    std::array<std::unique_ptr<juce::dsp::Convolution>, 3> delayConvolvers;   // W, Y, X
    std::array<std::unique_ptr<juce::dsp::Convolution>, 2> hilbertConvolvers; // W, X
};

} // namespace zu::monitor
