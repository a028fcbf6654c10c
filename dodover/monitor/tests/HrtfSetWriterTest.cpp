/*
 * Drives an HrtfSetWriter through writing and committing a set of fifty small noise files, then
 * checks the result on disk through HrtfStorage. The helpers derive a file's content from a seed
 * and its order, so a test can regenerate what it wrote and tell an old set from a new one by the
 * seed alone. Files go to a staging folder first and reach the sets folder only with the commit,
 * so the tests look at both folders at several points. Failures and refusals must leave a stored
 * set untouched.
 */
#include "monitor/HrtfSetWriter.h"
#include "monitor/SupportedRates.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

juce::AudioBuffer<float> responses(int order, std::uint32_t seed)
{
    // Noise from a fixed seed is repeatable, so expected values are made again by a second call
    // instead of being kept.
    juce::AudioBuffer<float> set(zu::channelsForOrder(order), 16);
    zu::testing::fillNoise(set, 0.5f, seed);
    return set;
}

// Writes every file of a set, the first `count` of them, in rate-then-order order.
bool writeFiles(HrtfSetWriter& writer, std::uint32_t seed, int count = 50)
{
    // Once count reaches zero the && skips the write, so the remaining turns do nothing. With
    // count 49 just order 10 at the last rate is left out. The seed grows with the order but not
    // with the rate, so order 3 with seed 1 has noise of seed 4 at all five rates.
    for (int rate : supportedSampleRates)
        for (int order = 1; order <= 10; ++order)
            if (count-- > 0 && !writer.write(order, rate, responses(order, seed + (std::uint32_t)order)))
                return false;
    return true;
}

// A whole set written and committed.
void commitSet(const HrtfStorage& storage, std::uint32_t seed)
{
    HrtfSetWriter writer(storage, "Set");
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(writeFiles(writer, seed));
    ASSERT_TRUE(writer.commit());
}

// The stored set is the one written with the seed, file by file.
void expectSetOf(const HrtfStorage& storage, std::uint32_t seed)
{
    // The tolerance is one and a half steps of a 24-bit sample (1 / 8388608), room for the
    // rounding of the stored file. One sample of channel 0 is enough to tell the seeds apart.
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
    // StringArray compares position by position, so the names are put in a fixed, case-sensitive
    // order.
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

    // Five rates times ten orders make 50, so 49 leaves out order 10 at 192000.
    ASSERT_TRUE(writeFiles(writer, 1, 49));
    EXPECT_FALSE(storage.setsFolder().getChildFile("Set").exists()) << "nothing is visible while writing";
    // A commit that comes too early is refused without spoiling the writer: the missing file can
    // still be added and the next commit succeeds.
    EXPECT_FALSE(writer.commit()) << "one file is missing";
    // Seed 11 is what writeFiles would have used here, 1 plus order 10.
    ASSERT_TRUE(writer.write(10, 192000, responses(10, 11)));
    ASSERT_TRUE(writer.commit());

    EXPECT_EQ(entriesOf(storage.setsFolder().getChildFile("Set")), setFileNames("Set"));
    EXPECT_TRUE(storage.isCompleteSet("Set"));
    EXPECT_TRUE(entriesOf(storage.stagingFolder()).isEmpty());
    const auto read = storage.read("Set", 3, 96000);
    ASSERT_TRUE(read.has_value());
    // Order 3 of a set written with seed 1 has seed 4.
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
    // A file that belongs to no set shows whether the commit swaps the folder or merely overwrites
    // files in it: the listing below has no room for it.
    ASSERT_TRUE(storage.setsFolder().getChildFile("Set/notes.txt").replaceWithText("left by the user"));

    HrtfSetWriter writer(storage, "Set");
    ASSERT_TRUE(writeFiles(writer, 200));
    // Seed 102 is the old set's 100 plus order 2; the new set would have 202.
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
        // The inner scope ends the writer's life before the staging folder is checked, as the
        // cleanup must be done by then.
        HrtfSetWriter writer(storage, "Set");
        // Three files are orders 1 to 3 at 44100, so the next in line is order 4 at 44100, the one
        // blocked below.
        ASSERT_TRUE(writeFiles(writer, 200, 3));
        // A folder where the fourth file goes: it cannot be written.
        ASSERT_TRUE(writer.getStagingFolder()
                        .getChildFile(HrtfStorage::fileNameFor("Set", 4, 44100))
                        .getChildFile("x")
                        .createDirectory());
        EXPECT_FALSE(writer.write(4, 44100, responses(4, 204)));
        EXPECT_FALSE(writer.isReady());
        // The very first write is refused, so writeFiles returns at once.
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
    for (const char* name : {"", "..", "a/b"})
        EXPECT_FALSE(HrtfSetWriter(storage, name).isReady()) << name;
    // A storage without a base has no folder to stage in.
    EXPECT_FALSE(HrtfSetWriter(HrtfStorage(juce::File()), "Set").isReady());

    // The maker's folder is a file, so nothing can be made below it.
    ASSERT_TRUE(temp.folder.getChildFile("Morvane").replaceWithText("in the way"));
    EXPECT_FALSE(HrtfSetWriter(storage, "Set").isReady());
    // Clears the way again, so that the writer below can make its folders.
    temp.folder.getChildFile("Morvane").deleteFile();

    HrtfSetWriter writer(storage, "Set");
    // The buffers for orders 0 and 11 have the channel count of their order, so it is the order
    // itself that is out of the range 1 to 10.
    EXPECT_FALSE(writer.write(0, 48000, responses(0, 1)));
    EXPECT_FALSE(writer.write(11, 48000, responses(11, 1)));
    EXPECT_FALSE(writer.write(2, 22050, responses(2, 1)));
    // Order 3 has 16 channels where order 2 needs 9.
    EXPECT_FALSE(writer.write(2, 48000, responses(3, 1))) << "channels of another order";
    // Nine channels fit order 2, which leaves the length, one frame over the limit, as the reason.
    EXPECT_FALSE(writer.write(2, 48000, juce::AudioBuffer<float>(9, HrtfStorage::maximumFrames + 1)));
}

} // namespace
