/*
 * Filters audio channels in place with a second-order section, holding one sample of several
 * channels in each SIMD register. A call first lets every filter take up newly written
 * coefficients, then cuts the buffer into pieces no longer than the prepared block; each piece is
 * interleaved, run through the filters in turn and written back. Between pieces and calls the
 * filters carry two state registers per group and the glide's position. The sizes come from
 * reset(), which has to run before audio does, and the interleaved samples and channel pointers
 * are valid only for the piece that last set them.
 */
#include "zu/MultiChannelSmoothedIIRFilter.h"

#include "zu/BlockSlicer.h"

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

namespace zu
{
namespace
{

using Register = MultiChannelSmoothedIIRFilter::Register;
constexpr int lanes = MultiChannelSmoothedIIRFilter::lanes;

constexpr std::uint64_t biquadOrder = 2;
constexpr int registersPerGroup = (int)biquadOrder;

// Rounds up, so a partly filled group still counts: with four lanes, 5 channels give (5 + 3) / 4 =
// 2 groups, and 0 channels give none.
int groupsFor(int numChannels)
{
    return juce::jmax(0, (numChannels + lanes - 1) / lanes);
}

// The state registers to allocate and to clear for `groups`.
int stateRegistersFor(int groups)
{
    // The floor of 4 keeps the allocation non-empty when there are no groups.
    return juce::jmax(4, groups * registersPerGroup);
}

// A group's four channels into one register per sample, and back: plain
// moves (four by four as a transpose where the processor has one), so every
// sample comes back bit for bit.
void interleaveGroup(float* const* channels, Register* destination, int numSamples) noexcept
{
    float* out = reinterpret_cast<float*>(destination);
    int n = 0;
#if JUCE_USE_SSE_INTRINSICS
    static_assert(lanes == 4);
    // The channels are read unaligned because a piece may start at any sample, while the stores
    // need `destination` aligned to 16 bytes, which reset() ensures. For 10 samples this loop
    // takes 0 to 7.
    for (; n + 4 <= numSamples; n += 4)
    {
        __m128 c0 = _mm_loadu_ps(channels[0] + n), c1 = _mm_loadu_ps(channels[1] + n);
        __m128 c2 = _mm_loadu_ps(channels[2] + n), c3 = _mm_loadu_ps(channels[3] + n);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        _mm_store_ps(out + 4 * n, c0);
        _mm_store_ps(out + 4 * n + 4, c1);
        _mm_store_ps(out + 4 * n + 8, c2);
        _mm_store_ps(out + 4 * n + 12, c3);
    }
#endif
    // Takes what the vector loop left, samples 8 and 9 of 10, or the whole run where there is no
    // SSE. Both loops share one layout: sample n of a lane sits at lanes * n + lane.
    for (; n < numSamples; ++n)
        for (int lane = 0; lane < lanes; ++lane)
            out[lanes * n + lane] = channels[lane][n];
}

void deinterleaveGroup(const Register* source, float* const* channels, int numSamples) noexcept
{
    const float* in = reinterpret_cast<const float*>(source);
    int n = 0;
#if JUCE_USE_SSE_INTRINSICS
    for (; n + 4 <= numSamples; n += 4)
    {
        __m128 s0 = _mm_load_ps(in + 4 * n), s1 = _mm_load_ps(in + 4 * n + 4);
        __m128 s2 = _mm_load_ps(in + 4 * n + 8), s3 = _mm_load_ps(in + 4 * n + 12);
        _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
        _mm_storeu_ps(channels[0] + n, s0);
        _mm_storeu_ps(channels[1] + n, s1);
        _mm_storeu_ps(channels[2] + n, s2);
        _mm_storeu_ps(channels[3] + n, s3);
    }
#endif
    for (; n < numSamples; ++n)
        for (int lane = 0; lane < lanes; ++lane)
            channels[lane][n] = in[lanes * n + lane];
}

} // namespace

MultiChannelSmoothedIIRFilter::MultiChannelSmoothedIIRFilter()
    : coefficients(new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
}

MultiChannelSmoothedIIRFilter::~MultiChannelSmoothedIIRFilter() = default;

void MultiChannelSmoothedIIRFilter::prepare(const juce::dsp::ProcessSpec& processSpec)
{
    const int groups = groupsFor((int)processSpec.numChannels);
    spec = {processSpec.sampleRate, (juce::uint32)effectiveBlockSize((int)processSpec.maximumBlockSize),
            (juce::uint32)groups};
    // Set ahead of reset(), which clamps the active groups to the allocated ones but never raises
    // them.
    numActiveGroups = groups;
    reset();
}

void MultiChannelSmoothedIIRFilter::setActiveChannels(int numChannels) noexcept
{
    numActiveGroups = juce::jmin(allocatedGroups, groupsFor(numChannels));
}

void MultiChannelSmoothedIIRFilter::activateChannels(int numChannels) noexcept
{
    // Read before the limit moves, since the groups from the old count up to the new one are those
    // to empty. When the count shrinks or stays, the loop has nothing to do.
    const int before = numActiveGroups;
    setActiveChannels(numChannels);
    if (state != nullptr)
        for (int g = before; g < numActiveGroups; ++g)
            std::fill_n(state + g * registersPerGroup, registersPerGroup, Register::expand(0.0f));
}

// Judges by the glide's target, not by `coefficients`, so values written since the last block or
// reset() do not count yet. The state has to be empty too, because y = x + s1 under the identity:
// with s1 = 0.3 and s2 = 0.1, one sample leaves 0.1 and 0, the next leaves 0 and 0.
bool MultiChannelSmoothedIIRFilter::passesUnchanged() const noexcept
{
    constexpr BiquadGlide::Set identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (glide.isGliding() || glide.target() != identity)
        return false;

    // The owner can write numActiveGroups directly, so it is bounded here before it indexes the
    // state.
    const int groups = juce::jmin(numActiveGroups, allocatedGroups);
    for (int r = 0; state != nullptr && r < groups * registersPerGroup; ++r)
        for (size_t lane = 0; lane < (size_t)lanes; ++lane)
            if (state[r].get(lane) != 0.0f)
                return false;
    return true;
}

void MultiChannelSmoothedIIRFilter::clearState() noexcept
{
    // Covers inactive groups as well, so none of them comes back with an old tail.
    if (state != nullptr)
        std::fill_n(state, stateRegistersFor(allocatedGroups), Register::expand(0.0f));
}

void MultiChannelSmoothedIIRFilter::reset()
{
    // In `spec` the channel count means groups, not audio channels.
    const int groups = (int)spec.numChannels;
    const int blockSize = (int)spec.maximumBlockSize;

    // A change of sample rate alone allocates nothing; the buffers depend only on groups and block
    // size.
    if (state == nullptr || groups != allocatedGroups || blockSize != allocatedBlockSize)
    {
        const size_t registers = (size_t)juce::jmax(1, groups) * (size_t)juce::jmax(1, blockSize);
        // The extra alignof(Register) bytes leave room to move the start up to the next aligned
        // address without losing a register at the end.
        simdStorage.calloc(registers * sizeof(Register) + alignof(Register));
        simdSamples = juce::snapPointerToAlignment(juce::unalignedPointerCast<Register*>(simdStorage.get()),
                                                   alignof(Register));
        silentLanes.calloc((size_t)lanes * (size_t)juce::jmax(1, blockSize));
        channelPointers.calloc((size_t)juce::jmax(1, groups * lanes));

        stateStorage.calloc((size_t)stateRegistersFor(groups) * sizeof(Register) + alignof(Register));
        state = juce::snapPointerToAlignment(juce::unalignedPointerCast<Register*>(stateStorage.get()),
                                             alignof(Register));

        allocatedGroups = groups;
        allocatedBlockSize = blockSize;
    }

    // Marks the filter as prepared; startBlock() calls reset() itself while this differs.
    stateOrder = biquadOrder;
    numActiveGroups = juce::jlimit(0, allocatedGroups, numActiveGroups);

    std::fill_n(simdSamples,
                (size_t)juce::jmax(1, allocatedGroups) * (size_t)juce::jmax(1, allocatedBlockSize),
                Register::expand(0.0f));
    std::fill_n(silentLanes.get(), (size_t)lanes * (size_t)juce::jmax(1, allocatedBlockSize), 0.0f);
    clearState();

    // Starts from the present target, so snapTo() still gets a usable set if read() delivers none.
    BiquadGlide::Set shared = glide.target();
    BiquadGlide::read(coefficients, shared);
    glide.snapTo(shared);
}

void MultiChannelSmoothedIIRFilter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    MultiChannelSmoothedIIRFilter* self = this;
    processInSeries(&self, 1, buffer);
}

void MultiChannelSmoothedIIRFilter::processInSeries(MultiChannelSmoothedIIRFilter* const* filters, int count,
                                                    juce::AudioBuffer<float>& buffer) noexcept
{
    // Decaying filter state would otherwise reach denormal values, which many processors handle
    // very slowly.
    juce::ScopedNoDenormals noDenormals;
    if (count <= 0)
        return;

    constexpr int most = 16; // filters run in one pass; more go in further passes
    // The arrays below have a fixed size so that nothing is allocated here. 20 filters run as 16
    // and then 4, the second pass working on the first one's output.
    if (count > most)
    {
        processInSeries(filters, most, buffer);
        processInSeries(filters + most, count - most, buffer);
        return;
    }

    // Done once per call, not per piece, and before the capacity is read, because an unprepared
    // filter gets its sizes here.
    for (int k = 0; k < count; ++k)
        filters[k]->startBlock();

    // The first filter's storage holds the interleaved channels for all.
    auto& store = *filters[0];
    const int capacity = store.allocatedBlockSize;
    // A capacity of 0 would also keep the piece loop from ever advancing.
    if (capacity <= 0)
        return;

    int groups[most];
    int widest = 0;
    for (int k = 0; k < count; ++k)
    {
        // Bounded by the first filter's groups too, since its storage holds the samples. A filter
        // with fewer groups than the widest leaves the upper ones as they are.
        groups[k] = juce::jmin(filters[k]->groupsIn(buffer), store.allocatedGroups);
        widest = juce::jmax(widest, groups[k]);
    }
    if (widest <= 0)
        return;

    const int numChannels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    // With a capacity of 512, a block of 1200 samples runs as 512, 512 and 176. State and glide
    // carry over from piece to piece, so the cuts do not alter the result.
    for (int start = 0; start < total; start += capacity)
    {
        const int numSamples = juce::jmin(capacity, total - start);
        store.interleave(buffer, start, numSamples, widest);
        for (int k = 0; k < count; ++k)
        {
            // Lanes past the buffer's channels are filtered from silence by every filter.
            if (k > 0)
                store.silenceMissingLanes(numChannels, numSamples, widest);
            // The stride is the piece's length, matching the spacing that interleave() laid down
            // through pieceLength.
            filters[k]->filterPiece(store.simdSamples, numSamples, groups[k], numSamples);
        }
        store.deinterleave(numSamples, widest);
    }
}

void MultiChannelSmoothedIIRFilter::startBlock() noexcept
{
    if (stateOrder != biquadOrder)
        reset(); // never prepared: the one case that allocates

    BiquadGlide::Set shared;
    // `shared` is used only when read() reports a set; otherwise the glide keeps the target it
    // has.
    if (BiquadGlide::read(coefficients, shared))
        glide.retarget(shared);
}

int MultiChannelSmoothedIIRFilter::groupsIn(const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin(groupsFor(buffer.getNumChannels()), numActiveGroups, allocatedGroups);
}

void MultiChannelSmoothedIIRFilter::interleave(juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                               int groups) noexcept
{
    const int numChannels = buffer.getNumChannels();
    // Must come before any call of groupSamples(), which spaces the groups by it.
    pieceLength = numSamples;
    for (int lane = 0; lane < groups * lanes; ++lane)
    {
        if (lane < numChannels)
            channelPointers[lane] = buffer.getWritePointer(lane, start);
        else
        {
            // With 6 channels in two groups of four, lanes 6 and 7 get the silent runs at 0 and
            // numSamples. They are zeroed each time because deinterleave() writes filtered samples
            // back into them.
            channelPointers[lane] = silentLanes.get() + (size_t)(lane - numChannels) * (size_t)numSamples;
            std::fill_n(channelPointers[lane], numSamples, 0.0f);
        }
    }

    for (int g = 0; g < groups; ++g)
        interleaveGroup(channelPointers.get() + g * lanes, groupSamples(g), numSamples);
}

// The previous filter may have left the tail of its state in these lanes. Zeroing them gives the
// next filter the same silence it would get from a process() call of its own. Lane 6 is found in
// group 1 at position 2.
void MultiChannelSmoothedIIRFilter::silenceMissingLanes(int numChannels, int numSamples, int groups) noexcept
{
    for (int lane = numChannels; lane < groups * lanes; ++lane)
    {
        Register* samples = groupSamples(lane / lanes);
        for (int n = 0; n < numSamples; ++n)
            samples[n].set((size_t)(lane % lanes), 0.0f);
    }
}

void MultiChannelSmoothedIIRFilter::deinterleave(int numSamples, int groups) noexcept
{
    // Relies on the pointers interleave() set for this same piece, so the two calls have to stay
    // paired.
    for (int g = 0; g < groups; ++g)
        deinterleaveGroup(groupSamples(g), channelPointers.get() + g * lanes, numSamples);
}

void MultiChannelSmoothedIIRFilter::filterPiece(Register* samples, int stride, int groups,
                                                int numSamples) noexcept
{
    if (groups <= 0 || numSamples <= 0)
        return;

    if (glide.isGliding())
        processGliding(samples, stride, groups, numSamples);
    else
        processGroups(samples, stride, groups, 0, numSamples);

    // Runs after the samples are written, so it protects the following piece and does not alter
    // this one's output.
    clearNonFiniteState(groups);
}

namespace
{

// Filtering of `count` groups side by side, the set of sample n being
// sets[n] (gliding) or sets[0] throughout (steady): each group's recursion
// waits on its previous sample, so several groups in one loop keep the
// arithmetic units busy where one alone would leave them waiting.
template <int count, bool gliding>
void filterGroupsTogether(Register* const* samples, Register* state, const BiquadGlide::Set* sets,
                          int numSamples) noexcept
{
    // In the steady case `sets` may point to a single set, so only element 0 is read; these values
    // then hold for the whole run.
    Register b0 = Register::expand(sets[0][0]), b1 = Register::expand(sets[0][1]),
             b2 = Register::expand(sets[0][2]), a1 = Register::expand(sets[0][3]),
             a2 = Register::expand(sets[0][4]);

    // Local copies spare a load and a store of the state at every sample; they are written back
    // after the loop.
    Register s1[count], s2[count];
    for (int g = 0; g < count; ++g)
    {
        s1[g] = state[g * registersPerGroup];
        s2[g] = state[g * registersPerGroup + 1];
    }

    for (int n = 0; n < numSamples; ++n)
    {
        if (gliding)
        {
            b0 = Register::expand(sets[n][0]);
            b1 = Register::expand(sets[n][1]);
            b2 = Register::expand(sets[n][2]);
            a1 = Register::expand(sets[n][3]);
            a2 = Register::expand(sets[n][4]);
        }
        for (int g = 0; g < count; ++g)
        {
            const auto x = samples[g][n];
            // Transposed direct form II with a0 = 1. With b = 1, 0.5, 0.25 and a1 = a2 = 0, an
            // impulse of 1 gives y = 1 and leaves s1 = 0.5, s2 = 0.25; the next outputs are 0.5
            // and 0.25.
            const auto y = b0 * x + s1[g];
            // Needs the old s2, so it has to precede the line that replaces it.
            s1[g] = b1 * x - a1 * y + s2[g];
            s2[g] = b2 * x - a2 * y;
            samples[g][n] = y;
        }
    }

    for (int g = 0; g < count; ++g)
    {
        state[g * registersPerGroup] = s1[g];
        state[g * registersPerGroup + 1] = s2[g];
    }
}

template <bool gliding>
void filterGroups(Register* samples, int stride, Register* state, int groups, int start,
                  const BiquadGlide::Set* sets, int numSamples) noexcept
{
    constexpr int together = 4;
    // Six groups run as four and then two.
    for (int g = 0; g < groups; g += together)
    {
        const int count = juce::jmin(together, groups - g);
        Register* runs[together];
        // Group g + k starts (g + k) * stride registers in: with a stride of 512 and `start` 64,
        // group 1 begins at register 576.
        for (int k = 0; k < count; ++k)
            runs[k] = samples + (size_t)(g + k) * (size_t)stride + (size_t)start;
        Register* groupState = state + g * registersPerGroup;

        // The count is a template argument and must be known at compile time, hence one case for
        // each; the default is a full four.
        switch (count)
        {
        case 1:
            filterGroupsTogether<1, gliding>(runs, groupState, sets, numSamples);
            break;
        case 2:
            filterGroupsTogether<2, gliding>(runs, groupState, sets, numSamples);
            break;
        case 3:
            filterGroupsTogether<3, gliding>(runs, groupState, sets, numSamples);
            break;
        default:
            filterGroupsTogether<together, gliding>(runs, groupState, sets, numSamples);
            break;
        }
    }
}

} // namespace

// The glide's sets are worked out a run of samples ahead, then every group
// is filtered over the run with them.
void MultiChannelSmoothedIIRFilter::processGliding(Register* samples, int stride, int groups,
                                                   int numSamples) noexcept
{
    constexpr int run = 64;
    BiquadGlide::Set sets[run];
    for (int start = 0; start < numSamples; start += run)
    {
        const int length = juce::jmin(run, numSamples - start);
        int steps = 0;
        for (; steps < length; ++steps)
        {
            // Steps before filtering, so the first sample already uses a moved set. The glide
            // advances once per sample for all groups together; stepping it inside a loop over
            // groups would run it too fast.
            glide.step();
            if (!glide.isGliding())
                break;
            sets[steps] = glide.current();
        }

        if (steps > 0)
            filterGroups<true>(samples, stride, state, groups, start, sets, steps);
        // The glide ended within this run. If the eleventh step ends it, steps is 10: ten samples
        // used their own sets, and everything from the eleventh to the end of the piece uses the
        // target.
        if (steps < length)
        {
            processGroups(samples, stride, groups, start + steps, numSamples - start - steps);
            return;
        }
    }
}

void MultiChannelSmoothedIIRFilter::processGroups(Register* samples, int stride, int groups, int start,
                                                  int numSamples) noexcept
{
    filterGroups<false>(samples, stride, state, groups, start, &glide.target(), numSamples);
}

void MultiChannelSmoothedIIRFilter::clearNonFiniteState(int groups) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        auto& s1 = state[g * registersPerGroup];
        auto& s2 = state[g * registersPerGroup + 1];
        for (size_t lane = 0; lane < (size_t)lanes; ++lane)
        {
            // One bad value spreads to the other through the recursion, so both are cleared, but
            // only in the lane concerned; the other channels of the group keep their state.
            if (!std::isfinite(s1.get(lane)) || !std::isfinite(s2.get(lane)))
            {
                s1.set(lane, 0.0f);
                s2.set(lane, 0.0f);
            }
        }
    }
}

} // namespace zu
