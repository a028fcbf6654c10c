// Prints what the rotation engine costs: ns per sample of process() at
// several orders and block sizes, static and ramping, the multiply-adds per
// nanosecond of the static product, the share of one core at 48 kHz, and the
// time of one matrix rebuild.

#include "rotator/engine/AmbiRotator.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Multiply-adds per sample of the band-diagonal product: sum of (2l+1)^2.
int bandDiagonalMacs(int order)
{
    // Order 1 gives 1 + 9 = 10 and order 7 gives 680, against 64 * 64 = 4096 for a full matrix.
    int sum = 0;
    for (int l = 0; l <= order; ++l)
        sum += (2 * l + 1) * (2 * l + 1);
    return sum;
}

// Times process() in place on one buffer. The noise is not refilled between iterations, so each
// pass rotates the output of the pass before.
void processBlock(benchmark::State& state)
{
    const int order = (int)state.range(0), length = (int)state.range(1);
    const bool ramping = state.range(2) != 0;
    const int channels = zu::channelsForOrder(order);

    zu::AmbiRotator<float> rotator;
    rotator.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
    rotator.setOrder(order);
    rotator.order = order;
    rotator.targetYaw = 30.0f;
    rotator.targetPitch = -20.0f;
    rotator.targetRoll = 10.0f;

    juce::AudioBuffer<float> buffer(channels, length);
    zu::testing::fillNoise(buffer, 0.25f, 5);
    juce::dsp::AudioBlock<float> block(buffer);
    // One pass before the loop keeps the first move to the angles set above out of the timing.
    rotator.process(block);

    bool flip = false;
    for (auto _ : state)
    {
        if (ramping)
        {
            // The flip happens in this line and the next one reads its result, so yaw and pitch
            // switch together between 31, -21 and 30, -20. The targets therefore differ from those
            // of the pass before in every iteration.
            rotator.targetYaw = (flip = !flip) ? 31.0f : 30.0f;
            rotator.targetPitch = flip ? -21.0f : -20.0f;
        }
        rotator.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    // The counters carry the case's figures to FiguresReporter, which sees only the finished runs.
    // The three are set together, and the reporter relies on that.
    state.counters["samples"] = length;
    state.counters["macs"] = bandDiagonalMacs(order);
    state.counters["ramping"] = ramping ? 1 : 0;
    state.SetLabel(ramping ? "ramping" : "static");
}

void computeMatrix(benchmark::State& state)
{
    const int order = (int)state.range(0);
    zu::AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(order)});
    rotator.setOrder(order);
    float yaw = 0.0f;
    for (auto _ : state)
    {
        // Yaw moves on after each call, so the timed rebuilds do not all repeat one set of angles.
        rotator.computeMatrix(yaw, 12.0f, -7.0f, order);
        yaw += 0.1f;
        benchmark::DoNotOptimize(rotator.getCurrentMatrix().row(0));
    }
    state.SetLabel("matrix rebuild");
}

// The arguments arrive as range(0) order, range(1) block length and range(2) ramp: 4 * 3 * 2 = 24
// cases. Finalize() counts on the microsecond unit, here and for computeMatrix.
BENCHMARK(processBlock)
    ->ArgsProduct({{1, 3, 7, 10}, {64, 512, 2048}, {0, 1}})
    ->ArgNames({"order", "block", "ramp"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(computeMatrix)->Arg(7)->Arg(10)->ArgName("order")->Unit(benchmark::kMicrosecond);

// The console report, followed by one line per case in the figures that
// matter here.
class FiguresReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregates such as means and runs that failed are left out of the figures.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.error_occurred == false)
                figures.push_back(run);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %12s %10s %14s\n", "case", "ns/sample", "MAC/ns", "% core 48 kHz");
        for (const auto& run : figures)
        {
            const double nsPerIteration = run.GetAdjustedCPUTime() * 1000.0; // reported in microseconds
            const auto samples = run.counters.find("samples");
            // Only processBlock sets "samples"; a run without it is a matrix rebuild, which has a
            // time per call but none per sample.
            if (samples == run.counters.end())
            {
                std::printf("%-40s %12s %10s %14s   %.2f us per rebuild\n", run.benchmark_name().c_str(), "",
                            "", "", nsPerIteration / 1000.0);
                continue;
            }
            const double nsPerSample = nsPerIteration / samples->second.value;
            const double macs = run.counters.at("macs").value;
            const bool ramping = run.counters.at("ramping").value != 0.0;
            // Nanoseconds of work per second of audio, as a percentage: 10 ns per sample * 48000 =
            // 480000 ns, or 0.048 % of a core.
            const double share = nsPerSample * 48000.0 * 1e-9 * 100.0;
            // The "macs" counter describes the static product alone, so a ramping case leaves the
            // MAC/ns column blank. For a static case, 680 multiply-adds in 34 ns would show as 20.
            if (ramping)
                std::printf("%-40s %12.1f %10s %14.3f\n", run.benchmark_name().c_str(), nsPerSample, "",
                            share);
            else
                std::printf("%-40s %12.1f %10.2f %14.3f\n", run.benchmark_name().c_str(), nsPerSample,
                            macs / nsPerSample, share);
        }
    }

private:
    std::vector<Run> figures;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    FiguresReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
