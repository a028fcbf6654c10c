/*
 * Converts a real signal's spectrum between (re, im) pairs and split halves, relying on bin N - j
 * being the conjugate of bin j.
 */
#include "monitor/sofa/SplitSpectrum.h"

namespace zu::monitor
{

void splitToInterleaved(const float* split, float* interleaved, int fftSize)
{
    const auto half = fftSize / 2;
    const float* re = split;
    const float* im = split + half;
    interleaved[0] = re[0];
    interleaved[1] = 0.0f;
    for (int j = 1; j < half; ++j)
    {
        interleaved[2 * j] = re[j];
        interleaved[2 * j + 1] = im[j];
        // For N = 8, bin 1 is mirrored into bin 7, floats 14 and 15.
        interleaved[2 * (fftSize - j)] = re[j];
        interleaved[2 * (fftSize - j) + 1] = -im[j];
    }
    interleaved[fftSize] = split[fftSize];
    interleaved[fftSize + 1] = split[fftSize + 1];
}

void interleavedToSplit(const float* interleaved, float* split, int fftSize)
{
    const auto half = fftSize / 2;
    float* re = split;
    float* im = split + half;
    for (int k = 0; k < half; ++k)
        re[k] = interleaved[2 * k];
    im[0] = 0.0f;
    // Imaginary parts come from the negated mirror bins (bin 1 of N = 8 reads float 15), so the
    // upper half of the input must be filled in.
    for (int j = 1; j < half; ++j)
        im[j] = -interleaved[2 * (fftSize - j) + 1];
    split[fftSize] = interleaved[fftSize];
    split[fftSize + 1] = interleaved[fftSize + 1];
}

} // namespace zu::monitor
