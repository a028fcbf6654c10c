/*
 * Checks the embedded HRIR sets, first as WAV bytes and then as decoded buffers. The byte test
 * pins the header fields and sizes for orders 1 to 7 at the supported rates. The two spectral
 * tests evaluate dtft at chosen frequencies and compare levels in decibels, so a pure delay
 * between two sets would not count as a difference. One takes the 48 kHz set as the reference for
 * the other rates, the other compares the 48 kHz sets with published files read from disk.
 */
#include "monitor/EmbeddedHrirs.h"
#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// The length doubles with the rate, so that the duration holds: 256 / 48000, 512 / 96000 and 1024
// / 192000 are all 5.33 ms. At 44.1 kHz the 256 frames last slightly longer, 5.8 ms.
int framesAt(int rate)
{
    return rate <= 48000 ? 256 : (rate <= 96000 ? 512 : 1024);
}

// Starts at the last byte, the most significant one, and shifts it up as lower bytes follow: 0x80
// 0xBB gives 0xBB, then 0xBB80 = 48000. The result is an int, so a four-byte field has to stay
// below 2^31.
int readLe(const juce::uint8* bytes, int size)
{
    int value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

TEST(DefaultHrirSet, ThirtyFiveFilesOfTheSameDurationAtEveryRate)
{
    // Written out as literals to check the computed size independently: order 1 has 4 channels, so
    // 44 + 256 * 3 * 4 = 3116.
    const std::map<int, std::size_t> bytesAt48k{{1, 3116},  {2, 6956},  {3, 12332}, {4, 19244},
                                                {5, 27692}, {6, 37676}, {7, 49196}};
    for (int order = 1; order <= 7; ++order)
        for (int rate : supportedSampleRates)
        {
            const int channels = zu::channelsForOrder(order);
            const auto wav = defaultHrirResource(order, rate);
            // Fatal, because the header is read through wav.data right after.
            ASSERT_TRUE(wav.isValid()) << order << " " << rate;
            const auto* header = static_cast<const juce::uint8*>(wav.data);
            EXPECT_EQ(juce::String((const char*)header, 4), "RIFF");
            // The later offsets depend on this: only a 16-byte fmt chunk puts the data chunk at
            // byte 36 and the samples at byte 44.
            EXPECT_EQ(readLe(header + 16, 4), 16) << "fmt chunk size";
            EXPECT_EQ(readLe(header + 20, 2), 1) << "integer PCM";
            EXPECT_EQ(readLe(header + 22, 2), channels);
            EXPECT_EQ(readLe(header + 24, 4), rate);
            EXPECT_EQ(readLe(header + 32, 2), 3 * channels);
            EXPECT_EQ(readLe(header + 34, 2), 24);
            EXPECT_EQ(juce::String((const char*)header + 36, 4), "data");
            // An exact match also rules out further chunks after the samples.
            EXPECT_EQ(wav.size, 44u + (std::size_t)(framesAt(rate) * 3 * channels));
            if (rate <= 48000)
            {
                EXPECT_EQ(wav.size, bytesAt48k.at(order));
            }

            const auto set = readEmbeddedHrir(order, rate);
            EXPECT_EQ(set.getNumChannels(), channels);
            EXPECT_EQ(set.getNumSamples(), framesAt(rate));
        }
    // An order or rate without a set gives a buffer with no channels, not the nearest set.
    EXPECT_EQ(readEmbeddedHrir(8, 48000).getNumChannels(), 0);
    EXPECT_EQ(readEmbeddedHrir(3, 22050).getNumChannels(), 0);
}

TEST(DefaultHrirSet, EveryRateHoldsTheSameResponses)
{
    for (int order : {1, 4, 7})
    {
        const auto reference = readEmbeddedHrir(order, 48000);
        for (int rate : supportedSampleRates)
        {
            // Each set is evaluated at its own rate, so f is the same frequency in Hz for both.
            // Resampling must also have scaled the samples: at 96 kHz twice as many samples of
            // unchanged height would read 6 dB too high.
            const auto set = readEmbeddedHrir(order, rate);
            // These channels exist even in the four-channel set of order 1.
            for (int k : {0, 1, 3})
                for (double f : {500.0, 2000.0, 8000.0})
                {
                    const double a = std::abs(dtft(set.getReadPointer(k), set.getNumSamples(), f, rate));
                    const double b = std::abs(dtft(reference.getReadPointer(k), 256, f, 48000.0));
                    EXPECT_NEAR(juce::Decibels::gainToDecibels(a / b), 0.0, 0.5)
                        << "order " << order << " rate " << rate << " channel " << k << " at " << f;
                }
        }
    }
}

juce::AudioBuffer<float> publishedSet(int order)
{
    const auto file =
        juce::File(ZU_SADIE_SH_FOLDER).getChildFile("sh_hrir_order_" + juce::String(order) + ".wav");
    juce::WavAudioFormat format;
    // Passing true makes the format delete the stream if it can't open it; otherwise the reader
    // owns it. A missing or unreadable file ends as an empty buffer, which the caller's channel
    // count check turns into a failure.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(file), true));
    return reader != nullptr ? readAllSamples(*reader) : juce::AudioBuffer<float>();
}

// Power in third-octave bands from 100 Hz to 16 kHz, in dB.
std::vector<double> thirdOctaveLevels(const float* response, int length)
{
    std::vector<double> levels;
    for (int band = 0; band <= 22; ++band)
    {
        // Three bands to the octave: band 3 is centred on 200 Hz, and band 22, the last, on about
        // 16127 Hz.
        const double centre = 100.0 * std::pow(2.0, band / 3.0);
        double sum = 0.0;
        int count = 0;
        // The edges lie a sixth of an octave either side of the centre. Even the narrowest band,
        // 89.1 to 112.2 Hz, gets five points, so count is not zero below.
        for (double f = centre / std::pow(2.0, 1.0 / 6.0); f < centre * std::pow(2.0, 1.0 / 6.0); f += 5.0)
        {
            sum += std::norm(dtft(response, length, f, 48000.0));
            ++count;
        }
        // The mean keeps wide bands comparable with narrow ones, and the small offset turns
        // silence into -300 dB instead of minus infinity.
        levels.push_back(10.0 * std::log10(sum / count + 1e-30));
    }
    return levels;
}

// The published responses of the same head (orders 1 to 3) come from
// decoding to a few virtual loudspeakers with max-rE weights; ours fit all
// 1550 measured directions. Where a published channel carries weight (its
// band within 20 dB of its W), the median difference over the third-octave
// bands from 100 Hz to 16 kHz is within 2 dB for W and 6.5 dB for every
// other channel, except ACN 7 of order 2 (within 13 dB): the published
// order-2 set carries far more energy there above 1 kHz, where a sparse
// loudspeaker decode folds higher orders into it.
TEST(DefaultHrirSet, AgreesWithThePublishedResponsesOfTheSameHead)
{
    for (int order = 1; order <= 3; ++order)
    {
        const auto published = publishedSet(order);
        ASSERT_EQ(published.getNumChannels(), zu::channelsForOrder(order));
        const auto ours = readEmbeddedHrir(order, 48000);
        const auto publishedW = thirdOctaveLevels(published.getReadPointer(0), published.getNumSamples());

        for (int k = 0; k < published.getNumChannels(); ++k)
        {
            const auto theirs = thirdOctaveLevels(published.getReadPointer(k), published.getNumSamples());
            const auto mine = thirdOctaveLevels(ours.getReadPointer(k), ours.getNumSamples());
            std::vector<double> differences;
            for (size_t band = 0; band < theirs.size(); ++band)
                if (theirs[band] >= publishedW[band] - 20.0)
                    differences.push_back(std::abs(mine[band] - theirs[band]));
            ASSERT_FALSE(differences.empty());
            // Only the middle element needs its sorted place. With an even count this is the upper
            // of the two middle values: index 11 of 22.
            std::nth_element(differences.begin(), differences.begin() + (long)differences.size() / 2,
                             differences.end());
            const double median = differences[differences.size() / 2];
            const double tolerance = k == 0 ? 2.0 : (order == 2 && k == 7 ? 13.0 : 6.5);
            EXPECT_LE(median, tolerance) << "order " << order << " channel " << k;
        }
    }
}

} // namespace
