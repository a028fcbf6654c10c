/*
 * Pins the palette and the fonts of the look-and-feel to fixed values. Colours are compared with
 * ARGB results worked out by hand, so a change to a base colour or a scaling factor shows up here.
 * Each font test builds its own ZuLookAndFeel and reads its members, sharing no state with the
 * others.
 */
#include "zu/gui/ZuLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

TEST(Palette, DerivedColoursFollowTheFrameworksBrighteningAndScaling)
{
    // 255 - (255 - 0x42) / 1.4 = 120; 255 - (255 - 120) / 5 = 228.
    EXPECT_EQ(zu::lightGrey, juce::Colour(0xff787878));
    EXPECT_EQ(zu::nearWhite, juce::Colour(0xffe4e4e4));
    // 0x42 x 10/13 = 50.8, truncated.
    EXPECT_EQ(zu::editorBackground(), juce::Colour(0xff323232));
    // accentBlue dimmed to 5/7: 86 -> 61, 194 -> 138, 237 -> 169, alpha kept.
    EXPECT_EQ(zu::dimmed(zu::accentBlue), juce::Colour(0xff3d8aa9));
    EXPECT_EQ(zu::dimmed(zu::accentBlue.withAlpha(juce::uint8(0x40))), juce::Colour(0x403d8aa9));
}

TEST(ZuLookAndFeel, EmbedsARegularAndABoldFaceOfOneFamily)
{
    zu::ZuLookAndFeel lookAndFeel;
    // Fatal checks, since the lines below dereference both pointers.
    ASSERT_NE(lookAndFeel.regularTypeface, nullptr);
    ASSERT_NE(lookAndFeel.boldTypeface, nullptr);

    EXPECT_EQ(lookAndFeel.regularTypeface->getName(), "Open Sans");
    EXPECT_EQ(lookAndFeel.boldTypeface->getName(), "Open Sans");
    // The family name is the same for both faces, so the style is what tells them apart.
    EXPECT_EQ(lookAndFeel.boldTypeface->getStyle(), "Bold");
    EXPECT_EQ(lookAndFeel.headerTypeface.get(), lookAndFeel.regularTypeface.get());

    // The bold face is really another face: wider strokes, wider text.
    const auto regular = juce::Font(lookAndFeel.regularTypeface).withHeight(20.0f);
    const auto bold = juce::Font(lookAndFeel.boldTypeface).withHeight(20.0f);
    // The 3 % margin makes the test fail if both members held the same face, as the two widths
    // would then be equal.
    EXPECT_GT(bold.getStringWidthFloat("Morvane Dodover"),
              regular.getStringWidthFloat("Morvane Dodover") * 1.03f);

    EXPECT_FLOAT_EQ(lookAndFeel.headerFont.getHeight(), 36.0f);
    // Compares pointers: the header font must hold this very typeface object, not one looked up by
    // name.
    EXPECT_EQ(lookAndFeel.headerFont.getTypefacePtr().get(), lookAndFeel.headerTypeface.get());
    EXPECT_EQ(lookAndFeel.titleStripHeight, 40);
}

TEST(ZuLookAndFeel, LeavesOtherTextInTheSystemsSansSerif)
{
    zu::ZuLookAndFeel lookAndFeel;
    EXPECT_TRUE(lookAndFeel.smallBoldFont.isBold());
    EXPECT_FLOAT_EQ(lookAndFeel.smallBoldFont.getHeight(), 15.0f);
    EXPECT_EQ(lookAndFeel.smallBoldFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    // Plain text is not rendered in the embedded faces.
    EXPECT_NE(lookAndFeel.getTypefaceForFont(juce::Font(15.0f))->getName(), "Open Sans");
}

} // namespace
