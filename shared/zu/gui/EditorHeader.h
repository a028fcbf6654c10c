#pragma once

#include "zu/gui/ZuLookAndFeel.h"

namespace zu
{

/** The order badge's square at the strip's left end: its left edge and
    side in the editor, and the right edge the maker word keeps clear of. */
constexpr int titleBadgeLeft = 10;
constexpr int titleBadgeSize = 30;
constexpr int titleBadgeRight = titleBadgeLeft + titleBadgeSize;

/** Paints the title strip along the bottom of an editor: the version text at
    the right edge, the maker word "Morvane" ending at the middle and the
    plug-in's name starting there, all bottom-justified in `area` (the
    editor's bounds; shrunk and split on the way). The maker word keeps clear
    of the badge at the strip's left end, set smaller when it would not fit
    (narrow editors). Message thread. */
void drawEditorHeader(ZuLookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int>& area,
                      const juce::String& pluginName, const juce::String& versionText);

} // namespace zu
