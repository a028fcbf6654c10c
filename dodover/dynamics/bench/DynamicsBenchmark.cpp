// Prints how long the gate and the compressor take for a 64-channel block,
// as a fraction of the block's duration at 48 kHz, and what they cost in
// 64-sample blocks prepared for 64 and for 8192.

#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "zu/testing/ProcessorRuns.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace
{

template <typename Processor>
void measure(const char* name, int blockSize)
{
    constexpr double sampleRate = 48000.0;
    constexpr int channels = 64;
    const int blocks = (int)(20.0 * sampleRate / blockSize);

    zu::FixedHostEnvironment host;
    zu::ScopedHostEnvironment scoped(host);
    Processor processor;
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(channels, blockSize);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample(ch, i, noise(rng));
    const auto source = buffer;
    juce::MidiBuffer midi;

    double seconds = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.makeCopyOf(source, true);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    const double perBlockUs = 1e6 * seconds / blocks;
    const double budgetUs = 1e6 * blockSize / sampleRate;
    std::printf("%-13s %4d samples x %d channels: %8.2f us per block, %5.2f %% of real time\n", name,
                blockSize, channels, perBlockUs, 100.0 * perBlockUs / budgetUs);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (int blockSize : {64, 512})
    {
        measure<zu::dynamics::AmbiExpandAudioProcessor>("ZuGate", blockSize);
        measure<zu::dynamics::AmbiCompAudioProcessor>("ZuCompressor", blockSize);
    }

    zu::FixedHostEnvironment host;
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuGate, defaults", zu::testing::measurePreparedSizeCost(
                                [] { return std::make_unique<zu::dynamics::AmbiExpandAudioProcessor>(); }));
    zu::testing::printPreparedSizeCost(
        "ZuCompressor, defaults",
        zu::testing::measurePreparedSizeCost(
            [] { return std::make_unique<zu::dynamics::AmbiCompAudioProcessor>(); }));
    return 0;
}
