/*
 * Drives the monitor processor as a host would, without an editor: bus layouts, the four
 * conversion methods, latency reports, gain ramps, sample rate changes, saved state and parameter
 * texts. Most tests set parameters, prepare, send blocks and then look at the first two channels
 * of the same buffer, where the stereo output replaces the input. Latency changes take a second
 * step, because a block merely leaves the new value and the message thread tells the listeners, so
 * tests that count notifications serve that thread after processing.
 */
#include "monitor/MonitorBuses.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

using Layout = juce::AudioProcessor::BusesLayout;

// An empty list gives a layout with no input bus at all, which the layout rule has to refuse as
// well.
Layout layoutOf(std::initializer_list<juce::AudioChannelSet> inputs, juce::AudioChannelSet output)
{
    Layout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add(set);
    layout.outputBuses.add(output);
    return layout;
}

TEST(MonitorBuses, OneSixtyFourChannelInputAndAStereoOutputInEveryWrapper)
{
    // The bus arrangement must not depend on the plug-in format, so the same checks run in both
    // host environments.
    for (const auto& environment : {vst3Host(), aaxHost()})
    {
        MonitorUnderTest monitor(environment);
        EXPECT_EQ(monitor->getName(), "ZuMonitor");
        ASSERT_EQ(monitor->getBusCount(true), 1);
        EXPECT_EQ(monitor->getBus(true, 0)->getName(), "7th Order input");
        EXPECT_EQ(monitor->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::ambisonic(7));
        ASSERT_EQ(monitor->getBusCount(false), 1);
        EXPECT_EQ(monitor->getBus(false, 0)->getName(), "Stereo Output");
        EXPECT_EQ(monitor->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE(monitor->checkBusesLayoutSupported(monitor->getBusesLayout()));
        // Order 7 needs (7 + 1) x (7 + 1) = 64 channels.
        EXPECT_EQ(ambisonicInputChannels(monitor->getBusesLayout()), 64);
        EXPECT_EQ(monitor->getLatencySamples(), 0);
    }
}

TEST(MonitorBuses, LayoutRuleWantsStereoOutAndAnAmbisonicInputOfOrderOneToSeven)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto ambi = [](int order) { return juce::AudioChannelSet::ambisonic(order); };
    struct Case
    {
        const char* name;
        Layout layout;
        bool supported;
    };
    // The discrete layouts have as many channels as orders 3 and 7 and are still refused: the kind
    // of channel set decides, not its size.
    const Case cases[] = {
        {"order 1 in", layoutOf({ambi(1)}, stereo), true},
        {"order 3 in", layoutOf({ambi(3)}, stereo), true},
        {"order 4 in", layoutOf({ambi(4)}, stereo), true},
        {"order 7 in", layoutOf({ambi(7)}, stereo), true},
        {"order 0 in", layoutOf({ambi(0)}, stereo), false},
        {"stereo in", layoutOf({stereo}, stereo), false},
        {"16 discrete in", layoutOf({juce::AudioChannelSet::discreteChannels(16)}, stereo), false},
        {"64 discrete in", layoutOf({juce::AudioChannelSet::discreteChannels(64)}, stereo), false},
        {"mono out", layoutOf({ambi(1)}, juce::AudioChannelSet::mono()), false},
        {"ambisonic out", layoutOf({ambi(1)}, ambi(1)), false},
        {"no input", layoutOf({}, stereo), false},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide the others; the name tells which
    // one failed.
    for (const auto& c : cases)
        EXPECT_EQ(isMonitorLayoutSupported(c.layout), c.supported) << c.name;
}

TEST(MonitorProcessor, FirstOrderInputWorksWithEveryMethod)
{
    for (float method : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        MonitorUnderTest monitor;
        auto layout = monitor->getBusesLayout();
        // Only the input bus is replaced; the output stays stereo, as the layout rule demands.
        layout.inputBuses.set(0, juce::AudioChannelSet::ambisonic(1));
        ASSERT_TRUE(monitor->setBusesLayout(layout));
        monitor.set("method", method);
        monitor->prepareToPlay(48000.0, 256);

        // Order 1 has 4 channels, more than the 2 outputs, so the buffer is as wide as the input.
        // It holds four blocks of 256.
        juce::AudioBuffer<float> buffer(monitor->getTotalNumInputChannels(), 256 * 4);
        ASSERT_EQ(buffer.getNumChannels(), 4);
        zu::testing::fillNoise(buffer, 0.5f, 3);
        monitor.process(buffer, 256);
        EXPECT_EQ(monitor->detectedOrder.load(), 1) << method;
        EXPECT_TRUE(zu::testing::allFinite(buffer));
        // The binaural method is held here to finite samples, the detected order and a silent
        // third channel, not to a level.
        if (method < 3.0f)
        {
            EXPECT_GT(buffer.getMagnitude(0, 0, buffer.getNumSamples()), 0.0f) << method;
        }
        // The noise put into channel 2 must be gone: channels beyond the stereo output come back
        // cleared.
        EXPECT_EQ(buffer.getMagnitude(2, 0, buffer.getNumSamples()), 0.0f);
    }
}

// Counts latency notifications alone; parameter changes and other processor changes pass without
// being counted.
struct LatencyListener : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};

TEST(MonitorProcessor, OnlyTheFirMethodReportsLatencyWithOneNotificationPerChange)
{
    MonitorUnderTest monitor;
    monitor.set("method", 1.0f);
    monitor->prepareToPlay(48000.0, 128);
    LatencyListener listener;
    // Added after the preparation, so that whatever it reports is not counted.
    static_cast<juce::AudioProcessor&>(*monitor).addListener(&listener);
    juce::AudioBuffer<float> buffer(64, 128);

    struct Step
    {
        float method;
        int latency;
        int notifications;
    };
    // The third number is a running total. Entering method 2 raises the latency from 0 to 128 (1),
    // repeating it adds nothing, and leaving it for 3 brings it back to 0 (2). The moves among 3,
    // 0 and 1 keep 0 and so stay silent.
    for (const auto& step : {Step{1, 0, 0}, Step{2, 128, 1}, Step{2, 128, 1}, Step{3, 0, 2}, Step{0, 0, 2},
                             Step{1, 0, 2}, Step{3, 0, 2}})
    {
        monitor.set("method", step.method);
        buffer.clear();
        monitor.process(buffer, 128);
        // Without this the latency left by the block would not yet have been told to the listener.
        monitor.serveMessageThread();
        EXPECT_EQ(monitor->getLatencySamples(), step.latency) << step.method;
        EXPECT_EQ(listener.latencyChanges, step.notifications) << step.method;
        EXPECT_EQ(monitor->currentMethod.load(), (int)step.method);
    }

    monitor.set("method", 2.0f);
    // A reset takes up the chosen method without a block and without serving the message thread:
    // the third notification has already arrived when the counter is read.
    monitor->reset();
    EXPECT_EQ(monitor->getLatencySamples(), 128);
    EXPECT_EQ(listener.latencyChanges, 3);
    static_cast<juce::AudioProcessor&>(*monitor).removeListener(&listener);
}

TEST(MonitorProcessor, TheHostHearsOfALatencyChangeOnTheMessageThreadOnly)
{
    // The wrappers lock and may allocate when told of a latency change: the
    // audio thread leaves the value and the processor's timer tells.
    struct ThreadRecorder : LatencyListener
    {
        // Atomic because a wrong notification would arrive on the audio thread while the test
        // reads the counter on its own.
        std::atomic<int> offMessageThread{0};
        void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.latencyChanged && !juce::MessageManager::existsAndIsCurrentThread())
                ++offMessageThread;
            LatencyListener::audioProcessorChanged(p, details);
        }
    };

    MonitorUnderTest monitor;
    monitor.set("method", 1.0f);
    monitor->prepareToPlay(48000.0, 128);
    ThreadRecorder listener;
    static_cast<juce::AudioProcessor&>(*monitor).addListener(&listener);

    monitor.set("method", 2.0f);
    // The block runs on a real second thread; on the test's own thread, which is the message
    // thread, a direct call from the audio code would go unnoticed.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(64, 128);
            buffer.clear();
            juce::MidiBuffer midi;
            monitor->processBlock(buffer, midi);
        });
    // Joined before the message loop runs, so the first check sees just what happened during the
    // block.
    audio.join();
    EXPECT_EQ(listener.offMessageThread.load(), 0);

    // Polls for up to 5 seconds, because the timer needs the message loop to run. If the
    // notification never comes, the loop ends and the count below fails instead of the test
    // hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (listener.latencyChanges == 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        zu::testing::dispatchPendingMessages();
        juce::Thread::sleep(5);
    }
    EXPECT_EQ(listener.latencyChanges, 1);
    EXPECT_EQ(monitor->getLatencySamples(), 128);
    EXPECT_EQ(listener.offMessageThread.load(), 0);
    static_cast<juce::AudioProcessor&>(*monitor).removeListener(&listener);
}

TEST(MonitorProcessor, TheAnnouncedMaximumBlockSizeDoesNotChangeTheSound)
{
    // Hosts announce far longer blocks than they send; the sound must not
    // depend on the announcement.
    juce::AudioBuffer<float> signal(1, 4096);
    zu::testing::fillNoise(signal, 0.5f, 31);
    const auto input = encodePlaneWave(signal, 64, 7, 50.0, -10.0);
    // Checks the FIR and the binaural method, with a full order 7 signal.
    for (float method : {2.0f, 3.0f})
    {
        MonitorUnderTest small, large;
        small.set("method", method);
        large.set("method", method);
        small->prepareToPlay(48000.0, 64);
        large->prepareToPlay(48000.0, 8192);
        auto a = input, b = input;
        // Both receive blocks of 64 samples; they differ only in the announced maximum, 64 against
        // 8192.
        small.process(a, 64);
        large.process(b, 64);
        // Two silent outputs would be equal too, so the comparison needs proof of sound first.
        EXPECT_GT(a.getMagnitude(0, 0, 4096), 0.0f) << method;
        // Compared exactly, without tolerance. ASSERT stops at the first difference instead of
        // reporting thousands.
        for (int ch : {0, 1})
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << method << " " << ch << " " << i;
    }
}

TEST(MonitorProcessor, GainChangesRampOverOneBlockThenHold)
{
    MonitorUnderTest monitor;
    monitor.set("method", 0.0f);
    monitor->prepareToPlay(48000.0, 100);

    // W alone at a constant 1 comes out as 0.5 on both ears with method 0, so the output shows the
    // gain curve directly.
    auto constantW = []
    {
        juce::AudioBuffer<float> buffer(64, 100);
        buffer.clear();
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 1.0f, 100);
        return buffer;
    };

    auto first = constantW();
    // Plays one block at the default gain, which gives the ramp its starting point.
    monitor.process(first, 100);
    EXPECT_FLOAT_EQ(first.getSample(0, 99), 0.5f);

    monitor.set("gain_dB", -6.0f);
    // dB to a linear factor, 0.05 being 1 / 20: -6 dB gives about 0.5012.
    const float g = std::pow(10.0f, -6.0f * 0.05f);
    auto ramp = constantW();
    monitor.process(ramp, 100);
    for (int i : {0, 1, 50, 99})
    {
        // The ramp starts at the old gain and moves a hundredth of the way per sample: 0.5 at i =
        // 0, about 0.3753 at i = 50 and 0.2531 at i = 99. The target 0.2506 is reached with the
        // next block.
        const float expected = 0.5f * (1.0f + (float)i * (g - 1.0f) / 100.0f);
        EXPECT_NEAR(ramp.getSample(0, i), expected, 1e-6f) << i;
        EXPECT_NEAR(ramp.getSample(1, i), expected, 1e-6f) << i;
    }
    EXPECT_GT(ramp.getSample(0, 99), 0.5f * g); // one step short of the target

    auto held = constantW();
    monitor.process(held, 100);
    for (int i : {0, 99})
        EXPECT_FLOAT_EQ(held.getSample(0, i), 0.5f * g) << i;
}

TEST(MonitorProcessor, UnsupportedRateKeepsWorkingAndASupportedOneRestoresTheFirMethod)
{
    MonitorUnderTest monitor;
    monitor.set("method", 2.0f);
    monitor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(monitor->isSupportedSampleRate.load());

    // The same processor is prepared again, as when a host changes its rate. The rate is
    // remembered although it is unsupported.
    monitor->prepareToPlay(22050.0, 512);
    EXPECT_FALSE(monitor->isSupportedSampleRate.load());
    EXPECT_EQ(monitor->preparedSampleRate.load(), 22050.0);
    for (float method : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        monitor.set("method", method);
        juce::AudioBuffer<float> buffer(64, 2048);
        // Noise goes through every method here, which also gives anything that could linger into
        // the next preparation a chance to do so.
        zu::testing::fillNoise(buffer, 0.5f, 8);
        monitor.process(buffer, 512);
        EXPECT_TRUE(zu::testing::allFinite(buffer)) << method;
    }

    monitor.set("method", 2.0f);
    monitor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(monitor->isSupportedSampleRate.load());
    EXPECT_EQ(monitor->preparedSampleRate.load(), 48000.0);
    // A block of 512 is long enough to hold the response at sample 128, the latency of the FIR
    // method.
    juce::AudioBuffer<float> impulse(64, 512);
    impulse.clear();
    impulse.setSample(1, 0, 1.0f);
    monitor.process(impulse, 512);
    // The impulse on channel 1 reaches the left ear 128 samples later at about 0.4635. The narrow
    // tolerance also shows that no noise from the unsupported rate is left in the filters.
    EXPECT_NEAR(impulse.getSample(0, 128), 0.5f * std::sqrt(2.0f) * 0.6555f, 1e-6f);
}

TEST(MonitorProcessor, LongBlocksAreSlicedAndFilterStatesSurvivePreparation)
{
    juce::AudioBuffer<float> input(64, 3000);
    zu::testing::fillNoise(input, 0.5f, 21);

    MonitorUnderTest whole, pieces;
    for (auto* m : {&whole, &pieces})
    {
        // The IIR method carries its state from sample to sample, so a slip at a slice boundary
        // would show in everything after it.
        m->set("method", 1.0f);
        (*m)->prepareToPlay(48000.0, 512);
    }

    auto a = input;
    whole.process(a, 3000); // longer than prepared: sliced inside
    auto b = input;
    pieces.process(b, 512);
    for (int ch : {0, 1})
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << ch << " " << i;

    // A new preparation and a reset keep the IIR states: the continuation
    // equals that of a processor that was never re-prepared.
    auto c = input, d = input;
    // Only this processor is prepared again. The other goes on undisturbed as the reference, and
    // the loop above has shown that both start from the same output.
    whole->prepareToPlay(48000.0, 512);
    whole.process(c, 512);
    pieces.process(d, 512);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(c.getSample(0, i), d.getSample(0, i)) << i;
}

TEST(MonitorProcessor, ProcessingAllocatesNothingInAnyMethodOrAcrossSwitches)
{
    MonitorUnderTest monitor;
    monitor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(64, 256);
    juce::MidiBuffer midi;
    LatencyListener listener;
    static_cast<juce::AudioProcessor&>(*monitor).addListener(&listener);

    for (float method : {0.0f, 1.0f, 2.0f, 3.0f, 2.0f, 0.0f})
    {
        monitor.set("method", method);
        // The gain moves along with the method (-3 dB for 1, -9 dB for 3), so the gain ramp is
        // covered by the allocation check too.
        monitor.set("gain_dB", -3.0f * method);
        for (int block = 0; block < 8; ++block)
        {
            zu::testing::fillNoise(buffer, 0.5f, (std::uint32_t)block);
            // Opened after the noise is filled and closed with each block, so that the test's own
            // work is not counted.
            zu::testing::AllocationGuard guard;
            monitor->processBlock(buffer, midi);
            EXPECT_EQ(guard.allocations(), 0u) << method;
        }
        EXPECT_TRUE(zu::testing::allFinite(buffer));
        // Kept outside the guard, because telling listeners of a latency change may allocate.
        monitor.serveMessageThread();
    }
    EXPECT_EQ(listener.latencyChanges, 4); // 1 -> 2, 2 -> 3, 3 -> 2, 2 -> 0
    static_cast<juce::AudioProcessor&>(*monitor).removeListener(&listener);
}

TEST(MonitorProcessor, ABlockBeforeAnyPreparationComesBackSilent)
{
    // Nothing stops a host from processing before it has prepared the
    // plug-in.
    MonitorUnderTest monitor;
    juce::AudioBuffer<float> buffer(64, 512);
    zu::testing::fillNoise(buffer, 0.5f, 21);
    juce::MidiBuffer midi;
    {
        zu::testing::AllocationGuard guard;
        // processBlock is called directly with no prepareToPlay before it; coping with that must
        // not cost an allocation either.
        monitor->processBlock(buffer, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    // Covers all 64 channels. The input was noise, so silence means that the buffer was actively
    // cleared.
    EXPECT_EQ(buffer.getMagnitude(0, 512), 0.0f);
}

TEST(MonitorProcessor, StateKeepsParametersAndRootPropertiesAndIgnoresForeignBlocks)
{
    MonitorUnderTest source;
    // A new processor starts with the default set, an empty path and the binaural method. The
    // later checks rely on the values set below being different from these.
    EXPECT_TRUE((bool)source->parameters.state.getProperty("defaultHRTF"));
    EXPECT_EQ(source->parameters.state.getProperty("customHRTFPath").toString(), "");
    EXPECT_EQ(source->parameters.state.getProperty("currentHRTF").toString(),
              "Google Resonance (YouTube360)");
    EXPECT_EQ(source->parameters.getParameter("method")->getCurrentValueAsText(), "Binaural");

    source.set("method", 1.0f);
    source.set("gain_dB", -12.5f);
    source->parameters.state.setProperty("customHRTFPath", "/tmp/Subject01.sofa", nullptr);
    source->parameters.state.setProperty("currentHRTF", "Subject01", nullptr);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);
    // JUCE puts an 8-byte header (a marker and the text's length) before the XML, hence the
    // offset.
    EXPECT_EQ(juce::String::fromUTF8((const char*)saved.getData() + 8).substring(0, 17),
              "<?xml version=\"1.");

    // A fresh processor holds the defaults, so the values found in it can only come from the saved
    // block.
    MonitorUnderTest target;
    target->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(target->parameters.getParameter("method")->getCurrentValueAsText(), "UHJ Super Stereo (IIR)");
    EXPECT_FLOAT_EQ(zu::testing::plainValue(target->parameters, "gain_dB"), -12.5f);
    EXPECT_EQ(target->parameters.state.getProperty("customHRTFPath").toString(), "/tmp/Subject01.sofa");
    EXPECT_EQ(target->parameters.state.getProperty("currentHRTF").toString(), "Subject01");
    EXPECT_TRUE((bool)target->parameters.state.getProperty("defaultHRTF"));

    // A well-formed block with another root tag that carries a property of the same name: if the
    // tag were not checked, "other" would replace the current set.
    juce::XmlElement gate("zqGateParams");
    gate.setAttribute("currentHRTF", "other");
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(gate, foreign);
    target->setStateInformation(foreign.getData(), (int)foreign.getSize());
    EXPECT_EQ(target->parameters.state.getProperty("currentHRTF").toString(), "Subject01");
    // The tree must also keep its own type, or the states it saves later would carry the foreign
    // tag.
    EXPECT_EQ(target->parameters.state.getType().toString(), "zqMonitorParams");
}

TEST(MonitorParameters, MethodTextsAndRanges)
{
    // This parameter text differs from the editor's box, which calls the same method "Cardioid
    // decode".
    EXPECT_EQ(methodToText(0.0f, 0), "Stereo Decode");
    // The value is cut to its whole part, not rounded: 1.9 still names method 1.
    EXPECT_EQ(methodToText(1.9f, 0), "UHJ Super Stereo (IIR)");
    EXPECT_EQ(methodToText(2.0f, 0), "UHJ Super Stereo (FIR)");
    EXPECT_EQ(methodToText(3.0f, 0), "Binaural");
    // A value past the last method gives an empty text.
    EXPECT_EQ(methodToText(4.0f, 0), "");

    MonitorUnderTest monitor;
    auto* gain = monitor->parameters.getParameter("gain_dB");
    ASSERT_NE(gain, nullptr);
    // The ends of the range are part of what hosts rely on: automation is stored as a fraction of
    // it, so moving an end would change the gain of existing projects.
    EXPECT_EQ(gain->getNormalisableRange().start, -60.0f);
    EXPECT_EQ(gain->getNormalisableRange().end, 24.0f);
    EXPECT_EQ(gain->getLabel(), "dB");
    EXPECT_EQ(gain->getName(100), "Gain");
    EXPECT_EQ(monitor->parameters.getParameter("method")->getName(100), "Conversion Method");
}

} // namespace
