#pragma once

#include "monitor/BinauralFilters.h"
#include "zu/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace zu::monitor
{

/** Binaural rendering in the spherical-harmonic domain: each ACN channel is
    convolved with its left-ear response; the left ear is the sum of the
    convolved channels, the right ear the same sum with the channels of
    negative degree negated (a left-right symmetric head).

    The sums are formed in the frequency domain: one forward transform per
    channel, the products added into two spectra, P for the channels of
    non-negative degree and N for the others, then one inverse transform per
    ear, left = P + N, right = P - N. Uniformly partitioned overlap-save
    with a partition of `partitionSize` samples, fixed whatever block size
    the host announces, so a call costs in proportion to its samples (plus
    one transform per channel for a call that ends inside a partition), and
    responses of any length work. No latency: a call's output is complete
    for every sample it brings, of any length down to one sample.

    New responses come two ways: install() while the host does not process,
    and post() from the message thread while audio runs. A posted set is
    transformed on the message thread and left in a wait-free single slot;
    the audio thread takes it at the start of a block and crossfades from
    the old set to it over 50 ms (the channels' input history is kept, so
    the new set plays at once on what came before). The history holds the
    spectra of as many past partitions as the longest response the decoder
    is made for needs, so a set up to that length plays on the whole past
    from the moment it is taken; a longer set brings a larger ring, which
    starts with the past the old one held. What the audio thread no longer
    needs goes back through a second slot, freed on the message thread by
    collectGarbage() or the next post(). The audio thread never allocates,
    frees or waits. */
class BinauralDecoder
{
public:
    static constexpr int maxChannels = BinauralResponses::maxChannels;
    static constexpr int partitionSize = 128;

    /** `longestResponse`: the longest response, in samples, whose whole past
        the history keeps from the first preparation on. */
    explicit BinauralDecoder(int longestResponse = partitionSize);
    ~BinauralDecoder();

    /** Sizes the state for the rate and spec.numChannels input channels (at
        most maxChannels); the block size plays no part. Not beside process(). */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** Forgets the input history and ends a crossfade. Neither allocates nor
        frees; not beside process(). */
    void reset();

    /** Replaces the responses at once. Only while process() does not run. */
    void install(const BinauralResponses& responses);

    /** Message thread, while audio may run: transforms the responses and
        leaves them for the audio thread's next block, replacing a set it has
        not taken yet. Never waits. */
    void post(const BinauralResponses& responses);

    /** Message thread: frees the sets and buffers the audio thread is done with. */
    void collectGarbage();

    /** Audio thread: takes a posted set, then convolves channels 0 to
        channels - 1 of `input` and writes the ears over output channels 0
        and 1; `output` may be `input`. Silent before the first install(). */
    void process(const juce::AudioBuffer<float>& input, int channels, juce::AudioBuffer<float>& output,
                 int numSamples);

    /** Posted sets the audio thread has taken (for tests and the editor). */
    int handOffsTaken() const noexcept { return taken.load(); }

private:
    struct History;
    struct Delivery;
    struct Ears;

    void takePosted();
    void finishCrossfade();
    void activateChannels(int count);
    void startPartition();
    void advanceHistory();
    void accumulateTails(const BinauralFilters& filters, Ears& ears) const;
    void renderEars(const BinauralFilters& filters, Ears& ears);
    float* historySlot(int channel, int partitionsAgo) const noexcept;

    RealFft fft{2 * partitionSize};
    const int reservedPartitions; // what the first ring holds at least
    int preparedChannels = 0;
    int fadeLength = 2400;

    // Audio thread's state.
    AlignedFloats windows;            // per channel: the previous partition, then the current one
    std::unique_ptr<History> history; // per channel: spectra of the latest partitions, a ring
    std::unique_ptr<Ears> ears, fadingEars;
    std::unique_ptr<BinauralFilters> filters;
    Delivery* outgoing = nullptr; // the set faded out, on its way back
    int fill = 0, head = 0, activeChannels = 0, fadePosition = 0;
    // Per channel: the partitions before the current one that hold its past
    // since it came into use (below the ring's capacity); older slots are
    // never read, so neither a reset nor a channel coming into use clears
    // the ring.
    std::array<int, maxChannels> pastPartitions{};

    // Hand-off.
    std::atomic<Delivery*> pending{nullptr}, retired{nullptr};
    // Message thread: the capacity of the ring the audio thread will hold
    // once it has taken what is pending.
    int historyCapacity = 0;
    std::atomic<int> taken{0};
};

} // namespace zu::monitor
