/*
 * Convolves in place by storing just the non-zero taps as offset and gain pairs, then adding one
 * shifted, scaled copy of the buffered input per tap.
 */
#include "monitor/SparseFir.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace zu::monitor
{

void SparseFir::setResponse(const float* response, int length)
{
    offsets.clear();
    gains.clear();
    for (int k = 0; k < length; ++k)
        if (response[k] != 0.0f)
        {
            offsets.push_back(k);
            gains.push_back(response[k]);
        }
    // Offsets rise, so the last one is the longest look-back: taps 0, 0, 0.5 give 2 and a line of
    // 258 samples. An all-zero response still gets a line, so it outputs silence rather than
    // passing through.
    historyLength = offsets.empty() ? 0 : offsets.back();
    line.assign((size_t)(historyLength + chunkSize), 0.0f);
}

void SparseFir::reset()
{
    std::fill(line.begin(), line.end(), 0.0f);
}

void SparseFir::process(float* samples, int numSamples) noexcept
{
    if (line.empty())
        return;
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk(samples + start, std::min(chunkSize, numSamples - start));
}

void SparseFir::processChunk(float* samples, int numSamples) noexcept
{
    using juce::FloatVectorOperations;
    float* const input = line.data() + historyLength;
    FloatVectorOperations::copy(input, samples, numSamples);

    // The output shares this memory, so it can be cleared only once the input is in the line.
    FloatVectorOperations::clear(samples, numSamples);
    for (size_t t = 0; t < offsets.size(); ++t)
        FloatVectorOperations::addWithMultiply(samples, input - offsets[t], gains[t], numSamples);

    // The newest historyLength inputs become the next chunk's past.
    std::copy(line.begin() + numSamples, line.begin() + numSamples + historyLength, line.begin());
}

} // namespace zu::monitor
