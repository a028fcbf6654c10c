#include "dynamics/editor/MainGRDisplay.h"

#include "zu/gui/Palette.h"

#include <algorithm>

namespace zu::dynamics
{
namespace
{

struct Range
{
    int itemId;
    const char* text;
    float rangeDb, stepDb;
};

constexpr Range ranges[] = {
    {1, "-30 dB", 30.0f, 6.0f},
    {2, "-24 dB", 24.0f, 6.0f},
    {3, "-12 dB", 12.0f, 3.0f},
    {4, "-6 dB", 6.0f, 2.0f},
};

juce::Colour gridColour()
{
    return accentBlue.brighter(0.7f);
}

} // namespace

MainGRDisplay::MainGRDisplay()
    : history((size_t)numPoints, 0.0f), numGridLines(juce::roundToInt(rangeDb / stepDb))
{
}

float MainGRDisplay::yForGain(float gainChangeDb) const noexcept
{
    return (-(float)getHeight() * (1.0f / rangeDb)) * gainChangeDb;
}

void MainGRDisplay::pushValue(float gainChangeDb)
{
    std::rotate(history.begin(), history.begin() + 1, history.end());
    history.back() = gainChangeDb;
    rebuildCurve();
    repaint();
}

void MainGRDisplay::resized()
{
    // The curve is drawn in the plot's own size, not in the one it had at
    // the last push.
    rebuildCurve();
}

void MainGRDisplay::rebuildCurve()
{
    pointY = history;
    for (auto& y : pointY)
        y = yForGain(y);

    // No explicit start: the path begins at the top-left corner, so the
    // curve opens with a stroke from 0 dB down to the oldest value.
    curve.clear();
    const float width = (float)getWidth();
    for (int i = 0; i < numPoints; ++i)
        curve.lineTo((float)i * width / (float)(numPoints - 1), pointY[(size_t)i]);
    curve = curve.createPathWithRoundedCorners(3.0f);
}

void MainGRDisplay::paint(juce::Graphics& g)
{
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();

    g.fillAll(juce::Colours::black);

    g.setColour(gridColour());
    for (int i = 1; i < numGridLines; ++i)
    {
        const float y = (float)i * stepDb / rangeDb * height;
        g.drawLine(0.0f, y, width, y, 0.5f);
    }
    g.drawRect(getLocalBounds().toFloat(), 1.0f);

    g.setColour(accentBlue);
    g.strokePath(curve,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void MainGRDisplay::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    for (const auto& range : ranges)
        menu.addItem(range.itemId, range.text);

    // At the click's own position (the pointer, for a user); the answer
    // comes from the message loop, when this plot may be gone.
    const auto at = juce::Rectangle<int>().withPosition(event.getScreenPosition());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(at),
                       [plot = juce::Component::SafePointer<MainGRDisplay>(this)](int itemId)
                       {
                           if (plot != nullptr)
                               plot->rangeMenuResult(itemId);
                       });
}

void MainGRDisplay::rangeMenuResult(int itemId)
{
    for (const auto& range : ranges)
        if (range.itemId == itemId)
        {
            rangeDb = range.rangeDb;
            stepDb = range.stepDb;
        }
    numGridLines = juce::roundToInt(rangeDb / stepDb);
}

} // namespace zu::dynamics
