// The gain-reduction display on its own: where gain changes land on the plot
// in each range, and the grid and the scale that go with it.

#include "dynamics/editor/DisplayGR.h"
#include "zu/gui/Palette.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::testing;
using zu::dynamics::DisplayGR;
using zu::dynamics::MainGRDisplay;

// The display at the size the editor gives it: the plot is 360 x 147.
constexpr int frameWidth = 410, frameHeight = 182;
constexpr int plotHeight = 147;

struct RangeCase
{
    int itemId;
    const char* text;
    float rangeDb, stepDb;
    int gridLines;
    // Gain changes (dB) and their rows on the 147-pixel plot: 0 dB on the
    // top edge, minus the range on the bottom edge, linear between.
    std::vector<std::pair<float, float>> rows;
};

const std::vector<RangeCase> ranges = {
    {1,
     "-30 dB",
     30.0f,
     6.0f,
     5,
     {{0.0f, 0.0f}, {-6.0f, 29.4f}, {-15.0f, 73.5f}, {-30.0f, 147.0f}, {-40.0f, 196.0f}}},
    {2, "-24 dB", 24.0f, 6.0f, 4, {{-6.0f, 36.75f}, {-12.0f, 73.5f}, {-24.0f, 147.0f}, {-30.0f, 183.75f}}},
    {3, "-12 dB", 12.0f, 3.0f, 4, {{-3.0f, 36.75f}, {-6.0f, 73.5f}, {-12.0f, 147.0f}, {-20.0f, 245.0f}}},
    {4, "-6 dB", 6.0f, 2.0f, 3, {{-2.0f, 49.0f}, {-3.0f, 73.5f}, {-6.0f, 147.0f}, {-12.0f, 294.0f}}},
};

void fillHistory(MainGRDisplay& plot, float gainChangeDb)
{
    for (int i = 0; i < plot.numPoints; ++i)
        plot.pushValue(gainChangeDb);
}

bool notBlack(juce::Colour c)
{
    return c.getRed() > 24 || c.getGreen() > 24 || c.getBlue() > 24;
}

bool whiteText(juce::Colour c)
{
    return c.getAlpha() > 128 && c.getBrightness() > 0.5f;
}

float centreOf(juce::Range<int> rows)
{
    return (float)(rows.getStart() + rows.getEnd() - 1) * 0.5f;
}

TEST(GainReductionDisplay, ThePlotIsLaidOutWithTheFrameBeforeAnythingIsPainted)
{
    DisplayGR display;
    display.setSize(frameWidth, frameHeight);
    EXPECT_EQ(display.mainDisplay.getBounds(), juce::Rectangle<int>(25, 10, 360, plotHeight));

    // A value pushed straight away already lands at its row, and the curve
    // of the initial zeros lies on the top edge from the top-left corner.
    EXPECT_EQ(display.mainDisplay.curve.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 360.0f, 0.0f));
    display.pushValue(-6.0f);
    EXPECT_FLOAT_EQ(display.mainDisplay.pointY.back(), 73.5f);
    EXPECT_FLOAT_EQ(display.mainDisplay.pointY.front(), 0.0f);
}

TEST(GainReductionDisplay, EachRangePutsGainChangesOnTheirRowsWithItsGridAndScale)
{
    for (const auto& range : ranges)
    {
        SCOPED_TRACE(range.text);
        DisplayGR display;
        display.setSize(frameWidth, frameHeight);
        auto& plot = display.mainDisplay;
        plot.rangeMenuResult(range.itemId);
        EXPECT_EQ(plot.rangeDb, range.rangeDb);
        EXPECT_EQ(plot.stepDb, range.stepDb);
        EXPECT_EQ(plot.numGridLines, range.gridLines);

        for (const auto& [gainChangeDb, row] : range.rows)
        {
            SCOPED_TRACE(gainChangeDb);
            fillHistory(plot, gainChangeDb);
            EXPECT_NEAR(plot.pointY[100], row, 1e-4f);

            // Drawn: the curve's 2-pixel stroke crosses the middle column at
            // that row, or, beyond the range, not at all.
            const auto image = renderComponent(plot);
            const juce::Rectangle<int> middleColumn(180, 0, 1, plotHeight);
            const auto curveRows = rowRuns(image, middleColumn, near(zu::accentBlue));
            if (row > 0.0f && row < (float)plotHeight)
            {
                ASSERT_EQ(curveRows.size(), 1u);
                EXPECT_NEAR(centreOf(curveRows[0]), row - 0.5f, 1.0f);
            }
            else if (row > (float)plotHeight)
            {
                EXPECT_TRUE(curveRows.empty());
            }
        }

        // The grid, with the curve out of sight: a line every step between
        // the border's top and bottom rows.
        fillHistory(plot, -100.0f);
        const auto image = renderComponent(plot);
        const auto gridRows = rowRuns(image, {100, 1, 1, plotHeight - 2}, notBlack);
        ASSERT_EQ((int)gridRows.size(), range.gridLines - 1);
        for (int i = 1; i < range.gridLines; ++i)
            EXPECT_NEAR(centreOf(gridRows[(size_t)i - 1]),
                        (float)i * range.stepDb / range.rangeDb * plotHeight, 1.0f);

        // The scale: a label for 0 and for every step down to the range, each
        // beside its grid line (the labels keep a whole-pixel spacing), on
        // both sides. On the editor's panel grey, with a curve that runs from
        // 0 dB to beyond the range.
        for (int i = 0; i < plot.numPoints; ++i)
            plot.pushValue(-1.2f * range.rangeDb * (float)i / (float)(plot.numPoints - 1));
        const auto frame = renderComponent(display, zu::baseGrey);
        for (const int x : {0, frameWidth - 25})
        {
            const auto labels = rowRuns(frame, {x, 0, 25, frameHeight - 25}, whiteText);
            ASSERT_EQ((int)labels.size(), range.gridLines + 1) << x;
            for (int i = 0; i <= range.gridLines; ++i)
                EXPECT_NEAR(centreOf(labels[(size_t)i]),
                            10.0f + (float)i * range.stepDb / range.rangeDb * plotHeight, 4.0f)
                    << x << ", label " << i;
        }
        savePng(frame, renderFile(juce::String("zu-gain-reduction-range-") +
                                  juce::String((int)range.rangeDb) + "dB.png"));
    }
}

} // namespace
