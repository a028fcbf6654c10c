// Prints what the delay costs per block at 48 kHz, 512 samples, 7th order
// (64 channels): one or five active taps, steady angles or angles that change
// every block (a rotation ramp per tap); a block lasts 10.67 ms. Then what it
// costs with the defaults in 64-sample blocks, prepared for 64 and for 8192.

#include "AmbiDelayAudioProcessor.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 512;

void set(zu::delay::AmbiDelayAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void processBlock(benchmark::State& state)
{
    const int activeTaps = (int)state.range(0);
    const bool moving = state.range(1) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    zu::FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_VST3;
    zu::ScopedHostEnvironment scoped(host);

    zu::delay::AmbiDelayAudioProcessor processor;
    for (int tap = 0; tap < zu::delay::numTaps; ++tap)
    {
        set(processor, zu::delay::tapParameterId(tap, "_bypass"), tap < activeTaps ? 0.0f : 1.0f);
        set(processor, zu::delay::tapParameterId(tap, "_time"), 100.0f + 350.0f * (float)tap);
        set(processor, zu::delay::tapParameterId(tap, "_dBfeedback"), -6.0f);
        set(processor, zu::delay::tapParameterId(tap, "_yaw"), 20.0f * (float)tap);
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
                set(processor, zu::delay::tapParameterId(tap, "_yaw"),
                    (float)((round * 7 + tap * 20) % 360 - 180));
        ++round;
        state.ResumeTiming();

        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    // Time per block against the block's duration is the share of one core.
    state.SetLabel("blocks of 10.67 ms");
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
    zu::FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_VST3;
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuDelay, defaults", zu::testing::measurePreparedSizeCost(
                                 [] { return std::make_unique<zu::delay::AmbiDelayAudioProcessor>(); }));
    return 0;
}
