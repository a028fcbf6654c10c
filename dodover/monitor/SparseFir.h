#pragma once

#include <vector>

namespace zu::monitor
{

/** A causal FIR filter of any length in direct form, one channel, in place:
    y[n] = sum over k of h[k] x[n - k]. Taps that are exactly zero cost
    nothing, so a pure delay (one tap) is a copy and a Hilbert transformer
    pays for its taps alone. No latency beyond the response's own; the sums
    are exact convolutions to float rounding.

    Calls of any length are cut into chunks of `chunkSize`; each tap adds its
    scaled copy of the chunk's history with a vector multiply-add.
    setResponse() and reset() while process() does not run; process() never
    allocates or waits. */
class SparseFir
{
public:
    static constexpr int chunkSize = 256;

    /** Takes the `length` taps of `response` and clears the history. */
    void setResponse(const float* response, int length);

    /** Clears the history, as if silence had come before. */
    void reset();

    /** Filters `numSamples` samples in place; a filter without a response
        leaves them as they are. */
    void process(float* samples, int numSamples) noexcept;

private:
    void processChunk(float* samples, int numSamples) noexcept;

    std::vector<int> offsets; // of the taps that are not zero
    std::vector<float> gains;
    std::vector<float> line; // the last `historyLength` inputs, then a chunk
    int historyLength = 0;
};

} // namespace zu::monitor
