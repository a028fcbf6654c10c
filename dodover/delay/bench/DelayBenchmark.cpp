// Prints what the delay costs per block at 48 kHz, 512 samples, 7th order
// (64 channels): one or five active taps, steady angles or angles that change
// every block (a rotation ramp per tap); a block lasts 10.67 ms. Then what it
// costs with the defaults in 64-sample blocks, prepared for 64 and for 8192.
// Then the resident memory of one instance at 48 and 192 kHz, with the
// defaults (tap 1 alone) and with all taps on, after preparation and after
// 11 s of noise (every line has come round once), and how long reset takes
// after that, beside clearing one line's worth of memory with memset.

#include "AmbiDelayAudioProcessor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace
{

using zu::testing::setPlainValue;

constexpr double rate = 48000.0;
constexpr int block = 512;

void processBlock(benchmark::State& state)
{
    const int activeTaps = (int)state.range(0);
    const bool moving = state.range(1) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);

    zu::delay::AmbiDelayAudioProcessor processor;
    for (int tap = 0; tap < zu::delay::numTaps; ++tap)
    {
        setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_bypass"),
                      tap < activeTaps ? 0.0f : 1.0f);
        setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_time"),
                      100.0f + 350.0f * (float)tap);
        setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_dBfeedback"), -6.0f);
        setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_yaw"), 20.0f * (float)tap);
    }
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> source(64, block), buffer(64, block);
    zu::testing::fillNoise(source, 0.5f, 1);
    juce::MidiBuffer midi;
    int round = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.makeCopyOf(source, true);
        if (moving)
            for (int tap = 0; tap < activeTaps; ++tap)
                setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_yaw"),
                              (float)((round * 7 + tap * 20) % 360 - 180));
        ++round;
        state.ResumeTiming();

        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    // Time per block against the block's duration is the share of one core.
    state.SetLabel("blocks of 10.67 ms");
}

// Resident memory of this process, in MB (10^6 bytes).
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / 1.0e6;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void playNoise(zu::delay::AmbiDelayAudioProcessor& processor, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer(64, block);
    juce::MidiBuffer midi;
    const int blocks = (int)std::ceil(seconds * sampleRate / block);
    for (int b = 0; b < blocks; ++b)
    {
        zu::testing::fillNoise(buffer, 0.25f, b);
        processor.processBlock(buffer, midi);
    }
}

struct MemoryFigures
{
    double prepared = 0.0, played = 0.0;       // MB held by the instance
    double firstReset = 0.0, worstReset = 0.0; // ms
};

// One instance, from construction: the memory it holds after preparation
// and after 11 s of noise, then reset after those 11 s and after three more
// seconds each.
MemoryFigures measureInstance(double sampleRate, bool allTaps)
{
    malloc_trim(0);
    const double before = residentMegabytes();
    MemoryFigures figures;
    {
        zu::delay::AmbiDelayAudioProcessor processor;
        for (int tap = 0; tap < zu::delay::numTaps && allTaps; ++tap)
        {
            setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_bypass"), 0.0f);
            setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_time"),
                          50.0f + 1000.0f * (float)tap);
            setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_dBfeedback"), -6.0f);
        }
        processor.prepareToPlay(sampleRate, block);
        figures.prepared = residentMegabytes() - before;

        playNoise(processor, sampleRate, 11.0);
        figures.played = residentMegabytes() - before;

        figures.firstReset = millisecondsOf([&] { processor.reset(); });
        figures.worstReset = figures.firstReset;
        for (int round = 0; round < 3; ++round)
        {
            playNoise(processor, sampleRate, 3.0);
            figures.worstReset = std::max(figures.worstReset, millisecondsOf([&] { processor.reset(); }));
        }
    }
    return figures;
}

// The plain reference: clearing 64 channels of 10 s + one block once, warm.
double memsetOneLineMs(double sampleRate)
{
    const size_t bytes = (size_t)64 * (size_t)(std::ceil(sampleRate * 10.0) + block) * sizeof(float);
    std::vector<char> line(bytes, 1);
    double best = 1.0e9;
    for (int round = 0; round < 5; ++round)
    {
        best = std::min(best, millisecondsOf([&] { std::memset(line.data(), round, bytes); }));
        benchmark::DoNotOptimize(line.data());
    }
    return best;
}

void printMemoryAndReset()
{
    std::printf("\nOne instance, 64 channels, 512-sample blocks: resident memory it holds (MB) after\n"
                "preparation and after 11 s of noise; reset after those 11 s and the worst of three more\n"
                "(after 3 s each), in ms; reference: memset of one line (64 x (10 s + 512) floats), warm.\n");
    for (const double sampleRate : {48000.0, 192000.0})
    {
        const double reference = memsetOneLineMs(sampleRate);
        for (const bool allTaps : {false, true})
        {
            const auto f = measureInstance(sampleRate, allTaps);
            std::printf("  %6.0f Hz, %-13s prepared %7.1f MB, played %7.1f MB; reset %8.3f ms, worst "
                        "%8.3f ms; memset of one line %7.3f ms\n",
                        sampleRate, allTaps ? "all taps on:" : "defaults:", f.prepared, f.played,
                        f.firstReset, f.worstReset, reference);
        }
    }
}

} // namespace

BENCHMARK(processBlock)
    ->ArgNames({"taps", "moving"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    juce::ScopedJuceInitialiser_GUI juce;
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuDelay, defaults", zu::testing::measurePreparedSizeCost(
                                 [] { return std::make_unique<zu::delay::AmbiDelayAudioProcessor>(); }));
    printMemoryAndReset();
    return 0;
}
