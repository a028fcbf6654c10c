/*
 * Turns time-domain responses into partitioned spectra in one constructor. A first pass over the
 * responses finds how many channels and partitions are needed, which sizes a single block; a
 * second pass transforms partition by partition into it, in the layout that spectrum() hands out.
 */
#include "monitor/BinauralFilters.h"

namespace zu::monitor
{

BinauralFilters::BinauralFilters(const BinauralResponses& responses, const RealFft& fft)
    : stride(2 * alignedSpectrumFloats((std::size_t)fft.bins()))
{
    const int partitionSize = fft.size() / 2;
    // A count outside 0 to 64 must not index past the response array.
    const int count = juce::jlimit(0, BinauralResponses::maxChannels, responses.count);

    // Starting at 1 keeps one partition even when no response sounds.
    int longest = 1;
    for (int k = 0; k < count; ++k)
    {
        const auto& response = responses.responses[(size_t)k];
        if (response.getNumChannels() > 0 && response.getMagnitude(0, 0, response.getNumSamples()) > 0.0f)
        {
            // A silent channel below a sounding one is kept, since position is channel number:
            // sound in channels 0 and 3 alone gives numChannels = 4.
            numChannels = k + 1;
            longest = juce::jmax(longest, response.getNumSamples());
        }
    }
    // Rounds up: 300 samples in partitions of 128 give 427 / 128 = 3.
    numPartitions = (longest + partitionSize - 1) / partitionSize;
    data = AlignedFloats((std::size_t)juce::jmax(1, numChannels) * (std::size_t)numPartitions * stride);

    AlignedFloats time((std::size_t)fft.size()), bins(alignedSpectrumFloats((std::size_t)fft.bins()));
    const float scale = 1.0f / (float)fft.size();
    for (int k = 0; k < numChannels; ++k)
    {
        const auto& response = responses.responses[(size_t)k];
        const int length = response.getNumChannels() > 0 ? response.getNumSamples() : 0;
        for (int j = 0; j < numPartitions; ++j)
        {
            const int start = j * partitionSize;
            // Negative past the end of a shorter response, hence the clamp: with 100 samples,
            // partition 1 has 100 - 128 = -28, so n = 0 and its spectrum is zero.
            const int n = juce::jlimit(0, partitionSize, length - start);
            // Refilled for each partition: the upper half must be zero, and a short last partition
            // would otherwise keep samples of the one before.
            std::fill(time.data(), time.data() + fft.size(), 0.0f);
            for (int i = 0; i < n; ++i)
                time.data()[i] = response.getSample(0, start + i) * scale;
            fft.forward(time.data(), bins.data());

            float* doubledReal = data.data() + offset(k, j);
            float* signedImaginary = doubledReal + halfStride();
            for (int b = 0; b < fft.bins(); ++b)
            {
                const float re = bins.data()[2 * b], im = bins.data()[2 * b + 1];
                // For h = 2 + 3i this stores (2, 2) and (-3, 3). With x = 1 + 4i, (1, 4) * (2, 2)
                // + (4, 1) * (-3, 3) = (-10, 11), which is x h.
                doubledReal[2 * b] = doubledReal[2 * b + 1] = re;
                signedImaginary[2 * b] = -im;
                signedImaginary[2 * b + 1] = im;
            }
        }
    }
}

} // namespace zu::monitor
