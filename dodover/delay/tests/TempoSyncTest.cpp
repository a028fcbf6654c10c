#include "delay/TempoSync.h"
#include "delay/DelayParameters.h"
#include "delay/TapDelayLine.h"
#include "delay/tests/StandInPlayHead.h"
#include "zu/HostFacingDefaults.h"
#include "zu/testing/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace zu::delay;

TEST(TempoSync, NoteValuesFollowTheTempo)
{
    struct Case
    {
        int index;
        double bpm;
        float expectedMs;
    };
    for (const auto& c : {Case{12, 120.0, 500.0f}, Case{4, 120.0, 62.5f}, Case{1, 120.0, 20.833334f},
                          Case{12, 90.0, 666.6667f}, Case{19, 48.0, 10000.0f}, Case{0, 240.0, 7.8125f},
                          Case{13, 60.0, 1500.0f}})
        EXPECT_FLOAT_EQ(syncedTimeMs(c.index, c.bpm), c.expectedMs) << c.index << " at " << c.bpm;

    EXPECT_EQ(syncFactorTexts().size(), (int)syncFactorTable.size());
    EXPECT_EQ(syncFactorTexts()[4], "1/8");
    EXPECT_EQ(syncFactorTable[4], 0.125f);
}

// At 48 kHz a 1/24 beat at 120 bpm (20.833334 ms) is 1000 samples; the time
// parameter's step (21 ms) would be 1008. One channel keeps the line small.
TEST(TempoSync, ASynchronisedTimeLandsOnItsExactSampleAt48kHz)
{
    TapDelayLine<float> line;
    line.prepare({48000.0, 512, 1});
    EXPECT_EQ(line.getBufferLength(), 480512);
    line.setDelayTime(syncedTimeMs(1, 120.0));
    EXPECT_EQ(line.getDelaySamples(), 1000);
    line.setDelayTime(syncedTimeMs(19, 48.0)); // 8 beats at 48 bpm: the longest time
    EXPECT_EQ(line.getDelaySamples(), 480000);
}

TEST(TempoSync, TimesNeverExceedTheLine)
{
    // 8 beats below 48 bpm, 4 beats below 24 bpm, and tempi that give no
    // finite time at all.
    EXPECT_EQ(syncedTimeMs(19, 47.0), longestTapTimeMs);
    EXPECT_EQ(syncedTimeMs(16, 20.0), longestTapTimeMs);
    EXPECT_EQ(syncedTimeMs(19, 0.0), longestTapTimeMs);
    EXPECT_EQ(syncedTimeMs(19, 1.0e-300), longestTapTimeMs);
    EXPECT_EQ(syncedTimeMs(19, -120.0), 0.0f);
    EXPECT_EQ(syncedTimeMs(19, std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ(syncedTimeMs(99, 120.0), 4000.0f); // an index past the table is its last value
    EXPECT_EQ(syncedTimeMs(-3, 120.0), 15.625f);

    EXPECT_EQ(limitTapTimeMs(12000.0f), longestTapTimeMs);
    EXPECT_EQ(limitTapTimeMs(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(limitTapTimeMs(250.5f), 250.5f);
}

using zu::delay::testing::StandInPlayHead;

TEST(TempoSync, TheTempoComesFromThePlayHeadOrStaysAsItWas)
{
    juce::AudioPlayHead::CurrentPositionInfo info;
    StandInPlayHead head;

    head.bpm = 90.0;
    readTempo(&head, info);
    EXPECT_EQ(info.bpm, 90.0);

    head.hasPosition = false; // no position: the last tempo stays
    readTempo(&head, info);
    EXPECT_EQ(info.bpm, 90.0);
    readTempo(nullptr, info);
    EXPECT_EQ(info.bpm, 90.0);

    head.hasPosition = true; // a position without a tempo: 120 bpm
    head.bpm = {};
    readTempo(&head, info);
    EXPECT_EQ(info.bpm, 120.0);

    for (double unusable :
         {0.0, -60.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        info.bpm = 90.0;
        head.bpm = unusable;
        readTempo(&head, info);
        EXPECT_EQ(info.bpm, 120.0) << unusable;
    }
}

// Just a parameter store with the delay's layout.
struct StoreOnly final : juce::AudioProcessor
{
    StoreOnly() : parameters(*this, nullptr, "zqDelayParams", createDelayParameterLayout()) {}

    const juce::String getName() const override { return "StoreOnly"; }
    ZU_HOST_FACING_DEFAULTS
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};

struct ChangeCounter final : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool) override {}
};

float timeOf(StoreOnly& store, int tap)
{
    return zu::testing::plainValue(store.parameters, tapParameterId(tap, "_time"));
}

TEST(TempoSync, PublishedTimesReachTheTimeParameterOnItsStep)
{
    StoreOnly store;
    SyncedTapTimes slots;
    auto* parameter = store.parameters.getParameter(tapParameterId(1, "_time"));
    ChangeCounter counter;
    parameter->addListener(&counter);

    slots.publish(1, 20.833334f);
    slots.publish(3, 62.5f);
    slots.applyTo(store.parameters, numTaps);
    EXPECT_EQ(timeOf(store, 1), 21.0f);
    EXPECT_EQ(timeOf(store, 3), 62.5f);
    EXPECT_EQ(timeOf(store, 0), 50.0f); // nothing published for it
    EXPECT_EQ(counter.changes, 1);

    // Taken once: a later pass without a new value writes nothing, and
    // publishing the same time again does not bother the host.
    float ignored = 0.0f;
    EXPECT_FALSE(slots.take(1, ignored));
    slots.publish(1, 20.833334f);
    slots.applyTo(store.parameters, numTaps);
    EXPECT_EQ(counter.changes, 1);

    // A host edit of the time is replaced by the synchronised time.
    zu::testing::setPlainValue(store.parameters, tapParameterId(1, "_time"), 300.0f);
    slots.publish(1, 20.833334f);
    slots.applyTo(store.parameters, numTaps);
    EXPECT_EQ(timeOf(store, 1), 21.0f);

    // After a restored state the time follows again, and the store's tree
    // holds what the parameter holds.
    auto restored = store.parameters.copyState();
    restored.getChildWithProperty("id", tapParameterId(1, "_time")).setProperty("value", 700.0f, nullptr);
    store.parameters.replaceState(restored);
    EXPECT_EQ(timeOf(store, 1), 700.0f);
    slots.publish(1, 500.0f);
    slots.applyTo(store.parameters, numTaps);
    EXPECT_EQ(timeOf(store, 1), 500.0f);
    EXPECT_EQ((float)store.parameters.copyState()
                  .getChildWithProperty("id", tapParameterId(1, "_time"))
                  .getProperty("value"),
              500.0f);

    parameter->removeListener(&counter);
}

TEST(DelayParameters, FortySevenInHostOrderWithTheirRanges)
{
    StoreOnly store;
    const auto& all = store.getParameters();
    ASSERT_EQ(all.size(), 47);

    const auto idOf = [&](int i)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*>(all[i])->paramID; };
    EXPECT_EQ(idOf(0), "dryGain_dB");
    EXPECT_EQ(idOf(1), "wetGain_dB");
    EXPECT_EQ(idOf(2), "Delay0_time");
    EXPECT_EQ(idOf(10), "Delay0_bypass");
    EXPECT_EQ(idOf(46), "Delay4_bypass");
    EXPECT_EQ(all[2]->getName(100), "Delay 1 time");
    EXPECT_EQ(all[4]->getName(100), "Sync 1");
    EXPECT_EQ(all[46]->getName(100), "Delay 5 bypass");
    EXPECT_EQ(all[2]->getLabel(), "ms");

    const char* suffixes[] = {"_time", "_syncFactor", "_sync", "_dBgain", "_dBfeedback",
                              "_yaw",  "_pitch",      "_roll", "_bypass"};
    for (int tap = 0; tap < numTaps; ++tap)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(idOf(2 + 9 * tap + k), tapParameterId(tap, suffixes[k]));

    // A new instance plays tap 1 alone: 50 ms, -6 dB, feedback -60 dB.
    const auto value = [&](const juce::String& id) { return zu::testing::plainValue(store.parameters, id); };
    EXPECT_EQ(value("Delay0_time"), 50.0f);
    EXPECT_EQ(value("Delay0_dBgain"), -6.0f);
    EXPECT_EQ(value("Delay0_dBfeedback"), -60.0f);
    EXPECT_EQ(value("Delay0_syncFactor"), 4.0f);
    EXPECT_EQ(value("Delay0_bypass"), 0.0f);
    for (int tap = 1; tap < numTaps; ++tap)
        EXPECT_EQ(value(tapParameterId(tap, "_bypass")), 1.0f);

    // The time's skew is not symmetric: the middle of the slider is well
    // below 5 s.
    const auto range = store.parameters.getParameterRange("Delay0_time");
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 10000.0f * std::pow(0.5f, 1.0f / 0.4f), 0.5f);
    EXPECT_EQ(range.snapToLegalValue(20.833334f), 21.0f);
}

} // namespace
