/*
 * Turns a stream of samples into smoothed dB values, passing them from fifo to frame, bins and
 * spectrumDb. The frameReady flag decides who may touch frame: pushSamples() writes it only while
 * the flag is clear, and takeFrame() reads it only while set. Smoothing carries over from one
 * taken frame to the next through smoothedDb.
 */
#include "equaliser/SpectrumAnalyser.h"

namespace zu::equaliser
{

SpectrumAnalyser::SpectrumAnalyser(double rate) : sampleRate(rate)
{
    updateSmoothingCoefficient();
    smoothedDb.fill(-100.0f);
    spectrumDb.fill(-100.0f);
}

void SpectrumAnalyser::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    updateSmoothingCoefficient();
    reset();
}

void SpectrumAnalyser::reset()
{
    fifoIndex = 0;
    frameReady.store(false);
    fifo.fill(0.0f);
    std::fill(frame.data(), frame.data() + frame.size(), 0.0f);
    smoothedDb.fill(-100.0f);
}

void SpectrumAnalyser::setTimeConstant(float seconds)
{
    timeConstant = seconds;
    updateSmoothingCoefficient();
}

// At 44.1 kHz and 0.5 s the weight is 1 - exp(-1024 / 22050), about 0.045; a longer time constant
// makes it smaller and the display slower.
void SpectrumAnalyser::updateSmoothingCoefficient()
{
    // Each frame counts as following the previous one by fftSize samples.
    smoothingCoefficient = 1.0f - std::exp(-(float)fftSize / ((float)sampleRate * timeConstant));
}

void SpectrumAnalyser::pushSamples(const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() < 1)
        return;

    const float* samples = buffer.getReadPointer(0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Fullness is tested before storing, so a frame is handed over when sample 1025 arrives,
        // not with sample 1024.
        if (fifoIndex == fftSize)
        {
            if (!frameReady.load(std::memory_order_acquire))
            {
                std::copy(fifo.begin(), fifo.end(), frame.data());
                frameReady.store(true, std::memory_order_release);
            }
            fifoIndex = 0;
        }
        fifo[(size_t)fifoIndex++] = samples[i];
    }
}

void SpectrumAnalyser::computeSpectrum()
{
    // Windows the frame in place, so a second call on the same frame would window it twice.
    window.multiplyWithWindowingTable(frame.data(), (size_t)fftSize);
    fft.forward(frame.data(), bins.data());

    // About 60.2 dB for 1024 points. A full-scale sine on a bin centre has magnitude 512, doubled
    // below to 1024, which lands on 0 dB.
    const float reference = juce::Decibels::gainToDecibels((float)fftSize);
    const float a = smoothingCoefficient;
    for (size_t k = 0; k < (size_t)fftSize; ++k)
    {
        // A real frame's spectrum mirrors about half the size.
        const size_t bin = k <= (size_t)fftSize / 2 ? k : (size_t)fftSize - k;
        const float magnitude = std::hypot(bins.data()[2 * bin], bins.data()[2 * bin + 1]);
        const float db = juce::Decibels::gainToDecibels(magnitude * 2.0f) - reference;
        // The average is taken in dB: from the -100 floor, a 0 dB bin with weight 0.045 first
        // shows -95.5.
        spectrumDb[k] = a * db + (1.0f - a) * smoothedDb[k];
    }
    smoothedDb = spectrumDb;
}

bool SpectrumAnalyser::takeFrame(float* destination)
{
    if (!frameReady.load(std::memory_order_acquire))
        return false;

    computeSpectrum();
    std::copy(spectrumDb.begin(), spectrumDb.end(), destination);
    // Cleared last, because the audio thread may overwrite frame from here on.
    frameReady.store(false, std::memory_order_release);
    return true;
}

void SpectrumAnalyser::clearSmoothing()
{
    smoothedDb.fill(-100.0f);
}

} // namespace zu::equaliser
