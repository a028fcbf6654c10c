#include "zu/gui/EditorHeader.h"

namespace zu
{
namespace
{

// The look-and-feel's header font, set smaller when "Morvane" would not fit
// in `room` pixels, so that it never runs into the badge.
juce::Font makerWordFont(const ZuLookAndFeel& lookAndFeel, float room)
{
    auto font = lookAndFeel.headerFont;
    const float width = font.getStringWidthFloat("Morvane");
    if (width > room && room > 0.0f)
        font = font.withHeight(font.getHeight() * room / width);
    return font;
}

} // namespace

void drawEditorHeader(ZuLookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int>& area,
                      const juce::String& pluginName, const juce::String& versionText)
{
    const int badgeRight = area.getX() + titleBadgeRight;
    area.reduce(10, 5);

    // The version text was set in Arial, which Linux systems lack and the
    // framework does not substitute: the embedded regular face stands in.
    g.setColour(lightGrey);
    g.setFont(juce::Font(lookAndFeel.regularTypeface).withHeight(15.0f));
    g.drawText(versionText, area, juce::Justification::bottomRight, false);

    g.setColour(accentBlue);
    const auto left = area.removeFromLeft(area.getWidth() / 2);
    g.setFont(makerWordFont(lookAndFeel, (float)(left.getRight() - badgeRight - 4)));
    g.drawText("Morvane", left.withY(left.getY() - 2).withHeight(left.getHeight() + 4),
               juce::Justification::bottomRight, false);

    g.setColour(lightGrey);
    g.setFont(g.getCurrentFont().withHeight(24.0f));
    g.drawText(pluginName, area, juce::Justification::bottomLeft, false);
}

} // namespace zu
