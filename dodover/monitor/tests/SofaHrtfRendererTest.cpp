/*
 * Checks the renderer that turns a SOFA file's measurements into a filter for each slot and ear.
 * The tests load the small sphere.sofa, point slots at directions and compare the filters with
 * ones taken earlier or, back in the time domain, with responses rebuilt here by formula. The load
 * result decides what becomes of a file loaded before: when no such file is found it stays, when
 * the new file is rejected it goes, and a reload drops it first. Slot directions outlive reloads
 * and are rendered again by the next successful load.
 */
#include "monitor/sofa/SofaHrtfRenderer.h"
#include "monitor/sofa/SplitSpectrum.h"
#include "monitor/tests/SofaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using Result = SofaHrtfRenderer::LoadResult;

// Samples per response at 48 kHz, the rate sphere.sofa is stored at; at other rates the loaded
// length scales with the rate.
constexpr int sphereLength = 32;

// The directions of sphere.sofa in the script's order, with its responses:
// left (1 + m / 100) at sample 3 and 0.25 at sample 7, right 0.5 at sample 5.
struct Measurement
{
    // Both in degrees: azimuth turns from x towards y, elevation rises from the horizontal plane
    // towards z.
    float azimuth, elevation;
    std::vector<float> left, right;
};

// Walks a 3 x 3 x 3 grid with z fastest. The order matters because the left peak encodes the
// index: 0 is (-1, -1, -1), at azimuth -135 and elevation -35.26 with a peak of 1.00, and the
// last, 25, is (1, 1, 1), at 45 and 35.26 with 1.25.
std::vector<Measurement> sphereMeasurements()
{
    std::vector<Measurement> measurements;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
            {
                // The centre has no direction. Skipping it uses up no index, since the index is
                // the number stored so far: (0, 0, -1) is 12 and (0, 0, 1) is 13, with a peak of
                // 1.13.
                if (x == 0 && y == 0 && z == 0)
                    continue;
                Measurement m;
                m.azimuth = float(std::atan2(y, x) * 180.0 / M_PI);
                m.elevation = float(std::atan2(z, std::hypot(x, y)) * 180.0 / M_PI);
                m.left.assign(sphereLength, 0.0f);
                m.right.assign(sphereLength, 0.0f);
                m.left[3] = 1.0f + float(measurements.size()) / 100.0f;
                m.left[7] = 0.25f;
                m.right[5] = 0.5f;
                measurements.push_back(m);
            }
    return measurements;
}

// Copies the filter, so a later change of direction cannot alter a value kept for comparison. A
// null filter becomes an empty vector, and two empty vectors compare equal, so a test has to
// assert the load before comparing.
std::vector<float> filterOf(const SofaHrtfRenderer& renderer, int slot, int receiver)
{
    const auto* filter = renderer.getSourceFilter(slot, receiver);
    return filter == nullptr ? std::vector<float>{}
                             : std::vector<float>(filter, filter + renderer.getSpectrumLength());
}

// Differing sizes are reported without ending the test; the loop then covers the common part and
// stays within both vectors.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST(SofaHrtfRenderer, AMeasuredDirectionRendersItsMeasurementCutToTheFileLength)
{
    SofaHrtfRenderer renderer(48000.0);
    EXPECT_FALSE(renderer.isLoaded());
    EXPECT_EQ(renderer.getFilterLength(), 0);
    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded) << renderer.getLoadError();
    EXPECT_TRUE(renderer.getLoadError().isEmpty());
    EXPECT_EQ(renderer.getFilterLength(), sphereLength);
    EXPECT_EQ(renderer.getFftSize(), 2048) << "the next power of two of 32 + 1024 - 1";

    const auto measurements = sphereMeasurements();
    ASSERT_EQ(renderer.getTriangulation().getDirections().size(), measurements.size());
    for (std::size_t m = 0; m < measurements.size(); ++m)
    {
        renderer.setSourceDirection(measurements[m].azimuth, measurements[m].elevation, 0);
        const auto h = hrirsOf(renderer);
        EXPECT_LT(largestDifference(h.left, measurements[m].left), 1.0e-5f) << "measurement " << m;
        EXPECT_LT(largestDifference(h.right, measurements[m].right), 1.0e-5f) << "measurement " << m;
    }

    // Between measurements too the response ends at the file's length.
    renderer.setSourceDirection(33.0f, 21.0f, 0);
    std::vector<float> work(std::size_t(renderer.getSpectrumLength()));
    // Order 11 means 2048 points and has to match the FFT size checked above.
    juce::dsp::FFT fft(11);
    for (int receiver = 0; receiver < 2; ++receiver)
    {
        // The renderer keeps its filters in a split layout, whereas JUCE's real-only transform
        // works on interleaved real and imaginary parts.
        splitToInterleaved(renderer.getSourceFilter(0, receiver), work.data(), renderer.getFftSize());
        fft.performRealOnlyInverseTransform(work.data());
        float energy = 0.0f, beyond = 0.0f;
        // Samples 0 to 31 count as energy and the rest of the 2048 as beyond, so the second sum
        // holds whatever interpolation spreads past the file's length.
        for (int t = 0; t < renderer.getFftSize(); ++t)
            (t < sphereLength ? energy : beyond) += work[std::size_t(t)] * work[std::size_t(t)];
        EXPECT_GT(energy, 0.1f);
        EXPECT_LT(beyond, 1.0e-10f);
    }
}

TEST(SofaHrtfRenderer, LoadsAtThePreparedRateAndBlockSize)
{
    SofaHrtfRenderer renderer(44100.0);
    // Replaces the constructor's 44.1 kHz before anything is loaded, so the load works at 96 kHz.
    renderer.prepare({96000.0, 512, 2});
    EXPECT_EQ(renderer.getSampleRate(), 96000.0);
    EXPECT_EQ(renderer.getBlockSize(), 512);
    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded) << renderer.getLoadError();
    EXPECT_EQ(renderer.getFilterLength(), 2 * sphereLength) << "libmysofa resamples 48 kHz to 96 kHz";
    // 64 + 512 - 1 is 575, and the next power of two is 1024.
    EXPECT_EQ(renderer.getFftSize(), 1024);

    renderer.prepare({44100.0, 1024, 2});
    ASSERT_EQ(renderer.reloadSofa(testSofa("sphere.sofa")), Result::loaded) << renderer.getLoadError();
    // 32 x 44100 / 48000 is 29.4, rounded up to 30; 30 + 1024 - 1 is 1053, which needs 2048
    // points.
    EXPECT_EQ(renderer.getFilterLength(), 30);
    EXPECT_EQ(renderer.getFftSize(), 2048);
}

TEST(SofaHrtfRenderer, ASlotMovesOnlyBeyondAThousandthOfARadian)
{
    SofaHrtfRenderer renderer(48000.0);
    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded);
    renderer.setSourceDirection(10.0f, 5.0f, 0);
    const auto before = filterOf(renderer, 0, 0);

    renderer.setSourceDirection(10.05f, 5.05f, 0); // 0.00087 rad each
    EXPECT_EQ(filterOf(renderer, 0, 0), before);
    // Slots run from 0 to 63, so 64 is the first one past the end.
    for (const int slot : {-1, 64, 1000})
        renderer.setSourceDirection(80.0f, 40.0f, slot);
    renderer.setSourceDirection(std::nanf(""), 40.0f, 0);
    renderer.setSourceDirection(80.0f, INFINITY, 0);
    EXPECT_EQ(filterOf(renderer, 0, 0), before) << "other slots and non-finite angles leave slot 0 alone";
    EXPECT_EQ(renderer.getSourceFilter(64, 0), nullptr);

    // 0.1 degrees is 0.0017 rad from the direction last rendered. Had the skipped 10.05 been
    // remembered, this step would measure only 0.00087 rad in azimuth and the slot would stay, so
    // small moves add up until they count.
    renderer.setSourceDirection(10.1f, 5.0f, 0);
    EXPECT_NE(filterOf(renderer, 0, 0), before);

    renderer.setSourceDirection(10.0f, 5.0f, 63);
    EXPECT_EQ(filterOf(renderer, 63, 0), before) << "every slot renders alike";
}

TEST(SofaHrtfRenderer, SlotDirectionsSurviveReloadsAndFailedLoads)
{
    SofaHrtfRenderer reference(48000.0);
    ASSERT_EQ(reference.loadSofa(testSofa("sphere.sofa")), Result::loaded);
    reference.setSourceDirection(40.0f, 20.0f, 0);

    SofaHrtfRenderer renderer(48000.0);
    // The direction is kept although there is nothing to render yet, and the load that follows
    // builds the slot's filter from it.
    renderer.setSourceDirection(40.0f, 20.0f, 0); // while nothing is loaded
    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded);
    EXPECT_EQ(filterOf(renderer, 0, 0), filterOf(reference, 0, 0));

    // The rejected reload leaves no file loaded but must keep the slot's direction: the next
    // reload has to reproduce the filter without another setSourceDirection.
    EXPECT_EQ(renderer.reloadSofa(testSofa("ring.sofa")), Result::rejected);
    EXPECT_FALSE(renderer.isLoaded());
    ASSERT_EQ(renderer.reloadSofa(testSofa("sphere.sofa")), Result::loaded);
    EXPECT_EQ(filterOf(renderer, 0, 0), filterOf(reference, 0, 0));
}

TEST(SofaHrtfRenderer, MissingFilesAndFoldersAreNoSuchFileAndChangeNothing)
{
    ScopedTempFolder temp;
    SofaHrtfRenderer renderer(48000.0);
    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded);
    renderer.setSourceDirection(-60.0f, 10.0f, 0);
    const auto before = filterOf(renderer, 0, 1);

    // An empty path, a missing file, a folder, a device and a relative path all count as no such
    // file, not as a rejected one, so the loaded file keeps rendering.
    for (const auto& path :
         {juce::String(), temp.folder.getChildFile("missing.sofa").getFullPathName(),
          temp.folder.getFullPathName(), juce::String("/dev/null"), juce::String("no/such/relative.sofa")})
    {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(renderer.loadSofa(path), Result::noSuchFile);
        EXPECT_TRUE(renderer.isLoaded());
        EXPECT_EQ(filterOf(renderer, 0, 1), before);
        // The error text is set even though the earlier file is still loaded, so it cannot stand
        // in for isLoaded.
        EXPECT_FALSE(renderer.getLoadError().isEmpty());
    }

    EXPECT_EQ(renderer.reloadSofa(temp.folder.getFullPathName()), Result::noSuchFile);
    EXPECT_FALSE(renderer.isLoaded()) << "a reload drops the old file first";
    EXPECT_EQ(renderer.getFilterLength(), 0);
}

TEST(SofaHrtfRenderer, RefusesFilesItCannotUseSaysWhyAndNeverWritesToTheConsole)
{
    ScopedTempFolder temp;
    const auto text = temp.folder.getChildFile("notes.sofa");
    text.replaceWithText("This is not a SOFA file.\n");
    const auto empty = temp.folder.getChildFile("empty-file.sofa");
    empty.create();
    juce::MemoryBlock sphere;
    juce::File(testSofa("sphere.sofa")).loadFileAsData(sphere);
    const auto truncated = temp.folder.getChildFile("truncated.sofa");
    truncated.replaceWithData(sphere.getData(), sphere.getSize() / 2);

    struct Case
    {
        juce::String path;
        // A fragment looked for anywhere in the load error, so the wording around it may change.
        const char* reason;
    };
    const std::vector<Case> cases{
        {testSofa("ring.sofa"), "do not surround the listener"},
        {testSofa("hemisphere.sofa"), "do not surround the listener"},
        {testSofa("at-listener.sofa"), "at the listener"},
        {testSofa("empty.sofa"), "no measurements"},
        {testSofa("mismatched.sofa"), "source positions are stored as (M2, C)"},
        {testSofa("one-receiver.sofa"), "it needs two, the left and the right ear"},
        {testSofa("non-finite-response.sofa"), "impulse responses hold values that are not finite"},
        {testSofa("non-finite-position.sofa"), "holds values that are not finite numbers"},
        {testSofa("plain-netcdf.sofa"), "is not a SOFA file"},
        {text.getFullPathName(), "is not a SOFA file, or it is damaged"},
        {empty.getFullPathName(), "is empty"},
        {truncated.getFullPathName(), "is not a SOFA file, or it is damaged"},
    };

    // Fatal failures return from the lambda, so the capture always ends.
    const auto loadEach = [&]
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.path.toStdString());
            // The second pass starts with a good file loaded, to show that a rejection drops it
            // and its filters instead of leaving them in use.
            for (const bool loadedBefore : {false, true})
            {
                SofaHrtfRenderer renderer(44100.0);
                if (loadedBefore)
                {
                    ASSERT_EQ(renderer.loadSofa(testSofa("sphere.sofa")), Result::loaded);
                }
                EXPECT_EQ(renderer.loadSofa(c.path), Result::rejected);
                EXPECT_FALSE(renderer.isLoaded());
                EXPECT_EQ(renderer.getFilterLength(), 0);
                EXPECT_EQ(renderer.getSourceFilter(0, 0), nullptr);
                EXPECT_TRUE(renderer.getLoadError().contains(c.reason)) << renderer.getLoadError();
            }
        }
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A failed check in here prints to the captured stdout, so its message also turns up in the
    // comparison below.
    loadEach();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
