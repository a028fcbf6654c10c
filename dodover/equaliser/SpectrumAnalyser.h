#pragma once

#include "zu/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace zu::equaliser
{

/** The spectrum of channel 0 (W) for the equaliser's graph.

    The audio thread collects samples with pushSamples() into a 1024-sample
    FIFO and hands each full frame over through `frameReady` (release); a
    frame that finds the previous one not yet taken is dropped. The message
    thread, after seeing `frameReady` set (acquire), windows the frame
    (Blackman-Harris), runs a 1024-point FFT, converts to dB relative to a
    full-scale sine on a bin centre (0 dB; silence -160.2 dB) and smooths the
    result over time; takeFrame() does that and releases the frame, with no
    heap call (FFTW out of place on arrays made here). prepare() and reset()
    run only while the audio thread does not process. */
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;

    explicit SpectrumAnalyser(double sampleRate);

    /** The owner's preparation: new rate, smoothing weight recomputed, reset(). */
    void prepare(double newSampleRate);

    /** Empties the FIFO and the frame, releases the hand-off, and lets the
        smoothing start again from -100 dB. The last spectrum stays. */
    void reset();

    /** Audio thread: feeds channel 0 of the block; a block without channels is ignored. */
    void pushSamples(const juce::AudioBuffer<float>& buffer) noexcept;

    /** Message thread: the smoothing time constant in seconds. */
    void setTimeConstant(float seconds);

    /** Message thread: when a frame waits, computes its spectrum, copies the
        fftSize dB values to destination, releases the frame and returns true. */
    bool takeFrame(float* destination);

    /** Message thread, while a frame is held (frameReady set): turns it into spectrumDb. */
    void computeSpectrum();

    /** Message thread: lets the next spectra rise from the -100 dB floor again. */
    void clearSmoothing();

    float getSmoothingCoefficient() const noexcept { return smoothingCoefficient; }
    bool isFrameReady() const noexcept { return frameReady.load(std::memory_order_acquire); }
    const std::array<float, fftSize>& getSpectrumDb() const noexcept { return spectrumDb; }

private:
    void updateSmoothingCoefficient();

    RealFft fft{fftSize};
    juce::dsp::WindowingFunction<float> window{(size_t)fftSize,
                                               juce::dsp::WindowingFunction<float>::blackmanHarris};
    std::array<float, fftSize> fifo{};
    AlignedFloats frame{(size_t)fftSize};
    AlignedFloats bins{alignedSpectrumFloats((size_t)fftSize / 2 + 1)};
    int fifoIndex = 0;
    std::atomic<bool> frameReady{false};
    std::array<float, fftSize> spectrumDb{};
    std::array<float, fftSize> smoothedDb{};
    float smoothingCoefficient = 0.0f;
    float timeConstant = 0.5f;
    double sampleRate;
};

} // namespace zu::equaliser
