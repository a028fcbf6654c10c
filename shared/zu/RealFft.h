#pragma once

#include <cstddef>
#include <memory>

namespace zu
{

/** Floats aligned as FFTW's SIMD transforms want them (and to a 64-byte
    cache line), zero-initialised. Not for the audio thread to allocate. */
class AlignedFloats
{
public:
    AlignedFloats() = default;
    explicit AlignedFloats(std::size_t count);

    float* data() noexcept { return samples.get(); }
    const float* data() const noexcept { return samples.get(); }
    std::size_t size() const noexcept { return count; }

private:
    struct Free
    {
        void operator()(float* p) const noexcept;
    };
    std::unique_ptr<float[], Free> samples;
    std::size_t count = 0;
};

/** Floats per spectrum of `bins` interleaved complex values, rounded up so
    that consecutive spectra in one array stay aligned. */
constexpr std::size_t alignedSpectrumFloats(std::size_t bins)
{
    return (2 * bins + 15) / 16 * 16;
}

/** FFTW's real transform of one power-of-two size, on arrays from
    AlignedFloats (or offsets of them by multiples of 16 floats).

    forward: `size` real samples -> size / 2 + 1 interleaved complex bins
    (real, imaginary), unscaled; the input is kept. inverse: the bins -> size
    samples, unscaled (a round trip multiplies by size); the bins are
    overwritten.

    FFTW's own library is called rather than the framework's wrapper of it,
    which plans for unaligned arrays in place (so without FFTW's SIMD code)
    and scales every inverse: the same transforms run two to three times
    slower there. Plans are estimated, not measured: as fast here, made at
    once, and the same in every run. They are made in the constructor
    (message thread) with FFTW's planner made thread-safe, as the framework's
    convolutions and other modules in the host plan on their own threads;
    transforms are wait-free and may run on any thread at once on different
    arrays. */
class RealFft
{
public:
    explicit RealFft(int size);
    ~RealFft();

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const noexcept { return length; }
    int bins() const noexcept { return length / 2 + 1; }

    void forward(const float* time, float* bins) const noexcept;
    void inverse(float* bins, float* time) const noexcept;

private:
    int length;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

} // namespace zu
