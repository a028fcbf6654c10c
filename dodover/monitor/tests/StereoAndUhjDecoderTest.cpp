#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"
#include "monitor/UhjAllpassNetwork.h"
#include "monitor/tests/MonitorTestSupport.h"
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
    // Per input channel: its gain in S, in the quadrature part of D and in
    // the in-phase part of D. The quadrature signals lead by 90 degrees, so
    // they carry the embedded transformer's taps negated (it lags).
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
            const float tap = i < 257 ? -hilbert.getSample(0, i) : 0.0f;
            const float s = c.s * centre;
            const float d = c.dQuadrature * tap + c.dInPhase * centre;
            ASSERT_NEAR(buffer.getSample(0, i), 0.5f * (s + d), 1e-6f) << c.name << " " << i;
            ASSERT_NEAR(buffer.getSample(1, i), 0.5f * (s - d), 1e-6f) << c.name << " " << i;
        }
    }
}

TEST(FirUhj, EveryRateDelaysBy128SamplesWithTheSameTaps)
{
    // The responses are taps, the same at every rate: any rate, supported
    // or not, gives the 48 kHz output sample for sample, 128 samples late,
    // as the reported latency says.
    auto impulses = [](MonitorUnderTest& monitor, double rate)
    {
        monitor.set("method", 2.0f);
        monitor->prepareToPlay(rate, 256);
        juce::AudioBuffer<float> buffer(64, 1024);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);   // W
        buffer.setSample(1, 300, 1.0f); // Y
        buffer.setSample(3, 600, 1.0f); // X
        monitor.process(buffer, 256);
        return buffer;
    };
    MonitorUnderTest reference;
    const auto expected = impulses(reference, fs);
    EXPECT_NEAR(expected.getSample(0, 300 + 128), 0.5f * root2 * 0.6555f, 1e-6f);

    for (double rate : {176400.0, 22050.0, 32000.0, 192000.0, 44100.0})
    {
        MonitorUnderTest monitor;
        const auto output = impulses(monitor, rate);
        EXPECT_EQ(monitor->getLatencySamples(), 128) << rate;
        for (int ch : {0, 1})
            for (int i = 0; i < 1024; ++i)
                ASSERT_NEAR(output.getSample(ch, i), expected.getSample(ch, i), 1e-6f) << rate << " " << i;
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

// Gerzon's two-channel UHJ encoding for FuMa W (W' = W_SN3D / sqrt 2), j a
// phase advance of 90 degrees:
// S = 0.9396926 W' + 0.1855740 X, D = j (-0.3420201 W' + 0.5098604 X) + 0.6554516 Y.
// The monitor's SN3D form scales X and Y by sqrt 2 instead of W by 1 / sqrt 2,
// so its S and D are sqrt 2 times these.
std::pair<std::complex<double>, std::complex<double>> gerzonSAndD(double azimuthDegrees)
{
    const double az = juce::degreesToRadians(azimuthDegrees);
    const double w = 1.0 / std::sqrt(2.0), x = std::cos(az), y = std::sin(az);
    const std::complex<double> j(0.0, 1.0);
    const std::complex<double> s = 0.9396926 * w + 0.1855740 * x;
    const std::complex<double> d = j * (-0.3420201 * w + 0.5098604 * x) + 0.6554516 * y;
    const double scale = std::sqrt(2.0);
    return {scale * s, scale * d};
}

// Left and right: (S + D) / 2 and (S - D) / 2.
std::pair<std::complex<double>, std::complex<double>> gerzonUhj(double azimuthDegrees)
{
    const auto [s, d] = gerzonSAndD(azimuthDegrees);
    return {0.5 * (s + d), 0.5 * (s - d)};
}

// The left and right phasors of a UHJ method's output for a plane wave of
// the sine, over its last `window` samples (whole periods).
std::pair<std::complex<double>, std::complex<double>>
uhjOutput(int method, const juce::AudioBuffer<float>& sine, double azimuth, double frequency, int window)
{
    MonitorUnderTest monitor;
    monitor.set("method", (float)method);
    monitor->prepareToPlay(fs, 512);
    auto buffer = planeWave(sine, 64, azimuth);
    monitor.process(buffer, 512);
    const int start = buffer.getNumSamples() - window;
    return {phasor(buffer, 0, start, window, frequency, fs), phasor(buffer, 1, start, window, frequency, fs)};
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
            const auto [left, right] = uhjOutput(method, sine, azimuth, frequency, window);
            const auto [expectedLeft, expectedRight] = gerzonUhj(azimuth);

            // The in-phase path adds a phase common to both outputs: the
            // IIR chain's all-pass phase, or the FIR method's 128 samples.
            const auto source = phasor(sine, 0, length - window, window, frequency, fs);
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

TEST(UhjMethods, BothMethodsGiveGerzonsSAndDAcrossTheirBand)
{
    // S = L + R and D = L - R of a plane wave, as phasors at each frequency.
    // Their ratio drops the phase common to both (the IIR chains' all-pass
    // phase, the FIR method's 128 samples): D / S = (b + j a) / s, with a the
    // j-terms' part. The in-phase part b must be exact; the j-terms' part
    // must have its sign and its magnitude within the phase shifter's:
    // the IIR network's 0.71 degrees, the FIR transformer's 0.7 dB (from
    // 175 Hz to 23 kHz at 48 kHz).
    constexpr int length = 24000;
    constexpr int window = 4800; // whole periods of every frequency below
    for (int method : {1, 2})
        for (double frequency : {200.0, 500.0, 1000.0, 3000.0, 8000.0, 15000.0, 20000.0})
        {
            juce::AudioBuffer<float> sine(1, length);
            zu::testing::fillSine(sine, 0, frequency, fs);
            for (double azimuth : {0.0, 90.0, 180.0, -120.0})
            {
                const auto [left, right] = uhjOutput(method, sine, azimuth, frequency, window);
                const auto measured = (left - right) / (left + right);
                const auto [s, d] = gerzonSAndD(azimuth);
                const auto expected = d / s;

                // The IIR network's phase error leaks sin(0.71 degrees) of the
                // j-terms into the in-phase part; the FIR one's magnitude
                // error scales them by up to 0.7 dB.
                const double jTerms = std::abs(expected.imag());
                const double leak = method == 1 ? 0.013 : 0.0;
                const double scaling = method == 1 ? 0.001 : 0.085;
                const auto label = "method " + std::to_string(method) + ", " + std::to_string(frequency) +
                                   " Hz, azimuth " + std::to_string(azimuth);
                EXPECT_NEAR(measured.real(), expected.real(), leak * jTerms + 1e-3) << label;
                EXPECT_NEAR(measured.imag(), expected.imag(), scaling * jTerms + 1e-3) << label;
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
