/*
 * Draws zu::LevelMeter into an image and checks where its labels stand, how far the bar reaches
 * and from which end it grows. renderMeter() configures and draws a meter, and labelCentres()
 * finds the labels by their colour. The expected rows follow from the height: 355 pixels for the
 * whole range down to the floor.
 */
#include "zu/gui/LevelMeter.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::testing;

// Fully saturated, so labelCentres(), which looks for bright pixels with hardly any colour, skips
// the bar and finds the white text.
const juce::Colour fill(0xffff00ff);
const juce::Colour text(0xffffffff);
const juce::Colour background(0xff171717); // black brightened by 0.1

juce::Image renderMeter(float floorDb, bool inverted, float level, int height = 355)
{
    zu::LevelMeter meter;
    meter.floorDb = floorDb;
    meter.inverted = inverted;
    meter.fillColour = fill;
    meter.scaleTextColour = text;
    meter.setSize(30, height);
    // Comes after `floorDb`, because the proportion is worked out here; a floor set later would
    // not count until the next new level.
    meter.setLevel(level);
    return renderComponent(meter);
}

// Gives one centre per run of rows with label pixels: a run from 30 to 41 has its centre at 35.5.
std::vector<float> labelCentres(const juce::Image& image)
{
    std::vector<float> centres;
    for (const auto& run :
         rowRuns(image, image.getBounds(),
                 [](juce::Colour c) { return c.getBrightness() > 0.5f && c.getSaturation() < 0.2f; }))
        centres.push_back(static_cast<float>(run.getStart() + run.getEnd()) / 2.0f);
    return centres;
}

TEST(LevelMeter, PutsALabelEverySixDecibelsFromTheTop)
{
    struct Case
    {
        float floorDb;
        std::vector<float> rows;
    };
    // Six decibels take 355 * 6 / 60 = 35.5 rows with a floor of -60, and 106.5 rows with -20.
    // Neither 0 dB nor the floor itself has a label.
    const Case cases[] = {{-60.0f, {35.5f, 71.0f, 106.5f, 142.0f, 177.5f, 213.0f, 248.5f, 284.0f, 319.5f}},
                          {-20.0f, {106.5f, 213.0f, 319.5f}}};
    for (const auto& c : cases)
    {
        for (const bool inverted : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "floor " << c.floorDb << (inverted ? ", inverted" : ""));
            // A normal meter is empty at its floor, an inverted one at 0 dB.
            const auto image = renderMeter(c.floorDb, inverted, inverted ? 0.0f : c.floorDb); // no bar
            savePng(image, renderFile("level-meter-" + juce::String(-(int)c.floorDb) + ".png"));
            const auto centres = labelCentres(image);
            // The loop below indexes `rows` by the labels found, so the counts must agree first.
            ASSERT_EQ(centres.size(), c.rows.size());
            for (size_t i = 0; i < centres.size(); ++i)
                EXPECT_NEAR(centres[i], c.rows[i], 2.5f) << "label " << i;
        }
    }
}

TEST(LevelMeter, BandMeterRisesFromTheBottom)
{
    EXPECT_EQ(countPixels(renderMeter(-60.0f, false, -60.0f), {0, 0, 30, 355}, near(fill, 0)), 0);
    EXPECT_EQ(countPixels(renderMeter(-60.0f, false, -100.0f), {0, 0, 30, 355}, near(fill, 0)), 0);
    EXPECT_EQ(pixelAt(renderMeter(-60.0f, false, -100.0f), 1, 1), background);

    const auto half = renderMeter(-60.0f, false, -30.0f); // proportion 0.5: from y 177.5 down
    EXPECT_EQ(pixelAt(half, 1, 175), background);
    EXPECT_EQ(pixelAt(half, 1, 180), fill);
    EXPECT_EQ(pixelAt(half, 1, 354), fill);

    // Above 0 dB the bar is taller than the meter and fills it all.
    const auto over = renderMeter(-60.0f, false, 6.0f);
    // At 6 dB the proportion is (6 + 60) / 60 = 1.1, a bar of about 390 rows in a meter of 355.
    EXPECT_EQ(pixelAt(over, 1, 0), fill);
    EXPECT_EQ(pixelAt(over, 28, 354), fill);
}

TEST(LevelMeter, GainMeterHangsFromTheTopAndGrowsWithTheReduction)
{
    EXPECT_EQ(countPixels(renderMeter(-20.0f, true, 0.0f), {0, 0, 30, 355}, near(fill, 0)), 0);

    // -6 dB: the top 30 %, down to the 6 dB label at y 106.5.
    const auto six = renderMeter(-20.0f, true, -6.0f);
    EXPECT_EQ(pixelAt(six, 1, 104), fill);
    EXPECT_EQ(pixelAt(six, 1, 109), background);

    // At -20 dB, the floor, the bar already has full height, and a level below the floor must
    // leave it there.
    for (const float level : {-20.0f, -40.0f})
    {
        const auto full = renderMeter(-20.0f, true, level);
        EXPECT_EQ(pixelAt(full, 1, 0), fill);
        EXPECT_EQ(pixelAt(full, 1, 354), fill);
    }
}

TEST(LevelMeter, KeepsItsProportionForARepeatedLevelAndLimitsItBelow)
{
    zu::LevelMeter meter;
    EXPECT_TRUE(meter.isOpaque());
    EXPECT_FLOAT_EQ(meter.proportion, 0.0f);
    meter.setLevel(-30.0f);
    EXPECT_FLOAT_EQ(meter.proportion, 0.5f);
    meter.floorDb = -20.0f; // takes effect with the next new level
    // The same level again is ignored. Worked out anew with the floor at -20, it would give -0.5,
    // limited to 0.
    meter.setLevel(-30.0f);
    EXPECT_FLOAT_EQ(meter.proportion, 0.5f);
    // (-25 + 20) / 20 is -0.25, which is limited to 0.
    meter.setLevel(-25.0f);
    EXPECT_FLOAT_EQ(meter.proportion, 0.0f);
    meter.setLevel(5.0f);
    // There is no limit above: (5 + 20) / 20 = 1.25 is kept as it is.
    EXPECT_FLOAT_EQ(meter.proportion, 1.25f);
}

TEST(LevelMeter, ZeroScaleStepDrawsNoLabelsInsteadOfHanging)
{
    zu::LevelMeter meter;
    // Steps of 0 would never get from the top of the scale to the floor, so the meter has to leave
    // out the labels for this test to end.
    meter.scaleStepDb = 0.0f;
    meter.scaleTextColour = text;
    meter.setSize(30, 100);
    EXPECT_TRUE(labelCentres(renderComponent(meter)).empty());
}

} // namespace
