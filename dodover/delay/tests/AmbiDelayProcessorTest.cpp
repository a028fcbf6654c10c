#include "delay/AmbiDelayAudioProcessor.h"
#include "delay/tests/StandInPlayHead.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's own count (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <limits>
#include <thread>

namespace
{

using zu::delay::AmbiDelayAudioProcessor;
using zu::delay::tapParameterId;

// The lines hold 10 s of 64 channels: at 1 kHz five of them take 13 MB
// (at 48 kHz 615 MB), and a millisecond is a sample.
constexpr double lowRate = 1000.0;
constexpr int blockSize = 64;

float gainOf(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

// First-order SN3D encoding of a plane wave, written out independently of
// the rotation engine: W, Y, Z, X.
std::array<float, 4> encodeFirstOrder(float azimuthDeg, float elevationDeg)
{
    const double az = azimuthDeg * juce::MathConstants<double>::pi / 180.0;
    const double el = elevationDeg * juce::MathConstants<double>::pi / 180.0;
    return {1.0f, (float)(std::sin(az) * std::cos(el)), (float)std::sin(el),
            (float)(std::cos(az) * std::cos(el))};
}

class DelayProcessor : public ::testing::Test
{
protected:
    void set(const juce::String& id, float value)
    {
        zu::testing::setPlainValue(processor->parameters, id, value);
    }
    float value(const juce::String& id) { return zu::testing::plainValue(processor->parameters, id); }

    // Tap synchronised to a note value of the stand-in play head, at 120 bpm.
    void syncTap(int tap, float syncFactor)
    {
        head.bpm = 120.0;
        processor->setPlayHead(&head);
        set(tapParameterId(tap, "_sync"), 1.0f);
        set(tapParameterId(tap, "_syncFactor"), syncFactor);
    }

    void prepare(double rate = lowRate, int block = blockSize)
    {
        processor->prepareToPlay(rate, block);
        preparedBlock = block;
    }

    // Runs a signal through the processor in blocks of the prepared size.
    template <typename T>
    juce::AudioBuffer<T> run(const juce::AudioBuffer<T>& signal, int block = 0)
    {
        auto result = signal;
        zu::testing::processInBlocks(*processor, result, block > 0 ? block : preparedBlock);
        return result;
    }

    static juce::AudioBuffer<float> silence(int samples)
    {
        juce::AudioBuffer<float> buffer(64, samples);
        buffer.clear();
        return buffer;
    }

    // Every sample of a channel matches, within a tolerance.
    static void expectChannel(const juce::AudioBuffer<float>& actual, int channel,
                              const std::function<float(int)>& expected, float tolerance, const char* what)
    {
        for (int s = 0; s < actual.getNumSamples(); ++s)
            ASSERT_NEAR(actual.getSample(channel, s), expected(s), tolerance)
                << what << ", channel " << channel << ", sample " << s;
    }

    zu::delay::testing::StandInPlayHead head;
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    std::unique_ptr<AmbiDelayAudioProcessor> processor = std::make_unique<AmbiDelayAudioProcessor>();
    int preparedBlock = blockSize;
};

TEST_F(DelayProcessor, IsTheFamilysDelayWithItsBusesAndState)
{
    EXPECT_EQ(processor->getName(), "ZuDelay");
    EXPECT_EQ(processor->maxOrder, 7);
    EXPECT_EQ(processor->numTaps, 5);
    EXPECT_EQ(processor->getTotalNumInputChannels(), 64);
    EXPECT_EQ(processor->getParameters().size(), 47);
    EXPECT_FALSE(processor->supportsDoublePrecisionProcessing());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_EQ(processor->parameters.state.getType().toString(), "zqDelayParams");
    EXPECT_TRUE(processor->checkBusesLayoutSupported(processor->getBusesLayout()));
}

// Defaults (tap 1 alone: 50 ms, -6 dB, feedback -60 dB), with the mix gains
// at their defaults and at their ends: wet -60 dB is 0.001, not silence.
TEST_F(DelayProcessor, PlaysTheFirstTapAsAFeedbackCombMixedWithTheDrySignal)
{
    struct Mix
    {
        float dryDb, wetDb;
    };
    for (const auto mix : {Mix{0.0f, 0.0f}, Mix{12.0f, -60.0f}, Mix{-60.0f, 12.0f}})
    {
        set("dryGain_dB", mix.dryDb);
        set("wetGain_dB", mix.wetDb);
        prepare();

        juce::AudioBuffer<float> x(64, 640);
        zu::testing::fillNoise(x, 0.5f, 41);
        const auto y = run(x);

        const float dry = gainOf(mix.dryDb), wet = gainOf(mix.wetDb);
        const float level = gainOf(-6.0f), feedback = gainOf(-60.0f);
        for (int ch : {0, 3, 17, 63})
            expectChannel(
                y, ch,
                [&](int t)
                {
                    double sum = dry * x.getSample(ch, t);
                    double repeat = wet * level;
                    for (int k = 1; t - 50 * k >= 0; ++k, repeat *= feedback)
                        sum += repeat * x.getSample(ch, t - 50 * k);
                    return (float)sum;
                },
                2.0e-5f * std::max(1.0f, dry + wet), "mix");
    }
}

// The rotation follows the line and its loop: every repeat of a wave from the
// front leaves from the left (yaw 90 degrees), none turns further.
TEST_F(DelayProcessor, RotatesEveryRepeatOnceOutsideTheFeedbackLoop)
{
    set("Delay0_yaw", 90.0f);
    set("Delay0_dBgain", 0.0f);
    set("Delay0_dBfeedback", -6.0f);
    prepare();

    const auto front = encodeFirstOrder(0.0f, 0.0f);
    const auto left = encodeFirstOrder(90.0f, 0.0f);
    auto x = silence(640);
    for (int ch = 0; ch < 4; ++ch)
        x.setSample(ch, 0, front[(size_t)ch]);

    const auto y = run(x);
    EXPECT_EQ(processor->detectedOrder.load(), 1);
    for (int k = 1; k <= 4; ++k)
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(y.getSample(ch, 50 * k), left[(size_t)ch] * std::pow(gainOf(-6.0f), (float)(k - 1)),
                        1.0e-5f)
                << "repeat " << k << " channel " << ch;
}

// An angle change glides over the next block: with the tap as a plain gain
// (0 ms), a steady wave from the front turns to the left sample by sample.
TEST_F(DelayProcessor, AnAngleChangeRampsOverOneBlock)
{
    set("Delay0_time", 0.0f);
    set("Delay0_dBgain", 0.0f);
    set("dryGain_dB", -60.0f);
    prepare();

    const auto front = encodeFirstOrder(0.0f, 0.0f);
    juce::AudioBuffer<float> x(64, blockSize);
    x.clear();
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill(x.getWritePointer(ch), front[(size_t)ch], blockSize);

    const float dry = gainOf(-60.0f);
    run(x);
    set("Delay0_yaw", 90.0f);
    const auto ramp = run(x);
    const auto after = run(x);

    for (int s = 0; s < blockSize; ++s)
    {
        const float progress = (float)s / (float)blockSize;
        EXPECT_NEAR(ramp.getSample(1, s), progress, 1.0e-5f) << s;              // Y grows
        EXPECT_NEAR(ramp.getSample(3, s), 1.0f - progress + dry, 1.0e-5f) << s; // X fades
        EXPECT_NEAR(after.getSample(1, s), 1.0f, 1.0e-5f) << s;
        EXPECT_NEAR(after.getSample(3, s), dry, 1.0e-5f) << s;
    }
}

TEST_F(DelayProcessor, FirstOrderMaterialOnSixtyFourChannelsLeavesTheRestDry)
{
    set("dryGain_dB", -6.0f);
    set("Delay0_dBfeedback", -3.0f);
    prepare();

    // Content above first order only on components the order search does not
    // examine (degree -n, 0, +n of each order are examined).
    juce::AudioBuffer<float> x(64, 640);
    zu::testing::fillNoise(x, 0.5f, 9);
    for (int ch = 4; ch < 64; ++ch)
        if (!(ch == 5 || ch == 7 || ch == 10 || ch == 11 || ch == 13 || ch == 14))
            x.clear(ch, 0, x.getNumSamples());

    const auto y = run(x);
    EXPECT_EQ(processor->detectedOrder.load(), 1);
    const float dry = gainOf(-6.0f);
    for (int ch = 4; ch < 64; ++ch)
        expectChannel(
            y, ch, [&](int t) { return dry * x.getSample(ch, t); }, 1e-6f, "above first order");
    EXPECT_GT(std::abs(y.getSample(0, 60) - dry * x.getSample(0, 60)), 1.0e-3f); // the tap plays on W
}

// Bypassing a tap freezes its line; switched back on, its repeats continue
// where they stopped. With every tap bypassed the output is dry only.
TEST_F(DelayProcessor, BypassFreezesATapAndResumesItsRepeats)
{
    set("Delay0_time", 100.0f);
    set("Delay0_dBgain", 0.0f);
    set("Delay0_dBfeedback", 0.0f);
    set("dryGain_dB", -6.0f);
    prepare();

    auto x = silence(3 * blockSize);
    x.setSample(0, 0, 1.0f);
    const auto before = run(x); // samples 0 to 191: the line stops at position 192
    EXPECT_NEAR(before.getSample(0, 100), 1.0f, 1e-6f);

    set("Delay0_bypass", 1.0f);
    juce::AudioBuffer<float> noise(64, 4 * blockSize);
    zu::testing::fillNoise(noise, 0.5f, 3);
    const auto bypassed = run(noise);
    const float dry = gainOf(-6.0f);
    for (int ch : {0, 1, 40, 63})
        expectChannel(
            bypassed, ch, [&](int t) { return dry * noise.getSample(ch, t); }, 1e-6f, "all bypassed");

    set("Delay0_bypass", 0.0f);
    const auto resumed = run(silence(4 * blockSize));
    // The frozen line holds the impulse at 0 and its repeat at 100: the next
    // repeat leaves when the line reaches position 200, 8 samples on.
    expectChannel(
        resumed, 0, [](int t) { return (t == 8 || t == 108 || t == 208) ? 1.0f : 0.0f; }, 1e-6f, "resumed");
}

// A tap switched on while audio streams gets its line from the message
// thread and plays from the block that receives it: its first echo is the
// echo of that block's input, earlier input has no echo in it, the other
// tap plays on untouched, and the audio thread allocates nothing.
TEST_F(DelayProcessor, ATapSwitchedOnWhileAudioStreamsGetsItsLineWithoutAllocating)
{
    set("Delay2_time", 30.0f);
    prepare();
    EXPECT_TRUE(processor->holdsLine(0));
    for (int tap = 1; tap < 5; ++tap)
        EXPECT_FALSE(processor->holdsLine(tap)) << "tap " << tap << " was never on";

    // The same settings with tap 3 left off throughout.
    AmbiDelayAudioProcessor reference;
    reference.parameters.replaceState(processor->parameters.copyState());
    reference.prepareToPlay(lowRate, blockSize);

    // Impulses on every channel in block 0, in block 2 (tap 3 on and waiting)
    // and in block 3, which receives the line, at 197.
    auto x = silence(10 * blockSize);
    for (int ch = 0; ch < 64; ++ch)
        for (int at : {10, 130, 197})
            x.setSample(ch, at, 1.0f);

    juce::AudioBuffer<float> y(64, x.getNumSamples()), expected(64, x.getNumSamples());
    juce::MidiBuffer midi;
    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<float> piece(64, blockSize), referencePiece(64, blockSize);
        for (int ch = 0; ch < 64; ++ch)
        {
            piece.copyFrom(ch, 0, x, ch, block * blockSize, blockSize);
            referencePiece.copyFrom(ch, 0, x, ch, block * blockSize, blockSize);
        }
        if (block == 2)
            set("Delay2_bypass", 0.0f);
        {
            zu::testing::AllocationGuard guard;
            processor->processBlock(piece, midi);
            EXPECT_EQ(guard.allocations(), 0u) << "block " << block;
        }
        reference.processBlock(referencePiece, midi);
        if (block == 2)
        {
            EXPECT_FALSE(processor->holdsLine(2)) << "the line comes from the message thread";
            processor->serviceTapLines();
        }
        for (int ch = 0; ch < 64; ++ch)
        {
            y.copyFrom(ch, block * blockSize, piece, ch, 0, blockSize);
            expected.copyFrom(ch, block * blockSize, referencePiece, ch, 0, blockSize);
        }
    }
    EXPECT_TRUE(processor->holdsLine(2));

    // Tap 3 alone: -6 dB at 227, its -60 dB feedback 30 samples later.
    const float level = gainOf(-6.0f), feedback = gainOf(-60.0f);
    for (int ch : {0, 5, 40, 63})
        expectChannel(
            y, ch,
            [&](int t)
            {
                const float tap3 = t == 227 ? level : t == 257 ? level * feedback : 0.0f;
                return expected.getSample(ch, t) + tap3;
            },
            1.0e-6f, "tap 3 switched on");
}

// A tap bypassed while its line holds sound keeps the line however long it
// stays off; once the line holds only silence (its repeats died out, or a
// reset emptied it) the tap gives it up, and switched on again it starts from
// silence with a new line.
TEST_F(DelayProcessor, ABypassedTapGivesUpItsLineOnlyWhenItHoldsNothingButSilence)
{
    set("Delay0_time", 100.0f);
    set("Delay0_dBfeedback", 0.0f); // repeats forever
    set("Delay1_bypass", 0.0f);
    set("Delay1_time", 20.0f);
    set("Delay1_dBfeedback", -60.0f); // the repeats underflow to zero within 20
    prepare();

    auto x = silence(blockSize);
    x.setSample(0, 0, 1.0f);
    run(x);
    set("Delay0_bypass", 1.0f);
    set("Delay1_bypass", 1.0f);
    const auto service = [&] { processor->serviceTapLines(); };

    // Off at once: both lines still hold the impulse.
    run(silence(4 * blockSize));
    service();
    EXPECT_TRUE(processor->holdsLine(0));
    EXPECT_TRUE(processor->holdsLine(1));

    // Tap 2 on until its line has come round over its last repeat (10 s + a
    // block at 1 kHz), then off: it gives the line up.
    set("Delay1_bypass", 0.0f);
    run(silence(10064 + 20 * 20 + blockSize));
    set("Delay1_bypass", 1.0f);
    juce::MidiBuffer midi;
    auto quiet = silence(blockSize);
    {
        zu::testing::AllocationGuard guard;
        processor->processBlock(quiet, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_FALSE(processor->holdsLine(1));
    EXPECT_TRUE(processor->holdsLine(0)) << "its repeats never die";
    service();

    // On again: silent until the new line arrives, then only the echoes of
    // what it heard since.
    set("Delay1_bypass", 0.0f);
    auto impulses = silence(3 * blockSize);
    impulses.setSample(0, 3, 1.0f);             // before the line arrives
    impulses.setSample(0, blockSize + 7, 1.0f); // after
    juce::AudioBuffer<float> first(64, blockSize), rest(64, 2 * blockSize);
    for (int ch = 0; ch < 64; ++ch)
    {
        first.copyFrom(ch, 0, impulses, ch, 0, blockSize);
        rest.copyFrom(ch, 0, impulses, ch, blockSize, 2 * blockSize);
    }
    first = run(first);
    service();
    rest = run(rest);
    expectChannel(
        first, 0, [&](int t) { return t == 3 ? 1.0f : 0.0f; }, 1e-6f, "waiting for the line");
    expectChannel(
        rest, 0,
        [&](int t) {
            return t == 7 ? 1.0f : t == 27 ? gainOf(-6.0f) : t == 47 ? gainOf(-6.0f) * gainOf(-60.0f) : 0.0f;
        },
        1e-6f, "new line");

    // A reset empties the lines: the bypassed tap 1 gives its line up too,
    // the tap that is on keeps its, and nothing allocates.
    {
        zu::testing::AllocationGuard guard;
        processor->reset();
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_FALSE(processor->holdsLine(0));
    EXPECT_TRUE(processor->holdsLine(1));
    service();
    set("Delay0_bypass", 0.0f);
    run(silence(blockSize));
    service();
    const auto afterReset = run(silence(4 * blockSize));
    EXPECT_EQ(afterReset.getMagnitude(0, 0, 4 * blockSize), 0.0f);
    EXPECT_TRUE(processor->holdsLine(0));
}

// Bytes the program holds on the heap now: the sanitizer's count in a
// sanitizer build (its allocator is not the C library's), else the C
// library's arena and mapped blocks.
std::size_t liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A tap switched on asks the message thread for a line; switched off again
// before the line arrives, it must send the line back to be freed, whether
// the next block or a reset comes first, round after round.
TEST_F(DelayProcessor, ALineThatArrivesForATapSwitchedOffAgainIsFreed)
{
    prepare();
    run(silence(blockSize));
    processor->serviceTapLines();
    const std::size_t lineBytes = 64 * (10000 + blockSize) * sizeof(float);
    const auto before = liveHeapBytes();

    juce::MidiBuffer midi;
    const auto block = [&]
    {
        auto buffer = silence(blockSize);
        zu::testing::AllocationGuard guard;
        processor->processBlock(buffer, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    };
    for (int round = 0; round < 4; ++round)
    {
        set("Delay3_bypass", 0.0f);
        block(); // asks for a line
        set("Delay3_bypass", 1.0f);
        processor->serviceTapLines(); // makes it for a tap that is off
        if (round % 2 == 0)
            block();
        else
            processor->reset();
        processor->serviceTapLines();
        EXPECT_FALSE(processor->holdsLine(3)) << round;
        const auto after = liveHeapBytes();
        EXPECT_LT(after, before + lineBytes / 2)
            << "round " << round << ": " << (double)(after - before) / (double)lineBytes << " lines kept";
    }
}

// An offline render cannot wait for the message thread: every tap has its
// line from the preparation, so a tap switched on mid-render plays the
// echo of the very block it was switched on in.
TEST_F(DelayProcessor, InAnOfflineRenderATapSwitchedOnPlaysAtOnce)
{
    processor->setNonRealtime(true);
    set("Delay0_bypass", 1.0f);
    set("Delay2_time", 30.0f);
    prepare();
    for (int tap = 0; tap < 5; ++tap)
        EXPECT_TRUE(processor->holdsLine(tap)) << tap;

    run(silence(2 * blockSize));
    set("Delay2_bypass", 0.0f);
    auto x = silence(2 * blockSize);
    x.setSample(0, 5, 1.0f);
    const auto y = run(x);
    expectChannel(
        y, 0,
        [](int t) {
            return t == 5 ? 1.0f : t == 35 ? gainOf(-6.0f) : t == 65 ? gainOf(-6.0f) * gainOf(-60.0f) : 0.0f;
        },
        1e-6f, "switched on offline");

    // Off and emptied, the lines stay for the rest of the render.
    set("Delay2_bypass", 1.0f);
    processor->reset();
    run(silence(blockSize));
    for (int tap = 0; tap < 5; ++tap)
        EXPECT_TRUE(processor->holdsLine(tap)) << tap;
}

TEST_F(DelayProcessor, SynchronisedTapsFollowTheHostTempo)
{
    syncTap(0, 12.0f); // one beat
    set("Delay0_dBgain", 0.0f);
    prepare();

    const auto echoAt = [&](int samples)
    {
        auto x = silence(samples + blockSize);
        x.setSample(0, 0, 1.0f);
        const auto y = run(x);
        for (int s = 1; s < y.getNumSamples(); ++s)
            if (std::abs(y.getSample(0, s)) > 0.5f)
                return s;
        return -1;
    };

    EXPECT_EQ(echoAt(500), 500); // 120 bpm, "1": 500 ms
    processor->publishSyncedTapTimes();
    EXPECT_EQ(value("Delay0_time"), 500.0f);

    head.bpm = 90.0;
    processor->reset();
    EXPECT_EQ(echoAt(667), 666);

    head.hasPosition = false; // no position: the last tempo stays
    processor->reset();
    EXPECT_EQ(echoAt(667), 666);

    head.hasPosition = true; // a position without a tempo: 120 bpm
    head.bpm = {};
    processor->reset();
    EXPECT_EQ(echoAt(500), 500);

    // 8 beats at 30 bpm would be 16 s: limited to the 10 s the line holds.
    head.bpm = 30.0;
    set("Delay0_syncFactor", 19.0f);
    processor->reset();
    EXPECT_EQ(echoAt(10000), 10000);
    // A tempo that is no tempo counts as none: 120 bpm, 8 beats are 4 s.
    for (double broken : {0.0, -120.0, std::numeric_limits<double>::quiet_NaN()})
    {
        head.bpm = broken;
        processor->reset();
        EXPECT_EQ(echoAt(4000), 4000) << broken;
    }
}

// At 6 kHz a 1/24 beat at 120 bpm (20.833334 ms) is 125 samples, while the
// parameter's step (21 ms) would be 126: the line takes the exact time.
TEST_F(DelayProcessor, ASynchronisedTimeOffTheParameterGridLandsOnItsExactSample)
{
    syncTap(0, 1.0f); // 1/24 beat
    set("Delay0_dBgain", 0.0f);
    prepare(6000.0, blockSize);

    auto x = silence(4 * blockSize);
    x.setSample(0, 0, 1.0f);
    const auto y = run(x);
    EXPECT_NEAR(y.getSample(0, 125), 1.0f, 1e-6f);
    EXPECT_EQ(y.getSample(0, 126), 0.0f);

    processor->publishSyncedTapTimes();
    EXPECT_EQ(value("Delay0_time"), 21.0f);

    // Sync off: the tap goes on with the time its parameter holds.
    set("Delay0_sync", 0.0f);
    processor->reset();
    const auto free = run(x);
    EXPECT_NEAR(free.getSample(0, 126), 1.0f, 1e-6f);
}

// A Linux host that gives the plug-in no run loop calls the edit controller
// on a thread of its own while JUCE runs the plug-in's message thread
// itself: a synchronised time set on that message thread would call the host
// back beside it. The processor's publishing thread sets it instead, and the
// store writes its tree on the message thread.
TEST_F(DelayProcessor, SynchronisedTimesReachTheParameterFromAThreadOfTheirOwn)
{
    struct ChangeThreads final : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> onMessageThread{0}, elsewhere{0};
        void parameterValueChanged(int, float) override
        {
            (juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere) += 1;
        }
        void parameterGestureChanged(int, bool) override {}
    } changes;

    auto* time = processor->parameters.getParameter("Delay0_time");
    time->addListener(&changes);
    syncTap(0, 4.0f); // 1/8 beat at 120 bpm: 62.5 ms
    prepare();
    run(silence(blockSize));
    for (int wait = 0; wait < 400 && value("Delay0_time") != 62.5f; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    time->removeListener(&changes);

    EXPECT_EQ(value("Delay0_time"), 62.5f);
    EXPECT_EQ(changes.onMessageThread.load(), 0);
    EXPECT_GE(changes.elsewhere.load(), 1);
    const auto state = processor->parameters.copyState();
    EXPECT_EQ((float)state.getChildWithProperty("id", "Delay0_time").getProperty("value"), 62.5f);
}

TEST_F(DelayProcessor, ABypassedSynchronisedTapPublishesOnlyOnReset)
{
    syncTap(2, 12.0f);
    prepare();
    processor->publishSyncedTapTimes();
    EXPECT_EQ(value("Delay2_time"), 500.0f); // published by the reset of prepareToPlay

    head.bpm = 60.0;
    run(silence(blockSize));
    processor->publishSyncedTapTimes();
    EXPECT_EQ(value("Delay2_time"), 500.0f); // bypassed: left alone

    processor->reset(); // with the tempo of the last block
    processor->publishSyncedTapTimes();
    EXPECT_EQ(value("Delay2_time"), 1000.0f);
}

// Hosts that stop calling a plug-in whose input is silent, and those that
// render a region with its tail, read how long the taps that are on ring.
TEST_F(DelayProcessor, ReportsTheTailOfTheTapsThatAreOnAsTheyChange)
{
    // Defaults: 50 ms at -60 dB, whose second repeat is the last within 60 dB.
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.1);
    set("Delay0_dBfeedback", -20.0f); // 4 repeats
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.2);

    set("Delay2_bypass", 0.0f);
    set("Delay2_time", 300.0f);
    set("Delay2_dBfeedback", -30.0f); // 3 repeats: the longest wins
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.9);

    syncTap(1, 12.0f); // one beat, -60 dB: 2 repeats, bypassed for now
    prepare();
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.9);
    set("Delay1_bypass", 0.0f);
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 1.0);
    head.bpm = 60.0;
    run(silence(blockSize));
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 2.0);

    set("Delay0_dBfeedback", 0.0f);
    EXPECT_EQ(processor->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    for (int tap = 0; tap < 5; ++tap)
        set(tapParameterId(tap, "_bypass"), 1.0f);
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
}

TEST_F(DelayProcessor, ResetEmptiesTheLinesAndIsSafeBeforePreparation)
{
    processor->reset(); // hosts do this before preparing
    juce::MidiBuffer midi;
    auto unprepared = silence(blockSize);
    unprepared.setSample(0, 0, 1.0f);
    processor->processBlock(unprepared, midi); // nothing to work in yet: silence
    EXPECT_EQ(unprepared.getSample(0, 0), 0.0f);

    prepare();
    auto x = silence(blockSize);
    x.setSample(0, 0, 1.0f);
    run(x);
    processor->reset();
    const auto y = run(silence(2 * blockSize));
    EXPECT_EQ(y.getMagnitude(0, 2 * blockSize), 0.0f);
}

// Blocks longer than prepared go through in prepared-size pieces, wide
// buffers are processed on the bus's channels, and nothing allocates.
TEST_F(DelayProcessor, LongBlocksAndWideBuffersAreSafeAndAllocationFree)
{
    set("Delay0_yaw", 30.0f);
    set("Delay1_bypass", 0.0f);
    set("Delay1_time", 7.5f);
    set("Delay1_pitch", -45.0f);
    set("Delay1_dBfeedback", -1.0f);
    prepare();

    juce::AudioBuffer<float> x(64, 1000);
    zu::testing::fillNoise(x, 0.5f, 77);
    const auto inPieces = run(x, blockSize);

    prepare();
    auto once = x;
    juce::MidiBuffer midi;
    {
        zu::testing::AllocationGuard guard;
        processor->processBlock(once, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    for (int ch : {0, 8, 63})
        for (int s = 0; s < 1000; ++s)
            ASSERT_EQ(once.getSample(ch, s), inPieces.getSample(ch, s)) << ch << " " << s;

    set("Delay0_yaw", -60.0f); // the next block ramps to the new angle
    {
        zu::testing::AllocationGuard guard;
        processor->processBlock(once, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_TRUE(zu::testing::allFinite(once));

    juce::AudioBuffer<float> wide(100, blockSize);
    zu::testing::fillNoise(wide, 0.5f, 2);
    processor->processBlock(wide, midi);
    EXPECT_TRUE(zu::testing::allFinite(wide));
    EXPECT_LE(processor->detectedOrder.load(), 7);
}

TEST_F(DelayProcessor, TheAnnouncedMaximumBlockChangesNothing)
{
    // Three taps with feedback and their own turns, in 64-sample blocks: the
    // same echoes whether the host announced 64 samples or 8192.
    const auto render = [this](int announced)
    {
        processor = std::make_unique<AmbiDelayAudioProcessor>();
        for (int tap = 0; tap < 3; ++tap)
        {
            set(tapParameterId(tap, "_bypass"), 0.0f);
            set(tapParameterId(tap, "_time"), 37.0f + 211.0f * (float)tap);
            set(tapParameterId(tap, "_dBfeedback"), -3.0f);
            set(tapParameterId(tap, "_yaw"), 40.0f * (float)tap - 30.0f);
        }
        juce::AudioBuffer<float> input(64, 3000);
        zu::testing::fillNoise(input, 0.5f, 12);
        for (int ch = 4; ch < 64; ++ch)
            input.clear(ch, 0, 1000); // first order at first: the detected order changes on the way
        return zu::testing::renderInBlocks(*processor, lowRate, announced, input, 64);
    };
    const auto small = render(64);
    const auto large = render(8192);
    EXPECT_EQ(zu::testing::largestDifference(small, large), 0.0f);
}

TEST_F(DelayProcessor, DoublePrecisionMatchesSinglePrecision)
{
    set("Delay0_yaw", 45.0f);
    set("Delay0_dBfeedback", -2.0f);
    set("Delay3_bypass", 0.0f);
    set("Delay3_time", 13.0f);
    set("Delay3_roll", 20.0f);
    prepare();

    juce::AudioBuffer<float> x(64, 640);
    zu::testing::fillNoise(x, 0.5f, 5);
    const auto singleResult = run(x);

    processor->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    prepare();
    juce::AudioBuffer<double> xd(64, 640);
    for (int ch = 0; ch < 64; ++ch)
        for (int s = 0; s < 640; ++s)
            xd.setSample(ch, s, x.getSample(ch, s));
    const auto doubleResult = run(xd);

    for (int ch : {0, 1, 2, 3, 10, 48, 63})
        for (int s = 0; s < 640; ++s)
            ASSERT_NEAR(doubleResult.getSample(ch, s), singleResult.getSample(ch, s), 1e-5) << ch << " " << s;
}

TEST_F(DelayProcessor, StateRoundTripsAndForeignBlocksAreIgnored)
{
    set("wetGain_dB", -12.5f);
    set("Delay3_time", 1234.5f);
    set("Delay4_bypass", 0.0f);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    set("wetGain_dB", 3.0f);
    set("Delay3_time", 10.0f);
    set("Delay4_bypass", 1.0f);
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ(value("wetGain_dB"), -12.5f);
    EXPECT_FLOAT_EQ(value("Delay3_time"), 1234.5f);
    EXPECT_EQ(value("Delay4_bypass"), 0.0f);

    auto xml = processor->parameters.copyState().createXml();
    xml->setTagName("zqGateParams");
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(*xml, foreign);
    set("Delay3_time", 10.0f);
    processor->setStateInformation(foreign.getData(), (int)foreign.getSize());
    EXPECT_FLOAT_EQ(value("Delay3_time"), 10.0f);
}

} // namespace
