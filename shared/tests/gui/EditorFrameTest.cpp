// The editor frame's duties on the fixture's editor, opened in a real window
// (under Xvfb) as a host would: the look-and-feel installed and released,
// the order badge and the timer that updates it.

#include "FixtureAudioProcessorEditor.h"
#include "zu/testing/EditorPairs.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::testing;
using zu::LookAndFeelScope;
using zu::fixture::FixtureAudioProcessor;
using zu::fixture::FixtureAudioProcessorEditor;

/** The framework's default look-and-feel still works: it draws. */
bool defaultLookAndFeelDraws()
{
    juce::TextButton button("ok");
    button.setSize(40, 20);
    const auto image = renderComponent(button);
    return countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; }) > 0;
}

class EditorFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        ASSERT_FALSE(defaultIsOurs());
    }
    void TearDown() override { EXPECT_FALSE(defaultIsOurs()); }

    FixtureAudioProcessor processor;
};

TEST_F(EditorFrame, ModuleDefaultLookAndFeelIsInstalledAndReleasedOnEveryOpening)
{
    processor.detectedOrder = 4;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        auto editor =
            std::make_unique<FixtureAudioProcessorEditor>(processor, LookAndFeelScope::moduleDefault);
        editor->stopTimer(); // ticked by hand: a tick of its own under load would read the order early
        {
            DesktopWindow window(*editor);
            EXPECT_TRUE(defaultIsOurs());
            EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->frame.installed());
            EXPECT_EQ(&editor->gainSlider.getLookAndFeel(), &editor->frame.installed());
            EXPECT_EQ(editor->orderDisplay.order, 1);
            editor->timerCallback();
            EXPECT_EQ(editor->orderDisplay.order, 4);
            EXPECT_TRUE(editor->orderDisplay.isVisible());
            EXPECT_EQ(editor->orderDisplay.getBounds(),
                      juce::Rectangle<int>(10, editor->getHeight() - 35, 30, 30));
            EXPECT_EQ(pixelAt(window.render(), 2, 2), zu::editorBackground());
        }
        editor.reset();
        EXPECT_FALSE(defaultIsOurs());
        EXPECT_TRUE(defaultLookAndFeelDraws());
    }
    EXPECT_EQ(processor.detectedOrder.load(), 4);
}

TEST_F(EditorFrame, ClosingEitherOfTwoOpenEditorsLeavesTheOtherOnTheFamilyLook)
{
    // Each round opens a pair: the second shares the first's look, and before
    // the first both of the round before are closed, the framework's look back.
    FixtureAudioProcessorEditor* firstOfPair = nullptr;
    const auto open = [&]
    {
        if (firstOfPair == nullptr)
        {
            EXPECT_FALSE(defaultIsOurs());
            EXPECT_TRUE(defaultLookAndFeelDraws());
        }
        auto editor = std::make_unique<FixtureAudioProcessorEditor>(processor);
        if (firstOfPair == nullptr)
            firstOfPair = editor.get();
        else
        {
            EXPECT_EQ(&firstOfPair->gainSlider.getLookAndFeel(), &editor->gainSlider.getLookAndFeel());
            firstOfPair = nullptr;
        }
        return editor;
    };
    closeEitherOfTwoOpenEditors(
        open,
        [](FixtureAudioProcessorEditor& left, DesktopWindow& window)
        {
            EXPECT_TRUE(defaultIsOurs());
            EXPECT_NE(dynamic_cast<zu::ZuLookAndFeel*>(&left.gainSlider.getLookAndFeel()), nullptr);
            left.repaint();
            EXPECT_EQ(pixelAt(window.render(), 2, 2), zu::editorBackground());
        });
    EXPECT_FALSE(defaultIsOurs());
    EXPECT_TRUE(defaultLookAndFeelDraws());
}

TEST_F(EditorFrame, EditorScopeLookAndFeelReachesTheChildrenAndIsReleasedWithTheEditor)
{
    juce::Component popup; // a component outside the editor's tree, as a separate window
    for (int round = 0; round < 3; ++round)
    {
        auto editor = std::make_unique<FixtureAudioProcessorEditor>(processor, LookAndFeelScope::editor);
        editor->frame.installOn(popup);
        {
            DesktopWindow window(*editor);
            EXPECT_FALSE(defaultIsOurs());
            EXPECT_EQ(&editor->getLookAndFeel(), &editor->lookAndFeel);
            EXPECT_EQ(&editor->gainSlider.getLookAndFeel(), &editor->lookAndFeel);
            EXPECT_EQ(&popup.getLookAndFeel(), &editor->lookAndFeel);
        }
        editor.reset();
        EXPECT_EQ(dynamic_cast<zu::ZuLookAndFeel*>(&popup.getLookAndFeel()), nullptr);
    }
}

TEST_F(EditorFrame, ControlsSetUpBeforeTheyHadTheLookAndFeelTakeItsColoursInTheHostsWindow)
{
    FixtureAudioProcessorEditor editor(processor, LookAndFeelScope::editor);
    juce::Component hostWindow;
    hostWindow.setSize(editor.getWidth(), editor.getHeight());
    hostWindow.addAndMakeVisible(editor);

    // The gain dial's text box was made before the dial had a parent; now
    // its text is nearWhite on a clear box, as the colour table says.
    const auto* textBox = dynamic_cast<juce::Label*>(editor.gainSlider.getChildComponent(0));
    ASSERT_NE(textBox, nullptr);
    EXPECT_EQ(textBox->findColour(juce::Label::textColourId), zu::nearWhite);
    EXPECT_EQ(textBox->findColour(juce::Label::outlineColourId).getAlpha(), 0);
    hostWindow.removeChildComponent(&editor);
}

TEST_F(EditorFrame, TheTimerShowsWhateverOrderTheProcessorPublishes)
{
    FixtureAudioProcessorEditor editor(processor);
    DesktopWindow window(editor);
    processor.detectedOrder = -1;
    editor.timerCallback();
    EXPECT_EQ(editor.orderDisplay.order, -1);
    processor.detectedOrder = 10;
    editor.timerCallback();
    EXPECT_EQ(editor.orderDisplay.order, 10);
}

TEST_F(EditorFrame, ABoundControlFollowsTheMouseAndTheKeysOfAUser)
{
    FixtureAudioProcessorEditor editor(processor, LookAndFeelScope::editor);
    DesktopWindow window(editor);
    zu::testing::UserInput user(editor);
    auto* gain = processor.parameters.getRawParameterValue("gain_dB");
    const auto dial = editor.gainSlider.getBounds().toFloat();

    // A vertical drag upwards raises the gain.
    const float before = gain->load();
    user.drag(dial.getCentre().translated(0, -10), dial.getCentre().translated(0, -60));
    EXPECT_GT(gain->load(), before + 1.0f);

    // A typed value in the dial's text box sets it.
    const auto box =
        editor.gainSlider.getChildComponent(0)->getBoundsInParent().toFloat() + dial.getPosition();
    user.click(box.getCentre());
    user.type("-12");
    EXPECT_NEAR(gain->load(), -12.0f, 0.01f);
}

} // namespace
