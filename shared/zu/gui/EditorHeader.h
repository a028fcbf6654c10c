#pragma once

#include "zu/gui/ZuLookAndFeel.h"

namespace zu
{

/** Paints the title strip along the bottom of an editor: the version text at
    the right edge, the maker word "Morvane" ending at the middle and the
    plug-in's name starting there, all bottom-justified in `area` (the
    editor's bounds; shrunk and split on the way). Message thread. */
void drawEditorHeader(ZuLookAndFeel& lookAndFeel, juce::Graphics& g, juce::Rectangle<int>& area,
                      const juce::String& pluginName, const juce::String& versionText);

} // namespace zu
