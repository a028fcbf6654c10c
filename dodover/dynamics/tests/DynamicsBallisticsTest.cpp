#include "dynamics/tests/DynamicsTestRig.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::dynamics;
using zu::dynamics::testing::DynamicsRig;
using zu::dynamics::testing::gainDb;
using zu::dynamics::testing::steppedDc;

// The time, in samples, that the gain change takes from 10 % to 90 % of its
// way after a level step at `stepAt`, read from the output over the input.
double tenToNinetySamples(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int stepAt)
{
    const int end = out.getNumSamples() - 1;
    const double from = gainDb(out, in, 0, stepAt - 1);
    const double to = gainDb(out, in, 0, end);
    const auto crossing = [&](double fraction)
    {
        const double level = from + fraction * (to - from);
        for (int i = stepAt; i <= end; ++i)
        {
            const double a = gainDb(out, in, 0, i - 1), b = gainDb(out, in, 0, i);
            if ((a - level) * (b - level) <= 0 && a != b)
                return (i - 1) + (level - a) / (b - a);
        }
        return -1.0;
    };
    return crossing(0.9) - crossing(0.1);
}

struct StepCase
{
    const char* what;
    float before, after; // dBFS on W
    bool usesAttack;
};

// Peak detection follows a DC step within a sample or two at 8 kHz, so the
// gain change sees a step of its target. Attack 10 ms (80 samples), release
// 50 ms (400 samples): each transition must take its own time.
template <typename Processor>
void expectStepTimes(const StepCase (&cases)[2])
{
    for (const auto& c : cases)
    {
        DynamicsRig<Processor> rig(8000.0, 128);
        rig.set("levelDetect", 0);
        rig.set("attack", 10);
        rig.set("release", 50);
        auto buffer = steppedDc({{c.before, 8000}, {c.after, 8000}});
        const auto input = buffer;
        rig.process(buffer);
        EXPECT_NEAR(tenToNinetySamples(buffer, input, 8000), c.usesAttack ? 80.0 : 400.0, 1.0) << c.what;
    }
}

TEST(DynamicsBallistics, TheGateOpensWithTheAttackAndClosesWithTheRelease)
{
    const StepCase cases[] = {{"opening", -50, -10, true}, {"closing", -10, -50, false}};
    expectStepTimes<AmbiExpandAudioProcessor>(cases);
}

TEST(DynamicsBallistics, TheCompressorClampsWithTheAttackAndRecoversWithTheRelease)
{
    const StepCase cases[] = {{"clamping", -40, -10, true}, {"recovering", -10, -40, false}};
    expectStepTimes<AmbiCompAudioProcessor>(cases);
}

} // namespace
