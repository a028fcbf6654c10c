#include "monitor/tests/MeasuredSetSupport.h"
#include "monitor/SupportedRates.h"
#include "zu/Acn.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zu::monitor::testing
{

SofaConversionOutcome MeasuredSet::convert() const
{
    base.deleteRecursively();
    SofaHrtfRenderer renderer(44100.0);
    return convertSofaToAmbisonicHrirs(renderer, HrtfStorage(base), sofaPath, {});
}

HrtfStorage MeasuredSet::storage() const
{
    HrtfStorage kept(base);
    if (!kept.isCompleteSet(name))
    {
        EXPECT_TRUE(convert().succeeded());
    }
    return kept;
}

void expectCompleteSet(const MeasuredSet& set, int samples, double fileRate)
{
    const HrtfStorage storage(set.base);
    ASSERT_TRUE(storage.isCompleteSet(set.name));
    const auto folder = storage.setsFolder().getChildFile(set.name);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 50);
    EXPECT_EQ(storage.stagingFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << "nothing is left in the staging folder";

    juce::WavAudioFormat wav;
    for (int rate : supportedSampleRates)
    {
        const auto frames = (std::int64_t)std::ceil(samples * rate / fileRate);
        for (int order = 1; order <= 10; ++order)
        {
            SCOPED_TRACE(juce::String(order) + " at " + juce::String(rate));
            const auto file = storage.fileFor(set.name, order, rate);
            std::unique_ptr<juce::AudioFormatReader> reader(
                wav.createReaderFor(file.createInputStream().release(), true));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ((int)reader->numChannels, zu::channelsForOrder(order));
            EXPECT_EQ(reader->sampleRate, (double)rate);
            EXPECT_EQ(reader->bitsPerSample, 24u);
            EXPECT_FALSE(reader->usesFloatingPointData);
            EXPECT_EQ(reader->lengthInSamples, frames);
        }
    }
}

namespace
{

struct Spectrum
{
    explicit Spectrum(int length)
        : fft(juce::roundToInt(std::log2((double)juce::nextPowerOfTwo(2 * length)))),
          work(2 * (std::size_t)fft.getSize())
    {
    }

    // Magnitudes of bins 0 .. size / 2.
    std::vector<float> of(const float* response, int length)
    {
        std::fill(work.begin(), work.end(), 0.0f);
        std::copy(response, response + length, work.begin());
        fft.performFrequencyOnlyForwardTransform(work.data(), true);
        return {work.begin(), work.begin() + fft.getSize() / 2 + 1};
    }

    juce::dsp::FFT fft;
    std::vector<float> work;
};

} // namespace

std::vector<DecodingError> decodingErrors(const juce::AudioBuffer<float>& set, int order,
                                          const std::vector<ReferenceMeasurement>& measurements, double rate,
                                          const std::vector<Band>& bands)
{
    const int length = set.getNumSamples();
    Spectrum spectrum(length);
    const double binWidth = rate / spectrum.fft.getSize();
    std::vector<std::array<double, 4>> sums(bands.size()); // difference and reference per ear
    std::vector<float> decoded((std::size_t)length);
    for (const auto& measurement : measurements)
    {
        const auto harmonics = zu::testing::encodeDirection(
            order, zu::testing::directionFromDegrees(measurement.azimuth, measurement.elevation));
        for (int ear = 0; ear < 2; ++ear)
        {
            std::fill(decoded.begin(), decoded.end(), 0.0f);
            for (int c = 0; c < set.getNumChannels(); ++c)
            {
                const auto gain = (float)(harmonics[(std::size_t)c] * (ear == 0 ? 1 : zu::leftRightSign(c)));
                const float* h = set.getReadPointer(c);
                for (int t = 0; t < length; ++t)
                    decoded[(std::size_t)t] += gain * h[t];
            }
            const auto& measured = ear == 0 ? measurement.left : measurement.right;
            const auto a = spectrum.of(decoded.data(), length);
            const auto b = spectrum.of(measured.data(), std::min(length, (int)measured.size()));
            for (std::size_t i = 0; i < bands.size(); ++i)
                for (auto k = (std::size_t)std::ceil(bands[i].lowest / binWidth);
                     k <= (std::size_t)std::floor(bands[i].highest / binWidth); ++k)
                {
                    sums[i][(std::size_t)ear] += (a[k] - b[k]) * (a[k] - b[k]);
                    sums[i][2 + (std::size_t)ear] += b[k] * b[k];
                }
        }
    }
    std::vector<DecodingError> errors;
    for (const auto& sum : sums)
        errors.push_back({10.0 * std::log10(sum[0] / sum[2]), 10.0 * std::log10(sum[1] / sum[3])});
    return errors;
}

} // namespace zu::monitor::testing
