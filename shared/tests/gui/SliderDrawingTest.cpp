// The sliders' flat and standard looks, probed on rendered pixels. Positions
// come from the framework's slider (getPositionOfValue), not from the
// drawing code.

#include "zu/gui/ZuLookAndFeel.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu::testing;

const juce::Colour background = juce::Colours::black;
const ColourTest accent = near(zu::accentBlue, 30);
const ColourTest grey = near(zu::lightGrey, 30);
const ColourTest empty = near(background, 30);

/** A slider drawn through the look-and-feel over black. */
struct SliderFixture
{
    zu::ZuLookAndFeel lookAndFeel;
    juce::Component parent;
    juce::Slider slider;

    SliderFixture(juce::Slider::SliderStyle style, int width, int height, double min, double max,
                  std::initializer_list<const char*> properties = {})
    {
        parent.setLookAndFeel(&lookAndFeel);
        parent.setSize(width, height);
        parent.addAndMakeVisible(slider);
        slider.setSliderStyle(style);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange(min, max);
        slider.setBounds(0, 0, width, height);
        for (auto* p : properties)
            slider.getProperties().set(p, true);
    }
    ~SliderFixture() { parent.setLookAndFeel(nullptr); }

    juce::Image render(double value)
    {
        slider.setValue(value, juce::dontSendNotification);
        return renderComponent(parent, background);
    }

    /** The pixel column (horizontal) or row (vertical) of a value. */
    int at(double value) { return juce::roundToInt(slider.getPositionOfValue(value)); }
};

// Horizontal sliders 200 x 30: track on row 15, width 4 (rows 13..16),
// thumb ring of diameter 10, gap 9 on each side of the thumb's centre.
constexpr int row = 15;

TEST(LinearSliderDrawing, FlatLookHasARingThumbInAGapWhereTheStandardLookIsSolid)
{
    SliderFixture flat(juce::Slider::LinearHorizontal, 200, 30, 0.0, 100.0);
    SliderFixture standard(juce::Slider::LinearHorizontal, 200, 30, 0.0, 100.0, {"StandardLinear"});
    const auto flatImage = flat.render(50.0);
    const auto standardImage = standard.render(50.0);
    const int t = flat.at(50.0);
    ASSERT_EQ(t, standard.at(50.0));

    // Flat: hollow thumb, clear gap on both sides, value line and background line beyond.
    EXPECT_TRUE(empty(pixelAt(flatImage, t, row)));
    EXPECT_TRUE(accent(pixelAt(flatImage, t - 5, row)));
    EXPECT_TRUE(empty(pixelAt(flatImage, t - 8, row)));
    EXPECT_TRUE(empty(pixelAt(flatImage, t + 8, row)));
    EXPECT_TRUE(accent(pixelAt(flatImage, t - 20, row)));
    EXPECT_TRUE(grey(pixelAt(flatImage, t + 20, row)));
    EXPECT_TRUE(empty(pixelAt(flatImage, t - 20, row - 3))); // thin: 4 pixels

    // Standard: solid thumb, value track runs into it.
    EXPECT_TRUE(accent(pixelAt(standardImage, t, row)));
    EXPECT_TRUE(accent(pixelAt(standardImage, t - 7, row)));
    EXPECT_TRUE(accent(pixelAt(standardImage, t - 20, row)));
    EXPECT_TRUE(grey(pixelAt(standardImage, t + 20, row)));
}

TEST(LinearSliderDrawing, FlatSliderAtItsMinimumDrawsNoValueLine)
{
    SliderFixture flat(juce::Slider::LinearHorizontal, 200, 30, 0.0, 100.0);
    const auto image = flat.render(0.0);
    const int s = flat.at(0.0);

    // Only the ring (radius 5, line width 2) may hold the accent colour.
    EXPECT_EQ(countPixels(image, {s + 7, 0, 200 - s - 7, 30}, accent), 0);
    EXPECT_TRUE(empty(pixelAt(image, s + 8, row)));
    EXPECT_TRUE(grey(pixelAt(image, s + 11, row)));
    EXPECT_TRUE(grey(pixelAt(image, flat.at(100.0) - 2, row)));
}

TEST(LinearSliderDrawing, FromCentreShowsTheValueFromZeroAndNothingNearIt)
{
    for (const char* property : {"FromCentre", "fromCentre"})
    {
        SCOPED_TRACE(property);
        SliderFixture slider(juce::Slider::LinearHorizontal, 200, 30, -10.0, 10.0, {property});
        const int o = slider.at(0.0);

        // Thumb within the gap of zero: no value line at all.
        auto image = slider.render(0.5);
        const int t = slider.at(0.5);
        EXPECT_EQ(countPixels(image, {0, 0, t - 6, 30}, accent), 0);
        EXPECT_EQ(countPixels(image, {t + 7, 0, 200 - t - 7, 30}, accent), 0);

        // Right of zero: the line runs from zero to the gap; grey before zero.
        image = slider.render(6.0);
        const int right = slider.at(6.0);
        EXPECT_TRUE(accent(pixelAt(image, o + 2, row)));
        EXPECT_TRUE(accent(pixelAt(image, right - 11, row)));
        EXPECT_TRUE(grey(pixelAt(image, o - 10, row)));
        EXPECT_TRUE(empty(pixelAt(image, right - 8, row)));

        // Left of zero: from the gap to zero; grey past zero.
        image = slider.render(-6.0);
        const int left = slider.at(-6.0);
        EXPECT_TRUE(accent(pixelAt(image, left + 11, row)));
        EXPECT_TRUE(accent(pixelAt(image, o - 2, row)));
        EXPECT_TRUE(grey(pixelAt(image, o + 10, row)));
    }
}

TEST(LinearSliderDrawing, BothSpellingsOfFromCentreDrawAlikeOnLinearSliders)
{
    SliderFixture upper(juce::Slider::LinearVertical, 40, 200, -90.0, 90.0, {"FromCentre"});
    SliderFixture lower(juce::Slider::LinearVertical, 40, 200, -90.0, 90.0, {"fromCentre"});
    SliderFixture none(juce::Slider::LinearVertical, 40, 200, -90.0, 90.0);
    const auto a = upper.render(-50.0);
    const auto b = lower.render(-50.0);
    const auto c = none.render(-50.0);
    int differing = 0, differingFromNone = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x)
        {
            differing += pixelAt(a, x, y) != pixelAt(b, x, y) ? 1 : 0;
            differingFromNone += pixelAt(a, x, y) != pixelAt(c, x, y) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(differingFromNone, 100);

    // Vertical, below zero: the value runs up from the thumb's gap to zero.
    const int o = upper.at(0.0);
    const int t = upper.at(-50.0);
    ASSERT_GT(t, o); // below
    EXPECT_TRUE(accent(pixelAt(a, 20, o + 2)));
    EXPECT_TRUE(accent(pixelAt(a, 20, t - 11)));
    EXPECT_TRUE(grey(pixelAt(a, 20, o - 10)));
}

TEST(LinearSliderDrawing, DisabledFlatSliderDimsItsValueAndThumbButNotItsTrack)
{
    SliderFixture slider(juce::Slider::LinearHorizontal, 200, 30, 0.0, 100.0);
    slider.parent.setEnabled(false); // a disabled parent counts
    const auto image = slider.render(50.0);
    const int t = slider.at(50.0);

    EXPECT_TRUE(near(zu::dimmed(zu::accentBlue), 3)(pixelAt(image, t - 20, row)));
    EXPECT_TRUE(near(zu::dimmed(zu::accentBlue), 40)(pixelAt(image, t - 5, row)));
    EXPECT_TRUE(near(zu::lightGrey, 3)(pixelAt(image, t + 20, row)));
    EXPECT_EQ(countPixels(image, image.getBounds(), near(zu::accentBlue, 20)), 0);
}

// Rotary sliders 100 x 100: centre (50, 50), radius 40, default range
// 1.2 pi .. 2.8 pi clockwise from 12 o'clock.
juce::Point<int> onArc(float angle, float radius = 40.0f)
{
    return {juce::roundToInt(50.0f + radius * std::sin(angle)),
            juce::roundToInt(50.0f - radius * std::cos(angle))};
}

constexpr float pi = juce::MathConstants<float>::pi;

juce::Colour pixelOnArc(const juce::Image& image, float angle, float radius = 40.0f)
{
    const auto p = onArc(angle, radius);
    return image.getPixelAt(p.x, p.y);
}

TEST(RotarySliderDrawing, FlatLookShowsTheValueUpToTheThumbsGap)
{
    SliderFixture slider(juce::Slider::RotaryVerticalDrag, 100, 100, 0.0, 1.0);
    const auto image = slider.render(0.5);               // thumb straight up
    EXPECT_TRUE(empty(pixelOnArc(image, 0.0f)));         // hollow thumb
    EXPECT_TRUE(accent(pixelOnArc(image, 0.0f, 35.0f))); // ring, radius 5
    EXPECT_TRUE(empty(pixelOnArc(image, -0.19f)));       // in the gap, atan2(9, 40) = 0.22
    EXPECT_TRUE(accent(pixelOnArc(image, -0.5f * pi)));
    EXPECT_TRUE(grey(pixelOnArc(image, 0.5f * pi)));
    EXPECT_TRUE(empty(pixelOnArc(image, pi))); // below: outside the range
}

TEST(RotarySliderDrawing, ForWidthSpansHalfATurnAtFullWidthAndNothingAtZero)
{
    SliderFixture slider(juce::Slider::RotaryVerticalDrag, 100, 100, 0.0, 1.0, {"forWidth"});

    auto image = slider.render(1.0);
    EXPECT_TRUE(accent(pixelOnArc(image, 0.0f)));
    EXPECT_TRUE(accent(pixelOnArc(image, 0.42f * pi)));
    EXPECT_TRUE(accent(pixelOnArc(image, -0.42f * pi)));
    EXPECT_FALSE(accent(pixelOnArc(image, 0.6f * pi)));
    EXPECT_FALSE(accent(pixelOnArc(image, -0.6f * pi)));

    image = slider.render(0.0);
    const auto top = boundsOfPixels(image, {0, 0, 100, 30}, accent);
    EXPECT_TRUE(top.isEmpty()) << top.toString();
    EXPECT_TRUE(grey(pixelOnArc(image, 0.0f))); // the background arc passes there
}

TEST(RotarySliderDrawing, OnlyLowerCaseFromCentreSelectsTheRotaryCentreDisplay)
{
    SliderFixture none(juce::Slider::RotaryVerticalDrag, 100, 100, -10.0, 10.0);
    SliderFixture upper(juce::Slider::RotaryVerticalDrag, 100, 100, -10.0, 10.0, {"FromCentre"});
    SliderFixture lower(juce::Slider::RotaryVerticalDrag, 100, 100, -10.0, 10.0, {"fromCentre"});
    const auto a = none.render(5.0);
    const auto b = upper.render(5.0);
    const auto c = lower.render(5.0);

    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // Lower case: value from straight up to the thumb (at 0.4 pi), and the
    // background closes the circle, below the range too.
    EXPECT_TRUE(accent(pixelOnArc(c, 0.1f * pi)));
    EXPECT_FALSE(accent(pixelOnArc(c, -0.3f * pi)));
    EXPECT_TRUE(grey(pixelOnArc(c, pi)));
    EXPECT_TRUE(accent(pixelOnArc(a, -0.3f * pi)));
    EXPECT_TRUE(empty(pixelOnArc(a, pi)));
}

TEST(RotarySliderDrawing, StandardLookDrawsAFilledThumbAndNoValueArcWhenDisabled)
{
    SliderFixture slider(juce::Slider::RotaryVerticalDrag, 100, 100, 0.0, 1.0, {"StandardRotary"});
    const auto fill = near(zu::rotaryFillBlue, 30);

    auto image = slider.render(0.5);
    EXPECT_TRUE(fill(pixelOnArc(image, -0.5f * pi)));
    EXPECT_TRUE(grey(pixelOnArc(image, 0.5f * pi)));
    // Thumb of diameter 16 on the arc at the top: solid, lighter at its centre.
    EXPECT_FALSE(empty(pixelOnArc(image, 0.0f)));
    EXPECT_FALSE(empty(pixelOnArc(image, 0.0f, 34.0f)));

    slider.slider.setEnabled(false);
    image = slider.render(0.5);
    // The left of the dial, away from the thumb at the top (whose lit centre
    // is close to the fill colour).
    EXPECT_EQ(countPixels(image, {0, 25, 45, 75}, fill), 0);
    EXPECT_TRUE(grey(pixelOnArc(image, -0.5f * pi)));
}

TEST(RotarySliderDrawing, DisabledFlatRotaryDimsItsValue)
{
    SliderFixture slider(juce::Slider::RotaryVerticalDrag, 100, 100, 0.0, 1.0);
    slider.slider.setEnabled(false);
    const auto image = slider.render(0.5);
    EXPECT_TRUE(near(zu::dimmed(zu::accentBlue), 6)(pixelOnArc(image, -0.5f * pi)));
    EXPECT_EQ(countPixels(image, image.getBounds(), near(zu::accentBlue, 20)), 0);
}

} // namespace
