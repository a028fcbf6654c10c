// The SOFA reader program on its own (its netCDF reading, in this process)
// and through the module's runner (readSofaFile), with stand-ins that crash,
// hang or hog memory.

#include "monitor/sofa/SofaReaderProcess.h"
#include "monitor/sofareader/SofaNetcdfReader.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/SanitisedBuild.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <thread>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using Clock = std::chrono::steady_clock;

juce::String misbehaving(const char* behaviour)
{
    return juce::File(ZU_MISBEHAVING_READERS)
        .getChildFile(juce::String("reader-") + behaviour)
        .getFullPathName();
}

TEST(SofaReader, ReadsTheTestSphereAsItsScriptWroteIt)
{
    const auto outcome = readSofaFile(testSofa("sphere.sofa"));
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(outcome.measurements.has_value()) << outcome.reason;
    const auto& s = *outcome.measurements;
    EXPECT_EQ(s.measurements, 26u);
    EXPECT_EQ(s.samples, 32u);
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_EQ(s.listenerPositions, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.listenerViews, (std::vector<double>{1.0, 0.0, 0.0}));
    EXPECT_EQ(s.listenerUps, (std::vector<double>{0.0, 0.0, 1.0}));
    EXPECT_EQ(s.delays, (std::vector<double>{0.0, 0.0}));

    // The script's directions: the 26 neighbours of the origin's grid cell,
    // at 1.2 m; left (1 + m / 100) at sample 3 and 0.25 at 7, right 0.5 at 5.
    std::uint64_t m = 0;
    // The nesting, with z running fastest, is the order of the measurements in the file, so m may
    // advance only for cells that are kept. The 27 cells less the centre give m = 0 to 25. The
    // first is (-1, -1, -1) with length 1.732, so each of its coordinates is -1.2 / 1.732 =
    // -0.693.
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
            {
                // The centre has no direction, and its length of 0 would be the divisor below.
                if (x == 0 && y == 0 && z == 0)
                    continue;
                const double length = std::sqrt(double(x * x + y * y + z * z));
                EXPECT_NEAR(s.sourcePositions[3 * m], 1.2 * x / length, 1e-6) << m;
                EXPECT_NEAR(s.sourcePositions[3 * m + 1], 1.2 * y / length, 1e-6) << m;
                EXPECT_NEAR(s.sourcePositions[3 * m + 2], 1.2 * z / length, 1e-6) << m;
                // Compared without a tolerance: the sum is made in double and rounded to float
                // once. Measurement 25, the last, expects 1.25.
                EXPECT_EQ(s.response(m, 0)[3], float(1.0 + double(m) / 100.0));
                EXPECT_EQ(s.response(m, 0)[7], 0.25f);
                EXPECT_EQ(s.response(m, 1)[5], 0.5f);
                ++m;
            }
    // Shows that a reader process did run and was measured; the refusals before a start report 0
    // here.
    EXPECT_GT(outcome.readerPeakBytes, 0u);
}

// libmysofa, an independent reader of the same file, as a reference.
TEST(SofaReader, ReadsDebiansKemarAsLibmysofaDoes)
{
    const auto outcome = readSofaFile(kemarSofa());
    ASSERT_TRUE(outcome.measurements.has_value()) << outcome.reason;
    const auto& s = *outcome.measurements;

    int error = 0;
    // The deleter frees the library's data also when one of the assertions below leaves the test
    // early.
    const std::unique_ptr<MYSOFA_HRTF, void (*)(MYSOFA_HRTF*)> hrtf(
        mysofa_load(kemarSofa().toRawUTF8(), &error), mysofa_free);
    ASSERT_NE(hrtf, nullptr);
    // Must come before the positions are compared: the module's are x, y, z in metres, while a
    // SOFA file may hold azimuth, elevation and distance.
    mysofa_tocartesian(hrtf.get());
    // Both counts are asserted before the loops, which take their bounds from the module's result
    // but also index the library's arrays.
    ASSERT_EQ(s.measurements, hrtf->M);
    ASSERT_EQ(s.samples, hrtf->N);
    EXPECT_EQ(s.sampleRate, (double)hrtf->DataSamplingRate.values[0]);
    for (std::uint64_t i = 0; i < 3 * s.measurements; ++i)
        ASSERT_NEAR(s.sourcePositions[i], hrtf->SourcePosition.values[i], 1e-5) << i;
    // Responses are compared exactly, as they are only read and stored, whereas the positions
    // above get a tolerance for the rounding of their conversion. Both arrays are flat, so this
    // also checks the order of measurements, ears and samples.
    for (std::uint64_t i = 0; i < s.responses.size(); ++i)
        ASSERT_EQ(s.responses[i], hrtf->DataIR.values[i]) << i;
}

TEST(SofaReader, PathsThatAreNotRegularFilesAreRefusedWithoutBeingRead)
{
    ScopedTempFolder temp;
    const auto fifo = temp.folder.getChildFile("pipe.sofa");
    // Opening a pipe for reading waits until something opens it for writing, which nothing does
    // here. A check that opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto empty = temp.folder.getChildFile("empty.sofa");
    ASSERT_TRUE(empty.create());
    struct Case
    {
        juce::String path;
        const char* reason;
    };
    // The path's kind has to be found without reading it: /dev/zero never ends, and the pipe never
    // begins.
    const Case cases[] = {
        {"", "No such file"},
        {temp.folder.getChildFile("missing.sofa").getFullPathName(), "No such file"},
        {temp.folder.getFullPathName(), "is a folder"},
        {fifo.getFullPathName(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {empty.getFullPathName(), "empty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.toStdString());
        const auto outcome = readSofaFile(c.path);
        EXPECT_FALSE(outcome.measurements.has_value());
        EXPECT_TRUE(outcome.reason.contains(c.reason)) << outcome.reason;
        // Together with the peak of 0 bytes this shows that the refusal came before a reader was
        // started, not from its time limit.
        EXPECT_LT(outcome.seconds, 0.1);
        EXPECT_EQ(outcome.readerPeakBytes, 0u) << "no reader started";
    }

    // The SOFA file is a good one, so the reason can only concern the program, which does not
    // exist in the fresh folder.
    SofaReaderSettings nowhere;
    nowhere.program = temp.folder.getChildFile("ZuSofaReader");
    EXPECT_TRUE(readSofaFile(testSofa("sphere.sofa"), {}, nowhere).reason.contains("is missing"));
}

TEST(SofaReader, AReaderThatCrashesHangsOrHogsMemoryIsARefusalWithinItsLimits)
{
    struct Case
    {
        const char* behaviour;
        const char* reason;
    };
    // The reasons are matched as parts of the message. "hog" leaves the signal's number open,
    // while "crash" must name 11, a segmentation fault.
    const Case cases[] = {
        {"crash", "the reader crashed on it (signal 11)"},
        {"spin", "took longer than 0.5 seconds"},
        {"sleep", "took longer than 0.5 seconds"},
        {"mute", "ended without an answer"},
        {"hog", "the reader crashed on it"},
        {"garbage", "ended without an answer"},
        {"huge", "ended without an answer"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.behaviour);
        SofaReaderSettings settings;
        settings.program = misbehaving(c.behaviour);
        // The table's "0.5 seconds" is this value as it appears in the message, so the two must
        // change together.
        settings.seconds = 0.5;
        // 256 * 2^20 bytes, that is 256 MiB, which also bounds the peak checked below.
        settings.addressSpaceBytes = std::uint64_t(256) << 20;
        // The file is readable, so each refusal is due to the program alone. The empty second
        // argument means that there is no stop callback.
        const auto outcome = readSofaFile(testSofa("sphere.sofa"), {}, settings);
        EXPECT_FALSE(outcome.measurements.has_value());
        EXPECT_TRUE(outcome.reason.startsWith("The file could not be read safely: ")) << outcome.reason;
        // A sanitiser turns a crash into an exit, its reports take time, and
        // its reader's memory is not limited.
        if (!zu::sanitisedBuild)
        {
            EXPECT_TRUE(outcome.reason.contains(c.reason)) << outcome.reason;
            // Leaves 0.2 seconds beyond the limit for ending the reader and collecting its result.
            EXPECT_LT(outcome.seconds, 0.7);
            EXPECT_LT(outcome.readerPeakBytes, settings.addressSpaceBytes)
                << "the reader's memory is limited";
        }
    }
}

// The reader's own largest array, the responses, beyond its address space:
// a refusal with the reason, not the reader's end.
TEST(SofaReader, ResponsesBeyondTheReadersAddressSpaceAreRefusedWithTheReason)
{
    if (zu::sanitisedBuild)
        GTEST_SKIP() << "a sanitised reader's address space is not limited";
    SofaReaderSettings settings;
    // 160 MiB lies below the 256 MiB of the responses, so their allocation has to fail.
    settings.addressSpaceBytes = std::uint64_t(160) << 20; // the responses take 256 MiB
    const auto outcome = readSofaFile(testSofa("memory-hungry.sofa"), {}, settings);
    EXPECT_FALSE(outcome.measurements.has_value());
    // The whole text is compared, because a reader ended by a signal is also a refusal with this
    // beginning, but goes on with "the reader crashed on it".
    EXPECT_EQ(outcome.reason,
              "The file could not be read safely: reading it needs more memory than allowed.");
}

TEST(SofaReader, AStopRequestKillsTheReaderAtOnce)
{
    SofaReaderSettings settings;
    settings.program = misbehaving("sleep");
    // Far beyond the 200 ms before the request, so the time limit cannot be what ends the reader.
    settings.seconds = 30.0;
    std::atomic<bool> stop{false};
    Clock::time_point asked;
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Set before the flag is raised. The plain variable is read in the main thread after
            // its callback has loaded true, and that store and load order the two accesses.
            // Raising the flag first would let the main thread read an unset time.
            asked = Clock::now();
            stop.store(true);
        });
    const auto outcome = readSofaFile(
        testSofa("sphere.sofa"), [&] { return stop.load(); }, settings);
    // Taken before the join, so that waiting for the thread is not counted. The join must still
    // come before the test ends, since destroying a joinable std::thread terminates the program.
    const std::chrono::duration<double> latency = Clock::now() - asked;
    stopper.join();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.measurements.has_value());
    EXPECT_LT(latency.count(), 0.1) << "seconds from the request to the reader's end";
    std::cout << "Stop latency of the reader: " << latency.count() * 1000.0 << " ms\n";
}

TEST(SofaReader, TheNetcdfReaderRefusesAFileThatIsNotSofa)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(juce::File(testSofa("plain-netcdf.sofa")).loadFileAsData(bytes));
    // Runs in the test's own process, without the runner, and takes the file's bytes instead of a
    // path. This file passes as netCDF and fails only the later check for SOFA; the text below
    // already fails the first step.
    const auto result = readSofaFromMemory(bytes.getData(), bytes.getSize());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_NE(std::get<std::string>(result).find("not a SOFA file"), std::string::npos);

    const char text[] = "This is not a SOFA file.";
    // sizeof counts the terminating zero too: 25 bytes for 24 characters.
    const auto notNetcdf = readSofaFromMemory(text, sizeof text);
    ASSERT_TRUE(std::holds_alternative<std::string>(notNetcdf));
    EXPECT_NE(std::get<std::string>(notNetcdf).find("netCDF cannot read it"), std::string::npos);
}

} // namespace
