#include "zu/MultiChannelSmoothedIIRFilter.h"

#include "zu/BlockSlicer.h"

#include <cmath>

namespace zu
{
namespace
{

using Format = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;

constexpr std::uint64_t biquadOrder = 2;
constexpr int registersPerGroup = (int)biquadOrder;

int groupsFor(int numChannels)
{
    return juce::jmax(0, (numChannels + MultiChannelSmoothedIIRFilter::lanes - 1) /
                             MultiChannelSmoothedIIRFilter::lanes);
}

} // namespace

MultiChannelSmoothedIIRFilter::MultiChannelSmoothedIIRFilter()
    : coefficients(new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
}

MultiChannelSmoothedIIRFilter::~MultiChannelSmoothedIIRFilter() = default;

void MultiChannelSmoothedIIRFilter::prepare(double sampleRate, int maximumBlockSize, int numChannels)
{
    const int groups = groupsFor(numChannels);
    spec = {sampleRate, (juce::uint32)effectiveBlockSize(maximumBlockSize), (juce::uint32)groups};
    numActiveGroups = groups;
    reset();
}

void MultiChannelSmoothedIIRFilter::setActiveChannels(int numChannels) noexcept
{
    numActiveGroups = juce::jmin(allocatedGroups, groupsFor(numChannels));
}

void MultiChannelSmoothedIIRFilter::activateChannels(int numChannels) noexcept
{
    const int before = numActiveGroups;
    setActiveChannels(numChannels);
    if (state != nullptr)
        for (int g = before; g < numActiveGroups; ++g)
            std::fill_n(state + g * registersPerGroup, registersPerGroup, Register::expand(0.0f));
}

bool MultiChannelSmoothedIIRFilter::passesUnchanged() const noexcept
{
    constexpr BiquadGlide::Set identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (glide.isGliding() || glide.target() != identity)
        return false;

    const int groups = juce::jmin(numActiveGroups, allocatedGroups);
    for (int r = 0; state != nullptr && r < groups * registersPerGroup; ++r)
        for (size_t lane = 0; lane < (size_t)lanes; ++lane)
            if (state[r].get(lane) != 0.0f)
                return false;
    return true;
}

void MultiChannelSmoothedIIRFilter::clearState() noexcept
{
    if (state != nullptr)
        std::fill_n(state, juce::jmax(4, allocatedGroups * registersPerGroup), Register::expand(0.0f));
}

void MultiChannelSmoothedIIRFilter::reset()
{
    const int groups = (int)spec.numChannels;
    const int blockSize = (int)spec.maximumBlockSize;

    if (state == nullptr || groups != allocatedGroups || blockSize != allocatedBlockSize)
    {
        const size_t registers = (size_t)juce::jmax(1, groups) * (size_t)juce::jmax(1, blockSize);
        simdStorage.calloc(registers * sizeof(Register) + alignof(Register));
        simdSamples = juce::snapPointerToAlignment(juce::unalignedPointerCast<Register*>(simdStorage.get()),
                                                   alignof(Register));
        silentLanes.calloc((size_t)lanes * (size_t)juce::jmax(1, blockSize));
        channelPointers.calloc((size_t)juce::jmax(1, groups * lanes));

        const int stateRegisters = juce::jmax(4, groups * registersPerGroup);
        stateStorage.calloc((size_t)stateRegisters * sizeof(Register) + alignof(Register));
        state = juce::snapPointerToAlignment(juce::unalignedPointerCast<Register*>(stateStorage.get()),
                                             alignof(Register));

        allocatedGroups = groups;
        allocatedBlockSize = blockSize;
    }

    stateOrder = biquadOrder;
    numActiveGroups = juce::jlimit(0, allocatedGroups, numActiveGroups);

    std::fill_n(simdSamples,
                (size_t)juce::jmax(1, allocatedGroups) * (size_t)juce::jmax(1, allocatedBlockSize),
                Register::expand(0.0f));
    std::fill_n(silentLanes.get(), (size_t)lanes * (size_t)juce::jmax(1, allocatedBlockSize), 0.0f);
    std::fill_n(state, juce::jmax(4, allocatedGroups * registersPerGroup), Register::expand(0.0f));

    BiquadGlide::Set shared = glide.target();
    BiquadGlide::read(coefficients, shared);
    glide.snapTo(shared);
}

void MultiChannelSmoothedIIRFilter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (stateOrder != biquadOrder)
        reset(); // never prepared: the one case that allocates

    BiquadGlide::Set shared;
    if (BiquadGlide::read(coefficients, shared))
        glide.retarget(shared);

    const int total = buffer.getNumSamples();
    if (allocatedBlockSize <= 0)
        return;

    for (int start = 0; start < total; start += allocatedBlockSize)
        processPiece(buffer, start, juce::jmin(allocatedBlockSize, total - start));
}

void MultiChannelSmoothedIIRFilter::processPiece(juce::AudioBuffer<float>& buffer, int start,
                                                 int numSamples) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int groups = juce::jmin(groupsFor(numChannels), numActiveGroups, allocatedGroups);
    if (groups <= 0 || numSamples <= 0)
        return;

    pieceLength = numSamples;
    for (int lane = 0; lane < groups * lanes; ++lane)
    {
        if (lane < numChannels)
            channelPointers[lane] = buffer.getWritePointer(lane, start);
        else
        {
            channelPointers[lane] = silentLanes.get() + (size_t)(lane - numChannels) * (size_t)numSamples;
            std::fill_n(channelPointers[lane], numSamples, 0.0f);
        }
    }

    // Lanes past the buffer's channels are filtered from silence; their output goes to the silent lanes.
    for (int g = 0; g < groups; ++g)
    {
        const int present = juce::jlimit(0, lanes, numChannels - g * lanes);
        juce::AudioData::interleaveSamples(
            juce::AudioData::NonInterleavedSource<Format>{channelPointers.get() + g * lanes, present},
            juce::AudioData::InterleavedDest<Format>{reinterpret_cast<float*>(groupSamples(g)), lanes},
            numSamples);
    }

    if (glide.isGliding())
        processGliding(groups, numSamples);
    else
        for (int g = 0; g < groups; ++g)
            processGroup(g, 0, numSamples);

    clearNonFiniteState(groups);

    for (int g = 0; g < groups; ++g)
        juce::AudioData::deinterleaveSamples(
            juce::AudioData::InterleavedSource<Format>{reinterpret_cast<const float*>(groupSamples(g)),
                                                       lanes},
            juce::AudioData::NonInterleavedDest<Format>{channelPointers.get() + g * lanes, lanes},
            numSamples);
}

void MultiChannelSmoothedIIRFilter::processGliding(int groups, int numSamples) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        glide.step();
        if (!glide.isGliding())
        {
            for (int g = 0; g < groups; ++g)
                processGroup(g, n, numSamples - n);
            return;
        }

        const auto& set = glide.current();
        const auto b0 = Register::expand(set[0]);
        const auto b1 = Register::expand(set[1]);
        const auto b2 = Register::expand(set[2]);
        const auto a1 = Register::expand(set[3]);
        const auto a2 = Register::expand(set[4]);

        for (int g = 0; g < groups; ++g)
        {
            auto& s1 = state[g * registersPerGroup];
            auto& s2 = state[g * registersPerGroup + 1];
            auto& sample = groupSamples(g)[n];

            const auto x = sample;
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            sample = y;
        }
    }
}

void MultiChannelSmoothedIIRFilter::processGroup(int group, int start, int numSamples) noexcept
{
    const auto& set = glide.target();
    const auto b0 = Register::expand(set[0]);
    const auto b1 = Register::expand(set[1]);
    const auto b2 = Register::expand(set[2]);
    const auto a1 = Register::expand(set[3]);
    const auto a2 = Register::expand(set[4]);

    auto s1 = state[group * registersPerGroup];
    auto s2 = state[group * registersPerGroup + 1];
    auto* samples = groupSamples(group) + start;

    const auto tick = [&](Register& sample)
    {
        const auto x = sample;
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        sample = y;
    };

    int n = 0;
    for (; n + 4 <= numSamples; n += 4)
    {
        tick(samples[n]);
        tick(samples[n + 1]);
        tick(samples[n + 2]);
        tick(samples[n + 3]);
    }
    for (; n < numSamples; ++n)
        tick(samples[n]);

    state[group * registersPerGroup] = s1;
    state[group * registersPerGroup + 1] = s2;
}

void MultiChannelSmoothedIIRFilter::clearNonFiniteState(int groups) noexcept
{
    for (int g = 0; g < groups; ++g)
    {
        auto& s1 = state[g * registersPerGroup];
        auto& s2 = state[g * registersPerGroup + 1];
        for (size_t lane = 0; lane < (size_t)lanes; ++lane)
        {
            if (!std::isfinite(s1.get(lane)) || !std::isfinite(s2.get(lane)))
            {
                s1.set(lane, 0.0f);
                s2.set(lane, 0.0f);
            }
        }
    }
}

} // namespace zu
