/*
 * Drives the background conversion of SOFA files through the processor and, in the last test,
 * through a worker built by hand. A request leads to flags that the tests poll: busy while the
 * conversion runs, done once it has ended, well or badly. Taking the outcome or cancelling brings
 * the flags back to idle, after which a new request is accepted. Tests that interrupt a long KEMAR
 * conversion then look on disk for a partial set and for files left in staging.
 */
#include "monitor/tests/MonitorTestSupport.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/SanitisedBuild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using Clock = std::chrono::steady_clock;

// Counts the CPU time of all threads of the process together, so a worker spinning in the
// background shows up here, while a sleeping one adds almost nothing.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Tests the condition before the deadline, so one that already holds returns true at once whatever
// the limit. False means it was still unmet after the limit; callers have to check the result, as
// nothing is reported here.
template <typename Condition>
bool waitFor(Condition&& condition, double seconds)
{
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Loads the flags one after another, not as one snapshot, so the answer is meaningful only while
// no conversion is changing them, as after a take or a cancel.
bool idle(const Rera2zozadeAudioProcessor& p)
{
    return !p.sofaRequest.load() && !p.sofaBusy.load() && !p.sofaDone.load();
}

TEST(SofaConversionWorker, ConvertsARequestedFileAndHandsTheOutcomeOverOnce)
{
    ScopedTempFolder temp;
    MonitorUnderTest monitor(vst3Host(), temp.folder);
    EXPECT_EQ(threadsNamed("SofaProcess"), 0) << "not started before a request";
    EXPECT_FALSE(monitor->takeFinishedSofaConversion().has_value());

    ASSERT_TRUE(monitor->requestSofaConversion(testSofa("quiet.sofa")));
    EXPECT_FALSE(monitor->requestSofaConversion(testSofa("sphere.sofa"))) << "one at a time";
    ASSERT_TRUE(waitFor([&] { return monitor->sofaDone.load(); }, 60.0));
    // Read straight after done turned true, so the worker must have cleared busy and request by
    // the time it sets done.
    EXPECT_FALSE(monitor->sofaBusy.load());
    EXPECT_FALSE(monitor->sofaRequest.load());
    EXPECT_EQ(monitor->sofaResult.load(), (int)SofaConversionResult::converted);
    EXPECT_FALSE(monitor->requestSofaConversion(testSofa("sphere.sofa")))
        << "not before the outcome is taken";

    // Done but not yet taken, the conversion's thread has ended: nothing
    // spins while the outcome waits.
    EXPECT_TRUE(waitFor([] { return threadsNamed("SofaProcess") == 0; }, 2.0));
    const double cpu = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A thread spinning through the sleep would add about 0.3 s; the limit allows a tenth of that
    // for the whole process.
    EXPECT_LT(processCpuSeconds() - cpu, 0.03) << "seconds of CPU while idle for 0.3 s";

    const auto outcome = monitor->takeFinishedSofaConversion();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->setName, "quiet");
    EXPECT_EQ(outcome->scale, 1.0f);
    EXPECT_TRUE(idle(*monitor));
    EXPECT_FALSE(monitor->isSofaWorkerRunning()) << "stopped once the outcome is taken";
    // The system lists a thread a moment after it has returned.
    EXPECT_TRUE(waitFor([] { return threadsNamed("SofaProcess") == 0; }, 2.0));
    EXPECT_FALSE(monitor->takeFinishedSofaConversion().has_value()) << "once";
    EXPECT_TRUE(monitor->getHrtfStorage().isCompleteSet("quiet"));

    // The next request starts the worker again; the set plays.
    ASSERT_TRUE(monitor->requestSofaConversion(testSofa("sphere.sofa")));
    ASSERT_TRUE(waitFor([&] { return monitor->sofaDone.load(); }, 60.0));
    const auto second = monitor->takeFinishedSofaConversion();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->succeeded());
    // sphere.sofa has left responses peaking at up to 1.25 and comes out with a scale below 1,
    // where quiet.sofa kept exactly 1.
    EXPECT_LT(second->scale, 1.0f);

    monitor.set("method", 3.0f);
    monitor->parameters.state.setProperty("currentHRTF", "sphere", nullptr);
    monitor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(monitor->hrtfAvailable.load());
    juce::AudioBuffer<float> click(1, 512);
    click.clear();
    click.setSample(0, 0, 1.0f);
    auto buffer = encodePlaneWave(click, 64, 7, 30.0, 0.0);
    monitor.process(buffer, 512);
    EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.01f);
}

TEST(SofaConversionWorker, AFailedConversionIsReportedAndLeavesNoSet)
{
    ScopedTempFolder temp;
    MonitorUnderTest monitor(vst3Host(), temp.folder);
    ASSERT_TRUE(monitor->requestSofaConversion(testSofa("ring.sofa")));
    // Done is raised for a failure as well, so the same wait serves both outcomes and the result
    // tells them apart.
    ASSERT_TRUE(waitFor([&] { return monitor->sofaDone.load(); }, 60.0));
    EXPECT_EQ(monitor->sofaResult.load(), (int)SofaConversionResult::sofaRejected);
    const auto outcome = monitor->takeFinishedSofaConversion();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->succeeded());
    EXPECT_EQ(outcome->setName, "ring");
    EXPECT_TRUE(outcome->reason.contains("surround")) << outcome->reason;
    EXPECT_FALSE(HrtfStorage(temp.folder).setsFolder().getChildFile("ring").exists());
}

// KEMAR's conversion takes seconds: long enough to be caught in the middle.
struct ConvertingKemar
{
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed step here is
    // recorded and the test goes on.
    ConvertingKemar()
    {
        EXPECT_TRUE(monitor->requestSofaConversion(kemarSofa()));
        EXPECT_TRUE(waitFor([&] { return monitor->sofaBusy.load(); }, 5.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // If the conversion were already over, its finished set would make the later checks fail
        // for another reason; this check names the cause.
        EXPECT_TRUE(monitor->sofaBusy.load()) << "still converting";
    }

    // Opens its own storage on the folder, so it also works once the processor has been destroyed.
    void expectNoSetAndNoWorker() const
    {
        const HrtfStorage storage(temp.folder);
        EXPECT_FALSE(storage.setsFolder().getChildFile("MIT_KEMAR_normal_pinna").exists());
        EXPECT_EQ(storage.stagingFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        EXPECT_TRUE(waitFor([] { return threadsNamed("SofaProcess") == 0; }, 2.0));
    }

    // Declared before the monitor, which is built with its folder, and therefore destroyed after
    // it.
    ScopedTempFolder temp;
    MonitorUnderTest monitor{vst3Host(), temp.folder};
};

TEST(SofaConversionWorker, DestroyingTheProcessorDuringAConversionStopsItPromptlyAndLeavesNoSet)
{
    ConvertingKemar kemar;
    const auto started = Clock::now();
    // Destroyed by hand, not at the end of the scope, so that it can be timed and the folder
    // inspected while it still exists.
    kemar.monitor.processor.reset();
    const std::chrono::duration<double> took = Clock::now() - started;
    std::cout << "Destroying the processor mid-conversion took " << took.count() * 1000.0 << " ms\n";
    EXPECT_LT(took.count(), zu::sanitisedBuild ? 0.4 : 0.1) << "seconds";
    kemar.expectNoSetAndNoWorker();
}

TEST(SofaConversionWorker, CancellingAConversionLeavesNoSetAndTheHandOverIdle)
{
    ConvertingKemar kemar;
    auto& monitor = kemar.monitor;
    const auto started = Clock::now();
    monitor->cancelSofaConversion();
    const std::chrono::duration<double> took = Clock::now() - started;
    EXPECT_LT(took.count(), 0.01) << "seconds: cancelling never waits";
    // Idle includes done being clear: a cancelled conversion leaves no outcome waiting, and the
    // stop shows in the result value instead.
    EXPECT_TRUE(idle(*monitor));
    EXPECT_EQ(monitor->sofaResult.load(), (int)SofaConversionResult::stopped);
    EXPECT_FALSE(monitor->isSofaWorkerRunning());
    kemar.expectNoSetAndNoWorker();

    ASSERT_TRUE(monitor->requestSofaConversion(testSofa("quiet.sofa")));
    ASSERT_TRUE(waitFor([&] { return monitor->sofaDone.load(); }, 60.0));
    EXPECT_TRUE(monitor->takeFinishedSofaConversion()->succeeded());
}

// Stopped at any moment of a conversion (reading, preparing, loading a
// rate, rendering, writing), a conversion ends within 100 ms.
TEST(SofaConversionWorker, AStopAtAnyMomentOfAConversionEndsItWithinAHundredMilliseconds)
{
    double worst = 0.0;
    // The delays reach from a worker hardly started to one over a second into its work. Each pass
    // has its own folder and worker, so none sees another's files.
    for (const int after : {1, 20, 60, 150, 300, 500, 800, 1100, 1300})
    {
        SCOPED_TRACE(after);
        ScopedTempFolder temp;
        // Declared ahead of the worker, like the storage, so that both outlive it.
        SofaHandOver handOver;
        const HrtfStorage storage(temp.folder);
        SofaConversionWorker worker(handOver, storage);
        ASSERT_TRUE(worker.request(kemarSofa()));
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        const auto started = Clock::now();
        const bool ended = worker.stop(1000);
        const std::chrono::duration<double> took = Clock::now() - started;
        EXPECT_TRUE(ended);
        worst = std::max(worst, took.count());
        // A sanitiser makes every step several times slower.
        EXPECT_LT(took.count(), zu::sanitisedBuild ? 0.4 : 0.1) << "seconds";
        EXPECT_FALSE(worker.isRunning());
        // Whole or not there (a conversion may finish before the stop).
        EXPECT_EQ(storage.setsFolder().getChildFile("MIT_KEMAR_normal_pinna").exists(),
                  storage.isCompleteSet("MIT_KEMAR_normal_pinna"));
        EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
    }
    std::cout << "Longest stop of a KEMAR conversion: " << worst * 1000.0 << " ms\n";
}

} // namespace
