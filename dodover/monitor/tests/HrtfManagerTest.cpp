// The HRTF manager on a real processor whose sets live in a temporary
// folder, opened from the editor in a real window (under Xvfb) and driven
// with the mouse; SOFA files reach it through the replaced file dialog, the
// conversions run on the real "SofaProcess" worker.

#include "monitor/tests/MonitorEditorFixture.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/Acn.h"

#include "monitor/EmbeddedHrirs.h"
#include "monitor/SupportedRates.h"

#include <chrono>
#include <cstdlib>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using zu::testing::countPixels;
using zu::testing::renderFile;
using zu::testing::savePng;

// The largest difference between an ear of the output and a reference, from
// sample `from` on, relative to the reference's peak there.
double relativeError(const juce::AudioBuffer<float>& output, int ear, const std::vector<double>& reference,
                     int from)
{
    // The largest absolute difference from `from` on is divided by the largest reference value
    // there, so the reference must sound somewhere in that range. With a peak of 0.5, a worst
    // difference of 0.00005 gives 0.0001.
    double peak = 0.0, error = 0.0;
    for (int i = from; i < output.getNumSamples(); ++i)
    {
        peak = juce::jmax(peak, std::abs(reference[(size_t)i]));
        error = juce::jmax(error, std::abs((double)output.getSample(ear, i) - reference[(size_t)i]));
    }
    return error / peak;
}

// A set of every order and rate holding a few frames, as a conversion
// leaves one; without its last file when not `complete`.
void writeSet(const juce::File& setsFolder, const juce::String& name, bool complete = true)
{
    // One file per pair of rate and order, since a set counts as complete only with all of them.
    for (int rate : supportedSampleRates)
        for (int order = HrtfStorage::lowestOrder; order <= HrtfStorage::highestOrder; ++order)
        {
            // Leaves out a single file, the highest order at the last rate, so that a set lacking
            // just one file can be told from a complete one.
            if (!complete && order == HrtfStorage::highestOrder && rate == supportedSampleRates.back())
                continue;
            juce::AudioBuffer<float> responses(zu::channelsForOrder(order), 8);
            // The buffer starts with undefined contents. After clearing, the single sample set
            // below is the whole response and the other channels stay silent.
            responses.clear();
            responses.setSample(0, 1, 0.5f);
            writeWav(setsFolder.getChildFile(name).getChildFile(HrtfStorage::fileNameFor(name, order, rate)),
                     responses, rate);
        }
}

// Drives the manager as a user would, through clicks on the editor, and reads the results from the
// editor, the processor's state and the storage folders. A test calls openManager() before load()
// or clickRow(), which need an open editor.
class HrtfManagerTest : public MonitorEditorFixture
{
protected:
    void SetUp() override
    {
        MonitorEditorFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // preparation would still run for a skipped test.
        if (IsSkipped())
            return;
        prepare();
        play();
    }

    void openManager()
    {
        open();
        click(editor->hrtfButton);
        ASSERT_TRUE(manager().isVisible());
    }

    // Picks a SOFA file in the next dialog, through "Load New .SOFA".
    void load(const juce::String& path)
    {
        // The answer is queued before the click, because the replaced dialog takes it from this
        // list when the button opens it. The messages dispatched afterwards deliver the choice.
        picks->next.push_back(juce::File(path));
        click(manager().loadButton);
        zu::testing::dispatchPendingMessages();
    }

    // Waits for the worker to stop, then ticks once so that the list and the report are up to date
    // for the checks that follow. On a timeout the && stops before the tick and the result is
    // false.
    bool waitForConversion()
    {
        return runUntil([this] { return !monitor->isSofaWorkerRunning(); }) && (tick(), true);
    }

    void clickRow(const juce::String& name)
    {
        // The position in setNames is also the row number in the list box. An unknown name gives
        // -1, and the assertion then ends this helper before it clicks.
        const int row = manager().setNames.indexOf(name);
        ASSERT_GE(row, 0) << name;
        auto& list = manager().setList;
        // The row's rectangle is relative to the list, while the simulated mouse works in the
        // editor's coordinates, hence the conversion.
        user->click(editor->getLocalArea(&list, list.getRowPosition(row, true)).getCentre().toFloat());
    }

    juce::File setsFolder() { return monitor->getHrtfStorage().setsFolder(); }

    void expectNoSetAndNoWorker(const juce::String& name)
    {
        // An abandoned conversion ends on its own, within milliseconds.
        EXPECT_TRUE(runUntil([] { return threadsNamed("SofaProcess") == 0; }, 2.0));
        EXPECT_FALSE(setsFolder().getChildFile(name).exists());
        // The staging folder must be empty as well, so that an abandoned conversion leaves neither
        // a finished set nor pieces of one.
        EXPECT_EQ(monitor->getHrtfStorage().stagingFolder().getNumberOfChildFiles(
                      juce::File::findFilesAndDirectories),
                  0);
        EXPECT_EQ(threadsNamed("SofaProcess"), 0);
        // All three flags must be down; one left set would still describe the abandoned
        // conversion.
        EXPECT_FALSE(monitor->sofaRequest.load() || monitor->sofaBusy.load() || monitor->sofaDone.load());
    }

    juce::String state(const char* property)
    {
        // A property that was never set reads as an empty string, so comparing with "" covers both
        // a missing and an empty value.
        return monitor->parameters.state.getProperty(property).toString();
    }
};

TEST(SofaFileDialog, OpensAtTheUsersHomeForSofaFilesInThePlatformsDialogWhereThereIsOne)
{
    ScopedTempFolder home;
    const auto savedHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    // HOME points to the temporary folder only while the settings are made, and is put back before
    // the checks.
    setenv("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    const auto settings = sofaDialogSettings();
    setenv("HOME", savedHome.toRawUTF8(), 1);

    EXPECT_EQ(settings.startFolder, home.folder);
    EXPECT_EQ(settings.pattern, "*.sofa");
    EXPECT_EQ(settings.title, "Please select the HRTF file you want to load...");

    // Linux has a platform dialog only where zenity or kdialog is installed;
    // elsewhere the framework's own dialog serves.
    bool onPath = false;
    // Works out the expected answer independently by looking for either program in the folders of
    // PATH. Empty and relative entries are passed over, as juce::File needs absolute paths.
    for (const auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", ""))
        if (juce::File::isAbsolutePath(folder))
            for (const char* program : {"zenity", "kdialog"})
                onPath = onPath || juce::File(folder).getChildFile(program).existsAsFile();
    EXPECT_EQ(settings.platformDialog, onPath);
}

TEST_F(HrtfManagerTest, ListsTheCompleteStoredSetsThenTheDefaultAndUsesTheSelectedOne)
{
    // The names test the sorting and the filtering: "alpha" comes before "Beta" only when case is
    // ignored, "Partial" lacks a file, "Staged" lies in the staging folder, and a stored folder
    // with the default set's name must not add a second row.
    writeSet(setsFolder(), "Beta");
    writeSet(setsFolder(), "alpha");
    writeSet(setsFolder(), "Partial", false);
    writeSet(setsFolder(), monitor->defaultHrtfName);
    writeSet(monitor->getHrtfStorage().stagingFolder(), "Staged");
    openManager();

    EXPECT_EQ(manager().getBounds(), editor->getLocalBounds());
    EXPECT_EQ(manager().setNames, juce::StringArray({"alpha", "Beta", "Google Resonance (YouTube360)"}));
    EXPECT_EQ(manager().setList.getBounds(), juce::Rectangle<int>(30, 30, 315, 100));
    // The two buttons share the list's width of 315: 157 from x = 30, then 158 from x = 187,
    // ending at 345 like the list.
    EXPECT_EQ(manager().loadButton.getBounds(), juce::Rectangle<int>(30, 135, 157, 25));
    EXPECT_EQ(manager().useButton.getBounds(), juce::Rectangle<int>(187, 135, 158, 25));
    EXPECT_FALSE(manager().statusLabel.isVisible());

    clickRow("Beta");
    EXPECT_EQ(manager().selectedSetName, "Beta");
    tick();
    const auto image = render();
    savePng(image, renderFile("monitor-hrtf-manager.png"));
    // The selected row in accentBlue across the list, under its name.
    const auto row = editor->getLocalArea(&manager().setList, manager().setList.getRowPosition(1, true));
    // Asks for the equivalent of ten full pixel lines of blue, 3150 pixels for a row 315 wide, so
    // the name drawn over the highlight does not matter.
    EXPECT_GT(countPixels(image, row, zu::testing::near(zu::accentBlue, 2)), row.getWidth() * 10);

    click(manager().useButton);
    EXPECT_EQ(state("currentHRTF"), "Beta");
    EXPECT_TRUE(monitor->hrtfAvailable.load());
    // The choice reaches the state at the click itself; the label is checked after a tick.
    tick();
    EXPECT_EQ(editor->currentHrtfLabel.getText(), "Current HRTF: \nBeta");

    click(manager().closeButton);
    EXPECT_FALSE(manager().isVisible());
}

TEST_F(HrtfManagerTest, UsingWithNoRowSelectedSilencesTheOutputAndTheStatusLineSaysSo)
{
    openManager();
    // With no row selected, the empty name is stored as the current set, for which no responses
    // are available.
    click(manager().useButton);
    EXPECT_EQ(state("currentHRTF"), "");
    EXPECT_FALSE(monitor->hrtfAvailable.load());
    tick();
    savePng(render(), renderFile("monitor-hrtf-manager-not-available.png"));
    ASSERT_TRUE(manager().statusLabel.isVisible());
    EXPECT_EQ(manager().statusLabel.getText(),
              " not available for order 3. Output silenced. Reload .sofa file or load another HRTF.");
    // Starts at y = 160, where the buttons end (135 + 25).
    EXPECT_EQ(manager().statusLabel.getBounds(), juce::Rectangle<int>(30, 160, 315, 35));

    auto buffer = orderThreeNoise(8192);
    monitor.process(buffer, 512);
    // Only the second half must be silent. Its start at sample 4096 lies well beyond a 50 ms
    // crossfade, which is 2400 samples at 48 kHz.
    EXPECT_EQ(buffer.getMagnitude(0, 4096, 4096), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(1, 4096, 4096), 0.0f);
}

TEST_F(HrtfManagerTest, AConvertedSetAppearsInTheListAndPlays)
{
    writeSet(setsFolder(), "alpha");
    writeSet(setsFolder(), "Zeta");
    openManager();
    const juce::StringArray before{juce::String("alpha"), "Zeta", monitor->defaultHrtfName};
    EXPECT_EQ(manager().setNames, before);
    clickRow("Zeta");
    const int rowsBefore = manager().setNames.size();

    // A cancelled dialog changes nothing.
    picks->next.push_back(juce::File());
    // An empty file stands for a cancelled dialog. The count shows that the dialog did open, so
    // the idle worker is due to the cancelling.
    click(manager().loadButton);
    zu::testing::dispatchPendingMessages();
    EXPECT_EQ(picks->dialogsOpened, 1);
    EXPECT_FALSE(monitor->isSofaWorkerRunning());

    const auto sphere = testSofa("sphere.sofa");
    load(sphere);
    bool waited = false;
    ASSERT_TRUE(runUntil(
        [&]
        {
            // Remembers whether the box was seen at any poll, as it is gone again once the
            // conversion is over.
            waited = waited || manager().pleaseWait.isVisible();
            return manager().setNames.contains("sphere");
        }));
    EXPECT_TRUE(waited) << "the box is shown while the worker converts";
    tick();
    EXPECT_FALSE(manager().pleaseWait.isVisible());
    EXPECT_EQ(manager().setNames,
              juce::StringArray(juce::String("alpha"), "sphere", "Zeta", monitor->defaultHrtfName))
        << "the same order as when the manager opens: sorted, the default set last";
    EXPECT_EQ(manager().selectedSetName, "Zeta");
    // "Zeta" was row 1, after "alpha"; the new "sphere" takes row 1 and pushes it to row 2. A
    // selection kept by row number would now highlight the wrong set.
    EXPECT_EQ(manager().setList.getSelectedRow(), 2) << "the highlight follows the selected set";
    EXPECT_EQ(state("customHRTFPath"), sphere);
    EXPECT_EQ(state("currentHRTF"), monitor->defaultHrtfName) << "converting chooses nothing";
    EXPECT_EQ(threadsNamed("SofaProcess"), 0);

    // sphere.sofa would clip in 24 bits: the set was scaled, and the
    // manager says by how much.
    ASSERT_TRUE(manager().report.isVisible());
    EXPECT_FALSE(manager().report.isFailure());
    EXPECT_TRUE(manager().report.getText().contains("\"sphere\" is ready")) << manager().report.getText();
    EXPECT_TRUE(manager().report.getText().contains("scaled by 0.")) << manager().report.getText();
    savePng(render(), renderFile("monitor-hrtf-manager-scaled.png"));
    click(manager().report);
    EXPECT_FALSE(manager().report.isVisible());

    clickRow("sphere");
    click(manager().useButton);
    EXPECT_EQ(state("currentHRTF"), "sphere");
    EXPECT_TRUE(monitor->hrtfAvailable.load());

    // After the 50 ms crossfade the ears are the input convolved with the
    // stored set, and no longer with the default set.
    const auto set = monitor->getHrtfStorage().read("sphere", 3, 48000);
    ASSERT_TRUE(set.has_value());
    const auto input = orderThreeNoise(12000);
    auto output = input;
    monitor.process(output, 512);
    // The new set is taken at a block's start and fades in over 2400 samples. One block of 512 is
    // added as margin, so the comparison begins at sample 2912.
    const int settled = 2400 + 512;
    for (int ear : {0, 1})
    {
        SCOPED_TRACE(ear);
        EXPECT_LT(relativeError(output, ear, convolveAndSum(input, *set, 16, ear == 1), settled), 1.0e-4);
        // The same output must differ clearly from the default set's convolution; otherwise the
        // close match above could not tell which set is playing.
        EXPECT_GT(relativeError(output, ear, convolveAndSum(input, readEmbeddedHrir(3, 48000), 16, ear == 1),
                                settled),
                  0.1);
    }

    // The same file once more: still one row, and the set in use reloaded
    // with the new files.
    const int handOffs = monitor->hrtfHandOffsTaken();
    load(sphere);
    ASSERT_TRUE(waitForConversion());
    EXPECT_EQ(manager().setNames.size(), rowsBefore + 1);
    // Hand-offs are counted when the audio side takes the new responses, so a block has to be
    // processed before the count can rise. It rises although the set's name is unchanged.
    play(512);
    EXPECT_EQ(monitor->hrtfHandOffsTaken(), handOffs + 1);
}

TEST_F(HrtfManagerTest, AFailedConversionIsReportedAndLeavesNoSet)
{
    openManager();
    const auto rowsBefore = manager().setNames;
    const auto ring = testSofa("ring.sofa");
    load(ring);
    ASSERT_TRUE(waitForConversion());

    savePng(render(), renderFile("monitor-hrtf-manager-failed.png"));
    ASSERT_TRUE(manager().report.isVisible());
    EXPECT_TRUE(manager().report.isFailure());
    // A failure is reported under the file's name with its extension, a success under the set's
    // name.
    EXPECT_TRUE(manager().report.getText().startsWith("\"ring.sofa\" was not converted."))
        << manager().report.getText();
    EXPECT_TRUE(manager().report.getText().contains("do not surround the listener"))
        << manager().report.getText();
    EXPECT_EQ(manager().setNames, rowsBefore) << "a failed set is not listed";
    // The set in use stays selected and available, so a failed conversion does not interrupt the
    // sound.
    EXPECT_EQ(state("currentHRTF"), monitor->defaultHrtfName);
    EXPECT_TRUE(monitor->hrtfAvailable.load());
    expectNoSetAndNoWorker("ring");
}

TEST_F(HrtfManagerTest, ClosingTheEditorDuringAConversionLeavesNoPartialSetAndNoThread)
{
    // KEMAR's conversion takes seconds: long enough to close in the middle.
    openManager();
    load(kemarSofa());
    ASSERT_TRUE(runUntil([this] { return manager().pleaseWait.isVisible(); }, 5.0));
    const auto image = render();
    savePng(image, renderFile("monitor-hrtf-manager-please-wait.png"));
    // Centred on the list: the box spans x = 75 to 300 and the list 30 to 345, both with their
    // middle at 187.5.
    EXPECT_EQ(manager().pleaseWait.getBounds(), juce::Rectangle<int>(75, 60, 225, 80));
    EXPECT_GT(countPixels(image, manager().pleaseWait.getBounds(), zu::testing::near(zu::accentBlue, 8)),
              500);

    // The condition is never true, so this simply runs the message loop for 0.3 seconds and lets
    // the conversion get under way.
    runUntil([] { return false; }, 0.3);
    // Had the worker already finished, closing the editor would prove nothing about a running
    // conversion.
    ASSERT_TRUE(monitor->sofaBusy.load()) << "still converting";
    const auto started = std::chrono::steady_clock::now();
    close();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took.count(), 0.05) << "seconds: closing the editor never waits for the conversion";
    expectNoSetAndNoWorker("MIT_KEMAR_normal_pinna");
    // The path is stored for a conversion that succeeds, as with sphere.sofa, and not for one that
    // is abandoned.
    EXPECT_EQ(state("customHRTFPath"), "");

    // The next editor converts as the first would have.
    openManager();
    // The processor outlives the editor, so this also shows that the abandoned conversion left
    // nothing behind that blocks a new request.
    load(testSofa("quiet.sofa"));
    ASSERT_TRUE(waitForConversion());
    EXPECT_TRUE(manager().setNames.contains("quiet"));
    EXPECT_FALSE(manager().report.isVisible()) << "quiet.sofa needs no scaling";
}

} // namespace
