// The gain-reduction display's range menu, opened by a right click and
// answered by a click on an item, both through the windows' peers as a user
// would. The framework closes a menu whose process has not the keyboard
// focus, so the windows take it first, as the host's window a user clicks
// into.

#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "dynamics/editor/DisplayGR.h"
#include "dynamics/editor/DynamicsEditor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/PopupMenus.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::testing;
using zu::dynamics::AmbiCompAudioProcessor;
using zu::dynamics::AmbiExpandAudioProcessor;
using zu::dynamics::DisplayGR;
using zu::dynamics::DynamicsEditor;
using zu::dynamics::MainGRDisplay;

struct RangeItem
{
    const char* text;
    float rangeDb, stepDb;
    int gridLines;
};

/** The window gets the keyboard focus, as the host's window a user clicks
    into: a menu of a process without it closes unless the pointer is on it. */
void takeFocus(juce::Component& window)
{
    window.toFront(true);
    dispatchPendingMessages();
    ASSERT_TRUE(juce::Process::isForegroundProcess());
}

const RangeItem items[] = {
    {"-30 dB", 30.0f, 6.0f, 5},
    {"-24 dB", 24.0f, 6.0f, 4},
    {"-12 dB", 12.0f, 3.0f, 4},
    {"-6 dB", 6.0f, 2.0f, 3},
};

class GainReductionMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        display.setSize(410, 182);
        window = std::make_unique<DesktopWindow>(display);
        takeFocus(display);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
    }

    juce::Point<float> plotCentre() const
    {
        return display.mainDisplay.getLocalBounds().getCentre().toFloat();
    }

    DisplayGR display;
    std::unique_ptr<DesktopWindow> window;
};

TEST_F(GainReductionMenu, ARightClickOffersTheFourRangesAndTheChosenOneIsShown)
{
    UserInput user(display.mainDisplay);
    for (const auto& range : items)
    {
        SCOPED_TRACE(range.text);
        user.rightClick(plotCentre());
        auto* menu = waitForPopupMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menuItemTexts(*menu), juce::StringArray({"-30 dB", "-24 dB", "-12 dB", "-6 dB"}));
        ASSERT_TRUE(chooseMenuItem(*menu, range.text));
        EXPECT_EQ(openPopupMenu(), nullptr);

        EXPECT_EQ(display.mainDisplay.rangeDb, range.rangeDb);
        EXPECT_EQ(display.mainDisplay.stepDb, range.stepDb);
        EXPECT_EQ(display.mainDisplay.numGridLines, range.gridLines);
    }
}

TEST_F(GainReductionMenu, DismissingTheMenuOrALeftClickChangesNothing)
{
    UserInput user(display.mainDisplay);
    user.click(plotCentre());
    EXPECT_EQ(waitForPopupMenu(300), nullptr);

    user.rightClick(plotCentre());
    ASSERT_NE(waitForPopupMenu(), nullptr);
    user.click({5.0f, 5.0f}); // beside the menu, which opens at the click
    EXPECT_EQ(openPopupMenu(), nullptr);

    EXPECT_EQ(display.mainDisplay.rangeDb, 12.0f);
    EXPECT_EQ(display.mainDisplay.stepDb, 3.0f);
    EXPECT_EQ(display.mainDisplay.numGridLines, 4);
}

TEST_F(GainReductionMenu, AnAnswerAfterThePlotIsGoneIsIgnored)
{
    auto plot = std::make_unique<MainGRDisplay>();
    plot->setBounds(display.mainDisplay.getBounds());
    display.addAndMakeVisible(*plot);
    UserInput user(*plot);
    user.rightClick(plot->getLocalBounds().getCentre().toFloat());
    auto* menu = waitForPopupMenu();
    ASSERT_NE(menu, nullptr);
    plot.reset();
    EXPECT_TRUE(chooseMenuItem(*menu, "-6 dB")); // must not reach the destroyed plot
    EXPECT_EQ(openPopupMenu(), nullptr);
}

template <typename Processor>
class RangeMenuInEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
    }

    zu::FixedHostEnvironment host = vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    Processor processor;
};

using Products = ::testing::Types<AmbiExpandAudioProcessor, AmbiCompAudioProcessor>;
TYPED_TEST_SUITE(RangeMenuInEditor, Products);

TYPED_TEST(RangeMenuInEditor, OpensWithTheFamilyLookAndSetsTheRange)
{
    std::unique_ptr<DynamicsEditor> editor(dynamic_cast<DynamicsEditor*>(this->processor.createEditor()));
    ASSERT_NE(editor, nullptr);
    DesktopWindow window(*editor);
    takeFocus(*editor);
    UserInput user(editor->displayGR.mainDisplay);
    user.rightClick(editor->displayGR.mainDisplay.getLocalBounds().getCentre().toFloat());
    auto* menu = waitForPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(dynamic_cast<zu::ZuLookAndFeel*>(&menu->getLookAndFeel()), nullptr);
    const auto picture = renderComponent(*menu);
    savePng(picture, renderFile("zu-gain-reduction-menu.png"));
    EXPECT_GT(countPixels(picture, picture.getBounds(), near(zu::baseGrey)), picture.getWidth() * 10);
    ASSERT_TRUE(chooseMenuItem(*menu, "-24 dB"));
    EXPECT_EQ(editor->displayGR.mainDisplay.rangeDb, 24.0f);
}

} // namespace
