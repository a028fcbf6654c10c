// Prints what ZuRotate's processBlock costs at order 7 (64 channels of noise,
// 48 kHz) in 512- and 64-sample blocks, next to a plain reference measured in
// the same run: the band-diagonal product written straightforwardly, band by
// band, one FloatVectorOperations multiply-add per matrix coefficient from
// the input block into an output block.
//
// Rotations: a general one (yaw, pitch and roll; aim: at most 1.0 times the
// reference), a yaw alone (only the m/-m pairs of each band are non-zero;
// aim: at most 0.3 times the general one) and the three flips alone (a
// diagonal; aim: at most 0.2 times the general one), each static and moving
// every block (a ramp in every block). Then update rate 9 with micro head
// movements (a matrix rebuild and a ramp per sub-block), about the general
// angles and the yaw alone, and what a fixed yaw costs in 64-sample blocks
// prepared for 64 and for 8192. Not run by CTest.

#include "rotator/AmbiRotateAudioProcessor.h"
#include "rotator/bench/DenseBandProduct.h"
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

struct Setting
{
    float yaw, pitch, roll;
    bool flips;
};

constexpr Setting general{30.0f, -20.0f, 10.0f, false};
constexpr Setting yawAlone{30.0f, 0.0f, 0.0f, false};
constexpr Setting flipsAlone{0.0f, 0.0f, 0.0f, true};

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
    Rotator(int blockSize, const Setting& setting, bool drifting = false)
    {
        setPlainValue(processor.parameters, "yaw", setting.yaw);
        setPlainValue(processor.parameters, "pitch", setting.pitch);
        setPlainValue(processor.parameters, "roll", setting.roll);
        for (const char* flip : {"yawFlip", "pitchFlip", "rollFlip"})
            setPlainValue(processor.parameters, flip, setting.flips ? 1.0f : 0.0f);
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

// A rotator whose one angle steps by 0.1 degree every block, as automation
// or OSC would send it: each block ramps.
struct MovingRotator
{
    MovingRotator(int blockSize, const Setting& setting, const char* movingAngle, float value)
        : rotator(blockSize, setting), id(movingAngle), base(value)
    {
    }

    void process(juce::AudioBuffer<float>& block)
    {
        setPlainValue(rotator.processor.parameters, id, (step = !step) ? base + 0.1f : base);
        rotator.process(block);
    }

    Rotator rotator;
    const char* id;
    float base;
    bool step = false;
};

void compare(int blockSize)
{
    Rotator generalStill(blockSize, general), yawStill(blockSize, yawAlone),
        flipsStill(blockSize, flipsAlone);
    MovingRotator generalMoving(blockSize, general, "yaw", general.yaw),
        yawMoving(blockSize, yawAlone, "yaw", yawAlone.yaw);
    Rotator generalDrifting(blockSize, general, true), yawDrifting(blockSize, yawAlone, true);
    zu::rotatorbench::DenseBandProduct reference(order, blockSize, general.yaw, general.pitch, general.roll);

    enum
    {
        referenceCost,
        generalStatic,
        yawStatic,
        flipsStatic,
        generalMovingCost,
        yawMovingCost,
        generalDriftingCost,
        yawDriftingCost
    };
    const auto costs =
        zu::testing::measureBlockCosts({[&](juce::AudioBuffer<float>& b) { reference.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { generalStill.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { yawStill.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { flipsStill.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { generalMoving.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { yawMoving.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { generalDrifting.process(b); },
                                        [&](juce::AudioBuffer<float>& b) { yawDrifting.process(b); }},
                                       blockSize);

    using zu::testing::printCostRatio;
    const double plain = costs[referenceCost], generalStillCost = costs[generalStatic];
    printCostRatio("general, static", "reference", blockSize, generalStillCost, plain, 1.0);
    printCostRatio("yaw alone, static", "reference", blockSize, costs[yawStatic], plain);
    printCostRatio("flips alone, static", "reference", blockSize, costs[flipsStatic], plain);
    printCostRatio("general, moving every block", "reference", blockSize, costs[generalMovingCost], plain);
    printCostRatio("yaw alone, moving every block", "reference", blockSize, costs[yawMovingCost], plain);
    printCostRatio("general, update rate 9 and micro movements 5", "reference", blockSize,
                   costs[generalDriftingCost], plain);
    printCostRatio("yaw alone, update rate 9 and micro movements 5", "reference", blockSize,
                   costs[yawDriftingCost], plain);
    printCostRatio("yaw alone, static", "general, static", blockSize, costs[yawStatic], generalStillCost,
                   0.3);
    printCostRatio("flips alone, static", "general, static", blockSize, costs[flipsStatic], generalStillCost,
                   0.2);
    printCostRatio("yaw alone, moving every block", "general, moving", blockSize, costs[yawMovingCost],
                   costs[generalMovingCost]);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf("ZuRotate's processBlock at order %d, 64 channels of noise at 48 kHz; general: yaw %.0f, "
                "pitch %.0f, roll %.0f; yaw alone: %.0f; flips alone: all three flips, angles 0; best of "
                "alternating rounds; load average %s\n",
                order, general.yaw, general.pitch, general.roll, yawAlone.yaw,
                zu::testing::loadAverage().c_str());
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
