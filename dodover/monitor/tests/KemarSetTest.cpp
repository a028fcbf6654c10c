#include "monitor/tests/KemarSetSupport.h"
#include "monitor/tests/MonitorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// Orders 1 to 10, from 100 Hz (below which the measurements carry little)
// up to the order's crossover. KEMAR's measurements themselves limit this:
// the best least-squares fit of order N to them does no better (about -13 dB
// at order 10), and each order's band reaches higher, so the figure stays
// near -13 dB from order 2 on. Below 690 Hz (the first crossover, inside
// every band) the error shrinks with the order; order 8's 82 loudspeakers
// for 81 harmonics make its decoder raise the renderer's interpolation error.
TEST(KemarSet, EachOrderDecodedAtTheMeasuredDirectionsMatchesBothEarsBelowItsCrossover)
{
    const std::array<double, 10> own = {-17.5, -12.0, -11.5, -11.5, -10.5, -11.5, -11.5, -11.0, -12.5, -12.0};
    const std::array<double, 10> low = {-17.5, -18.5, -20.5, -24.0, -24.0, -27.0, -27.5, -26.0, -29.0, -29.5};
    expectDecodedSetNearMeasurements(kemarSet(), {48000, 192000}, kemarMeasurements, 710,
                                     {own, own, low, low}, "KEMAR");
}

struct KemarMonitor : MonitorUnderTest
{
    KemarMonitor() : MonitorUnderTest(vst3Host(), kemarSet().base)
    {
        kemarSet().storage(); // converted before the set is loaded
        set("method", 3.0f);
        processor->parameters.state.setProperty("currentHRTF", kemarSet().name, nullptr);
        processor->prepareToPlay(48000.0, 512);
    }

    juce::AudioBuffer<float> render(double azimuth, double elevation)
    {
        juce::AudioBuffer<float> click(1, 4096);
        click.clear();
        click.setSample(0, 0, 1.0f);
        auto buffer = encodePlaneWave(click, 64, 7, azimuth, elevation);
        process(buffer, 512);
        return buffer;
    }
};

TEST(KemarSet, PlaysThroughTheMonitorWithASourceOnTheLeftLouderAndEarlierInTheLeftEar)
{
    KemarMonitor monitor;
    ASSERT_TRUE(monitor->hrtfAvailable.load());
    const auto out = monitor.render(90.0, 0.0);
    EXPECT_EQ(monitor->detectedOrder.load(), 7);

    EXPECT_GT(10.0 * std::log10(energy(out, 0) / energy(out, 1)), 6.0) << "dB";
    // The interaural delay, from the phase difference at 500 Hz.
    const auto left = dtft(out.getReadPointer(0), out.getNumSamples(), 500.0, 48000.0);
    const auto right = dtft(out.getReadPointer(1), out.getNumSamples(), 500.0, 48000.0);
    const auto delayMs = std::arg(left / right) / (juce::MathConstants<double>::twoPi * 500.0) * 1000.0;
    EXPECT_GT(delayMs, 0.3);
    EXPECT_LT(delayMs, 1.0);
}

TEST(KemarSet, PlaysMedianPlaneSourcesIdenticallyInBothEars)
{
    KemarMonitor monitor;
    for (auto [azimuth, elevation] : {std::pair{0.0, 0.0}, {0.0, 40.0}, {0.0, -30.0}, {180.0, 20.0}})
    {
        const auto out = monitor.render(azimuth, elevation);
        const auto peak = out.getMagnitude(0, 0, out.getNumSamples());
        ASSERT_GT(peak, 0.01f);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR(out.getSample(0, i), out.getSample(1, i), 1e-6f * peak)
                << azimuth << ", " << elevation;
    }
}

} // namespace
