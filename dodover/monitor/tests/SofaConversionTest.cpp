/*
 * Runs whole SOFA conversions into temporary folders and checks the stored sets, the reported
 * outcome and what is left behind after a failure. Nearly every test goes through `convert`, whose
 * stop callback both counts the checks and watches the staging folder, so the order of computing,
 * staging and committing is tested along with the result. Sets are then read back through
 * HrtfStorage and compared sample by sample. The helper expects a staging folder that is empty at
 * the start, which the tests confirm after each kind of run.
 */
#include "monitor/SofaConversion.h"
#include "monitor/DualBandWeighting.h"
#include "monitor/SupportedRates.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/Acn.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using Result = SofaConversionResult;

// The stop checks a whole conversion makes at least: before each rate,
// order and loudspeaker, before each of the 50 files and before the commit
// (reading and loading the file ask as well, reading as often as it waits).
constexpr int checksOfAConversion = 5 * (1 + 10 + 710) + 50 + 1;

// The files being written in the staging folder, in any writer's folder.
int stagedFiles(const HrtfStorage& storage)
{
    // Each writer has its own folder inside the staging folder, so the files are counted one level
    // down.
    int files = 0;
    for (const auto& folder : storage.stagingFolder().findChildFiles(juce::File::findDirectories, false))
        files += folder.getNumberOfChildFiles(juce::File::findFiles);
    return files;
}

// Converts into a base folder; `stopAt` > 0 stops at that check, < 0 once
// the staging folder holds -stopAt files. Fails when a staging folder
// appears before the set's files are written.
SofaConversionOutcome convert(const juce::String& path, const juce::File& base, int stopAt = 0,
                              int* checks = nullptr)
{
    // The starting rate is just a placeholder for the conversion, which covers all five rates with
    // this one renderer.
    SofaHrtfRenderer renderer(44100.0);
    const HrtfStorage storage(base);
    int count = 0, firstStaged = 0;
    auto outcome =
        convertSofaToAmbisonicHrirs(renderer, storage, path,
                                    [&]
                                    {
                                        // The count rises before it is compared, so checks are
                                        // numbered from 1 and `stopAt` 1 stops at the very first.
                                        // With `stopAt` 0 neither side of the return can be true
                                        // and the conversion runs to its end.
                                        ++count;
                                        const auto staged = stagedFiles(storage);
                                        // Remembers the number of the first check that found
                                        // anything in the staging folder, even an empty writer's
                                        // folder. It stays 0 if nothing was ever staged.
                                        if (firstStaged == 0 && !entriesOf(storage.stagingFolder()).isEmpty())
                                            firstStaged = count;
                                        return stopAt > 0 ? count == stopAt : stopAt < 0 && staged == -stopAt;
                                    });
    // Before the 50 files and the commit, nothing is staged.
    if (firstStaged > 0)
    {
        // With the minimum of 3656 checks, the last 51 belong to the files and the commit, so
        // staging first seen at check 3604 or earlier fails. A stopped run has fewer writing
        // checks behind it, which makes the same bound looser there.
        EXPECT_GT(firstStaged, count - 52) << "a staging folder made before the writing";
    }
    if (outcome.result == SofaConversionResult::sofaRejected)
    {
        EXPECT_EQ(firstStaged, 0) << "a refused file makes no staging folder";
    }
    if (checks != nullptr)
        *checks = count;
    return outcome;
}

// A copy of a test file under another name.
juce::String copied(const char* testFile, const juce::File& folder, const juce::String& fileName)
{
    // The set takes its name from the file, Subject.sofa giving Subject, so the copy's name
    // decides which set a conversion writes.
    const auto copy = folder.getChildFile(fileName);
    EXPECT_TRUE(juce::File(testSofa(testFile)).copyFileTo(copy));
    return copy.getFullPathName();
}

std::vector<juce::AudioBuffer<float>> readSet(const HrtfStorage& storage, const juce::String& name)
{
    std::vector<juce::AudioBuffer<float>> files;
    // The position in the list is ten times the rate's index plus order - 1, so index 12 is order
    // 3 at the second rate. A file that cannot be read becomes an empty buffer and keeps its
    // place, which leaves the others aligned.
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            files.push_back(storage.read(name, order, rate).value_or(juce::AudioBuffer<float>()));
    return files;
}

bool sameSamples(const std::vector<juce::AudioBuffer<float>>& a,
                 const std::vector<juce::AudioBuffer<float>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t f = 0; f < a.size(); ++f)
    {
        // The sizes must agree before any sample is read, because the loops below index both
        // buffers with the bounds of `a`. The samples are compared exactly, without a tolerance.
        if (a[f].getNumChannels() != b[f].getNumChannels() || a[f].getNumSamples() != b[f].getNumSamples())
            return false;
        for (int ch = 0; ch < a[f].getNumChannels(); ++ch)
            for (int i = 0; i < a[f].getNumSamples(); ++i)
                if (a[f].getSample(ch, i) != b[f].getSample(ch, i))
                    return false;
    }
    return true;
}

TEST(SofaConversion, WritesFiftyFilesOfEachOrdersChannelsAtTheFilesLengthPerRate)
{
    ScopedTempFolder temp;
    int checks = 0;
    const auto outcome = convert(testSofa("quiet.sofa"), temp.folder, 0, &checks);
    ASSERT_TRUE(outcome.succeeded()) << outcome.reason;
    EXPECT_EQ(outcome.setName, "quiet");
    EXPECT_GE(checks, checksOfAConversion);

    const HrtfStorage storage(temp.folder);
    EXPECT_TRUE(storage.isCompleteSet("quiet"));
    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("quiet")).size(), 50);
    // A commit must leave nothing behind in the staging folder, neither files nor the writer's
    // folder.
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
    // 32 samples at 48 kHz, resampled.
    const std::pair<int, int> lengths[] = {{44100, 30}, {48000, 32}, {88200, 59}, {96000, 64}, {192000, 128}};
    // Resampled lengths round up: 32 * 44100 / 48000 = 29.4 becomes 30, and 58.8 at 88.2 kHz
    // becomes 59.
    for (const auto& [rate, length] : lengths)
        for (int order = 1; order <= 10; ++order)
        {
            const auto set = storage.read("quiet", order, rate);
            ASSERT_TRUE(set.has_value()) << order << " " << rate;
            EXPECT_EQ(set->getNumChannels(), zu::channelsForOrder(order));
            EXPECT_EQ(set->getNumSamples(), length) << rate;
        }
}

TEST(SofaConversion, EachFileIsTheDecodedLoudspeakerResponsesWithTheOrdersDualBandWeighting)
{
    // The order-1 file at 48 kHz (the file's own rate) from its parts.
    ScopedTempFolder temp;
    ASSERT_TRUE(convert(testSofa("quiet.sofa"), temp.folder).succeeded());
    const auto stored = HrtfStorage(temp.folder).read("quiet", 1, 48000);
    ASSERT_TRUE(stored.has_value());

    // A second renderer repeats the conversion's steps by hand at the file's own rate, so no
    // resampling enters the comparison.
    SofaHrtfRenderer renderer(48000.0);
    renderer.prepare({48000.0, 1024, 2});
    ASSERT_EQ(renderer.loadSofa(testSofa("quiet.sofa")), SofaHrtfRenderer::LoadResult::loaded);
    const auto layout = loadVirtualLoudspeakerLayout(1);
    const auto hrirs = renderAmbisonicHrirs(renderer, layout, {});
    ASSERT_TRUE(hrirs.has_value());
    const auto expected = applyDualBandWeighting(*hrirs, 48000.0, 1);
    // The stored samples went through 24-bit rounding, so they may differ by up to one and a half
    // steps of 1 / 8388608. No gain has to be undone, since this quiet set is stored at scale 1.
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR(stored->getSample(ch, i), expected.getSample(ch, i), 1.5f / 8388608.0f)
                << ch << " " << i;

    // The loudspeakers' left responses sum into the harmonics through the
    // decoder: for the cube of order 1, W is the mean of the eight.
    std::vector<float> mean(32, 0.0f), left(32), right(32);
    for (const auto& d : layout.directions)
    {
        // getSourceHrirs takes no direction of its own, so the direction has to be set before each
        // call. The right ear is fetched with the left but plays no part in the mean.
        renderer.setSourceDirection(d.azimuth, d.elevation, 0);
        renderer.getSourceHrirs(left.data(), right.data());
        for (int i = 0; i < 32; ++i)
            mean[(std::size_t)i] += left[(std::size_t)i] / 8.0f;
    }
    // This looks at the responses before the dual-band weighting and before storage, so just float
    // rounding separates the two sides and the tolerance can be far tighter in meaning than a file
    // comparison.
    for (int i = 0; i < 32; ++i)
        ASSERT_NEAR(hrirs->getSample(0, i), mean[(std::size_t)i], 1e-6f) << i;
}

TEST(SofaConversion, ASetThatWouldClipIsScaledWholeSoThatItsPeakFits)
{
    // sphere.sofa is quiet.sofa four times as loud: its set would reach
    // about 1.55, beyond 24-bit full scale.
    ScopedTempFolder temp;
    const auto quiet = convert(testSofa("quiet.sofa"), temp.folder);
    const auto loud = convert(testSofa("sphere.sofa"), temp.folder);
    ASSERT_TRUE(quiet.succeeded() && loud.succeeded());
    EXPECT_EQ(quiet.scale, 1.0f) << "nothing to scale";
    EXPECT_NEAR(loud.peak, 4.0f * quiet.peak, 1e-5f);
    EXPECT_GT(loud.peak, 1.0f);
    // 8388607 / 8388608 is the largest positive 24-bit sample. A peak of about 1.55 therefore
    // gives a scale of about 0.645.
    EXPECT_NEAR(loud.scale, (8388607.0f / 8388608.0f) / loud.peak, 1e-7f);

    const HrtfStorage storage(temp.folder);
    const auto a = readSet(storage, "quiet");
    const auto b = readSet(storage, "sphere");
    float peak = 0.0f;
    // The loud source is four times the quiet one and its set was then scaled, so each sample
    // should be about 4 * 0.645 = 2.58 times the quiet one. The quiet file's own rounding error
    // grows by the same factor, hence the tolerance of 6 steps.
    const float gain = 4.0f * loud.scale;
    for (std::size_t f = 0; f < a.size(); ++f)
    {
        // The peak is gathered over all files, because one gain serves the whole set and a single
        // file may be the only one to reach full scale.
        peak = juce::jmax(peak, b[f].getMagnitude(0, b[f].getNumSamples()));
        for (int ch = 0; ch < a[f].getNumChannels(); ++ch)
            for (int i = 0; i < a[f].getNumSamples(); ++i)
                ASSERT_NEAR(b[f].getSample(ch, i), gain * a[f].getSample(ch, i), 6.0f / 8388608.0f)
                    << "file " << f << ": one gain for the whole set, nothing clipped";
    }
    EXPECT_GT(peak, 0.9999f) << "the peak reaches full scale";
}

TEST(SofaConversion, ConvertingAFileOfTheSameNameAgainReplacesTheSetWhole)
{
    ScopedTempFolder temp, sources;
    const HrtfStorage storage(temp.folder);
    ASSERT_TRUE(convert(copied("quiet.sofa", sources.folder, "Subject.sofa"), temp.folder).succeeded());
    const auto first = readSet(storage, "Subject");

    // The second source must have the same file name to aim at the same set, so the first copy
    // makes way for it.
    juce::File(sources.folder.getChildFile("Subject.sofa")).deleteFile();
    const auto second = convert(copied("sphere.sofa", sources.folder, "Subject.sofa"), temp.folder);
    ASSERT_TRUE(second.succeeded());
    EXPECT_EQ(entriesOf(storage.setsFolder()), juce::StringArray("Subject"));
    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("Subject")).size(), 50);

    // A conversion into an empty folder shows what the second set should hold. The exact
    // comparison also requires that converting the same file twice gives identical samples.
    ScopedTempFolder fresh;
    ASSERT_TRUE(convert(testSofa("sphere.sofa"), fresh.folder).succeeded());
    EXPECT_TRUE(sameSamples(readSet(storage, "Subject"), readSet(HrtfStorage(fresh.folder), "sphere")))
        << "every file holds the second conversion's data";
    // Without this, the test could not tell a replaced set from one where both conversions
    // happened to store the same data.
    EXPECT_FALSE(sameSamples(readSet(storage, "Subject"), first));
}

// Failures of every kind: the result, and that no set appears and an old set
// of the name stays as it was.
TEST(SofaConversion, AFailedOrStoppedConversionLeavesNoSetAndTheOldOneUntouched)
{
    struct Case
    {
        const char* what;
        const char* testFile; // nullptr: a missing file
        int stopAt;
        Result result;
    };
    // Each rate takes at least 1 + 10 + 710 = 721 checks. Stopping at 2 * 721 + 300 = 1742 thus
    // falls well inside the third rate, with room for the extra checks that reading adds. Negative
    // values wait for staged files instead: -20 stops partway through the writing, and -50 when
    // all files are staged and the commit alone remains.
    const Case cases[] = {
        {"refused at the first rate", "ring.sofa", 0, Result::sofaRejected},
        {"no such file", nullptr, 0, Result::sofaRejected},
        {"stopped before anything", "quiet.sofa", 1, Result::stopped},
        {"stopped at 88.2 kHz", "quiet.sofa", 2 * 721 + 300, Result::stopped},
        {"stopped at the last loudspeaker", "quiet.sofa", 5 * 721, Result::stopped},
        {"stopped while writing the files", "quiet.sofa", -20, Result::stopped},
        {"stopped before the commit", "quiet.sofa", -50, Result::stopped},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedTempFolder temp, sources;
        const HrtfStorage storage(temp.folder);
        // An old set of the same name.
        ASSERT_TRUE(convert(copied("sphere.sofa", sources.folder, "Set.sofa"), temp.folder).succeeded());
        // The old set comes from the loud file and the new attempts use other sources, so even one
        // file replaced by a failed run would show up in the comparison.
        const auto old = readSet(storage, "Set");
        sources.folder.getChildFile("Set.sofa").deleteFile();

        // The missing-file case uses the same path, at which nothing exists any more since the old
        // source was deleted. The outcome still has to name the set, because the name comes from
        // the path and not from the file's contents.
        const auto path = c.testFile != nullptr ? copied(c.testFile, sources.folder, "Set.sofa")
                                                : sources.folder.getChildFile("Set.sofa").getFullPathName();
        const auto outcome = convert(path, temp.folder, c.stopAt);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.setName, "Set");
        // A stop is the caller's own wish and carries no reason, while every refusal in the table
        // must explain itself.
        EXPECT_EQ(outcome.reason.isEmpty(), c.result == Result::stopped) << outcome.reason;
        EXPECT_TRUE(sameSamples(readSet(storage, "Set"), old));
        EXPECT_EQ(entriesOf(storage.setsFolder()), juce::StringArray("Set"));
        EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
    }
}

TEST(SofaConversion, APathThatNamesNoSetOrASetThatCannotBeStoredFails)
{
    ScopedTempFolder temp, sources;
    // Taking the extension off ".sofa" leaves no name for a set, so the conversion has to end
    // before it creates any folder.
    const auto hidden = copied("quiet.sofa", sources.folder, ".sofa");
    auto outcome = convert(hidden, temp.folder);
    EXPECT_EQ(outcome.result, Result::invalidSetName);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_TRUE(entriesOf(temp.folder).isEmpty()) << "nothing is made";

    // The product's folder is a file: no staging folder can be made.
    ASSERT_TRUE(temp.folder.getChildFile("Morvane").createDirectory());
    ASSERT_TRUE(temp.folder.getChildFile("Morvane/zqMonitor").replaceWithText("in the way"));
    // The same source converts well in other tests, so the failure here comes from the blocked
    // folder and not from the file.
    outcome = convert(testSofa("quiet.sofa"), temp.folder);
    EXPECT_EQ(outcome.result, Result::setNotWritten);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_FALSE(HrtfStorage(temp.folder).isCompleteSet("quiet"));

    outcome = convert(testSofa("quiet.sofa"), juce::File());
    EXPECT_EQ(outcome.result, Result::setNotWritten) << "no base folder";
}

} // namespace
