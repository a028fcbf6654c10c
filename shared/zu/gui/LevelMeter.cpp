/*
 * Converts a level in dB to a bar proportion when it changes, then paints the bar and its scale
 * from that stored value.
 */
#include "zu/gui/LevelMeter.h"

#include <cmath>

namespace zu
{

LevelMeter::LevelMeter()
{
    setOpaque(true);
}

void LevelMeter::setLevel(float levelDb)
{
    if (levelDb == level)
        return;
    level = levelDb;
    // With a floor of -60, a level of -15 gives 45 / 60 = 0.75; levels below the floor give 0.
    proportion = juce::jmax(0.0f, (level - floorDb) / std::abs(floorDb));
    repaint();
}

void LevelMeter::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    g.fillAll(juce::Colours::black.brighter(0.1f));

    g.setColour(fillColour);
    if (inverted)
        g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, w, (1.0f - proportion) * h));
    else
        g.fillRect(juce::Rectangle<float>(0.0f, h - proportion * h, w, proportion * h));

    g.setColour(scaleTextColour);
    g.setFont(11.0f);
    // Pixels between labels: a height of 300, floor -60 and step 6 give 30, so labels run from 6
    // to 54.
    const float step = h / std::abs(floorDb) * scaleStepDb;
    if (!(step > 0.0f))
        return; // a zero step would never reach the bottom
    float value = scaleStepDb;
    for (float y = step; y < h; y += step, value += scaleStepDb)
        g.drawText("- " + juce::String(value) + " -",
                   juce::Rectangle<int>(0, static_cast<int>(y) - 7, getWidth(), 15),
                   juce::Justification::centred, true);
}

} // namespace zu
