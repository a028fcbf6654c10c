#pragma once

#include "zu/BiquadGlide.h"

#include <juce_dsp/juce_dsp.h>

namespace zu
{

/** One biquad run alike on every processed channel, four channels per SIMD
    register, in place.

    The owner writes new values into `coefficients` (normalised, five values
    b0 b1 b2 a1 a2) before a call of process(); the filter notices the change
    there and glides to it over `rampLength` samples by moving the section's
    gain, zeros and poles in straight lines, rebuilding the coefficients at
    every sample. So sweeping a band never clicks, and every set passed on
    the way is stable when the end points are. Sets that are not finite are
    ignored; a channel state that turns non-finite (a NaN in the input) is
    cleared at the end of its block, so it cannot stick.

    Preparation: set `spec` (its numChannels is the number of four-channel
    groups to allocate) and `numActiveGroups`, write the coefficients, call
    reset(); prepare() does all of it. process() and setActiveChannels() run
    on the audio thread and never allocate; reset() allocates only when the
    sizes in `spec` changed, so the owner calls it from prepareToPlay. */
class MultiChannelSmoothedIIRFilter
{
public:
    using Register = juce::dsp::SIMDRegister<float>;
    static constexpr int lanes = (int)Register::SIMDNumElements;

    MultiChannelSmoothedIIRFilter();
    ~MultiChannelSmoothedIIRFilter();

    /** The owner's preparation for the rate, the maximum block size and up
        to processSpec.numChannels channels: spec, active groups for all of
        them, reset(). The coefficients are kept. */
    void prepare(const juce::dsp::ProcessSpec& processSpec);

    /** Limits the processing to the groups that hold numChannels channels
        (for an order change: (order + 1)^2 channels), never more than were
        allocated. Audio thread. */
    void setActiveChannels(int numChannels) noexcept;

    /** As setActiveChannels(), but the groups that become active start from
        an empty state instead of the one they stopped with; the groups that
        stay active keep theirs, and a running glide goes on. Audio thread. */
    void activateChannels(int numChannels) noexcept;

    /** Allocates for `spec` when its sizes changed, zeroes the state and the
        silent lanes, and snaps the roots to the current coefficients, so a
        running glide ends at once. */
    void reset();

    /** Filters the first 4 x (active groups) channels in place; lanes beyond
        the buffer's channels read from and write to silent lanes, so no
        channel past the buffer's is touched. Blocks longer than prepared are
        processed in pieces. */
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    /** Runs `count` filters one after the other on the buffer, in place: the
        numbers that process() of each in turn gives, but the channels are
        interleaved once for all of them, in the first filter's storage. All
        of them must have been prepared alike (groups and block size). */
    static void processInSeries(MultiChannelSmoothedIIRFilter* const* filters, int count,
                                juce::AudioBuffer<float>& buffer) noexcept;

    bool isGliding() const noexcept { return glide.isGliding(); }

    /** True once the filter has come to rest on the identity section
        {1, 0, 0, 0, 0} with an empty state in the active groups: processing
        would give the input back unchanged, so an owner may skip it. The
        state empties two samples after the identity is reached. */
    bool passesUnchanged() const noexcept;

    /** Empties the state of every allocated group; the coefficients and a
        running glide are left as they are. Audio thread. */
    void clearState() noexcept;
    int getNumAllocatedGroups() const noexcept { return allocatedGroups; }

    /** Shared with the owner, who writes new values in place. Identity after construction. */
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;

    /** Four-channel groups processed per block; never above the allocated groups. */
    int numActiveGroups = 1;

    /** Sample rate, maximum block size and, in numChannels, the number of groups to allocate. */
    juce::dsp::ProcessSpec spec{44100.0, 0, 0};

    const int rampLength = 1024;

private:
    void startBlock() noexcept;
    int groupsIn(const juce::AudioBuffer<float>& buffer) const noexcept;
    void interleave(juce::AudioBuffer<float>& buffer, int start, int numSamples, int groups) noexcept;
    void silenceMissingLanes(int numChannels, int numSamples, int groups) noexcept;
    void deinterleave(int numSamples, int groups) noexcept;
    void filterPiece(Register* samples, int stride, int groups, int numSamples) noexcept;
    void processGliding(Register* samples, int stride, int groups, int numSamples) noexcept;
    void processGroups(Register* samples, int stride, int groups, int start, int numSamples) noexcept;
    void clearNonFiniteState(int groups) noexcept;

    BiquadGlide glide{rampLength};

    Register* groupSamples(int group) const noexcept
    {
        return simdSamples + (size_t)group * (size_t)pieceLength;
    }

    // Interleaved samples, one run of the current piece's length per group,
    // the runs side by side: a short block touches only its own samples, not
    // the prepared maximum's (room for groups x maximum block size).
    juce::HeapBlock<char> simdStorage;
    Register* simdSamples = nullptr;
    int pieceLength = 0;

    // Source and sink of the lanes past the buffer's channels (at most
    // lanes - 1 of them, in the last group), silenced before every piece.
    juce::HeapBlock<float> silentLanes;
    juce::HeapBlock<float*> channelPointers;
    juce::HeapBlock<char> stateStorage;
    Register* state = nullptr; // stateOrder registers per group: s1, s2

    std::uint64_t stateOrder = 0;
    int allocatedGroups = 0;
    int allocatedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE(MultiChannelSmoothedIIRFilter)
};

} // namespace zu
