// The editor frame's pixels: background, title strip and order badge, on
// the fixture's editor (350 x 190, strip from y 150) and on lone badges.

#include "FixtureAudioProcessorEditor.h"
#include "zu/gui/EditorHeader.h"
#include "zu/gui/OrderDisplay.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::testing;
using zu::fixture::FixtureAudioProcessor;
using zu::fixture::FixtureAudioProcessorEditor;

const ColourTest white = near(juce::Colours::white, 40);
// Grey text over the background, anti-aliased edges included.
const ColourTest greyInk = [](juce::Colour c)
{
    return c.getRed() > 0x48 && std::abs(c.getRed() - c.getGreen()) < 8 &&
           std::abs(c.getGreen() - c.getBlue()) < 8;
};

juce::Image renderEditor(int order)
{
    FixtureAudioProcessor processor;
    processor.detectedOrder = order;
    FixtureAudioProcessorEditor editor(processor, zu::LookAndFeelScope::editor);
    editor.timerCallback();
    auto image = renderComponent(editor);
    savePng(image, renderFile("fixture-editor.png"));
    return image;
}

TEST(TitleStrip, MakerWordEndsAtTheMiddleAndTheNameStartsThere)
{
    const auto image = renderEditor(3);
    ASSERT_EQ(image.getWidth(), 350);
    ASSERT_EQ(image.getHeight(), 190);
    const juce::Rectangle<int> strip(45, 150, 305, 40); // right of the badge

    EXPECT_EQ(pixelAt(image, 2, 2), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 347, 188), zu::editorBackground());

    // The area, less 10 pixels left and right, splits at x = 10 + 330 / 2 = 175.
    const auto maker = boundsOfPixels(image, strip, near(zu::accentBlue, 12));
    ASSERT_FALSE(maker.isEmpty());
    EXPECT_LE(maker.getRight(), 176);
    EXPECT_GE(maker.getRight(), 170);
    EXPECT_GE(maker.getWidth(), 90); // "Morvane" at height 36
    EXPECT_GE(maker.getBottom(), 178);
    EXPECT_LE(maker.getBottom(), 188);

    // The name, "ZuFixture" in lightGrey at height 24, starts at the middle;
    // the version "0.0.1" ends 10 pixels from the right edge.
    EXPECT_GT(countPixels(image, {176, 150, 164, 40}, near(zu::lightGrey, 6)), 40);
    const auto name = boundsOfPixels(image, {176, 150, 120, 40}, greyInk);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_GE(name.getX(), 176);
    EXPECT_LE(name.getX(), 182);
    EXPECT_GE(name.getHeight(), 12); // cap height at font height 24

    const auto version = boundsOfPixels(image, {300, 150, 50, 40}, greyInk);
    ASSERT_FALSE(version.isEmpty());
    EXPECT_LE(version.getRight(), 340);
    EXPECT_GE(version.getRight(), 335);
    EXPECT_LE(version.getHeight(), 14); // height 15, digits only
    EXPECT_LE(version.getBottom(), 185);
}

// The title strip alone, at an editor width, with only the texts asked for.
juce::Rectangle<int> inkOfStrip(int width, const char* name, const char* version, const ColourTest& ink)
{
    zu::ZuLookAndFeel lookAndFeel;
    juce::Image image(juce::Image::ARGB, width, 40, true);
    {
        juce::Graphics g(image);
        g.fillAll(zu::editorBackground());
        auto area = image.getBounds();
        zu::drawEditorHeader(lookAndFeel, g, area, name, version);
    }
    return boundsOfPixels(image, image.getBounds(), ink);
}

TEST(TitleStrip, TextsNeverOverlapTheBadgeOrEachOtherAtTheFamilysSizes)
{
    struct Editor
    {
        int width;
        const char* name;
        const char* version;
    };
    for (const auto& e : {Editor{300, "ZuRotate", "1.7.0"}, Editor{350, "ZuDeesser", "1.2.0"},
                          Editor{375, "ZuMonitor", "1.5.0"}, Editor{450, "ZuEqualizer", "1.4.0"},
                          Editor{475, "ZuDelay", "1.2.0"}, Editor{590, "ZuCompressor", "1.2.0"},
                          Editor{700, "ZuRotate", "1.7.0"}})
    {
        SCOPED_TRACE(e.width);
        const int middle = 10 + (e.width - 20) / 2;
        // Every pixel the word touches, its faintest edges included, keeps
        // a few pixels from the badge.
        const auto maker =
            inkOfStrip(e.width, "", "", [](juce::Colour c) { return c != zu::editorBackground(); });
        ASSERT_FALSE(maker.isEmpty());
        EXPECT_GE(maker.getX(), zu::titleBadgeRight + 3);
        EXPECT_LE(maker.getRight(), middle + 1);
        EXPECT_GE(maker.getWidth(), 80); // still a legible word

        const auto name = inkOfStrip(e.width, e.name, "", greyInk);
        const auto version = inkOfStrip(e.width, "", e.version, greyInk);
        ASSERT_FALSE(name.isEmpty());
        ASSERT_FALSE(version.isEmpty());
        EXPECT_GE(name.getX(), middle);
        EXPECT_LT(name.getRight(), version.getX());
    }
}

TEST(OrderBadge, SitsAtTheLeftOfTheStripWithTheOrderInWhite)
{
    const auto image = renderEditor(7);
    const juce::Rectangle<int> badge(10, 155, 30, 30); // (10, height - 35)

    const auto digits = boundsOfPixels(image, badge.expanded(5), white);
    ASSERT_FALSE(digits.isEmpty());
    EXPECT_TRUE(badge.contains(digits));
    EXPECT_NEAR(digits.toFloat().getCentreX(), 25.0f, 2.0f);
    EXPECT_NEAR(digits.toFloat().getCentreY(), 170.0f, 3.0f);

    // The picture covers the badge's square and nothing beside it.
    EXPECT_NE(pixelAt(image, 25, 156), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 8, 170), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 42, 170), zu::editorBackground());
}

juce::Image renderBadge(zu::OrderDisplay& badge, int width = 40, int height = 40)
{
    badge.setSize(width, height);
    return renderComponent(badge);
}

TEST(OrderBadge, EveryBadgeShowsThePictureAtFourFifthsOfItsAlpha)
{
    const auto picture = zu::badgePicture();
    ASSERT_TRUE(picture.isValid());
    ASSERT_EQ(picture.getWidth(), 40);
    ASSERT_EQ(picture.getHeight(), 40);
    ASSERT_TRUE(picture.hasAlphaChannel());

    std::vector<juce::Image> renders;
    {
        auto first = std::make_unique<zu::OrderDisplay>();
        renders.push_back(renderBadge(*first));
        zu::OrderDisplay second; // while the first is open
        renders.push_back(renderBadge(second));
        first.reset();
        renders.push_back(renderBadge(second));
    }
    zu::OrderDisplay reopened;
    renders.push_back(renderBadge(reopened));

    // Away from the number in the middle, each pixel's alpha is 0.8 of the
    // picture's, for every badge.
    for (size_t i = 0; i < renders.size(); ++i)
    {
        int compared = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                if (std::hypot(x + 0.5 - 20.0, y + 0.5 - 20.0) < 15.0)
                    continue;
                const int expected = juce::roundToInt(0.8f * picture.getPixelAt(x, y).getAlpha());
                ASSERT_NEAR(renders[i].getPixelAt(x, y).getAlpha(), expected, 2)
                    << "badge " << i << " at " << x << ", " << y;
                compared += expected > 0 ? 1 : 0;
            }
        EXPECT_GT(compared, 200);
    }
    EXPECT_EQ(zu::badgePicture().getPixelAt(20, 1), picture.getPixelAt(20, 1)); // the cache's copy untouched
}

TEST(OrderBadge, ShowsNegativeAndTwoDigitOrdersWhole)
{
    const auto digitsOf = [](int order, int width)
    {
        zu::OrderDisplay badge;
        badge.order = order;
        const auto image = renderBadge(badge, width, 30);
        return boundsOfPixels(image, image.getBounds(), white);
    };

    const auto one = digitsOf(1, 30);
    const auto minusOne = digitsOf(-1, 30);
    EXPECT_GT(minusOne.getWidth(), one.getWidth() + 4);

    // "10" at height 25 fits the 30-pixel badge: as wide as when drawn with room to spare.
    const auto ten = digitsOf(10, 30);
    EXPECT_GE(ten.getX(), 1);
    EXPECT_LE(ten.getRight(), 29);
    EXPECT_NEAR(ten.getWidth(), digitsOf(10, 80).getWidth(), 1);
}

} // namespace
