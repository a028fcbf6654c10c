// Buttons, tick boxes, text editors, tabs and the corner resizer of
// ZuLookAndFeel, probed on rendered pixels.

#include "zu/gui/ZuLookAndFeel.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::testing;

// Text of the buttons: nearWhite; their outline and fill are far darker.
const ColourTest brightText = [](juce::Colour c) { return c.getAlpha() > 0x80 && c.getBrightness() > 0.7f; };

// Lends its look-and-feel to a component for one rendering and takes it back, so the component
// keeps no pointer to it. The default background is transparent, which lets the tests tell painted
// pixels by their alpha.
struct Drawn
{
    zu::ZuLookAndFeel lookAndFeel;

    juce::Image render(juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
    {
        component.setLookAndFeel(&lookAndFeel);
        auto image = renderComponent(component, background);
        component.setLookAndFeel(nullptr);
        return image;
    }
};

TEST(ButtonDrawing, FullTextWidthGivesTwoPixelSideIndentsWhateverTheCorner)
{
    Drawn drawn;
    juce::TextButton plain("WWWWWWWWWWWWWWWW");
    juce::TextButton full("WWWWWWWWWWWWWWWW");
    full.getProperties().set("fullTextWidth", false); // any value counts
    for (auto* b : {&plain, &full})
        b->setSize(60, 24);

    // Sixteen Ws are far wider than 60 pixels, so the text is squeezed into the width the indents
    // leave, and the bounds of its ink reveal them. Plain text must stay within 7 to 53, one pixel
    // of slack on an indent of 8; full-width text must start at 2 to 4 and end at 56 to 58.
    const auto plainText = boundsOfPixels(drawn.render(plain), {0, 0, 60, 24}, brightText);
    const auto fullText = boundsOfPixels(drawn.render(full), {0, 0, 60, 24}, brightText);

    // Corner 12, font 14.4 (fontHeight 9): indents min(9, 2 + 12/2) = 8.
    EXPECT_GE(plainText.getX(), 7);
    EXPECT_LE(plainText.getRight(), 60 - 7);
    EXPECT_LE(fullText.getX(), 4);
    EXPECT_GE(fullText.getRight(), 60 - 4);
    EXPECT_GE(fullText.getX(), 2);
    EXPECT_LE(fullText.getRight(), 60 - 2);
}

TEST(ButtonDrawing, OnlyLeftAndRightNeighboursSquareACorner)
{
    Drawn drawn;
    // Returns the alpha at the top left and top right, one pixel in from each side: x = 1 and x =
    // 60 - 2 = 58. Zero means the rounding left the pixel clear, a high value that the corner is
    // square.
    const auto cornerAlpha = [&](int edges)
    {
        juce::TextButton button;
        button.setSize(60, 24);
        button.setConnectedEdges(edges);
        const auto image = drawn.render(button);
        return std::array<int, 2>{pixelAt(image, 1, 1).getAlpha(), pixelAt(image, 58, 1).getAlpha()};
    };

    // Rounded with corner 8: the pixel next to the corner stays clear.
    EXPECT_EQ(cornerAlpha(0), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(cornerAlpha(juce::Button::ConnectedOnTop), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(cornerAlpha(juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom),
              (std::array<int, 2>{0, 0}));

    const auto left = cornerAlpha(juce::Button::ConnectedOnLeft);
    EXPECT_GT(left[0], 200);
    EXPECT_EQ(left[1], 0);
    const auto right = cornerAlpha(juce::Button::ConnectedOnRight);
    EXPECT_EQ(right[0], 0);
    EXPECT_GT(right[1], 200);
}

TEST(ButtonDrawing, ADownButtonIsLighterThanAHighlightedOneAndBothThanARestingOne)
{
    Drawn drawn;
    juce::TextButton button;
    button.setSize(60, 24);
    button.setLookAndFeel(&drawn.lookAndFeel);
    // Calls the drawing method directly, so the two mouse states can be passed as flags without a
    // real mouse. Only the background is painted, so no text can fall on the probed pixel, which
    // lies at mid-width, clear of the rounded corners.
    const auto centreBrightness = [&](bool highlighted, bool down)
    {
        juce::Image image(juce::Image::ARGB, 60, 24, true);
        juce::Graphics g(image);
        drawn.lookAndFeel.drawButtonBackground(g, button, zu::baseGrey, highlighted, down);
        return pixelAt(image, 30, 4).getBrightness();
    };
    const float resting = centreBrightness(false, false);
    const float highlighted = centreBrightness(true, false);
    const float down = centreBrightness(false, true);
    button.setLookAndFeel(nullptr);

    EXPECT_GT(highlighted, resting);
    EXPECT_GT(down, highlighted);
}

TEST(TickBoxDrawing, ShowsAWhiteOutlineAndFillsWithTheTickColourWhenTicked)
{
    Drawn drawn;
    juce::ToggleButton toggle("Monitor");
    toggle.setSize(100, 24);
    // The box: 16.5 pixels square at x 4, centred on the height.
    const juce::Rectangle<int> inside(9, 8, 7, 7);

    // Centred on 24, the box spans 3.75 to 20.25 in height and 4 to 20.5 in width. The 7 by 7 area
    // from (9, 8) therefore lies well within the outline: empty when unticked, all 49 pixels in
    // the tick colour when ticked.
    const auto off = drawn.render(toggle);
    EXPECT_EQ(countPixels(off, inside, [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
    const auto whiteInk = [](juce::Colour c) { return c.getAlpha() > 40 && c.getBrightness() > 0.95f; };
    EXPECT_GT(countPixels(off, {3, 3, 19, 19}, whiteInk), 40);

    toggle.setToggleState(true, juce::dontSendNotification);
    const auto on = drawn.render(toggle);
    EXPECT_EQ(countPixels(on, inside, near(zu::accentBlue, 40)), inside.getWidth() * inside.getHeight());
}

// Resizes the editor it is given. The editor should hold no text and have a baseGrey background,
// since anything redder than that grey by more than 8 counts as outline.
int textEditorOutlinePixels(juce::TextEditor& editor)
{
    Drawn drawn;
    editor.setSize(100, 24);
    const auto image = drawn.render(editor);
    // Background is baseGrey; the thin outline blends in lightGrey. (The
    // framework underlines editors of alert windows in their bottom row.)
    return countPixels(image, {0, 0, 100, 23},
                       [](juce::Colour c) { return c.getRed() > zu::baseGrey.getRed() + 8; });
}

TEST(TextEditorDrawing, DisabledEditorsGetNoOutline)
{
    juce::TextEditor enabled;
    // The top row has just 100 pixels, so a count above 100 needs the outline on the sides too.
    EXPECT_GT(textEditorOutlinePixels(enabled), 100);

    juce::TextEditor disabled;
    disabled.setEnabled(false);
    EXPECT_EQ(textEditorOutlinePixels(disabled), 0);
}

TEST(TextEditorDrawing, EditorsInAlertWindowsGetNoOutline)
{
    if (!hasDisplay())
        GTEST_SKIP() << "an alert window needs an X display (run under xvfb-run)";

    juce::AlertWindow alert("Port", "OSC port", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor("port", {});
    auto* inAlert = alert.getTextEditor("port");
    ASSERT_NE(inAlert, nullptr);
    // The count compares with baseGrey, so a lighter background of the alert's own would be taken
    // for outline.
    inAlert->setColour(juce::TextEditor::backgroundColourId, zu::baseGrey);
    EXPECT_EQ(textEditorOutlinePixels(*inAlert), 0);
}

TEST(TabDrawing, TabsShareTheBarsWidthAndALoneTabAsksForFifty)
{
    Drawn drawn;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&drawn.lookAndFeel);
    bar.setSize(400, 30);
    for (int i = 1; i <= 8; ++i)
        bar.addTab(juce::String(i), zu::baseGrey, -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(drawn.lookAndFeel.getTabButtonBestWidth(*bar.getTabButton(i), 30), 50) << "tab " << i;
    // Eight tabs give 400 / 8 = 50, the same as the fixed width of a lone tab. A ninth tells the
    // two apart: 400 / 9 is 44 in whole pixels.
    bar.addTab("9", zu::baseGrey, -1);
    EXPECT_EQ(drawn.lookAndFeel.getTabButtonBestWidth(*bar.getTabButton(0), 30), 400 / 9);

    // The bar has nine tabs by now, so a share of it would be 44; 50 shows that a button outside
    // the bar gets the fixed width.
    juce::TabBarButton lone("lone", bar); // not a child of the bar
    EXPECT_EQ(drawn.lookAndFeel.getTabButtonBestWidth(lone, 30), 50);

    // Here the button is a child of the bar but was not added with addTab, so the bar counts no
    // tabs and a plain share would divide by zero.
    juce::TabbedButtonBar empty(juce::TabbedButtonBar::TabsAtTop);
    empty.setSize(400, 30);
    juce::TabBarButton orphan("orphan", empty);
    empty.addAndMakeVisible(orphan);
    EXPECT_EQ(drawn.lookAndFeel.getTabButtonBestWidth(orphan, 30), 50);
    bar.setLookAndFeel(nullptr);
}

TEST(TabDrawing, OnlyTheFrontTabIsOutlinedInTheAccentAndTabsAreRound)
{
    Drawn drawn;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel(&drawn.lookAndFeel);
    bar.setSize(200, 40);
    for (int i = 1; i <= 4; ++i)
        bar.addTab(juce::String(i), zu::baseGrey, -1);
    // Four tabs on 200 pixels are 50 wide each, so index 1 covers x 50 to 100, the area probed for
    // the accent.
    bar.setCurrentTabIndex(1);
    const auto image = renderComponent(bar, zu::editorBackground());
    bar.setLookAndFeel(nullptr);

    const auto accent = near(zu::accentBlue, 60);
    EXPECT_EQ(countPixels(image, {0, 0, 50, 40}, accent), 0);
    EXPECT_GT(countPixels(image, {50, 0, 50, 40}, accent), 60);
    EXPECT_EQ(countPixels(image, {100, 0, 100, 40}, accent), 0);

    // A circle of radius 0.49 x 40 round (75, 20): its ring, not its box.
    const auto ring = boundsOfPixels(image, {50, 0, 50, 40}, accent);
    EXPECT_NEAR(ring.toFloat().getCentreX(), 75.0f, 1.5f);
    EXPECT_NEAR(ring.getWidth(), 40, 2);
    // This pixel is 18 across and 18 up from the centre, about 25.5 away and so outside the radius
    // of 19.6. The ring's top lies at 20 - 19.6 = 0.4, so row 0 or row 1 may carry the colour.
    EXPECT_FALSE(accent(pixelAt(image, 57, 2))); // the box's corner
    EXPECT_TRUE(accent(pixelAt(image, 75, 0)) || accent(pixelAt(image, 75, 1)));
}

TEST(CornerResizerDrawing, IsInvisibleUntilTheMouseIsOverIt)
{
    Drawn drawn;
    // Counts the painted pixels of a clear 20 by 20 image. Dragging without the mouse over the
    // corner must still paint nothing.
    const auto draw = [&](bool over, bool dragging)
    {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(image);
        drawn.lookAndFeel.drawCornerResizer(g, 20, 20, over, dragging);
        return countPixels(image, image.getBounds(), [](juce::Colour c) { return c.getAlpha() > 0; });
    };
    EXPECT_EQ(draw(false, false), 0);
    EXPECT_EQ(draw(false, true), 0);
    EXPECT_GT(draw(true, false), 40);
}

} // namespace
