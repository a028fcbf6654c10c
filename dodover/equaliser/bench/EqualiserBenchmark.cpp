// Prints what eight equaliser bands cost on 64 and 121 channels in 512-sample
// blocks, steady and with every band gliding, next to the same filtering with
// one scalar juce::dsp::IIR::Filter per channel and band. Then what the
// processor with one band costs in 64-sample blocks, prepared for 64 and 8192.

#include "BandDesign.h"
#include "EqualiserParameters.h"
#include "ZuzoDeAudioProcessor.h"
#include "zu/MultiChannelSmoothedIIRFilter.h"
#include "zu/testing/ProcessorRuns.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace
{

using Clock = std::chrono::steady_clock;
using zu::equaliser::BandSettings;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBands = 8;
constexpr int blocks = 2000;

BandSettings band(int n, bool alternate)
{
    const float frequencies[numBands] = {50, 125, 250, 500, 1000, 2000, 5000, 10000};
    return {frequencies[n] * (alternate ? 1.3f : 1.0f), 1.5f, alternate ? -6.0f : 6.0f, n % 7};
}

juce::AudioBuffer<float> makeNoise(int channels)
{
    juce::AudioBuffer<float> buffer(channels, blockSize);
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> dist(-0.25f, 0.25f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(ch, i, dist(engine));
    return buffer;
}

// Seconds per block.
double timeSimd(int channels, bool gliding)
{
    std::array<zu::MultiChannelSmoothedIIRFilter, numBands> filters;
    for (int n = 0; n < numBands; ++n)
    {
        *filters[(size_t)n].coefficients = zu::equaliser::designBand(band(n, false), rate);
        filters[(size_t)n].prepare(rate, blockSize, channels);
    }
    auto buffer = makeNoise(channels);

    const auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        // A new set every other block keeps every band gliding throughout.
        if (gliding && b % 2 == 0)
            for (int n = 0; n < numBands; ++n)
                *filters[(size_t)n].coefficients = zu::equaliser::designBand(band(n, (b / 2) % 2 == 1), rate);
        for (auto& filter : filters)
            filter.process(buffer);
        buffer.applyGain(0.999f);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / blocks;
}

double timeScalar(int channels)
{
    std::vector<juce::dsp::IIR::Filter<float>> filters;
    for (int n = 0; n < numBands; ++n)
    {
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients =
            new juce::dsp::IIR::Coefficients<float>(zu::equaliser::designBand(band(n, false), rate));
        for (int ch = 0; ch < channels; ++ch)
            filters.emplace_back(coefficients);
    }
    auto buffer = makeNoise(channels);

    const auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        for (int n = 0; n < numBands; ++n)
            for (int ch = 0; ch < channels; ++ch)
            {
                auto& filter = filters[(size_t)(n * channels + ch)];
                auto* data = buffer.getWritePointer(ch);
                for (int i = 0; i < blockSize; ++i)
                    data[i] = filter.processSample(data[i]);
            }
        buffer.applyGain(0.999f);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / blocks;
}

} // namespace

int main()
{
    juce::ScopedNoDenormals noDenormals;
    const double blockSeconds = blockSize / rate;

    std::printf("eight bands, %d-sample blocks at %.0f Hz (%.2f ms of audio per block)\n", blockSize, rate,
                blockSeconds * 1000.0);
    for (int channels : {64, 121})
    {
        const double steady = timeSimd(channels, false);
        const double gliding = timeSimd(channels, true);
        const double scalar = timeScalar(channels);
        std::printf("%3d channels: SIMD steady %7.1f us (%5.2f%% of a core), gliding %7.1f us (%5.2f%%), "
                    "scalar %7.1f us (%5.2f%%); scalar / SIMD steady %.2fx\n",
                    channels, steady * 1e6, 100.0 * steady / blockSeconds, gliding * 1e6,
                    100.0 * gliding / blockSeconds, scalar * 1e6, 100.0 * scalar / blockSeconds,
                    scalar / steady);
    }

    // Eight bands at their defaults, and one band at work with the other seven bypassed.
    juce::ScopedJuceInitialiser_GUI juce;
    zu::FixedHostEnvironment host;
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuEqualizer, eight default bands",
        zu::testing::measurePreparedSizeCost(
            [] { return std::make_unique<zu::equaliser::ZuzoDeAudioProcessor>(); }));
    zu::testing::printPreparedSizeCost(
        "ZuEqualizer, one band",
        zu::testing::measurePreparedSizeCost(
            []
            {
                auto p = std::make_unique<zu::equaliser::ZuzoDeAudioProcessor>();
                for (int band = 1; band < zu::equaliser::numBands; ++band)
                {
                    auto* bypass = p->parameters.getParameter(
                        zu::equaliser::bandParameterID(band, zu::equaliser::bypassSuffix));
                    bypass->setValueNotifyingHost(1.0f);
                }
                auto* gain =
                    p->parameters.getParameter(zu::equaliser::bandParameterID(0, zu::equaliser::gainSuffix));
                gain->setValueNotifyingHost(gain->convertTo0to1(6.0f));
                return p;
            }));
    return 0;
}
