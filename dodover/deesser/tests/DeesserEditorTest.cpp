// The de-esser's editor, opened through createEditor in a real window (under
// Xvfb) as a host opens it, driven with the mouse and the keys, and its
// meters fed by the processor running a real tone.

#include "deesser/ZUdeesserAudioProcessor.h"
#include "deesser/editor/ZUdeesserAudioProcessorEditor.h"
#include "zu/testing/EditorPairs.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::testing;
using zu::deesser::ZUdeesserAudioProcessor;
using zu::deesser::ZUdeesserAudioProcessorEditor;

class DeesserEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    void TearDown() override { EXPECT_FALSE(defaultIsOurs()); }

    /** The de-esser's own editor, as the host gets it. */
    std::unique_ptr<ZUdeesserAudioProcessorEditor> open()
    {
        auto* editor = dynamic_cast<ZUdeesserAudioProcessorEditor*>(processor.createEditor());
        EXPECT_NE(editor, nullptr);
        return std::unique_ptr<ZUdeesserAudioProcessorEditor>(editor);
    }

    /** Types into a slider's text box as a user: a click on it, the text, return. */
    static void typeInto(UserInput& user, juce::Component& editor, juce::Slider& slider,
                         const juce::String& text)
    {
        const auto box = editor.getLocalArea(&slider, slider.getChildComponent(0)->getBoundsInParent());
        user.click(box.toFloat().getCentre());
        user.type(text);
    }

    zu::FixedHostEnvironment host = vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    ZUdeesserAudioProcessor processor;
};

/** How far the meter's bar reaches into it, in pixels (rows holding its colour). */
int barHeight(const juce::Image& image, const zu::LevelMeter& meter)
{
    // The bar's middle column, clear of the scale labels.
    const auto column = meter.getBounds().withWidth(1).withX(meter.getX() + 2);
    return countPixels(image, column, near(meter.fillColour, 2));
}

TEST_F(DeesserEditor, OpensAtItsFixedSizeWithEveryPartInItsPlace)
{
    auto editor = open();
    DesktopWindow window(*editor);
    EXPECT_EQ(editor->getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 350, 405));

    using R = juce::Rectangle<int>;
    const std::pair<juce::Component*, R> places[] = {
        {&editor->bandMeter, {10, 10, 30, 355}},          {&editor->gainMeter, {310, 10, 30, 355}},
        {&editor->deesserCaption, {45, 10, 125, 20}},     {&editor->monitorButton, {175, 15, 125, 20}},
        {&editor->frequencySlider, {50, 35, 83, 77}},     {&editor->bandwidthSlider, {133, 35, 83, 77}},
        {&editor->thresholdSlider, {216, 35, 83, 77}},    {&editor->frequencyLabel, {50, 112, 83, 20}},
        {&editor->bandwidthLabel, {133, 112, 83, 20}},    {&editor->thresholdLabel, {216, 112, 83, 20}},
        {&editor->ratioSlider, {50, 137, 83, 77}},        {&editor->attackSlider, {133, 137, 83, 77}},
        {&editor->releaseSlider, {216, 137, 83, 77}},     {&editor->ratioLabel, {50, 214, 83, 16}},
        {&editor->attackLabel, {133, 214, 83, 16}},       {&editor->releaseLabel, {216, 214, 83, 16}},
        {&editor->microphoneCaption, {45, 240, 260, 20}}, {&editor->azimuthSlider, {50, 265, 83, 75}},
        {&editor->elevationSlider, {133, 265, 83, 75}},   {&editor->focusSlider, {216, 265, 84, 75}},
        {&editor->azimuthLabel, {50, 340, 83, 20}},       {&editor->elevationLabel, {133, 340, 83, 20}},
        {&editor->focusLabel, {216, 340, 84, 20}},        {&editor->orderDisplay, {10, 370, 30, 30}},
    };
    for (const auto& [component, bounds] : places)
        EXPECT_EQ(component->getBounds(), bounds) << component->getName();
    EXPECT_EQ(editor->deesserPanel, R(45, 10, 260, 225));
    EXPECT_EQ(editor->microphonePanel, R(45, 240, 260, 125));

    // The captions are painted by the editor, not shown as labels.
    EXPECT_EQ(editor->deesserCaption.getParentComponent(), nullptr);
    EXPECT_EQ(editor->microphoneCaption.getParentComponent(), nullptr);
    EXPECT_EQ(editor->deesserCaption.getText(), "De-esser");
    EXPECT_EQ(editor->microphoneCaption.getText(), "Virtual Microphone");
    EXPECT_EQ(editor->azimuthLabel.getText(), "Azimuth");
    EXPECT_EQ(editor->releaseLabel.getText(), "Release");
    EXPECT_EQ(editor->monitorButton.getButtonText(), "Monitor");
    EXPECT_EQ(editor->frequencySlider.getTextFromValue(5000.0), "5000 Hz");
    EXPECT_EQ(editor->bandwidthSlider.getTextFromValue(1.0), "1.0 Oct.");

    // Before the first tick neither meter shows a bar; a processor never
    // prepared shows no reduction (gain 1) and an empty band (-100 dB).
    auto image = window.render();
    EXPECT_EQ(barHeight(image, editor->gainMeter), 0);
    EXPECT_EQ(barHeight(image, editor->bandMeter), 0);
    editor->timerCallback();
    EXPECT_EQ(editor->gainMeter.level, 0.0f);
    EXPECT_EQ(editor->bandMeter.level, -100.0f);

    image = window.render();
    savePng(image, renderFile("zu-deesser-editor.png"));
    EXPECT_EQ(pixelAt(image, 2, 2), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 47, 100), zu::baseGrey); // the de-esser panel's left edge
    // The captions in white, 5 pixels into their panels.
    const auto white = [](juce::Colour c) { return c.getBrightness() > 0.9f; };
    const auto deesserText = boundsOfPixels(image, {45, 10, 125, 20}, white);
    const auto microphoneText = boundsOfPixels(image, {45, 240, 260, 20}, white);
    EXPECT_GE(deesserText.getX(), 50);
    EXPECT_GE(microphoneText.getX(), 50);
    EXPECT_GT(deesserText.getWidth(), 40);
    EXPECT_GT(microphoneText.getWidth(), 100);
}

TEST_F(DeesserEditor, TheMetersShowALoudFiveKilohertzToneBeingDeEssed)
{
    auto editor = open();
    editor->stopTimer(); // its ticks come with the audio here
    DesktopWindow window(*editor);

    constexpr double rate = 48000.0;
    constexpr int block = 528; // three blocks per 33 ms tick
    processor.prepareToPlay(rate, block);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(64, block);
    int sample = 0;
    const auto play = [&](float amplitude, int ticks)
    {
        for (int t = 0; t < ticks; ++t)
        {
            for (int b = 0; b < 3; ++b)
            {
                buffer.clear();
                for (int i = 0; i < block; ++i, ++sample)
                    buffer.setSample(0, i,
                                     amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi *
                                                                 5000.0 * sample / rate));
                processor.processBlock(buffer, midi);
            }
            editor->timerCallback();
        }
    };

    play(0.0f, 10);
    auto image = window.render();
    savePng(image, renderFile("zu-deesser-idle.png"));
    EXPECT_EQ(barHeight(image, editor->bandMeter), 0);
    EXPECT_EQ(barHeight(image, editor->gainMeter), 0);

    // A 0.5 sine on W at 5 kHz: the default band (an octave around 5 kHz, two
    // second-order Linkwitz-Riley halves) passes 2/3 x 2/3 of it, an RMS of
    // 0.5 / sqrt 2 x 4/9 = -16.1 dB. That is 8.9 dB over the threshold of
    // -25 dB; ratio 4 takes 3/4 of it off: a gain of -6.7 dB.
    play(0.5f, 90); // 3 s: every smoother settled
    image = window.render();
    savePng(image, renderFile("zu-deesser-de-essing.png"));
    const double bandDb = 20.0 * std::log10(0.5 / std::sqrt(2.0) * 4.0 / 9.0);
    const double gainDb = (bandDb + 25.0) * -0.75;
    // (The digital halves pass a little more than their analogue models
    // this close to a quarter of the rate.)
    EXPECT_NEAR(editor->bandMeter.level, bandDb, 0.5);
    EXPECT_NEAR(editor->gainMeter.level, gainDb, 0.5);
    // The bars: the band's rising from the bottom by its level over -60 dB,
    // the gain's hanging from the top by its reduction over 20 dB.
    EXPECT_NEAR(barHeight(image, editor->bandMeter), (60.0 + editor->bandMeter.level) / 60.0 * 355.0, 1.5);
    EXPECT_NEAR(barHeight(image, editor->gainMeter), -editor->gainMeter.level / 20.0 * 355.0, 1.5);
    const auto bandBar =
        boundsOfPixels(image, editor->bandMeter.getBounds(), near(editor->bandMeter.fillColour, 2));
    EXPECT_EQ(bandBar.getBottom(), 365);
    const auto gainBar =
        boundsOfPixels(image, editor->gainMeter.getBounds(), near(editor->gainMeter.fillColour, 2));
    EXPECT_EQ(gainBar.getY(), 10);
}

TEST_F(DeesserEditor, TypedAzimuthsWrapBeforeTheParameterClampsThem)
{
    auto editor = open();
    DesktopWindow window(*editor);
    UserInput user(*editor);
    auto& parameters = processor.parameters;

    for (const auto& [text, azimuth] : {std::pair{"200", -160.0f}, {"-190", 170.0f}, {"540", -180.0f}})
    {
        typeInto(user, *editor, editor->azimuthSlider, text);
        EXPECT_NEAR(plainValue(parameters, "virtualMicAzimuth"), azimuth, 1e-4f) << text;
    }
    // The other controls keep their parameter's range.
    typeInto(user, *editor, editor->elevationSlider, "120");
    EXPECT_FLOAT_EQ(plainValue(parameters, "virtualMicElevation"), 90.0f);
    typeInto(user, *editor, editor->thresholdSlider, "-40.04");
    EXPECT_NEAR(plainValue(parameters, "threshold"), -40.0f, 1e-4f);
}

TEST_F(DeesserEditor, TheMonitorSwitchFollowsAutomationAndWritesWhenClicked)
{
    auto editor = open();
    DesktopWindow window(*editor);
    UserInput user(*editor);
    auto& parameters = processor.parameters;

    EXPECT_FALSE(editor->monitorButton.getToggleState());
    setPlainValue(parameters, "monitorBand", 1.0f);
    dispatchPendingMessages();
    EXPECT_TRUE(editor->monitorButton.getToggleState());

    user.click(editor->monitorButton.getBounds().toFloat().getCentre());
    EXPECT_EQ(plainValue(parameters, "monitorBand"), 0.0f);
    user.click(editor->monitorButton.getBounds().toFloat().getCentre());
    EXPECT_EQ(plainValue(parameters, "monitorBand"), 1.0f);
}

TEST_F(DeesserEditor, ClosingEitherOfTwoOpenEditorsLeavesTheOtherItsFamilyLook)
{
    // The dial's accent-blue arc and thumb, drawn with the family look.
    const auto familyPixels = [](ZUdeesserAudioProcessorEditor& editor, DesktopWindow& window)
    {
        editor.repaint();
        return countPixels(window.render(), editor.thresholdSlider.getBounds(), near(zu::accentBlue));
    };
    int alone = 0;
    {
        auto editor = open();
        DesktopWindow window(*editor);
        alone = familyPixels(*editor, window);
    }
    ASSERT_GT(alone, 20);

    closeEitherOfTwoOpenEditors(
        [this] { return open(); },
        [&](ZUdeesserAudioProcessorEditor& left, DesktopWindow& window)
        {
            EXPECT_TRUE(defaultIsOurs());
            EXPECT_NE(dynamic_cast<zu::ZuLookAndFeel*>(&left.azimuthSlider.getLookAndFeel()), nullptr);
            EXPECT_EQ(familyPixels(left, window), alone);
        });
}

TEST_F(DeesserEditor, OpeningAndClosingLeavesTheProcessorAsItWas)
{
    setPlainValue(processor.parameters, "bandCentre", 7200.0f);
    processor.detectedOrder = 3;
    juce::MemoryBlock before, after;
    processor.getStateInformation(before);
    for (int round = 0; round < 3; ++round)
    {
        auto editor = open();
        editor->stopTimer(); // ticked by hand: a tick of its own under load would read the order early
        DesktopWindow window(*editor);
        EXPECT_EQ(editor->orderDisplay.order, 1);
        editor->timerCallback();
        EXPECT_EQ(editor->orderDisplay.order, 3);
    }
    processor.getStateInformation(after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(processor.detectedOrder.load(), 3);
    EXPECT_EQ(processor.gainLevel.load(), 1.0f);
}

} // namespace
