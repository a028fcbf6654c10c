// The gate's and the compressor's editor, opened through createEditor in a
// real window (under Xvfb) as a host opens it, driven with the mouse and the
// keys, and fed by its processor running real signals.

#include "dynamics/editor/DynamicsEditor.h"
#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "dynamics/editor/Label_attachBelow.h"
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
using zu::dynamics::AmbiCompAudioProcessor;
using zu::dynamics::AmbiExpandAudioProcessor;
using zu::dynamics::DynamicsEditor;

template <typename Processor>
class DynamicsEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        processor.prepareToPlay(sampleRate, blockSize);
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
        EXPECT_FALSE(defaultIsOurs());
    }

    /** The product's own editor, as the host gets it. */
    std::unique_ptr<DynamicsEditor> open()
    {
        auto* editor = processor.createEditor();
        auto* dynamicsEditor = dynamic_cast<DynamicsEditor*>(editor);
        EXPECT_NE(dynamicsEditor, nullptr);
        return std::unique_ptr<DynamicsEditor>(dynamicsEditor);
    }

    /** Runs `ticks` timer periods of a W sine of this RMS level (dBFS; none
        below -200) through the processor in two 11 ms blocks per period,
        the editor's timer reading after each period as in a host. */
    void play(DynamicsEditor& editor, float levelDb, int ticks)
    {
        const float amplitude = levelDb < -200.0f ? 0.0f : std::sqrt(2.0f) * std::pow(10.0f, levelDb / 20.0f);
        juce::AudioBuffer<float> block(64, blockSize);
        juce::MidiBuffer midi;
        for (int t = 0; t < ticks; ++t)
        {
            for (int b = 0; b < 2; ++b)
            {
                block.clear();
                for (int i = 0; i < blockSize; ++i, ++sampleCount)
                    block.setSample(0, i,
                                    amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi *
                                                                1000.0 * (double)sampleCount / sampleRate));
                processor.processBlock(block, midi);
            }
            editor.timerCallback();
        }
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 528; // 11 ms: two blocks per 22 ms tick

    zu::FixedHostEnvironment host = vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    Processor processor;
    juce::int64 sampleCount = 0;
};

using Products = ::testing::Types<AmbiExpandAudioProcessor, AmbiCompAudioProcessor>;
TYPED_TEST_SUITE(DynamicsEditorTest, Products);

/** The plot's pixel area inside the editor. */
juce::Rectangle<int> plotArea(DynamicsEditor& editor)
{
    return editor.getLocalArea(&editor.displayGR.mainDisplay, editor.displayGR.mainDisplay.getLocalBounds());
}

/** The rows the curve crosses in one column of the plot, as their middle (in
    plot pixels; -1 when the curve is not in that column). */
float curveRowAt(const juce::Image& image, juce::Rectangle<int> plot, int column)
{
    const auto runs =
        rowRuns(image, {plot.getX() + column, plot.getY(), 1, plot.getHeight()}, near(zu::accentBlue));
    if (runs.empty())
        return -1.0f;
    return (float)(runs.front().getStart() + runs.back().getEnd()) * 0.5f - (float)plot.getY();
}

/** The plot's column of the history entry `age` ticks before the newest. */
int columnOfAge(DynamicsEditor& editor, int age)
{
    const auto& plot = editor.displayGR.mainDisplay;
    return juce::jmin(plot.getWidth() - 2,
                      (plot.numPoints - 1 - age) * plot.getWidth() / (plot.numPoints - 1));
}

TYPED_TEST(DynamicsEditorTest, OpensAtItsFixedSizeWithEveryPartInItsPlace)
{
    auto editor = this->open();
    DesktopWindow window(*editor);
    EXPECT_EQ(editor->getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 590, 365));
    EXPECT_FALSE(editor->isResizable());

    using R = juce::Rectangle<int>;
    const std::pair<juce::Component*, R> places[] = {
        {&editor->inputGainSlider, {10, 10, 80, 162}},    {editor->inGainLabel.get(), {10, 172, 80, 20}},
        {&editor->thresholdSlider, {15, 207, 97, 90}},    {&editor->thresholdLabel, {15, 297, 97, 20}},
        {&editor->ratioSlider, {112, 207, 97, 90}},       {&editor->ratioLabel, {112, 297, 97, 20}},
        {&editor->kneeWidthSlider, {209, 207, 97, 90}},   {&editor->kneeWidthLabel, {209, 297, 97, 20}},
        {&editor->attackSlider, {306, 207, 97, 90}},      {&editor->attackLabel, {306, 297, 97, 20}},
        {&editor->releaseSlider, {403, 207, 97, 90}},     {&editor->releaseLabel, {403, 297, 97, 20}},
        {&editor->outputGainSlider, {500, 10, 80, 162}},  {&editor->outGainLabel, {500, 172, 80, 20}},
        {&editor->levelDetectSlider, {500, 242, 80, 40}}, {&editor->rmsLabel, {500, 222, 80, 20}},
        {&editor->peakLabel, {500, 282, 80, 20}},         {&editor->displayGR, {90, 10, 410, 182}},
        {&editor->orderDisplay, {10, 330, 30, 30}},
    };
    for (const auto& [component, bounds] : places)
    {
        EXPECT_EQ(component->getBounds(), bounds) << component->getName();
        EXPECT_TRUE(component->isVisible());
    }
    EXPECT_EQ(editor->topPanel, R(10, 10, 570, 182));
    EXPECT_EQ(editor->bottomPanel, R(10, 202, 570, 120));
    EXPECT_EQ(editor->inGainLabel->getText(), "In Gain");
    EXPECT_EQ(editor->thresholdSlider.getTextFromValue(-30.0), "-30.0 dB");
    EXPECT_EQ(editor->ratioSlider.getTextFromValue(2.0), "2.0 : 1");

    const auto image = window.render();
    savePng(image, renderFile(this->processor.getName() == "ZuGate" ? "zu-gate-editor.png"
                                                                    : "zu-compressor-editor.png"));
    EXPECT_EQ(pixelAt(image, 2, 2), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 300, 200 + 5), zu::baseGrey); // the bottom panel
    // The gain-reduction curve at rest: along the plot's top edge.
    const auto plot = plotArea(*editor);
    EXPECT_LT(curveRowAt(image, plot, 180), 2.0f);
}

TYPED_TEST(DynamicsEditorTest, TheSwitchAndTypedValuesSetTheirParameters)
{
    auto editor = this->open();
    DesktopWindow window(*editor);
    UserInput user(*editor);
    auto& parameters = this->processor.parameters;

    EXPECT_EQ(plainValue(parameters, "levelDetect"), 1.0f) << "RMS by default";
    EXPECT_EQ(editor->levelDetectSlider.getValue(), 1.0);
    const auto switchArea = editor->levelDetectSlider.getBounds().toFloat();
    user.drag(switchArea.getCentre(), {switchArea.getCentreX(), switchArea.getBottom() - 2.0f});
    EXPECT_EQ(plainValue(parameters, "levelDetect"), 0.0f) << "lower position: peak";
    user.drag(switchArea.getCentre(), {switchArea.getCentreX(), switchArea.getY() + 2.0f});
    EXPECT_EQ(plainValue(parameters, "levelDetect"), 1.0f) << "upper position: RMS";

    // A value typed into a dial's text box, limited to the range and step.
    const auto typeInto = [&](juce::Slider& slider, const juce::String& text)
    {
        const auto box = editor->getLocalArea(&slider, slider.getChildComponent(0)->getBoundsInParent());
        user.click(box.toFloat().getCentre());
        user.type(text);
    };
    typeInto(editor->thresholdSlider, "-24");
    EXPECT_FLOAT_EQ(plainValue(parameters, "threshold"), -24.0f);
    typeInto(editor->thresholdSlider, "-75");
    EXPECT_FLOAT_EQ(plainValue(parameters, "threshold"), -60.0f);
    typeInto(editor->attackSlider, "12.34");
    EXPECT_FLOAT_EQ(plainValue(parameters, "attack"), 12.5f);

    // Automation shows on the control.
    setPlainValue(parameters, "makeUpGain", 6.0f);
    dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(editor->outputGainSlider.getValue(), 6.0);
}

TYPED_TEST(DynamicsEditorTest, OpeningAndClosingLeavesTheProcessorAsItWas)
{
    setPlainValue(this->processor.parameters, "ratio", 4.5f);
    this->processor.detectedOrder = 3;
    juce::MemoryBlock before, after;
    this->processor.getStateInformation(before);
    for (int round = 0; round < 3; ++round)
    {
        auto editor = this->open();
        DesktopWindow window(*editor);
        editor->timerCallback();
        EXPECT_EQ(editor->orderDisplay.order, 3);
        // A new display starts from a flat 0 dB line.
        EXPECT_EQ(editor->displayGR.mainDisplay.history, std::vector<float>(256, 0.0f));
        for (int i = 0; i < 10; ++i)
            editor->displayGR.pushValue(-6.0f);
    }
    this->processor.getStateInformation(after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(this->processor.detectedOrder.load(), 3);
}

TYPED_TEST(DynamicsEditorTest, ClosingEitherOfTwoOpenEditorsLeavesTheOtherItsFamilyLook)
{
    // The dial's accent-blue arc and thumb, drawn with the family look.
    const auto familyPixels = [](DynamicsEditor& editor, DesktopWindow& window)
    {
        editor.repaint();
        return countPixels(window.render(), editor.thresholdSlider.getBounds(), near(zu::accentBlue));
    };
    int alone = 0;
    {
        auto editor = this->open();
        DesktopWindow window(*editor);
        alone = familyPixels(*editor, window);
    }
    ASSERT_GT(alone, 20);

    closeEitherOfTwoOpenEditors(
        [this] { return this->open(); },
        [&](DynamicsEditor& left, DesktopWindow& window)
        {
            EXPECT_TRUE(defaultIsOurs());
            EXPECT_NE(dynamic_cast<zu::ZuLookAndFeel*>(&left.thresholdSlider.getLookAndFeel()), nullptr);
            EXPECT_EQ(familyPixels(left, window), alone);
            EXPECT_EQ(pixelAt(window.render(), 2, 2), zu::editorBackground());
        });
}

TEST(Label_attachBelow, AttachedItSitsUnderItsComponentAtItsWidth)
{
    juce::Component parent, fader;
    zu::dynamics::Label_attachBelow caption({}, "In Gain");
    parent.setSize(200, 200);
    parent.addAndMakeVisible(fader);
    parent.addAndMakeVisible(caption);
    caption.attachToComponent(&fader, false);
    fader.setBounds(10, 10, 80, 100);
    const int height = juce::roundToInt(caption.getLookAndFeel().getLabelFont(caption).getHeight());
    EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(10, 115, 80, height));
    fader.setTopLeftPosition(30, 20);
    EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(30, 125, 80, height));
}

using CompressorEditor = DynamicsEditorTest<AmbiCompAudioProcessor>;
using GateEditor = DynamicsEditorTest<AmbiExpandAudioProcessor>;

TEST_F(CompressorEditor, TheCurveGoesDownWhileALoudSignalIsCompressedAndComesBackAfterIt)
{
    auto editor = open();
    editor->stopTimer(); // its ticks come with the audio here
    DesktopWindow window(*editor);
    const auto plot = plotArea(*editor);

    // At the defaults (threshold -30 dB, ratio 2) a W level of -15 dBFS RMS
    // is compressed by (-30 + 15) * (1 - 1/2) = -7.5 dB: row 7.5/12 of the plot.
    const float expectedRow = 7.5f / 12.0f * (float)plot.getHeight();
    constexpr int silence = 60, loud = 90, after = 100;

    play(*editor, -300.0f, silence);
    play(*editor, -15.0f, loud);
    auto image = window.render();
    savePng(image, renderFile("zu-compressor-compressing.png"));
    EXPECT_NEAR(curveRowAt(image, plot, columnOfAge(*editor, 3)), expectedRow, 2.5f) << "newest";
    EXPECT_NEAR(curveRowAt(image, plot, columnOfAge(*editor, loud / 2)), expectedRow, 2.5f);
    EXPECT_LT(curveRowAt(image, plot, columnOfAge(*editor, loud + silence / 2)), 2.0f) << "before the signal";

    play(*editor, -300.0f, after);
    image = window.render();
    savePng(image, renderFile("zu-compressor-released.png"));
    EXPECT_LT(curveRowAt(image, plot, columnOfAge(*editor, 3)), 2.0f) << "back at 0 dB";
    EXPECT_NEAR(curveRowAt(image, plot, columnOfAge(*editor, after + loud / 2)), expectedRow, 2.5f)
        << "the compressed stretch, scrolled left";
}

TEST_F(GateEditor, TheCurveFallsOnASignalBelowTheThreshold)
{
    auto editor = open();
    editor->stopTimer();
    DesktopWindow window(*editor);
    const auto plot = plotArea(*editor);

    // At the defaults (threshold -30 dB, ratio 2) a W level of -36 dBFS RMS
    // is expanded by (-36 + 30) * (2 - 1) = -6 dB: half way down the plot;
    // -10 dBFS is above the threshold and passes.
    const float expectedRow = 6.0f / 12.0f * (float)plot.getHeight();
    constexpr int open = 60, quiet = 90;
    play(*editor, -10.0f, open);
    play(*editor, -36.0f, quiet);

    const auto image = window.render();
    savePng(image, renderFile("zu-gate-below-threshold.png"));
    EXPECT_NEAR(curveRowAt(image, plot, columnOfAge(*editor, 3)), expectedRow, 2.5f) << "newest";
    EXPECT_LT(curveRowAt(image, plot, columnOfAge(*editor, quiet + open / 2)), 2.0f) << "open before";
}

} // namespace
