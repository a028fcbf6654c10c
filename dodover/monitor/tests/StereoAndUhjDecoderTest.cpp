#include "MonitorResources.h"
#include "MonitorTestSupport.h"
#include "SupportedRates.h"
#include "UhjAllpassNetwork.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

constexpr double fs = 48000.0;
const float root2 = std::sqrt(2.0f);

juce::AudioBuffer<float> impulseOn(std::initializer_list<int> channels, int length = 512)
{
    juce::AudioBuffer<float> buffer(64, length);
    buffer.clear();
    for (int ch : channels)
        buffer.setSample(ch, 0, 1.0f);
    return buffer;
}

struct ImpulseCase
{
    const char* name;
    std::initializer_list<int> channels;
    float left, right;
};

TEST(StereoDecode, ImpulsesGiveTheCardioidGains)
{
    const ImpulseCase cases[] = {{"hard left: W and Y", {0, 1}, 1.0f, 0.0f},
                                 {"front: W and X", {0, 3}, 0.5f, 0.5f},
                                 {"W alone", {0}, 0.5f, 0.5f},
                                 {"Y alone", {1}, 0.5f, -0.5f},
                                 {"Z alone", {2}, 0.0f, 0.0f},
                                 {"X alone", {3}, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        MonitorUnderTest monitor;
        monitor.set("method", 0.0f);
        monitor->prepareToPlay(fs, 512);
        auto buffer = impulseOn(c.channels);
        monitor.process(buffer, 512);
        EXPECT_FLOAT_EQ(buffer.getSample(0, 0), c.left) << c.name;
        EXPECT_FLOAT_EQ(buffer.getSample(1, 0), c.right) << c.name;
        EXPECT_EQ(buffer.getMagnitude(0, 1, 511), 0.0f) << c.name;
    }
}

juce::AudioBuffer<float> embeddedHilbert(int rate)
{
    const auto wav = hilbertFirResource(rate);
    return readWav(wav.data, wav.size);
}

TEST(FirUhj, ImpulsesArriveAfter128SamplesWithTheHilbertTapsInTheirJTerms)
{
    // Per input channel: its gain in S, in the quadrature part of D (times
    // the Hilbert taps) and in the in-phase part of D.
    struct Case
    {
        const char* name;
        int channel;
        float s, dQuadrature, dInPhase;
    };
    const Case cases[] = {{"W alone", 0, 0.9397f, -0.342f, 0.0f},
                          {"Y alone", 1, 0.0f, 0.0f, root2 * 0.6555f},
                          {"X alone", 3, root2 * 0.1856f, root2 * 0.5099f, 0.0f}};
    const auto hilbert = embeddedHilbert(48000);
    ASSERT_EQ(hilbert.getNumSamples(), 257);

    for (const auto& c : cases)
    {
        // The impulse comes in the very first block after preparation.
        MonitorUnderTest monitor;
        monitor.set("method", 2.0f);
        monitor->prepareToPlay(fs, 512);
        EXPECT_EQ(monitor->getLatencySamples(), 128);
        auto buffer = impulseOn({c.channel});
        monitor.process(buffer, 512);

        for (int i = 0; i < 512; ++i)
        {
            const float centre = i == 128 ? 1.0f : 0.0f;
            const float tap = i < 257 ? hilbert.getSample(0, i) : 0.0f;
            const float s = c.s * centre;
            const float d = c.dQuadrature * tap + c.dInPhase * centre;
            ASSERT_NEAR(buffer.getSample(0, i), 0.5f * (s + d), 1e-6f) << c.name << " " << i;
            ASSERT_NEAR(buffer.getSample(1, i), 0.5f * (s - d), 1e-6f) << c.name << " " << i;
        }
    }
}

TEST(FirstOrderMethods, ZAndChannelsAboveThreeNeverReachTheOutputs)
{
    for (float method : {0.0f, 1.0f, 2.0f})
    {
        MonitorUnderTest monitor;
        monitor.set("method", method);
        monitor->prepareToPlay(fs, 256);
        juce::AudioBuffer<float> buffer(64, 256 * 8);
        zu::testing::fillNoise(buffer, 0.5f, 17);
        for (int ch : {0, 1, 3})
            buffer.clear(ch, 0, buffer.getNumSamples());
        monitor.process(buffer, 256);
        EXPECT_EQ(buffer.getMagnitude(0, buffer.getNumSamples()), 0.0f) << method;
    }
}

// Gerzon's two-channel UHJ encoding for FuMa W (W' = W_SN3D / sqrt 2):
// S = 0.9396926 W' + 0.1855740 X, D = j (-0.3420201 W' + 0.5098604 X) + 0.6554516 Y.
// The monitor's SN3D form scales X and Y by sqrt 2 instead of W by 1 / sqrt 2,
// so its outputs are sqrt 2 times these. `j` is +j or -j.
std::pair<std::complex<double>, std::complex<double>> gerzonUhj(double azimuthDegrees, std::complex<double> j)
{
    const double az = juce::degreesToRadians(azimuthDegrees);
    const double w = 1.0 / std::sqrt(2.0), x = std::cos(az), y = std::sin(az);
    const std::complex<double> s = 0.9396926 * w + 0.1855740 * x;
    const std::complex<double> d = j * (-0.3420201 * w + 0.5098604 * x) + 0.6554516 * y;
    const double scale = std::sqrt(2.0);
    return {scale * 0.5 * (s + d), scale * 0.5 * (s - d)};
}

TEST(UhjMethods, PlaneWavesMatchGerzonsEncodingIncludingTheSignOfTheJTerms)
{
    constexpr double frequency = 1000.0;
    constexpr int length = 48000;
    constexpr int window = 4800; // whole periods of 1 kHz
    juce::AudioBuffer<float> sine(1, length);
    zu::testing::fillSine(sine, 0, frequency, fs);

    for (double azimuth : {0.0, 30.0, 90.0, 150.0, 180.0, -90.0})
    {
        for (int method : {1, 2})
        {
            MonitorUnderTest monitor;
            monitor.set("method", (float)method);
            monitor->prepareToPlay(fs, 512);
            auto buffer = planeWave(sine, 64, azimuth);
            monitor.process(buffer, 512);

            const int start = length - window;
            const auto left = phasor(buffer, 0, start, window, frequency, fs);
            const auto right = phasor(buffer, 1, start, window, frequency, fs);
            const auto [expectedLeft, expectedRight] =
                gerzonUhj(azimuth, method == 1 ? std::complex<double>(0, 1) : std::complex<double>(0, -1));

            // The in-phase path adds a phase common to both outputs: the
            // IIR chain's all-pass phase, or the FIR method's 128 samples.
            const auto source = phasor(sine, 0, start, window, frequency, fs);
            const auto common =
                method == 2
                    ? source * std::polar(1.0, -juce::MathConstants<double>::twoPi * frequency * 128.0 / fs)
                    : (left + right) / (expectedLeft + expectedRight);
            const auto unit = common / std::abs(common);
            const auto label = "azimuth " + std::to_string(azimuth) + " method " + std::to_string(method);
            EXPECT_NEAR(std::abs(left - expectedLeft * unit), 0.0, 0.01) << label;
            EXPECT_NEAR(std::abs(right - expectedRight * unit), 0.0, 0.01) << label;
        }
    }
}

TEST(UhjAllpassNetwork, QuadratureLeadsInPhaseBy90DegreesOverTheBandAtEveryRate)
{
    for (int rate : supportedSampleRates)
    {
        const double lowest = rate <= 48000 ? 30.0 : (rate <= 96000 ? 50.0 : 100.0);
        const double highest = 22000.0;

        // Impulse responses of both chains, long enough to have decayed.
        constexpr int length = 1 << 17;
        juce::AudioBuffer<float> inPhase(4, length), quadrature(4, length);
        inPhase.clear();
        quadrature.clear();
        inPhase.setSample(0, 0, 1.0f);
        quadrature.setSample(0, 0, 1.0f);
        UhjAllpassNetwork network;
        network.setUp();
        network.process(inPhase, quadrature, length);

        double worst = 0.0, worstAt = 0.0;
        for (double f = lowest; f <= highest; f *= 1.05)
        {
            const auto a = dtft(inPhase.getReadPointer(0), length, f, rate);
            const auto q = dtft(quadrature.getReadPointer(0), length, f, rate);
            EXPECT_NEAR(std::abs(a), 1.0, 1e-3) << rate << " Hz rate, " << f << " Hz";
            const double lead = juce::radiansToDegrees(std::arg(q / a));
            if (std::abs(lead - 90.0) > worst)
            {
                worst = std::abs(lead - 90.0);
                worstAt = f;
            }
        }
        EXPECT_LE(worst, 0.71) << "at " << rate << " Hz, worst at " << worstAt << " Hz";
    }
}

TEST(FirResources, DelayAndHilbertResponsesHaveTheirLayoutAndShape)
{
    for (int rate : supportedSampleRates)
    {
        const auto delayWav = delayFirResource(rate);
        const auto hilbertWav = hilbertFirResource(rate);
        ASSERT_EQ(delayWav.size, 1108u);
        ASSERT_EQ(hilbertWav.size, 1108u);
        const auto* header = static_cast<const juce::uint8*>(hilbertWav.data);
        EXPECT_EQ(header[20] | header[21] << 8, 3) << "IEEE float format";

        double delayRate = 0, hilbertRate = 0;
        const auto delay = readWav(delayWav.data, delayWav.size, &delayRate);
        const auto hilbert = readWav(hilbertWav.data, hilbertWav.size, &hilbertRate);
        EXPECT_EQ(delayRate, rate);
        EXPECT_EQ(hilbertRate, rate);
        ASSERT_EQ(delay.getNumSamples(), 257);
        ASSERT_EQ(hilbert.getNumSamples(), 257);

        for (int i = 0; i < 257; ++i)
            EXPECT_EQ(delay.getSample(0, i), i == 128 ? 1.0f : 0.0f);

        EXPECT_EQ(hilbert.getSample(0, 128), 0.0f);
        for (int k = 1; k <= 128; ++k)
        {
            EXPECT_EQ(hilbert.getSample(0, 128 + k), -hilbert.getSample(0, 128 - k)) << k;
            if (k % 2 == 0)
            {
                EXPECT_LE(std::abs(hilbert.getSample(0, 128 + k)), 0.0027f) << k;
            }
        }
    }

    // 2/(pi k) near the centre, tapered toward the ends.
    const auto h = embeddedHilbert(48000);
    for (int k : {1, 3, 5, 11})
        EXPECT_NEAR(h.getSample(0, 128 + k) / (2.0 / (juce::MathConstants<double>::pi * k)), 1.0, 0.01) << k;
    for (int k : {101, 111, 121, 127})
        EXPECT_LT(h.getSample(0, 128 + k), 0.6 * 2.0 / (juce::MathConstants<double>::pi * k)) << k;

    // Magnitude at 48 kHz: within 0.7 dB of unity from 175 Hz to 23 kHz,
    // about 1 dB down at 150 Hz; the phase is -90 degrees against the delay.
    for (double f = 175.0; f <= 23000.0; f *= 1.02)
    {
        const auto response = dtft(h.getReadPointer(0), 257, f, fs) *
                              std::polar(1.0, 2.0 * juce::MathConstants<double>::pi * f * 128.0 / fs);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(std::abs(response)), 0.0, 0.7) << f;
        EXPECT_NEAR(std::arg(response), -juce::MathConstants<double>::halfPi, 1e-5) << f;
    }
    EXPECT_NEAR(juce::Decibels::gainToDecibels(std::abs(dtft(h.getReadPointer(0), 257, 150.0, fs))), -1.05,
                0.1);
}

} // namespace
