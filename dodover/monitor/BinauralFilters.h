#pragma once

#include "zu/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zu::monitor
{

/** Mono responses for some of the binaural channels: entry k (k below
    `count`) belongs to ACN channel k. Built off the audio thread. */
struct BinauralResponses
{
    static constexpr int maxChannels = 64;
    std::array<juce::AudioBuffer<float>, maxChannels> responses;
    int count = 0;
};

/** The spectra of a set of left-ear responses, uniformly partitioned for
    overlap-save convolution: each response is cut into partitions of
    `partitionSize` samples, each transformed zero-padded to twice that
    size, scaled by the inverse transform's 1 / size. As many partitions as
    the longest response needs, so any length works. Trailing channels whose
    responses are silent are dropped: they add nothing.

    Built on the message thread (it allocates and transforms), read by the
    audio thread, never changed once built. */
class BinauralFilters
{
public:
    /** `fft` is of twice the partition size. */
    BinauralFilters(const BinauralResponses& responses, const RealFft& fft);

    int channels() const noexcept { return numChannels; }
    int partitions() const noexcept { return numPartitions; }

    /** Partition j of channel k, laid out for multiplying interleaved
        complex bins (x = xr, xi, ...) without shuffles: two arrays of
        2 x (partitionSize + 1) floats, the first holding each bin's real part
        twice (hr, hr), the second its imaginary part as (-hi, hi), so that
        x h = x * first + swapped(x) * second, element by element. */
    const float* spectrum(int channel, int partition) const noexcept
    {
        return data.data() + offset(channel, partition);
    }

    /** Floats between the two arrays of a spectrum. */
    std::size_t halfStride() const noexcept { return stride / 2; }

private:
    std::size_t offset(int channel, int partition) const noexcept
    {
        return ((std::size_t)channel * (std::size_t)numPartitions + (std::size_t)partition) * stride;
    }

    int numChannels = 0, numPartitions = 1;
    std::size_t stride = 0;
    AlignedFloats data;
};

} // namespace zu::monitor
