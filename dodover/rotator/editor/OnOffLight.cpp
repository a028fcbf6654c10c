/*
 * Draws the light in layers: a black disc, a coloured one and an outline.
 */
#include "rotator/editor/OnOffLight.h"

#include "zu/gui/Palette.h"

namespace zu::rotator
{

void OnOffLight::setState(bool on)
{
    if (on == state)
        return;
    state = on;
    repaint();
}

void OnOffLight::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A component of 70 by 25 gets a disc 20 across.
    const float d = 0.8f * juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto disc = juce::Rectangle<float>(d, d).withCentre(bounds.getCentre());

    g.setColour(juce::Colours::black);
    g.fillEllipse(disc);
    // When off, alpha 0 makes this second fill invisible and the black disc remains.
    g.setColour(accentBlue.withAlpha(state ? (juce::uint8)255 : (juce::uint8)0));
    g.fillEllipse(disc);
    g.setColour(juce::Colours::black);
    g.drawEllipse(disc, 2.0f);
}

} // namespace zu::rotator
