/*
 * Checks where HRTF sets live on disk, which names and files are accepted, and how the monitor
 * behaves when a set is incomplete. The first tests use HrtfStorage alone, with paths, set names
 * and WAV files planted in a temporary folder. The later ones run a whole monitor on such a
 * folder: prepareToPlay loads the set named in the state's currentHRTF property, and
 * serviceHrtfReload loads again after the detected order has changed. A missing file shows as
 * hrtfAvailable being false, and where output is checked, as exact silence.
 */
#include "monitor/HrtfStorage.h"
#include "monitor/EmbeddedHrirs.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

juce::AudioBuffer<float> responses(int order, int frames, std::uint32_t seed)
{
    juce::AudioBuffer<float> set(zu::channelsForOrder(order), frames);
    zu::testing::fillNoise(set, 0.25f, seed);
    return set;
}

TEST(HrtfStorage, SetsLiveBelowTheBaseInTheMakersFolders)
{
    // No file is touched here; the paths are only put together, so the base need not exist.
    const HrtfStorage storage(juce::File("/base"));
    EXPECT_EQ(storage.setsFolder().getFullPathName(), "/base/Morvane/zqMonitor/HRTFs");
    EXPECT_EQ(storage.fileFor("Subject01", 3, 48000).getFullPathName(),
              "/base/Morvane/zqMonitor/HRTFs/Subject01/Subject01_3_48000.wav");
    EXPECT_EQ(storage.fileFor("Subject 01", 10, 192000).getFileName(), "Subject 01_10_192000.wav");
    // Two dots inside a name are harmless; only a name that is nothing but dots, or holds a
    // separator, is refused below.
    EXPECT_EQ(storage.fileFor("a..b", 2, 44100).getFileName(), "a..b_2_44100.wav");
    EXPECT_EQ(HrtfStorage::userBaseFolder(),
              juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}

TEST(HrtfStorage, NamesThatAreNotOnePlainComponentAndEmptyBasesFindNothing)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    // A file the traversal names would reach.
    writeWav(temp.folder.getChildFile("Morvane/zqMonitor/x_1_48000.wav"), responses(1, 64, 1), 48000.0);
    writeWav(temp.folder.getChildFile("x/x_1_48000.wav"), responses(1, 64, 1), 48000.0);

    // Joined unchecked, "../x" would give HRTFs/../x/../x_1_48000.wav, which is the planted
    // zqMonitor/x_1_48000.wav. The backslash is refused too, even where the platform would take it
    // as an ordinary character.
    for (const char* name : {"", ".", "..", "../x", "../../x", "a/b", "a\\b", "/x", "../../../x"})
    {
        EXPECT_FALSE(HrtfStorage::isValidSetName(name)) << name;
        // An empty File stands for "no such place", so callers need no separate error value.
        EXPECT_EQ(storage.fileFor(name, 1, 48000), juce::File()) << name;
        EXPECT_FALSE(storage.read(name, 1, 48000).has_value()) << name;
    }

    // Braces are needed: with round brackets this line would declare a function instead of a
    // storage.
    const HrtfStorage noBase{juce::File()};
    EXPECT_EQ(noBase.setsFolder(), juce::File());
    EXPECT_FALSE(noBase.read("Subject01", 1, 48000).has_value());
}

TEST(HrtfStorage, ASofaFilesSetIsItsFileNameWithoutTheExtensionAndOnePlainComponent)
{
    // Whole paths, as the file chooser gives them: the name never holds a
    // folder (a name after the last backslash would be the whole path here).
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/kemar", "kemar"},
        {"/data.old/hrtf", "hrtf"},
        {"/sets/My.HRTF.sofa", "My.HRTF"},
        {"/home/u/Subject01.sofa", "Subject01"},
        {"/home/u/Subject 01.SOFA", "Subject 01"},
        {"relative/x.sofa", "x"},
        {"x.sofa", "x"},
        {"", ""},
        {"/", ""},
        {"/home/u/", ""},
        {"/home/u/.sofa", ""},
        {"/home/u/..sofa", ""},
        {"/home/u/...sofa", ""},
        {"/home/u/..", ""},
        {"C:\\sets\\Subject01.sofa", ""}, // a name with backslashes
    };
    // Only the last extension goes, and a dot in a folder's name does not count. What is left must
    // still be a valid set name: "..sofa" leaves "." and "...sofa" leaves "..", so both give an
    // empty name, as does a name with backslashes.
    for (const auto& [path, name] : cases)
    {
        EXPECT_EQ(HrtfStorage::setNameOfSofaFile(path), juce::String(name)) << path;
        // An empty result means that no set can be named after the path, and an empty name is not
        // valid, so only the others are checked.
        if (*name != 0)
        {
            EXPECT_TRUE(HrtfStorage::isValidSetName(name)) << name;
        }
    }
}

TEST(HrtfStorage, ASetIsCompleteWithAFileForEveryOrderAndRate)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    EXPECT_FALSE(storage.isCompleteSet("Set"));
    for (int rate : {44100, 48000, 88200, 96000, 192000})
        for (int order = 1; order <= 10; ++order)
            if (order != 10 || rate != 192000)
            {
                // create() makes an empty file along with its parent folders. Completeness thus
                // depends on the files being there, not on what they hold; read() is what judges
                // the content.
                ASSERT_TRUE(storage.fileFor("Set", order, rate).create());
            }
    EXPECT_FALSE(storage.isCompleteSet("Set"));
    storage.fileFor("Set", 10, 192000).createDirectory();
    EXPECT_FALSE(storage.isCompleteSet("Set")) << "a folder in a file's place";
    // The folder must go first, or no file could be made under the same name.
    storage.fileFor("Set", 10, 192000).deleteRecursively();
    ASSERT_TRUE(storage.fileFor("Set", 10, 192000).create());
    EXPECT_TRUE(storage.isCompleteSet("Set"));
    EXPECT_FALSE(storage.isCompleteSet("../Morvane/zqMonitor/HRTFs/Set"));
    // Staging sits beside the sets folder, not in it, so a half-written set is never listed among
    // the sets.
    EXPECT_EQ(storage.stagingFolder(), temp.folder.getChildFile("Morvane/zqMonitor/HRTFs-staging"));
    EXPECT_EQ(HrtfStorage(juce::File()).stagingFolder(), juce::File());
}

TEST(HrtfStorage, OnlyReadableFilesOfTheRightShapeCountAsPresent)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    const auto good = responses(2, 200, 3);
    writeWav(storage.fileFor("Set", 2, 48000), good, 48000.0);

    const auto read = storage.read("Set", 2, 48000);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->getNumChannels(), 9);
    ASSERT_EQ(read->getNumSamples(), 200);
    // First, middle and last of the nine channels and 200 frames, within one step of a 24-bit
    // sample.
    for (int k : {0, 4, 8})
        for (int i : {0, 99, 199})
            EXPECT_NEAR(read->getSample(k, i), good.getSample(k, i), 1.0f / 8388608.0f);

    // Garbage bytes.
    juce::MemoryBlock garbage;
    // The pieces are 1 to 6 bytes long in turn, which makes 13996 bytes without a regular layout.
    for (int i = 0; i < 4000; ++i)
        garbage.append("\x52\x49\x46\x46\x13\x37", (size_t)(i % 6 + 1));
    storage.fileFor("Set", 1, 48000).replaceWithData(garbage.getData(), garbage.getSize());
    // Nine channels in the order-3 file, a 44.1 kHz file under the 96 kHz name,
    // an absurd length, a folder in place of a file.
    writeWav(storage.fileFor("Set", 3, 48000), responses(2, 200, 4), 48000.0);
    // The rate in the file's header must agree with the one in its name; a file of another rate is
    // not resampled but refused.
    writeWav(storage.fileFor("Set", 2, 96000), responses(2, 200, 5), 44100.0);
    writeWav(storage.fileFor("Set", 1, 44100), responses(1, HrtfStorage::maximumFrames + 1, 6), 44100.0);
    storage.fileFor("Set", 4, 48000).createDirectory();

    // The last pair, order 5, has no file at all. Writing out the type of the first pair lets the
    // compiler deduce it for the rest of the list.
    for (auto [order, rate] :
         {std::pair{1, 48000}, {3, 48000}, {2, 96000}, {1, 44100}, {4, 48000}, {5, 48000}})
        EXPECT_FALSE(storage.read("Set", order, rate).has_value()) << order << " " << rate;
}

// A set on disk with files for some orders and rates only.
void writePartialSet(const HrtfStorage& storage, const juce::String& name, int highestOrder,
                     std::initializer_list<int> rates)
{
    // The seed is order plus rate, which differs for every file here, so no two files hold the
    // same noise.
    for (int rate : rates)
        for (int order = 1; order <= highestOrder; ++order)
            writeWav(storage.fileFor(name, order, rate), responses(order, 128, (std::uint32_t)(order + rate)),
                     (double)rate);
}

juce::AudioBuffer<float> render(MonitorUnderTest& monitor, int order, double rate)
{
    // Preparing loads the set for this rate, so a call to render also picks up a set name changed
    // since the last one.
    monitor->prepareToPlay(rate, 512);
    juce::AudioBuffer<float> signal(1, 2048);
    // The fixed seed gives two monitors the same input, which a sample-by-sample comparison needs.
    zu::testing::fillNoise(signal, 0.5f, 2);
    auto buffer = encodePlaneWave(signal, 64, order, 30.0, 0.0);
    monitor.process(buffer, 512);
    return buffer;
}

TEST(HrtfStorage, APartialSetPlaysWhereItHasFilesAndIsSilentElsewhere)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    writePartialSet(storage, "Partial", 7, {44100, 48000});

    MonitorUnderTest monitor(vst3Host(), temp.folder);
    monitor.set("method", 3.0f);
    monitor->parameters.state.setProperty("currentHRTF", "Partial", nullptr);

    for (double rate : {44100.0, 48000.0})
    {
        const auto out = render(monitor, 7, rate);
        EXPECT_TRUE(monitor->hrtfAvailable.load()) << rate;
        EXPECT_GT(out.getMagnitude(0, 0, 2048), 0.01f) << rate;
    }
    // The set has no files for these rates, and neither its 44100 and 48000 files nor another set
    // stand in for them.
    for (double rate : {88200.0, 96000.0, 192000.0})
    {
        const auto out = render(monitor, 7, rate);
        EXPECT_FALSE(monitor->hrtfAvailable.load()) << rate;
        // Without a channel argument the magnitude covers all channels, so none may carry
        // anything, not even the input passed through.
        EXPECT_EQ(out.getMagnitude(0, 2048), 0.0f) << rate;
    }
}

TEST(HrtfStorage, ASetWithOrdersOneToThreeIsSilentForAnOrderFourInput)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    writePartialSet(storage, "Low", 3, {48000});

    MonitorUnderTest monitor(vst3Host(), temp.folder);
    monitor.set("method", 3.0f);
    monitor->parameters.state.setProperty("currentHRTF", "Low", nullptr);

    // Prepared for order 7 (missing), then the order-3 input reloads.
    auto first = render(monitor, 3, 48000.0);
    EXPECT_FALSE(monitor->hrtfAvailable.load());
    // Processing only detects the order; the files are loaded here, which is why hrtfAvailable was
    // still false a line earlier.
    monitor->serviceHrtfReload();
    EXPECT_TRUE(monitor->hrtfAvailable.load());

    juce::AudioBuffer<float> signal(1, 512 * 12); // past the detector's next analysis
    zu::testing::fillNoise(signal, 0.5f, 2);
    auto order4 = encodePlaneWave(signal, 64, 4, 30.0, 0.0);
    monitor.process(order4, 512);
    EXPECT_EQ(monitor->detectedOrder.load(), 4);
    // The order-3 files are there, but they are not used for a higher order: the reload for order
    // 4 finds nothing and clears hrtfAvailable.
    monitor->serviceHrtfReload();
    EXPECT_FALSE(monitor->hrtfAvailable.load());
}

TEST(HrtfStorage, TheDefaultSetsNameIsNeverReadFromDisk)
{
    ScopedTempFolder temp;
    const HrtfStorage storage(temp.folder);
    const juce::String defaultName = "Google Resonance (YouTube360)";
    // The planted noise would sound different from the embedded set, so reading it by mistake
    // breaks the exact match below.
    writePartialSet(storage, defaultName, 7, {48000});

    // The second monitor is built without the folder and gives the reference.
    MonitorUnderTest fromDisk(vst3Host(), temp.folder), embedded;
    fromDisk.set("method", 3.0f);
    embedded.set("method", 3.0f);
    const auto a = render(fromDisk, 7, 48000.0);
    const auto b = render(embedded, 7, 48000.0);
    EXPECT_TRUE(fromDisk->hrtfAvailable.load());
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(a.getSample(0, i), b.getSample(0, i)) << i;
}

TEST(HrtfStorage, ARestoredSetNameTakesEffectAtTheNextLoad)
{
    MonitorUnderTest source;
    source->parameters.state.setProperty("currentHRTF", "SetOfAnotherMachine", nullptr);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);

    MonitorUnderTest monitor;
    monitor.set("method", 3.0f);
    // The monitor must be playing a loaded set before the state changes, or the later silence
    // would prove nothing.
    EXPECT_GT(render(monitor, 7, 48000.0).getMagnitude(0, 0, 2048), 0.01f);

    // Restoring replaces the name in the state at once, while the responses already loaded stay in
    // use.
    monitor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(monitor->parameters.state.getProperty("currentHRTF").toString(), "SetOfAnotherMachine");
    juce::AudioBuffer<float> signal(1, 2048);
    zu::testing::fillNoise(signal, 0.5f, 3);
    auto stillPlaying = encodePlaneWave(signal, 64, 7, 30.0, 0.0);
    // This goes through process directly, as render would prepare again and so load the new set.
    monitor.process(stillPlaying, 512);
    EXPECT_GT(stillPlaying.getMagnitude(0, 0, 2048), 0.01f);
    EXPECT_TRUE(monitor->hrtfAvailable.load());

    // Now render prepares, the load looks for a set that does not exist here, and the output falls
    // silent.
    EXPECT_EQ(render(monitor, 7, 48000.0).getMagnitude(0, 2048), 0.0f);
    EXPECT_FALSE(monitor->hrtfAvailable.load());
}

} // namespace
