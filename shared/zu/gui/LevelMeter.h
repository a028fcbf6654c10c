#pragma once

#include "zu/gui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu
{

/** A vertical bar meter with a dB scale: the bar rises from the bottom, or
    hangs from the top when `inverted` (a gain-reduction meter), and a label
    marks every `scaleStepDb` below 0 dB, measured from the top. The owner
    sets `floorDb`, `inverted` and the colours before showing it; its timer
    calls setLevel. Message thread only. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override = default;

    /** Shows a level in dB, repainting only when it changed. */
    void setLevel(float levelDb);

    void paint(juce::Graphics& g) override;

    float level = -60.0f;
    /** (level - floorDb) / |floorDb|, not below 0; above 1 for levels over 0 dB. */
    float proportion = 0.0f;
    float floorDb = -60.0f;
    float scaleStepDb = 6.0f;
    bool inverted = false;
    juce::Colour fillColour = accentBlue;
    juce::Colour scaleTextColour = baseGrey;
};

} // namespace zu
