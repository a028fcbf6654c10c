#pragma once

namespace zu::monitor
{

/** Two layouts of the spectrum of a real signal of fftSize (N) samples, each
    2N floats.

    Interleaved: the layout of juce::dsp::FFT's real-only transforms, N
    complex bins as (re, im) pairs. Split: floats 0 .. N/2-1 hold the real
    parts of bins 0 .. N/2-1, floats N/2 .. N-1 their imaginary parts (that of
    bin 0 is 0), floats N and N+1 the Nyquist bin as the transform left it;
    the rest is unused. Source and destination must not overlap. */
void splitToInterleaved(const float* split, float* interleaved, int fftSize);
void interleavedToSplit(const float* interleaved, float* split, int fftSize);

} // namespace zu::monitor
