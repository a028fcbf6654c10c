// Prints what ZuRotate's processBlock costs at order 7 (64 channels of noise,
// 48 kHz) in 512- and 64-sample blocks, next to a plain reference measured in
// the same run: the band-diagonal product written straightforwardly, band by
// band, one FloatVectorOperations multiply-add per matrix coefficient from
// the input block into an output block. Static angles (aim: at most 1.0
// times the reference), angles that move every block (a ramp in every
// block), and update rate 9 with micro head movements (a matrix rebuild per
// sub-block). Then what a fixed yaw costs in 64-sample blocks prepared for 64
// and for 8192. Not run by CTest.

#include "rotator/AmbiRotateAudioProcessor.h"
#include "zu/Acn.h"
#include "zu/testing/BlockCosts.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <cstdio>

namespace
{

using zu::testing::setPlainValue;

constexpr double rate = 48000.0;
constexpr int order = 7;
constexpr float yaw = 30.0f, pitch = -20.0f, roll = 10.0f;

// No tracker: the benchmark measures the processor, not the machine's devices.
struct NoDevices final : zu::rotator::HidApi
{
    hid_device_info* enumerate(unsigned short, unsigned short) override { return nullptr; }
    void freeEnumeration(hid_device_info*) override {}
    hid_device* openPath(const char*) override { return nullptr; }
    int setNonblocking(hid_device*, int) override { return -1; }
    int read(hid_device*, unsigned char*, size_t) override { return -1; }
    void close(hid_device*) override {}
    int exit() override { return 0; }
};

struct Rotator
{
    Rotator(int blockSize, bool drifting)
    {
        setPlainValue(processor.parameters, "yaw", yaw);
        setPlainValue(processor.parameters, "pitch", pitch);
        setPlainValue(processor.parameters, "roll", roll);
        if (drifting)
        {
            setPlainValue(processor.parameters, "updateRate", 9.0f);
            setPlainValue(processor.parameters, "microMovements", 5.0f);
        }
        processor.prepareToPlay(rate, blockSize);
    }

    void process(juce::AudioBuffer<float>& block) { processor.processBlock(block, midi); }

    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    NoDevices hid;
    zu::rotator::AmbiRotateAudioProcessor processor{hid};
    juce::MidiBuffer midi;
};

// The straightforward product: each output channel cleared, then one
// multiply-add per coefficient of its band, from the input into an output
// block of its own.
struct ReferenceProduct
{
    explicit ReferenceProduct(int blockSize) : output(zu::channelsForOrder(order), blockSize)
    {
        engine.prepare({48000.0, (juce::uint32)blockSize, (juce::uint32)zu::channelsForOrder(order)});
        engine.setOrder(order);
        engine.computeMatrix(yaw, pitch, roll, order);
    }

    void process(const juce::AudioBuffer<float>& input)
    {
        const auto& matrix = engine.getCurrentMatrix();
        const int n = input.getNumSamples();
        for (int l = 0; l <= order; ++l)
            for (int j = zu::channelsForOrder(l - 1); j < zu::channelsForOrder(l); ++j)
            {
                float* out = output.getWritePointer(j);
                juce::FloatVectorOperations::clear(out, n);
                for (int i = zu::channelsForOrder(l - 1); i < zu::channelsForOrder(l); ++i)
                    juce::FloatVectorOperations::addWithMultiply(out, input.getReadPointer(i), matrix(j, i),
                                                                 n);
            }
    }

    zu::AmbiRotator<float> engine;
    juce::AudioBuffer<float> output;
};

void compare(int blockSize)
{
    Rotator still(blockSize, false), moving(blockSize, false), drifting(blockSize, true);
    ReferenceProduct reference(blockSize);
    bool flip = false;

    const auto costs = zu::testing::measureBlockCosts(
        {[&](juce::AudioBuffer<float>& b) { still.process(b); },
         [&](juce::AudioBuffer<float>& b) { reference.process(b); },
         [&](juce::AudioBuffer<float>& b)
         {
             // A new yaw every block, as automation or OSC would send it.
             setPlainValue(moving.processor.parameters, "yaw", (flip = !flip) ? 30.1f : 30.0f);
             moving.process(b);
         },
         [&](juce::AudioBuffer<float>& b) { drifting.process(b); }},
        blockSize);

    zu::testing::printCostRatio("processBlock, static angles", "reference", blockSize, costs[0], costs[1],
                                1.0);
    zu::testing::printCostRatio("processBlock, yaw moving every block", "reference", blockSize, costs[2],
                                costs[1]);
    zu::testing::printCostRatio("processBlock, update rate 9 and micro movements 5", "reference", blockSize,
                                costs[3], costs[1]);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf("ZuRotate at order %d, 64 channels of noise at 48 kHz, yaw %.0f, pitch %.0f, roll %.0f; "
                "best of alternating rounds; load average %s\n",
                order, yaw, pitch, roll, zu::testing::loadAverage().c_str());
    for (int blockSize : {512, 64})
        compare(blockSize);

    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    NoDevices hid;
    zu::testing::printPreparedSizeCost(
        "ZuRotate, yaw 30", zu::testing::measurePreparedSizeCost(
                                [&hid]
                                {
                                    auto p = std::make_unique<zu::rotator::AmbiRotateAudioProcessor>(hid);
                                    setPlainValue(p->parameters, "yaw", 30.0f);
                                    return p;
                                }));
    std::printf("load average after the run: %s\n", zu::testing::loadAverage().c_str());
    return 0;
}
