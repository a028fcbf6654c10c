#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace zu::monitor
{

/** Sign of ACN channel k in the right ear: -1 for negative degree m
    (n = floor(sqrt k), m = k - n^2 - n), else +1. Mirroring a left-ear
    response through the median plane negates exactly these channels. */
constexpr float rightEarSign(int acn)
{
    int n = 0;
    while ((n + 1) * (n + 1) <= acn)
        ++n;
    return acn - n * n - n < 0 ? -1.0f : 1.0f;
}

/** Mono responses for some of the binaural convolvers: entry k (k below
    `count`) goes to convolver k. Built off the audio thread. */
struct BinauralResponses
{
    static constexpr int maxChannels = 64;
    std::array<juce::AudioBuffer<float>, maxChannels> responses;
    int count = 0;
};

/** Binaural rendering in the spherical-harmonic domain: each ACN channel is
    convolved with its left-ear response; the left ear is the sum of the
    convolved channels, the right ear the same sum with the channels of
    negative degree negated (a left-right symmetric head).

    One framework convolution (zero latency) per ACN channel, their engines
    built on the loader thread of `queue`. New responses come two ways:
    install() while the host does not process (the engines hold them when it
    returns), and post() from the message thread while audio runs: a
    wait-free single-slot hand-off that the audio thread takes at the start
    of its next block, handing each response to its convolver (loads must be
    synchronised with processing) and resetting it, before it processes.
    Until the loader thread has built the new engines the convolvers keep
    their old ones; the framework then crossfades over 50 ms. */
class BinauralDecoder
{
public:
    static constexpr int maxChannels = BinauralResponses::maxChannels;

    explicit BinauralDecoder(juce::dsp::ConvolutionMessageQueue& queue);

    /** Prepares convolvers 0 to channels - 1 for the rate and block size. */
    void prepare(double sampleRate, int maximumBlockSize, int channels);

    /** Resets the prepared convolvers. Not beside process(). */
    void reset();

    /** Hands the responses over and builds the engines at once. Only while
        process() does not run (preparation). */
    void install(BinauralResponses&& responses);

    /** Message thread, while audio may run: leaves the responses for the
        audio thread's next block, replacing any it has not taken yet. Never
        waits for more than the audio thread's taking of the slot. */
    void post(BinauralResponses&& responses);

    /** Audio thread: takes posted responses, then convolves channels 0 to
        channels - 1 of `work` in place and writes the ears into output
        channels 0 and 1 (cleared by the caller). */
    void process(juce::AudioBuffer<float>& work, int channels, juce::AudioBuffer<float>& output,
                 int numSamples);

    /** Hand-offs the audio thread has taken (for tests and the editor). */
    int handOffsTaken() const noexcept { return taken.load(); }

private:
    void hand(BinauralResponses& responses);
    void takePosted();

    enum Slot
    {
        empty,
        filling,
        ready,
        taking
    };

    std::array<std::unique_ptr<juce::dsp::Convolution>, maxChannels> convolvers;
    juce::dsp::ProcessSpec spec{44100.0, 512, 1};
    int preparedChannels = 0;
    double responseRate = 44100.0;

    BinauralResponses slot;
    std::atomic<int> slotState{empty};
    std::atomic<int> taken{0};
};

} // namespace zu::monitor
