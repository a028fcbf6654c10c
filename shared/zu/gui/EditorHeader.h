#pragma once

#include "zu/gui/ZuLookAndFeel.h"

namespace zu
{

/** Paints the title strip along the bottom of an editor: the version text at
    the right edge, the maker word "Morvane" ending at the middle and the
    plug-in's name starting there, all bottom-justified in `area` (the
    editor's bounds; shrunk and split on the way). The maker word keeps clear
    of the badge at the strip's left end. Message thread. */
/** The order badge takes the strip's left end, up to this x in the editor. */
constexpr int titleBadgeRight = 40;

/** The maker word's font: the look-and-feel's header font, set smaller when
    "Morvane" would not fit in `room` pixels (narrow editors), so that it
    never runs into the badge. */
juce::Font makerWordFont(const ZuLookAndFeel& lookAndFeel, float room);

void drawEditorHeader(ZuLookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int>& area,
                      const juce::String& pluginName, const juce::String& versionText);

} // namespace zu
