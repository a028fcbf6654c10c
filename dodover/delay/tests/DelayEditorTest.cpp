// The ZuDelay editor as a host opens it (createEditorIfNeeded, a real window
// under Xvfb), driven with mouse and keys: its layout and pixels, the tap
// pages' enabling over bypass x sync however the state arrives, the angle
// rotaries, and what opening and closing it leaves behind.

#include "delay/AmbiDelayAudioProcessor.h"
#include "delay/editor/AmbiDelayAudioProcessorEditor.h"
#include "delay/tests/StandInPlayHead.h"

#include "zu/testing/HostOpenedEditor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::delay;
using namespace zu::testing;

// The lines hold 10 s of 64 channels: at 8 kHz five of them take 100 MB.
constexpr double lowRate = 8000.0;
constexpr int blockSize = 256;

class DelayEditor : public ::testing::Test, protected HostOpenedEditor<AmbiDelayAudioProcessorEditor>
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        processor = std::make_unique<AmbiDelayAudioProcessor>();
    }

    void TearDown() override { close(); }

    AmbiDelayAudioProcessorEditor& open()
    {
        HostOpenedEditor::open(*processor);
        editor->timerCallback();
        dispatchPendingMessages();
        return *editor;
    }

    // A point of a component inside the editor, in the editor's coordinates.
    juce::Point<float> at(juce::Component& c, juce::Point<float> local)
    {
        return editor->getLocalPoint(&c, local);
    }

    void showTab(int tap)
    {
        input->click(centreIn(*editor, *editor->tabs.getTabbedButtonBar().getTabButton(tap)));
        ASSERT_EQ(editor->tabs.getCurrentTabIndex(), tap);
    }

    void set(const juce::String& id, float v) { setPlainValue(processor->parameters, id, v); }
    float value(const juce::String& id) { return plainValue(processor->parameters, id); }

    // As the VST3 wrapper builds it: one 64-channel bus each way.
    zu::FixedHostEnvironment host = vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    std::unique_ptr<AmbiDelayAudioProcessor> processor;
};

// What a page lets the user change: nothing but its button while the tap is
// bypassed; while active, everything but the time (synchronised) or the
// note value (free).
void expectPageShows(DelayTabPage& page, bool active, bool sync)
{
    SCOPED_TRACE(juce::String(active ? "active" : "bypassed") + (sync ? ", synchronised" : ", free"));
    EXPECT_EQ(page.activeButton.getButtonText(), active ? "Active" : "Bypassed");
    EXPECT_EQ(page.activeButton.getToggleState(), !active);
    EXPECT_TRUE(page.activeButton.isEnabled());
    EXPECT_EQ(page.syncToggle.getToggleState(), sync);

    EXPECT_EQ(page.timeSlider.isEnabled(), active && !sync);
    EXPECT_EQ(page.noteValueBox.isEnabled(), active && sync);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &page.levelSlider, &page.feedbackSlider, &page.yawSlider, &page.pitchSlider, &page.rollSlider,
             &page.syncToggle, &page.levelLabel, &page.feedbackLabel, &page.yawLabel, &page.pitchLabel,
             &page.rollLabel})
        EXPECT_EQ(c->isEnabled(), active) << c->getName() << " " << c->getTitle();
}

TEST_F(DelayEditor, OpensAt475x370WithFadersTabsAndBadgeWhereTheyShould)
{
    auto& e = open();
    EXPECT_EQ(e.getBounds().withZeroOrigin(), juce::Rectangle<int>(475, 370));
    EXPECT_EQ(e.drySlider.getBounds(), juce::Rectangle<int>(10, 20, 63, 275));
    EXPECT_EQ(e.wetLabel.getBounds(), juce::Rectangle<int>(73, 295, 63, 25));
    EXPECT_EQ(e.tabs.getBounds(), juce::Rectangle<int>(156, 20, 299, 300));
    EXPECT_EQ(e.orderDisplay.getBounds(), juce::Rectangle<int>(10, 335, 30, 30));
    EXPECT_EQ(e.tabs.getNumTabs(), 5);

    // A new instance: tab 1 plays, tabs 2 to 5 are bypassed.
    expectPageShows(e.page(0), true, false);
    for (int tap = 1; tap < 5; ++tap)
        expectPageShows(e.page(tap), false, false);

    const auto image = window->render();
    savePng(image, renderFile("delay-editor.png"));

    // The two panels on the background.
    EXPECT_EQ(pixelAt(image, 5, 100), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 20, 15), zu::baseGrey); // fader panel
    EXPECT_EQ(pixelAt(image, 141, 100), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 150, 100), zu::baseGrey); // tab panel
    EXPECT_EQ(pixelAt(image, 470, 100), zu::editorBackground());

    // The tab buttons along the bottom of the tab panel: "1" to "5" in
    // light ink on the transparent tab colour, the front one circled in
    // accent blue.
    auto& bar = e.tabs.getTabbedButtonBar();
    EXPECT_EQ(bar.getY() + e.tabs.getY() + bar.getHeight(), e.tabs.getBottom());
    for (int tap = 0; tap < 5; ++tap)
    {
        SCOPED_TRACE(tap);
        auto* button = bar.getTabButton(tap);
        EXPECT_EQ(button->getButtonText(), juce::String(tap + 1));
        EXPECT_EQ(bar.getTabBackgroundColour(tap), zu::baseGrey.withAlpha(0.0f));
        const auto area = e.getLocalArea(button, button->getLocalBounds());
        EXPECT_GT(countPixels(image, area, [](juce::Colour c) { return c.getBrightness() > 0.6f; }), 5);
        EXPECT_EQ(countPixels(image, area, nearOpaque(zu::accentBlue, 20)) > 20, tap == 0);
    }

    // The dry fader's thumb ring, in accent blue.
    const auto dry = e.drySlider.getBounds();
    EXPECT_GT(countPixels(image, dry.withTrimmedBottom(25), nearOpaque(zu::accentBlue, 12)), 10);
}

TEST_F(DelayEditor, PagesEnableByBypassAndSyncWhenTheStateIsLoadedBeforeOpening)
{
    // Tap 1 bypassed; tap 2 active and synchronised; tap 3 bypassed and
    // synchronised; tap 4 active and free.
    {
        AmbiDelayAudioProcessor saved;
        for (auto [tap, bypass, sync] :
             {std::tuple{0, 1.0f, 0.0f}, {1, 0.0f, 1.0f}, {2, 1.0f, 1.0f}, {3, 0.0f, 0.0f}})
        {
            setPlainValue(saved.parameters, tapParameterId(tap, "_bypass"), bypass);
            setPlainValue(saved.parameters, tapParameterId(tap, "_sync"), sync);
        }
        juce::MemoryBlock state;
        saved.getStateInformation(state);
        processor->setStateInformation(state.getData(), (int)state.getSize());
    }

    auto& e = open();
    expectPageShows(e.page(0), false, false);
    expectPageShows(e.page(1), true, true);
    expectPageShows(e.page(2), false, true);
    expectPageShows(e.page(3), true, false);
    expectPageShows(e.page(4), false, false);
}

TEST_F(DelayEditor, PagesEnableByBypassAndSyncWhenTheUserClicksAndWhenTheHostChangesThem)
{
    auto& e = open();
    showTab(2);
    auto& page = e.page(2);
    expectPageShows(page, false, false);

    // "Bypassed" on tab 3 turns tap 3 on and back off.
    input->click(centreIn(*editor, page.activeButton));
    EXPECT_EQ(value("Delay2_bypass"), 0.0f);
    expectPageShows(page, true, false);

    input->click(centreIn(*editor, page.syncToggle));
    EXPECT_EQ(value("Delay2_sync"), 1.0f);
    expectPageShows(page, true, true);
    // The time's caption keeps its state when sync turns on.
    EXPECT_TRUE(page.delayLabel.isEnabled());

    input->click(centreIn(*editor, page.activeButton));
    EXPECT_EQ(value("Delay2_bypass"), 1.0f);
    expectPageShows(page, false, true);

    // The host: bypass and sync of a shown and of a hidden page.
    for (auto [bypass, sync] :
         {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
        for (int tap : {2, 4})
        {
            set(tapParameterId(tap, "_bypass"), bypass);
            set(tapParameterId(tap, "_sync"), sync);
            dispatchPendingMessages();
            expectPageShows(e.page(tap), bypass == 0.0f, sync != 0.0f);
        }
}

TEST_F(DelayEditor, TurningSyncOnShowsTheTempoTimeInTheDisabledTimeSlider)
{
    zu::delay::testing::StandInPlayHead head;
    head.bpm = 120.0;
    processor->setPlayHead(&head);
    processor->prepareToPlay(lowRate, blockSize);

    auto& e = open();
    auto& page = e.page(0);
    input->click(centreIn(*editor, page.syncToggle));
    ASSERT_EQ(value("Delay0_sync"), 1.0f);
    EXPECT_EQ(page.noteValueBox.getText(), "1/8");

    juce::AudioBuffer<float> buffer(64, blockSize);
    buffer.clear();
    processInBlocks(*processor, buffer, blockSize);
    processor->publishSyncedTapTimes();
    dispatchPendingMessages();

    EXPECT_FALSE(page.timeSlider.isEnabled());
    EXPECT_EQ(page.timeSlider.getValue(), 62.5); // an eighth of a beat at 120 bpm
    EXPECT_EQ(page.timeSlider.getTextFromValue(page.timeSlider.getValue()), "62.5 ms");
    savePng(window->render(), renderFile("delay-editor-synchronised.png"));
    processor->setPlayHead(nullptr);
}

TEST_F(DelayEditor, DraggingTheYawRotaryClockwiseFromTheTopLowersIt)
{
    auto& e = open();
    auto& yaw = e.page(0).yawSlider;

    // The flat rotary draws in the knob area (less the 12-pixel text box)
    // shrunk by 10.
    const auto knob = yaw.getLocalBounds().toFloat().withTrimmedBottom(12.0f).reduced(10.0f);
    const float r = juce::jmin(knob.getWidth(), knob.getHeight()) / 2.0f;
    const auto ring = [&](float degreesClockwise)
    {
        const float a = juce::degreesToRadians(degreesClockwise);
        return at(yaw, knob.getCentre() + juce::Point<float>(std::sin(a), -std::cos(a)) * r);
    };

    input->drag(ring(0.0f), ring(90.0f));
    EXPECT_NEAR(value("Delay0_yaw"), -90.0f, 1.0f);
    EXPECT_LT(value("Delay0_yaw"), 0.0f);

    // On past the bottom: the value wraps from -180 to +180 and comes up the
    // left side to +90.
    input->press(ring(90.0f));
    for (float d = 90.0f; d <= 270.0f; d += 10.0f)
        input->dragTo(ring(d));
    input->release(ring(270.0f));
    EXPECT_NEAR(value("Delay0_yaw"), 90.0f, 1.0f);

    savePng(window->render(), renderFile("delay-editor-yaw-left.png"));

    // Typed angles wrap before the parameter's range would clamp them.
    const juce::Point<float> textBox((float)yaw.getWidth() / 2.0f, (float)yaw.getHeight() - 6.0f);
    for (auto [typed, expected] : {std::pair{"200", -160.0f}, {"-190", 170.0f}})
    {
        SCOPED_TRACE(typed);
        input->click(at(yaw, textBox));
        input->type(typed);
        EXPECT_FLOAT_EQ(value("Delay0_yaw"), expected);
    }
}

TEST_F(DelayEditor, OpeningAndClosingTwentyTimesChangesNoParameterAndNoSample)
{
    AmbiDelayAudioProcessor twin;
    for (auto* p : {processor.get(), &twin})
    {
        setPlainValue(p->parameters, "wetGain_dB", -3.0f);
        setPlainValue(p->parameters, "Delay0_time", 40.0f);
        setPlainValue(p->parameters, "Delay0_dBfeedback", -6.0f);
        setPlainValue(p->parameters, "Delay1_bypass", 0.0f);
        setPlainValue(p->parameters, "Delay1_sync", 1.0f);
        setPlainValue(p->parameters, "Delay1_syncFactor", 9.0f);
        setPlainValue(p->parameters, "Delay1_yaw", 60.0f);
        setPlainValue(p->parameters, "Delay2_bypass", 1.0f);
        setPlainValue(p->parameters, "Delay2_sync", 1.0f);
        p->prepareToPlay(lowRate, blockSize);
        p->publishSyncedTapTimes();
    }
    const auto stateBefore = processor->parameters.copyState().createXml()->toString();
    ASSERT_EQ(value("Delay1_time"), 250.0f); // half a beat at 120 bpm

    juce::Random random(7);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        auto& e = open();
        showTab(round % 5);
        e.timerCallback();
        close();

        juce::AudioBuffer<float> opened(64, blockSize);
        for (int ch = 0; ch < 4; ++ch)
            for (int s = 0; s < blockSize; ++s)
                opened.setSample(ch, s, random.nextFloat() - 0.5f);
        const auto dryOnly = opened;
        auto unopened = opened;
        processInBlocks(*processor, opened, blockSize);
        processInBlocks(twin, unopened, blockSize);
        ASSERT_EQ(largestDifference(opened, unopened), 0.0f);
        if (round > 2) // the repeats have begun
        {
            ASSERT_GT(largestDifference(opened, dryOnly), 0.05f);
        }
    }

    processor->publishSyncedTapTimes();
    twin.publishSyncedTapTimes();
    EXPECT_EQ(processor->parameters.copyState().createXml()->toString(), stateBefore);
    EXPECT_EQ(twin.parameters.copyState().createXml()->toString(), stateBefore);
    EXPECT_EQ(processor->getActiveEditor(), nullptr);
}

} // namespace
