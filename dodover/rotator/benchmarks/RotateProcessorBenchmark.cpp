// Prints what ZuRotate's processBlock costs at order 7 (64 channels, 48 kHz):
// static angles in 512-sample blocks, and with update rate 9 and micro head
// movements on, where every 1-sample sub-block rebuilds and ramps the matrix.
// Then what a fixed yaw costs in 64-sample blocks, prepared for 64 and for 8192.

#include "AmbiRotateAudioProcessor.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// No tracker: the benchmark measures the processor, not the machine's devices.
struct NoDevices final : zu::rotator::HidApi
{
    // An empty list makes a tracker scan end without a match, so HidHeadTracker::open() gives up
    // before it reaches openPath().
    hid_device_info* enumerate(unsigned short, unsigned short) override { return nullptr; }
    void freeEnumeration(hid_device_info*) override {}
    hid_device* openPath(const char*) override { return nullptr; }
    int setNonblocking(hid_device*, int) override { return -1; }
    int read(hid_device*, unsigned char*, size_t) override { return -1; }
    void close(hid_device*) override {}
    int exit() override { return 0; }
};

void setParameter(zu::rotator::AmbiRotateAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    // The host-facing setter takes 0 to 1, so plain units are converted first: a yaw of 30 in -180
    // to 180 becomes 210 / 360, about 0.583. The id must name an existing parameter, as the
    // pointer is used unchecked.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void processBlock(benchmark::State& state)
{
    const bool drifting = state.range(0) != 0;
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;

    zu::FixedHostEnvironment host;
    zu::ScopedHostEnvironment scoped(host);
    NoDevices hid;
    zu::rotator::AmbiRotateAudioProcessor processor(hid);
    setParameter(processor, "yaw", 30.0f);
    setParameter(processor, "pitch", -20.0f);
    setParameter(processor, "roll", 10.0f);
    if (drifting)
    {
        // Both settings are needed: without a tracker, subBlockCount() returns 1 unless micro
        // movements are above 0. With them, 2^9 = 512 sub-blocks share 512 samples, one each.
        setParameter(processor, "updateRate", 9.0f);
        setParameter(processor, "microMovements", 5.0f);
    }
    processor.prepareToPlay(rate, blockSize);

    juce::AudioBuffer<float> input(64, blockSize), buffer(64, blockSize);
    zu::testing::fillNoise(input, 0.25f, 3);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // processBlock() overwrites its buffer, so the same noise is copied back with the clock
        // stopped. The true argument lets the copy reuse the buffer's memory.
        state.PauseTiming();
        buffer.makeCopyOf(input, true);
        state.ResumeTiming();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    state.SetLabel(drifting ? "update rate 9, micro movements 5" : "static angles");
}

BENCHMARK(processBlock)->Arg(0)->Arg(1)->ArgName("drift")->Unit(benchmark::kMicrosecond);

// Adds the share of one core at 48 kHz to the console report.
class FiguresReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            // In microseconds only because the benchmark is registered with that unit.
            const double microseconds = run.GetAdjustedCPUTime();
            // Time spent over time available: a block lasts 512 / 48000 s, about 10.67 ms, so 100
            // us is a share of 0.0094, printed as 0.938 % and 107x. The 512 must match blockSize
            // in processBlock().
            const double share = microseconds * 1e-6 / (512.0 / 48000.0);
            std::printf(
                "  -> %s: %.1f us per 512-sample block, %.3f %% of one core in real time (%.0fx faster "
                "than real time)\n",
                run.benchmark_name().c_str(), microseconds, share * 100.0, 1.0 / share);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Keeps JUCE's message manager alive for all of main, as the processors' parameter state
    // relies on JUCE timers.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    FiguresReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The environment set up in processBlock() ended with that function, so the second measurement
    // needs its own.
    zu::FixedHostEnvironment host;
    zu::ScopedHostEnvironment scoped(host);
    NoDevices hid;
    zu::testing::printPreparedSizeCost(
        "ZuRotate, yaw 30", zu::testing::measurePreparedSizeCost(
                                [&hid]
                                {
                                    // Each call builds a new processor with its yaw already set.
                                    // It is given hid by reference, so hid must outlive it.
                                    auto p = std::make_unique<zu::rotator::AmbiRotateAudioProcessor>(hid);
                                    setParameter(*p, "yaw", 30.0f);
                                    return p;
                                }));
    return 0;
}
