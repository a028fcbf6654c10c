// Prints what the delay costs per block at 48 kHz, 512 samples, 7th order
// (64 channels): one or five active taps, steady angles or angles that change
// every block (a rotation ramp per tap), as a share of one core and per
// 10.67 ms block; the four take turns, each its best round. Then what it
// costs with the defaults in 64-sample blocks, prepared for 64 and for 8192.
// Then the resident memory of one instance at 48 and 192 kHz, with the
// defaults (tap 1 alone) and with all taps on, after preparation and after
// 11 s of noise (every line has come round once), and how long reset takes
// after that, beside clearing one line's worth of memory with memset.

#include "delay/AmbiDelayAudioProcessor.h"
#include "zu/testing/BlockCosts.h"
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
#include <memory>
#include <vector>

namespace
{

using zu::testing::setPlainValue;

constexpr double rate = 48000.0;
constexpr int block = 512;

/** A delay with `taps` taps on (from 100 ms, 350 ms apart, feedback -6 dB,
    turned 20 degrees apart); `movingAngles`: new yaws every block. */
struct Delay
{
    Delay(int taps, bool movingAngles) : activeTaps(taps), moving(movingAngles)
    {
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
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        // New angles every block, as automation would send them.
        if (moving)
            for (int tap = 0; tap < activeTaps; ++tap)
                setPlainValue(processor.parameters, zu::delay::tapParameterId(tap, "_yaw"),
                              (float)((round * 7 + tap * 20) % 360 - 180));
        ++round;
        processor.processBlock(buffer, midi);
    }

    int activeTaps;
    bool moving;
    int round = 0;
    zu::delay::AmbiDelayAudioProcessor processor;
    juce::MidiBuffer midi;
};

void printProcessBlockCosts()
{
    std::vector<std::unique_ptr<Delay>> delays;
    std::vector<zu::testing::BlockWork> works;
    for (const int taps : {1, 5})
        for (const bool moving : {false, true})
        {
            delays.push_back(std::make_unique<Delay>(taps, moving));
            works.push_back([&delay = *delays.back()](juce::AudioBuffer<float>& b) { delay.process(b); });
        }
    const auto costs = zu::testing::measureBlockCosts(works, block);
    for (size_t i = 0; i < delays.size(); ++i)
        std::printf("processBlock, %d %s, %s angles: %.2f %% of a core, %.0f us per %d-sample block\n",
                    delays[i]->activeTaps, delays[i]->activeTaps == 1 ? "tap" : "taps",
                    delays[i]->moving ? "moving" : "steady", 100.0 * costs[i],
                    1.0e6 * costs[i] * block / rate, block);
    std::fflush(stdout);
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

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    std::printf(
        "ZuDelay at order 7, 64 channels of noise at 48 kHz; best of alternating rounds; load average "
        "%s\n",
        zu::testing::loadAverage().c_str());
    printProcessBlockCosts();
    zu::testing::printPreparedSizeCost(
        "ZuDelay, defaults", zu::testing::measurePreparedSizeCost(
                                 [] { return std::make_unique<zu::delay::AmbiDelayAudioProcessor>(); }));
    printMemoryAndReset();
    std::printf("load average after the run: %s\n", zu::testing::loadAverage().c_str());
    return 0;
}
