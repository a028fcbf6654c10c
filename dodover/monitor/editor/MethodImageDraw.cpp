/*
 * Draws line art for the method number in shownMethod, which the owner sets before it asks for a
 * repaint. The circles, arcs and ear cups are sized from three quarters of the component's smaller
 * side, while stroke widths stay fixed in pixels.
 */
#include "monitor/editor/MethodImageDraw.h"
#include "monitor/MonitorParameters.h"

#include "zu/gui/Palette.h"

namespace zu::monitor
{

namespace
{

const juce::PathStrokeType boldStroke{4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
const juce::PathStrokeType thinStroke{2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};

// Angles run clockwise from twelve o'clock, so -30 to 30 is an arc centred on the top of the
// circle. The final true starts a new subpath; without it a line would lead from the path's origin
// to the arc.
void strokeArc(juce::Graphics& g, float centreX, float centreY, float radius, float fromDegrees,
               float toDegrees, const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc(centreX, centreY, radius, radius, 0.0f, juce::degreesToRadians(fromDegrees),
                      juce::degreesToRadians(toDegrees), true);
    g.strokePath(arc, stroke);
}

} // namespace

void MethodImageDraw::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto s = 0.75f * juce::jmin(w, h);
    g.setColour(accentBlue);

    switch (shownMethod)
    {
    case (int)MonitorMethod::stereo:
    {
        const auto top = (h - s) / 2.0f;
        g.drawEllipse(w / 2.0f - s / 2.0f, top, s, s, 4.0f);
        g.drawEllipse(w / 2.0f - s, top, s, s, 2.0f);
        g.drawEllipse(w / 2.0f, top, s, s, 2.0f);
        break;
    }
    case (int)MonitorMethod::uhjIir:
    case (int)MonitorMethod::uhjFir:
    {
        // Both arcs peak s / 8 below the upper edge: with a height of 100 and a larger width, s is
        // 75, the centre lies at 84.375 and the peak at 9.375.
        const auto centreY = s / 8.0f + s;
        strokeArc(g, w / 2.0f, centreY, s, -30.0f, 30.0f, boldStroke);
        strokeArc(g, w / 2.0f, centreY, s, -45.0f, 45.0f, thinStroke);
        g.drawText(shownMethod == (int)MonitorMethod::uhjIir ? "IIR" : "FIR",
                   juce::Rectangle<float>(w / 4.0f, 0.15f * h, w / 2.0f, h / 2.0f),
                   juce::Justification::centred);
        break;
    }
    case (int)MonitorMethod::binaural:
    {
        strokeArc(g, w / 2.0f, h / 2.0f, s / 2.0f, -90.0f, 90.0f, boldStroke);
        const auto cupWidth = s / 4.0f;
        const auto cupHeight = s / 2.0f;
        // The 2-pixel shift outwards is half the bold stroke's width, so the cup's outer side
        // lines up with the outer edge of the arc's end.
        g.fillRoundedRectangle(w / 2.0f - s / 2.0f - 2.0f, h / 2.0f, cupWidth, cupHeight, 4.0f);
        g.fillRoundedRectangle(w / 2.0f + s / 2.0f - cupWidth + 2.0f, h / 2.0f, cupWidth, cupHeight, 4.0f);
        break;
    }
    default:
        break;
    }
}

} // namespace zu::monitor
