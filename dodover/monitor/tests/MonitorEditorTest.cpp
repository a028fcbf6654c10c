// The monitor's editor opened in a real window (under Xvfb) as a host opens
// it, on a real processor, driven with mouse and keys through the window's
// peer; its pictures written to the gallery and probed.

#include "monitor/tests/MonitorEditorFixture.h"

#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/PopupMenus.h"

#include <cmath>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;
using zu::testing::boundsOfPixels;
using zu::testing::countPixels;
using zu::testing::dispatchPendingMessages;
using zu::testing::renderFile;
using zu::testing::savePng;

bool isBlue(juce::Colour c)
{
    return c.getBlue() > 120 && c.getBlue() > c.getRed() + 50;
}
bool isRed(juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60;
}

class MonitorEditor : public MonitorEditorFixture
{
protected:
    void setMethod(int method) { zu::testing::setPlainValue(monitor->parameters, "method", (float)method); }
};

// Where a method's strokes reach in its picture, from the picture's area:
// s = 0.75 of its smaller side; x about the centre w / 2, y about the figure's
// centre (h / 2, or for the UHJ arcs s / 8 + s below the top), in units of s,
// plus the stroke's pixels beyond the outline.
struct MethodPicture
{
    int method;
    const char* png;
    float halfWidth, sidePixels;
    float top, topPixels;
    float bottom, bottomPixels; // bottom NaN: not checked (the UHJ text lies below the arcs)
};

TEST_F(MonitorEditor, EachMethodShowsItsPictureAndOnlyBinauralTheHrtfControls)
{
    prepare();
    open();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MethodPicture pictures[] = {
        // Three circles of diameter s, the outer two (2 thick) touching at
        // the centre, the middle one 4 thick.
        {0, "monitor-editor-stereo.png", 1.0f, 1.0f, -0.5f, 2.0f, 0.5f, 2.0f},
        // Arcs of radius s: 4 thick to +-30 degrees, 2 thick to +-45.
        {1, "monitor-editor-uhj-iir.png", 0.7071f, 1.0f, -1.0f, 2.0f, nan, 0.0f},
        {2, "monitor-editor-uhj-fir.png", 0.7071f, 1.0f, -1.0f, 2.0f, nan, 0.0f},
        // A head of radius s / 2, 4 thick, its cups 2 pixels outside it,
        // reaching s / 2 below the centre.
        {3, "monitor-editor-binaural.png", 0.5f, 2.0f, -0.5f, 2.0f, 0.5f, 0.0f},
    };

    juce::Image uhjTexts[2];
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.png);
        setMethod(picture.method);
        play();
        const auto image = render();
        savePng(image, renderFile(picture.png));

        const auto area = editor->methodImage.getBounds();
        EXPECT_EQ(area, juce::Rectangle<int>(15, 50, 270, 110));
        const float s = 0.75f * (float)juce::jmin(area.getWidth(), area.getHeight());
        const bool uhj = picture.method == 1 || picture.method == 2;
        const float cx = (float)area.getX() + 0.5f * (float)area.getWidth();
        const float cy =
            uhj ? (float)area.getY() + s / 8.0f + s : (float)area.getY() + 0.5f * (float)area.getHeight();

        const auto blue = boundsOfPixels(image, area, isBlue);
        const float tolerance = 1.5f;
        EXPECT_NEAR(blue.getX(), cx - picture.halfWidth * s - picture.sidePixels, tolerance);
        EXPECT_NEAR(blue.getRight(), cx + picture.halfWidth * s + picture.sidePixels, tolerance);
        EXPECT_NEAR(blue.getY(), cy + picture.top * s - picture.topPixels, tolerance);
        if (!std::isnan(picture.bottom))
        {
            EXPECT_NEAR(blue.getBottom(), cy + picture.bottom * s + picture.bottomPixels, tolerance);
        }

        const bool binaural = picture.method == 3;
        EXPECT_EQ(editor->hrtfButton.isVisible(), binaural);
        EXPECT_EQ(editor->currentHrtfLabel.isVisible(), binaural);
        EXPECT_FALSE(editor->sampleRateLabel.isVisible());
        EXPECT_FALSE(editor->hrtfMissingLabel.isVisible());
        if (uhj)
            uhjTexts[picture.method - 1] = image.getClippedImage(
                {area.getX() + area.getWidth() / 4, area.getY() + 16, area.getWidth() / 2, 55});
    }

    // "IIR" and "FIR" differ in their first letter only.
    int differing = 0;
    for (int y = 0; y < uhjTexts[0].getHeight(); ++y)
        for (int x = 0; x < uhjTexts[0].getWidth(); ++x)
            differing += uhjTexts[0].getPixelAt(x, y) != uhjTexts[1].getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);

    EXPECT_EQ(editor->currentHrtfLabel.getText(), "Current HRTF: \nGoogle Resonance (YouTube360)");
    EXPECT_EQ(editor->orderDisplay.order, 3);
}

TEST_F(MonitorEditor, AMissingSetIsReportedOverThePictureWithTheDetectedOrder)
{
    monitor->parameters.state.setProperty("currentHRTF", "Not here", nullptr);
    prepare();
    open();
    play();
    ASSERT_FALSE(monitor->hrtfAvailable.load());
    const auto image = render();
    savePng(image, renderFile("monitor-editor-hrtf-missing.png"));

    ASSERT_TRUE(editor->hrtfMissingLabel.isVisible());
    EXPECT_EQ(
        editor->hrtfMissingLabel.getText(),
        "HRTF is not available for order 3. Output silenced. Please reload .sofa file to generate HRTF.");
    EXPECT_EQ(editor->hrtfMissingLabel.getBounds(), juce::Rectangle<int>(15, 70, 270, 50));
    const auto label = editor->hrtfMissingLabel.getBounds();
    EXPECT_GT(countPixels(image, label, isRed), 200);
    // The veil darkens the panel beneath the text: 0x42 x (1 - 0x99 / 255).
    EXPECT_TRUE(zu::testing::isNear(zu::testing::pixelAt(image, label.getX() + 2, label.getBottom() - 2),
                                    juce::Colour(0xff1a1a1a), 3));
    EXPECT_EQ(editor->currentHrtfLabel.getText(), "Current HRTF: \nNot here");

    // Another method: no HRTF in use, no message.
    zu::testing::setPlainValue(monitor->parameters, "method", 0.0f);
    play();
    EXPECT_FALSE(editor->hrtfMissingLabel.isVisible());
}

TEST_F(MonitorEditor, AnUnsupportedRateIsReportedUnderTheMethodBoxUntilASupportedOne)
{
    // A set missing here as well: at this rate it plays no part.
    monitor->parameters.state.setProperty("currentHRTF", "Not here", nullptr);
    prepare(32000.0);
    open();
    const auto image = render();
    savePng(image, renderFile("monitor-editor-unsupported-rate.png"));

    ASSERT_TRUE(editor->sampleRateLabel.isVisible());
    EXPECT_EQ(editor->sampleRateLabel.getText(), "Sample rate 32000 Hz is not supported!");
    EXPECT_EQ(editor->sampleRateLabel.getBounds(), juce::Rectangle<int>(15, 50, 270, 20));
    EXPECT_GT(countPixels(image, editor->sampleRateLabel.getBounds(), isRed), 100);

    // Nothing is silenced at such a rate: W plays on both ears, so neither
    // the editor nor the manager says otherwise.
    ASSERT_FALSE(monitor->hrtfAvailable.load());
    auto buffer = orderThreeNoise(2048);
    const auto input = buffer;
    monitor.process(buffer, 512);
    tick();
    for (int ear : {0, 1})
        for (int i : {0, 700, 2047})
            EXPECT_FLOAT_EQ(buffer.getSample(ear, i), input.getSample(0, i));
    EXPECT_FALSE(editor->hrtfMissingLabel.isVisible());
    EXPECT_FALSE(manager().statusLabel.isVisible());

    prepare(22050.0);
    tick();
    EXPECT_EQ(editor->sampleRateLabel.getText(), "Sample rate 22050 Hz is not supported!");
    prepare(48000.0);
    tick();
    EXPECT_FALSE(editor->sampleRateLabel.isVisible());
    EXPECT_TRUE(editor->hrtfMissingLabel.isVisible()) << "the set is missing at this rate";
}

TEST_F(MonitorEditor, TheControlsDriveTheParametersAndFollowTheHost)
{
    prepare();
    open();
    EXPECT_EQ(editor->methodBox.getText(), "Binaural");

    // The method from the box's menu, as a user picks it: the parameter,
    // and the processor's method at once, before any block.
    click(editor->methodBox);
    auto* menu = zu::testing::openPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(zu::testing::menuItemTexts(*menu),
              juce::StringArray(
                  {"Cardioid decode", "UHJ Super Stereo (IIR)", "UHJ Super Stereo (FIR)", "Binaural"}));
    ASSERT_TRUE(zu::testing::chooseMenuItem(*menu, "UHJ Super Stereo (FIR)"));
    EXPECT_EQ(zu::testing::plainValue(monitor->parameters, "method"), 2.0f);
    EXPECT_EQ(monitor->currentMethod.load(), 2);
    tick();
    EXPECT_FALSE(editor->hrtfButton.isVisible());
    EXPECT_EQ(editor->methodImage.shownMethod, 2);
    play();
    EXPECT_EQ(monitor->getLatencySamples(), 128);

    // The gain typed into the slider's text box.
    const auto box = editor->gainSlider.getBounds().removeFromBottom(20);
    user->click(box.getCentre().toFloat());
    user->type("-6");
    EXPECT_FLOAT_EQ(zu::testing::plainValue(monitor->parameters, "gain_dB"), -6.0f);

    // The host's changes reach the controls.
    zu::testing::setPlainValue(monitor->parameters, "method", 0.0f);
    zu::testing::setPlainValue(monitor->parameters, "gain_dB", 12.0f);
    dispatchPendingMessages();
    EXPECT_EQ(editor->methodBox.getText(), "Cardioid decode");
    EXPECT_EQ(editor->gainSlider.getValue(), 12.0);
}

TEST_F(MonitorEditor, OpeningAndClosingLeavesTheStateAloneAndATickAllocatesNothing)
{
    monitor->parameters.state.setProperty("currentHRTF", "Not here", nullptr);
    prepare();
    play();
    juce::MemoryBlock before, after;
    monitor->getStateInformation(before);

    for (int round = 0; round < 3; ++round)
    {
        open();
        play();
        EXPECT_TRUE(editor->hrtfMissingLabel.isVisible());
        {
            // Every text is up to date: the next ticks only read.
            zu::testing::AllocationGuard guard;
            editor->timerCallback();
            manager().timerCallback();
            EXPECT_EQ(guard.allocations(), 0u);
        }
        close();
    }
    monitor->getStateInformation(after);
    EXPECT_EQ(before, after);
}

} // namespace
