/*
 * Exercises the writing of a fifty-file set: a writer gathers the files in a staging folder of its
 * own, and a commit brings them into the sets folder as a whole. The helpers fill each file with
 * noise seeded by the set's seed plus the order, so a stored set is checked by making the same
 * noise again. The tests build on them for replacement, failed writes, refused names, leftover
 * folders, entries in the way and threads at work together. Each test works in a temporary folder
 * of its own.
 */
#include "monitor/HrtfSetWriter.h"
#include "monitor/SupportedRates.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// The same order and seed must give the same samples on each call: the checks call this again
// rather than keep what was written.
juce::AudioBuffer<float> responses(int order, std::uint32_t seed)
{
    juce::AudioBuffer<float> set(zu::channelsForOrder(order), 16);
    zu::testing::fillNoise(set, 0.5f, seed);
    return set;
}

// Writes every file of a set, the first `count` of them, in rate-then-order order.
bool writeFiles(HrtfSetWriter& writer, std::uint32_t seed, int count = 50)
{
    // The count runs on across both loops, so it cuts the set at a file, not at a rate: 3 stops
    // after orders 1 to 3 of the first rate, 49 leaves out just order 10 of the last. Files past
    // the count are skipped and the result is still true.
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            if (count-- > 0 && !writer.write(order, rate, responses(order, seed + (std::uint32_t)order)))
                return false;
    return true;
}

// A whole set written and committed.
void commitSet(const HrtfStorage& storage, std::uint32_t seed)
{
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // runs on.
    HrtfSetWriter writer(storage, "Set");
    ASSERT_TRUE(writeFiles(writer, seed));
    ASSERT_TRUE(writer.commit());
}

// The stored set is the one written with the seed, file by file.
void expectSetOf(const HrtfStorage& storage, std::uint32_t seed)
{
    // One sample stands for each file. The divisor is 2 to the 23rd, so the tolerance is one and a
    // half steps of a 24-bit sample.
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            ASSERT_NEAR(storage.read("Set", order, rate)->getSample(0, 5),
                        responses(order, seed + (std::uint32_t)order).getSample(0, 5), 1.5f / 8388608.0f)
                << order << " " << rate;
}

juce::StringArray setFileNames(const juce::String& name)
{
    juce::StringArray names;
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            names.add(HrtfStorage::fileNameFor(name, order, rate));
    // The lists are compared item by item, so the order counts. Sorting is by character:
    // Set_10_44100.wav comes before Set_1_44100.wav, as '0' sorts before '_'.
    names.sort(false);
    return names;
}

TEST(HrtfSetWriter, ASetAppearsOnlyWhenAllFiftyFilesAreWrittenAndCommitted)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    HrtfSetWriter writer(storage, "Set");
    ASSERT_TRUE(writer.isReady());
    EXPECT_EQ(writer.getStagingFolder().getParentDirectory(), storage.stagingFolder());
    EXPECT_EQ(writer.getStagingFolder().getFileName().length(), 36) << "a UUID, whatever the set's name";

    ASSERT_TRUE(writeFiles(writer, 1, 49));
    EXPECT_FALSE(storage.setsFolder().getChildFile("Set").exists()) << "nothing is visible while writing";
    EXPECT_FALSE(writer.commit()) << "one file is missing";
    // A commit refused for a missing file leaves the writer usable. The seed is what writeFiles
    // would have used, 1 + 10 = 11.
    ASSERT_TRUE(writer.write(10, 192000, responses(10, 11)));
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("Set")), setFileNames("Set"));
    EXPECT_TRUE(storage.isCompleteSet("Set"));
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
    const auto read = storage.read("Set", 3, 96000);
    ASSERT_TRUE(read.has_value());
    const auto written = responses(3, 4);
    for (int ch = 0; ch < written.getNumChannels(); ++ch)
        for (int i = 0; i < written.getNumSamples(); ++i)
            ASSERT_NEAR(read->getSample(ch, i), written.getSample(ch, i), 1.5f / 8388608.0f);
}

TEST(HrtfSetWriter, ACommitReplacesAnOldSetWholeNeverMixingItsFiles)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    commitSet(storage, 100);
    // The extra file must vanish with the old set: a commit that copied the new files over the old
    // ones would leave it behind.
    ASSERT_TRUE(storage.setsFolder().getChildFile("Set/notes.txt").replaceWithText("left by the user"));

    HrtfSetWriter writer(storage, "Set");
    ASSERT_TRUE(writeFiles(writer, 200));
    // All fifty new files are staged by now, yet the read must still give the old noise, seed 100
    // + 2 = 102 and not 202.
    EXPECT_NEAR(storage.read("Set", 2, 48000)->getSample(0, 0), responses(2, 102).getSample(0, 0), 1e-6f)
        << "the old set plays until the commit";
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("Set")), setFileNames("Set"));
    expectSetOf(storage, 200);
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty()) << "the old set is deleted";
}

TEST(HrtfSetWriter, AFileThatCannotBeWrittenFailsAndLeavesTheOldSetAsItWas)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    commitSet(storage, 100);

    {
        // The block ends the writer's life before the checks on the staging folder below.
        HrtfSetWriter writer(storage, "Set");
        ASSERT_TRUE(writeFiles(writer, 200, 3));
        // A folder where the fourth file goes: it cannot be written.
        ASSERT_TRUE(writer.getStagingFolder()
                        .getChildFile(HrtfStorage::fileNameFor("Set", 4, 44100))
                        .getChildFile("x")
                        .createDirectory());
        // The folder in the way holds x, so it can't be removed as an empty one either. This one
        // failure is final: the valid writes and the commit that follow are refused too.
        EXPECT_FALSE(writer.write(4, 44100, responses(4, 204)));
        EXPECT_FALSE(writer.isReady());
        EXPECT_FALSE(writeFiles(writer, 200)) << "a failed writer writes no more";
        EXPECT_FALSE(writer.commit());
    }

    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty()) << "what was written is removed";
    EXPECT_EQ(entriesOf(storage.setsFolder()), juce::StringArray("Set"));
    expectSetOf(storage, 100);
}

TEST(HrtfSetWriter, RefusesWhatASetCannotHold)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    // A set's name has to be a single folder name: ".." would climb out of the sets folder and
    // "a/b" would reach a level deeper.
    for (const char* name : {"", "..", "a/b"})
        EXPECT_FALSE(HrtfSetWriter(storage, name).isReady()) << name;
    EXPECT_FALSE(HrtfSetWriter(HrtfStorage(juce::File()), "Set").isReady());

    // The maker's folder is a file, so nothing can be made below it.
    ASSERT_TRUE(temp.folder.getChildFile("Morvane").replaceWithText("in the way"));
    EXPECT_FALSE(HrtfSetWriter(storage, "Set").isReady());
    temp.folder.getChildFile("Morvane").deleteFile();

    HrtfSetWriter writer(storage, "Set");
    EXPECT_FALSE(writer.write(0, 48000, responses(0, 1)));
    EXPECT_FALSE(writer.write(11, 48000, responses(11, 1)));
    EXPECT_FALSE(writer.write(2, 22050, responses(2, 1)));
    // Order 2 has (2 + 1) squared = 9 channels, while the buffer made for order 3 has 16.
    EXPECT_FALSE(writer.write(2, 48000, responses(3, 1))) << "channels of another order";
    EXPECT_FALSE(writer.write(2, 48000, juce::AudioBuffer<float>(9, HrtfStorage::maximumFrames + 1)));
}

TEST(HrtfSetWriter, NamesUpToTheFileSystemsLimitAreStoredAndLongerOnesRefused)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    // 241 bytes (120 two-byte letters and one more): the longest file
    // name, <name>_10_192000.wav, has 255.
    std::string utf8;
    for (int i = 0; i < 120; ++i)
        utf8 += "\xc3\xa4";
    const auto name = juce::String::fromUTF8(utf8.c_str()) + "x";
    // The limit counts bytes, not letters: the suffix _10_192000.wav takes 14, and 241 + 14 = 255.
    // The name itself has only 121 letters.
    ASSERT_EQ(name.getNumBytesAsUTF8(), 241u);
    EXPECT_TRUE(HrtfStorage::isValidSetName(name));
    HrtfSetWriter writer(storage, name);
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            ASSERT_TRUE(writer.write(order, rate, responses(order, 1)));
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(storage.isCompleteSet(name));

    const auto tooLong = name + "y";
    EXPECT_FALSE(HrtfStorage::isValidSetName(tooLong));
    EXPECT_FALSE(HrtfSetWriter(storage, tooLong).isReady());
}

TEST(HrtfSetWriter, StagingFoldersNobodyHoldsAreRemovedByTheNextWriterButALiveOneIsKept)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    // What conversions killed mid-write left, in this version's form and
    // the earlier one's (<set>-<uuid>).
    ASSERT_TRUE(storage.stagingFolder()
                    .getChildFile("3f2c9a4e-0000-4000-8000-000000000000/Set_1_44100.wav")
                    .create());
    ASSERT_TRUE(
        storage.stagingFolder().getChildFile("Set-3f2c9a4e-1111-4000-8000-000000000000").createDirectory());

    // Constructing a writer is what clears the leftovers, the folder with a file in it as well as
    // the empty one.
    HrtfSetWriter first(storage, "Set");
    ASSERT_TRUE(first.isReady());
    EXPECT_EQ(entriesOf(storage.stagingFolder()), juce::StringArray(first.getStagingFolder().getFileName()));

    // Another writer (another instance) beside it keeps the first one's folder.
    HrtfSetWriter second(storage, "Other");
    ASSERT_TRUE(second.isReady());
    EXPECT_TRUE(first.getStagingFolder().isDirectory());
    ASSERT_TRUE(writeFiles(first, 5));
    ASSERT_TRUE(first.commit());
    expectSetOf(storage, 5);
}

TEST(HrtfSetWriter, AnEntryOfTheSetsNameThatIsNotASetIsNeverReplaced)
{
    ScopedTempFolder temp, elsewhere;
    const HrtfStorage storage(temp.folder);
    const auto target = storage.setsFolder().getChildFile("Set");
    const auto linked = elsewhere.folder.getChildFile("mine");
    ASSERT_TRUE(linked.createDirectory());

    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    // The link case has to stay last: the checks after the loop look at the link it leaves in
    // place.
    const Case cases[] = {
        {"a regular file", [&] { ASSERT_TRUE(target.replaceWithText("a user's notes")); }},
        {"a folder of other things", [&]
         { ASSERT_TRUE(target.createDirectory() && target.getChildFile("photo.jpg").replaceWithText("x")); }},
        {"a link to a folder", [&] { ASSERT_TRUE(linked.createSymbolicLink(target, true)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes what the case before put at the target; the parent folder is then made again,
        // since the cases create their entry straight in it.
        storage.setsFolder().deleteRecursively();
        ASSERT_TRUE(storage.setsFolder().createDirectory());
        c.make();
        const auto problem = HrtfSetWriter::findStorageProblem(storage, "Set");
        EXPECT_TRUE(problem.contains("is in the way")) << problem;
        EXPECT_FALSE(HrtfSetWriter(storage, "Set").isReady());
        EXPECT_EQ(entriesOf(storage.stagingFolder()).size(), 0);
        // The second test covers a link, which is an entry in its own right whatever it points to.
        EXPECT_TRUE(target.exists() || target.isSymbolicLink());
    }
    EXPECT_TRUE(linked.isDirectory());
    EXPECT_EQ(target.getLinkedTarget(), linked);
}

// Replacing a set exchanges the two folders in one step: a reader in
// another thread (another instance) never finds the set missing.
TEST(HrtfSetWriter, AReaderNeverFindsASetMissingWhileItIsReplaced)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    commitSet(storage, 1);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, missing{0};
    std::thread reader(
        [&]
        {
            const HrtfStorage other(temp.folder);
            while (!done.load())
            {
                if (!other.read("Set", 1, 48000).has_value())
                    ++missing;
                ++reads;
            }
        });
    for (std::uint32_t seed = 2; seed < 12; ++seed)
        commitSet(storage, seed * 100);
    done.store(true);
    // The join is reached even when a commit fails, because the ASSERTs in commitSet leave only
    // that helper. Returning from the test with the thread still joinable would end the program.
    reader.join();
    // Without enough reads during the exchanges, a count of zero missing sets would prove nothing.
    EXPECT_GT(reads.load(), 100);
    EXPECT_EQ(missing.load(), 0);
    expectSetOf(storage, 1100);
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
}

TEST(HrtfSetWriter, TwoWritersCommittingOneNameAtOnceLeaveOneWholeSetAndNothingStaged)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    for (int round = 0; round < 10; ++round)
    {
        // Both writers exist and are fully written before either commits, so only the commits
        // race. In the first round there is no set yet; in later rounds both find one to replace.
        HrtfSetWriter a(storage, "Set"), b(storage, "Set");
        ASSERT_TRUE(writeFiles(a, 300) && writeFiles(b, 400));
        std::atomic<int> committed{0};
        std::thread other([&] { committed += b.commit() ? 1 : 0; });
        committed += a.commit() ? 1 : 0;
        other.join();
        // Neither commit may lose out: the later one replaces the set of the earlier. Which is
        // later is left open, so the checks below look at completeness and names, not at a seed.
        EXPECT_EQ(committed.load(), 2);
    }
    EXPECT_TRUE(storage.isCompleteSet("Set"));
    EXPECT_EQ(entriesOf(storage.setsFolder()), juce::StringArray("Set"));
    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("Set")), setFileNames("Set"));
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
}

} // namespace
