// Prints what the rotation engine costs: ns per sample of process() at
// several orders and block sizes, static and ramping, for a general rotation,
// a yaw alone (each band's m/-m pairs) and the flips alone (a diagonal), next
// to the plain reference measured in the same run, the dense band product of
// DenseBandProduct at the same order and block size, with the share of one
// core at 48 kHz; then the time of one matrix rebuild, also in samples of
// that reference (512-sample blocks).

#include "rotator/bench/DenseBandProduct.h"
#include "rotator/engine/AmbiRotator.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>

namespace
{

struct Rotation
{
    const char* name;
    float yaw, pitch, roll;
};

// The flips alone negate angles of 0: the identity, a diagonal in every band.
const Rotation rotations[] = {{"general", 30.0f, -20.0f, 10.0f},
                              {"yaw alone", 30.0f, 0.0f, 0.0f},
                              {"flips alone", -0.0f, -0.0f, -0.0f}};

void processBlock(benchmark::State& state)
{
    const int order = (int)state.range(0), length = (int)state.range(1);
    const bool ramping = state.range(2) != 0;
    const Rotation& rotation = rotations[state.range(3)];
    const int channels = zu::channelsForOrder(order);

    zu::AmbiRotator<float> rotator;
    rotator.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
    rotator.setOrder(order);
    rotator.order = order;
    rotator.targetYaw = rotation.yaw;
    rotator.targetPitch = rotation.pitch;
    rotator.targetRoll = rotation.roll;

    juce::AudioBuffer<float> buffer(channels, length);
    zu::testing::fillNoise(buffer, 0.25f, 5);
    juce::dsp::AudioBlock<float> block(buffer);
    rotator.process(block);

    // A ramp turns the yaw by a degree; the general rotation also the pitch.
    bool flip = false;
    for (auto _ : state)
    {
        if (ramping)
        {
            rotator.targetYaw = (flip = !flip) ? rotation.yaw + 1.0f : rotation.yaw;
            if (rotation.pitch != 0.0f)
                rotator.targetPitch = flip ? rotation.pitch - 1.0f : rotation.pitch;
        }
        rotator.process(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    state.counters["samples"] = length;
    state.counters["order"] = order;
    state.SetLabel(std::string(rotation.name) + (ramping ? ", ramping" : ", static"));
}

void denseProduct(benchmark::State& state)
{
    const int order = (int)state.range(0), length = (int)state.range(1);
    const Rotation& rotation = rotations[0];
    zu::rotatorbench::DenseBandProduct product(order, length, rotation.yaw, rotation.pitch, rotation.roll);
    juce::AudioBuffer<float> buffer(zu::channelsForOrder(order), length);
    zu::testing::fillNoise(buffer, 0.25f, 5);
    for (auto _ : state)
    {
        product.process(buffer);
        benchmark::DoNotOptimize(product.getOutput().getReadPointer(0));
        benchmark::ClobberMemory();
    }
    state.counters["samples"] = length;
    state.counters["order"] = order;
    state.counters["reference"] = 1;
    state.SetLabel("dense band product");
}

void computeMatrix(benchmark::State& state)
{
    const int order = (int)state.range(0);
    const Rotation& rotation = rotations[state.range(1)];
    zu::AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(order)});
    rotator.setOrder(order);
    float step = 0.0f;
    for (auto _ : state)
    {
        rotator.computeMatrix(rotation.yaw + step, rotation.pitch, rotation.roll, order);
        step = step < 10.0f ? step + 0.1f : 0.0f;
        benchmark::DoNotOptimize(rotator.getCurrentMatrix().row(0));
    }
    state.counters["order"] = order;
    state.SetLabel(std::string(rotation.name) + ", matrix rebuild");
}

BENCHMARK(denseProduct)
    ->ArgsProduct({{1, 3, 7, 10}, {64, 512, 2048}})
    ->ArgNames({"order", "block"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlock)
    ->ArgsProduct({{1, 3, 7, 10}, {64, 512, 2048}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"order", "block", "ramp", "rotation"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(computeMatrix)
    ->ArgsProduct({{7, 10}, {0, 1}})
    ->ArgNames({"order", "rotation"})
    ->Unit(benchmark::kMicrosecond);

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

        // ns per sample of the reference, by order and block size.
        std::map<std::pair<int, int>, double> reference;
        const auto nsPerSample = [](const Run& run)
        { return run.GetAdjustedCPUTime() * 1000.0 / run.counters.at("samples").value; };
        const auto orderOf = [](const Run& run) { return (int)run.counters.at("order").value; };
        for (const auto& run : figures)
            if (run.counters.count("reference") != 0)
                reference[{orderOf(run), (int)run.counters.at("samples").value}] = nsPerSample(run);

        std::printf("\n%-50s %-22s %10s %10s %12s %14s\n", "case", "", "ns/sample", "reference", "ratio",
                    "% core 48 kHz");
        for (const auto& run : figures)
        {
            if (run.counters.count("samples") == 0)
            {
                const double microseconds = run.GetAdjustedCPUTime(); // reported in microseconds
                const auto dense = reference.find({orderOf(run), 512});
                std::printf("%-50s %-22s %.3f us per rebuild", run.benchmark_name().c_str(),
                            run.report_label.c_str(), microseconds);
                if (dense != reference.end())
                    std::printf(", %.0f samples of the reference at 512",
                                microseconds * 1000.0 / dense->second);
                std::printf("\n");
                continue;
            }
            const double ns = nsPerSample(run);
            const double plain = reference[{orderOf(run), (int)run.counters.at("samples").value}];
            std::printf("%-50s %-22s %10.1f %10.1f %12.2f %14.3f\n", run.benchmark_name().c_str(),
                        run.report_label.c_str(), ns, plain, ns / plain, ns * 48000.0 * 1e-9 * 100.0);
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
