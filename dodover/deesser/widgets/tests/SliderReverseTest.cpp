/*
 * Checks the two things the reversed slider changes: how typed text becomes an angle, and which
 * end of the track a value sits at. The text tests call getValueFromText directly, first on a bare
 * slider and then with a parameter attached, where the result is passed on through setValue. The
 * position tests compare the mapping with fixed numbers and with a normal slider, and finally look
 * for the thumb in a rendered image, so that mapping and drawing are shown to agree.
 */
#include "deesser/widgets/Slider_reverse.h"
#include "zu/gui/ZuLookAndFeel.h"
#include "zu/testing/Rendering.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{

struct TypedAngle
{
    const char* text;
    double value;
};

TEST(Slider_reverse, TypedAnglesAreWrappedIntoPlusMinus180)
{
    zu::Slider_reverse slider;
    slider.setRange(-180.0, 180.0, 0.1);
    slider.setTextValueSuffix(juce::String::fromUTF8("\xc2\xb0"));

    // Wrapping takes off or adds whole turns: 200 - 360 = -160 and 540 - 720 = -180. The range is
    // half open, so 180 itself becomes -180. "abc" and "" give 0 only because the untouched slider
    // stands at 0.
    const TypedAngle cases[] = {{"200", -160.0}, {"180", -180.0},  {"-180", -180.0}, {"-190", 170.0},
                                {"540", -180.0}, {"-540", -180.0}, {"359.5", -0.5},  {"0", 0.0},
                                {"abc", 0.0},    {"", 0.0},        {"  + 30", 30.0}, {"++12", 12.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(slider.getValueFromText(c.text), c.value) << '"' << c.text << '"';

    // The degree sign is not ASCII, so these texts have to be built with fromUTF8 and cannot join
    // the table of plain literals.
    EXPECT_DOUBLE_EQ(slider.getValueFromText(juce::String::fromUTF8("+45\xc2\xb0")), 45.0);
    EXPECT_DOUBLE_EQ(slider.getValueFromText(juce::String::fromUTF8(" 200\xc2\xb0")), -160.0);
}

TEST(Slider_reverse, ATextThatIsNoFiniteNumberLeavesTheDialWhereItIs)
{
    zu::Slider_reverse slider;
    slider.setRange(-180.0, 180.0, 0.1);
    slider.setTextValueSuffix(juce::String::fromUTF8("\xc2\xb0"));
    // A value other than 0, so that keeping the current value can be told from reading bad text as
    // zero.
    slider.setValue(-42.5);

    // "1e999" is written as a number but overflows a double, so it counts as not finite.
    for (const auto* text : {"nan", "-nan", "inf", "-inf", "1e999", "", "abc"})
        EXPECT_DOUBLE_EQ(slider.getValueFromText(text), -42.5) << '"' << text << '"';
    EXPECT_DOUBLE_EQ(slider.getValueFromText(juce::String::fromUTF8("\xc2\xb0")), -42.5);
    // 1000 - 3 x 360 = -80.
    EXPECT_DOUBLE_EQ(slider.getValueFromText("1e3"), -80.0) << "an exponent is read, then wrapped";
}

TEST(Slider_reverse, TypedAnglesWrapBeforeTheAttachedParameterClampsThem)
{
    juce::AudioParameterFloat azimuth(juce::ParameterID{"azimuth", 1}, "Azimuth",
                                      juce::NormalisableRange<float>(-180.0f, 180.0f, 0.1f), 0.0f);
    zu::Slider_reverse slider;
    // Declared last, so it is destroyed before the parameter and the slider it refers to.
    juce::SliderParameterAttachment attachment(azimuth, slider);

    for (const auto& c : {TypedAngle{"200", -160.0}, TypedAngle{"-190", 170.0}, TypedAngle{"540", -180.0}})
    {
        // The synchronous notification makes the attachment set the parameter within this call, so
        // it can be read on the next line. Clamping first would turn -190 into -180 instead of
        // 170.
        slider.setValue(slider.getValueFromText(c.text), juce::sendNotificationSync);
        EXPECT_NEAR(azimuth.get(), c.value, 1.0e-4) << c.text;
    }
}

TEST(Slider_reverse, MirrorsPositionsAndValues)
{
    zu::Slider_reverse reversed;
    reversed.setRange(-180.0, 180.0);
    EXPECT_DOUBLE_EQ(reversed.valueToProportionOfLength(-180.0), 1.0);
    EXPECT_DOUBLE_EQ(reversed.valueToProportionOfLength(180.0), 0.0);
    EXPECT_DOUBLE_EQ(reversed.valueToProportionOfLength(0.0), 0.5);
    EXPECT_DOUBLE_EQ(reversed.proportionOfLengthToValue(0.0), 180.0);
    EXPECT_DOUBLE_EQ(reversed.proportionOfLengthToValue(1.0), -180.0);
    EXPECT_DOUBLE_EQ(reversed.proportionOfLengthToValue(0.5), 0.0);
    // 1 - 1.5 = -0.5 is limited to 0, the normal slider's low end, which gives -180.
    EXPECT_DOUBLE_EQ(reversed.proportionOfLengthToValue(1.5), -180.0); // limited
    EXPECT_DOUBLE_EQ(reversed.proportionOfLengthToValue(-0.5), 180.0);

    // Skewed ranges, plain and symmetric: the mirror image of a normal slider.
    for (const bool symmetric : {false, true})
    {
        zu::Slider_reverse skewedReversed;
        juce::Slider normal;
        for (auto* s : {static_cast<juce::Slider*>(&skewedReversed), &normal})
        {
            s->setRange(20.0, 20000.0);
            s->setSkewFactor(0.3, symmetric);
        }
        for (const double v : {20.0, 100.0, 1000.0, 5000.0, 20000.0})
        {
            // The mirror applies after the skew. For 1000 in the plain case the normal slider
            // gives (980 / 19980)^0.3, about 0.405, so this one gives 0.595; mirroring before the
            // skew would give about 0.985.
            const double p = skewedReversed.valueToProportionOfLength(v);
            EXPECT_NEAR(p, 1.0 - normal.valueToProportionOfLength(v), 1e-12);
            // The tolerance grows with v because the values span three decades.
            EXPECT_NEAR(skewedReversed.proportionOfLengthToValue(p), v, 1e-9 * v);
        }
    }
}

TEST(Slider_reverse, DrawsItsSmallestValueAtTheRightEnd)
{
    // Declared before the components, so that it outlives them.
    zu::ZuLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel(&lookAndFeel);
    parent.setSize(200, 30);
    zu::Slider_reverse reversed(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    parent.addAndMakeVisible(reversed);
    reversed.setBounds(parent.getLocalBounds());
    reversed.setRange(-180.0, 180.0);

    // Returns the x centre of the thumb as drawn for a value; each call renders the parent anew.
    const auto thumbColumn = [&](double value)
    {
        reversed.setValue(value, juce::dontSendNotification);
        const auto image = zu::testing::renderComponent(parent, juce::Colours::black);
        // The ring thumb is the only accent pixel on its column at row 10 (above the 4-pixel track).
        const auto ring =
            zu::testing::boundsOfPixels(image, {0, 9, 200, 2}, zu::testing::near(zu::accentBlue, 40));
        // Converted to float first, since an integer centre would drop half a pixel.
        return ring.toFloat().getCentreX();
    };
    EXPECT_GT(thumbColumn(-180.0), 180.0f);
    EXPECT_LT(thumbColumn(180.0), 20.0f);
    EXPECT_NEAR(thumbColumn(0.0), 100.0f, 2.0f);
    // The drawn thumb must sit where the slider itself reports the value.
    EXPECT_NEAR(thumbColumn(-90.0), reversed.getPositionOfValue(-90.0), 1.5f);
    // -90 lies three quarters along the track, up to 50 pixels right of the middle; 30 leaves room
    // for the track's margins.
    EXPECT_GT(thumbColumn(-90.0), thumbColumn(0.0) + 30.0f);
    parent.setLookAndFeel(nullptr);
}

} // namespace
