// Prints what ZuGate's and ZuCompressor's processBlock cost (64 channels of
// noise, 48 kHz, order 7) in 512- and 64-sample blocks, next to a plain
// reference measured in the same run: a bare gain multiply of the 64
// channels, one gain per sample (aim: at most 1.5 times the reference). Both
// are set so that they act on the noise (RMS about -17 dBFS on W): the
// compressor with its defaults (threshold -30 dB, 2:1), the gate with its
// threshold at -10 dB. Then what they cost in 64-sample blocks prepared for
// 64 and for 8192. Not run by CTest.

#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "zu/testing/BlockCosts.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <cstdio>
#include <vector>

namespace
{

constexpr double rate = 48000.0;

template <typename Processor>
struct Dynamics
{
    Dynamics(int blockSize, float threshold)
    {
        zu::testing::setPlainValue(processor.parameters, "threshold", threshold);
        processor.prepareToPlay(rate, blockSize);
    }

    void process(juce::AudioBuffer<float>& block) { processor.processBlock(block, midi); }

    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    Processor processor;
    juce::MidiBuffer midi;
};

// The bare gain multiply: every channel times one gain per sample.
struct ReferenceGain
{
    explicit ReferenceGain(int blockSize) : gains((size_t)blockSize)
    {
        for (size_t i = 0; i < gains.size(); ++i)
            gains[i] = 0.5f + 0.25f * (float)i / (float)gains.size();
    }

    void process(juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply(block.getWritePointer(ch), gains.data(),
                                                  block.getNumSamples());
    }

    std::vector<float> gains;
};

void compare(int blockSize)
{
    Dynamics<zu::dynamics::AmbiExpandAudioProcessor> gate(blockSize, -10.0f);
    Dynamics<zu::dynamics::AmbiCompAudioProcessor> compressor(blockSize, -30.0f);
    ReferenceGain reference(blockSize);

    const auto costs =
        zu::testing::measureBlockCosts({[&](juce::AudioBuffer<float>& b) { gate.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { compressor.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { reference.process(b); }},
                                       blockSize);

    zu::testing::printCostRatio("ZuGate processBlock", "gain multiply", blockSize, costs[0], costs[2], 1.5);
    zu::testing::printCostRatio("ZuCompressor processBlock", "gain multiply", blockSize, costs[1], costs[2],
                                1.5);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf("ZuGate and ZuCompressor at order 7, 64 channels of noise at 48 kHz; best of alternating "
                "rounds; load average %s\n",
                zu::testing::loadAverage().c_str());
    for (int blockSize : {512, 64})
        compare(blockSize);

    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuGate, defaults", zu::testing::measurePreparedSizeCost(
                                [] { return std::make_unique<zu::dynamics::AmbiExpandAudioProcessor>(); }));
    zu::testing::printPreparedSizeCost(
        "ZuCompressor, defaults",
        zu::testing::measurePreparedSizeCost(
            [] { return std::make_unique<zu::dynamics::AmbiCompAudioProcessor>(); }));
    std::printf("load average after the run: %s\n", zu::testing::loadAverage().c_str());
    return 0;
}
