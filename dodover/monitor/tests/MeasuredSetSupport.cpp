/*
 * Converts a SOFA file into ambisonic HRIR sets and judges the result in two ways: by the number
 * and format of the written files, and by how near the decoded responses come to reference
 * measurements. A conversion starts from an emptied folder, while the decoding check reuses a set
 * that is already complete. For that check the channels of a set are weighted with a direction's
 * harmonics and summed per ear, and the magnitude spectra of the sum and of the measurement are
 * compared band by band.
 */
#include "monitor/tests/MeasuredSetSupport.h"
#include "monitor/SupportedRates.h"
#include "zu/Acn.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace zu::monitor::testing
{

SofaConversionOutcome MeasuredSet::convert() const
{
    // Without this, files of an earlier run could make a failed conversion look complete.
    base.deleteRecursively();
    SofaHrtfRenderer renderer(44100.0);
    return convertSofaToAmbisonicHrirs(renderer, HrtfStorage(base), sofaPath, {});
}

SofaConversionOutcome MeasuredSet::convertAndPrint(const char* label) const
{
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = convert();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cout << label << " conversion: " << took.count() << " s (reading " << outcome.readSeconds
              << " s, reader " << outcome.readerPeakBytes / 1048576.0 << " MiB), peak " << outcome.peak
              << ", scale " << outcome.scale << "; " << outcome.notes.joinIntoString(" ") << "\n";
    return outcome;
}

HrtfStorage MeasuredSet::storage() const
{
    HrtfStorage kept(base);
    // A complete set is reused as it is, so a change in the conversion shows here only after
    // convert() has run again. A failed conversion is recorded and the storage still returned; the
    // reads that follow then have to cope with missing files.
    if (!kept.isCompleteSet(name))
    {
        EXPECT_TRUE(convert().succeeded());
    }
    return kept;
}

void expectCompleteSet(const MeasuredSet& set, int samples, double fileRate)
{
    const HrtfStorage storage(set.base);
    // ASSERT leaves this function only; the calling test goes on unless it checks for the failure
    // itself.
    ASSERT_TRUE(storage.isCompleteSet(set.name));
    const auto folder = storage.setsFolder().getChildFile(set.name);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 50);
    EXPECT_EQ(storage.stagingFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << "nothing is left in the staging folder";

    juce::WavAudioFormat wav;
    for (int rate : supportedSampleRates)
    {
        // Rounded up so that the tail is kept: 512 samples at 44100 Hz become 557.3 at 48000 Hz,
        // hence 558 frames.
        const auto frames = (std::int64_t)std::ceil(samples * rate / fileRate);
        for (int order = 1; order <= 10; ++order)
        {
            SCOPED_TRACE(juce::String(order) + " at " + juce::String(rate));
            const auto file = storage.fileFor(set.name, order, rate);
            // The reader takes over the released stream, and the true makes the format delete it
            // when no reader can be made.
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

// Turns a response into magnitudes, zero-padded to a power of two at least twice its length: 558
// samples need 1116, so the size is 2048 (2 to the 11th). JUCE's transform works in place on twice
// as many floats as its size, here 4096.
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
        // The transform overwrites the buffer, so the previous spectrum has to go before the
        // padding is zero again.
        std::fill(work.begin(), work.end(), 0.0f);
        std::copy(response, response + length, work.begin());
        fft.performFrequencyOnlyForwardTransform(work.data(), true);
        return {work.begin(), work.begin() + fft.getSize() / 2 + 1};
    }

    // Declared before work, whose length is computed from it during construction.
    juce::dsp::FFT fft;
    std::vector<float> work;
};

struct Band
{
    double lowest, highest; // Hz
};

struct DecodingError
{
    double left = 0.0, right = 0.0; // dB
};

// How far a set of one order, decoded at every measured direction (the
// left ear with the harmonics of the direction, the right ear mirrored by
// the signs), is from the measurements in magnitude within each band: the
// energy of the magnitude differences over the measured energy, in dB.
// The measurements are at the set's rate (cut to the set's length).
std::vector<DecodingError> decodingErrors(const juce::AudioBuffer<float>& set, int order,
                                          const std::vector<ReferenceMeasurement>& measurements, double rate,
                                          const std::vector<Band>& bands)
{
    const int length = set.getNumSamples();
    Spectrum spectrum(length);
    // For example 48000 / 2048 = 23.4375 Hz.
    const double binWidth = rate / spectrum.fft.getSize();
    // Entries 0 and 1 gather the left and right difference energy, 2 and 3 the measured energy.
    // They run over all directions before the ratio is taken, so louder directions weigh more than
    // faint ones.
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
                // The set holds one response per channel, the left ear's; the right ear comes from
                // flipping the channels whose harmonic changes sign between left and right.
                const auto gain = (float)(harmonics[(std::size_t)c] * (ear == 0 ? 1 : zu::leftRightSign(c)));
                const float* h = set.getReadPointer(c);
                for (int t = 0; t < length; ++t)
                    decoded[(std::size_t)t] += gain * h[t];
            }
            const auto& measured = ear == 0 ? measurement.left : measurement.right;
            const auto a = spectrum.of(decoded.data(), length);
            // A measurement shorter than the set is padded with zeros by the spectrum, a longer
            // one is cut.
            const auto b = spectrum.of(measured.data(), std::min(length, (int)measured.size()));
            // Only bins lying wholly inside the band count: with bins of 23.4375 Hz, 100 to 690 Hz
            // covers bins 5 (117 Hz) to 29 (680 Hz).
            for (std::size_t i = 0; i < bands.size(); ++i)
                for (auto k = (std::size_t)std::ceil(bands[i].lowest / binWidth);
                     k <= (std::size_t)std::floor(bands[i].highest / binWidth); ++k)
                {
                    // Magnitudes are subtracted, so a pure difference in delay or phase adds
                    // almost nothing.
                    sums[i][(std::size_t)ear] += (a[k] - b[k]) * (a[k] - b[k]);
                    sums[i][2 + (std::size_t)ear] += b[k] * b[k];
                }
        }
    }
    std::vector<DecodingError> errors;
    // Energies, hence the factor 10: a difference of one hundredth of the measured energy is -20
    // dB. Index 0 over 2 is the left ear, 1 over 3 the right.
    for (const auto& sum : sums)
        errors.push_back({10.0 * std::log10(sum[0] / sum[2]), 10.0 * std::log10(sum[1] / sum[3])});
    return errors;
}

} // namespace

void expectDecodedSetNearMeasurements(
    const MeasuredSet& measured, std::initializer_list<int> rates,
    const std::function<std::vector<ReferenceMeasurement>(int)>& measurementsAt, std::size_t count,
    const DecodingBounds& bounds, const char* label)
{
    // The crossover frequencies of orders 1 to 10, in Hz.
    const double crossovers[] = {690, 1250, 1831, 2423, 3022, 3610, 4203, 4877, 5481, 6086};
    const auto storage = measured.storage();
    for (int rate : rates)
    {
        const auto measurements = measurementsAt(rate);
        // Also catches the empty vector of a reference that could not be read, which would
        // otherwise leave 0 / 0 in the errors.
        ASSERT_EQ(measurements.size(), count);
        double lowestOrderError = 0.0;
        for (std::size_t order = 1; order <= 10; ++order)
        {
            SCOPED_TRACE("order " + juce::String(order) + " at " + juce::String(rate));
            const auto set = storage.read(measured.name, (int)order, rate);
            ASSERT_TRUE(set.has_value());
            // The first band grows with the order, the second stays the same so that orders can be
            // compared with each other. For order 1 the two coincide.
            const auto errors = decodingErrors(*set, (int)order, measurements, rate,
                                               {{100.0, crossovers[order - 1]}, {100.0, crossovers[0]}});
            std::cout << label << " order " << order << " at " << rate << " Hz: " << errors[0].left << " / "
                      << errors[0].right << " dB to the crossover, " << errors[1].left << " / "
                      << errors[1].right << " dB to 690 Hz\n";
            EXPECT_LT(errors[0].left, bounds.left[order - 1]);
            EXPECT_LT(errors[0].right, bounds.right[order - 1]);
            EXPECT_LT(errors[1].left, bounds.leftTo690[order - 1]);
            EXPECT_LT(errors[1].right, bounds.rightTo690[order - 1]);
            // Relies on the orders running upwards: order 10 is compared with this value at the
            // end of the same rate.
            if (order == 1)
                lowestOrderError = errors[1].left;
            if (order == 10)
            {
                // If order 1 reaches -8 dB, order 10 has to fall below -18 dB. Only the left ear
                // is compared.
                EXPECT_LT(errors[1].left, lowestOrderError - 10.0);
            }
        }
    }
}

} // namespace zu::monitor::testing
