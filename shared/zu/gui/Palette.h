#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zu
{

// The family's colours, used by every editor. Each derived colour follows
// the one it is made from, all in this header, so they are initialised in
// order wherever it is included.
inline const juce::Colour baseGrey{0xff424242};
inline const juce::Colour lightGrey = baseGrey.brighter(0.4f);
inline const juce::Colour nearWhite = lightGrey.brighter(4.0f);
inline const juce::Colour accentBlue{0xff56c2ed};
inline const juce::Colour rotaryFillBlue{0xff8ed6f3};

/** Each of red, green and blue multiplied by a factor and truncated, alpha kept. */
inline juce::Colour scaledChannels(juce::Colour colour, float factor)
{
    const auto scale = [factor](juce::uint8 c)
    { return static_cast<juce::uint8>(static_cast<float>(c) * factor); };
    return juce::Colour(scale(colour.getRed()), scale(colour.getGreen()), scale(colour.getBlue()),
                        colour.getAlpha());
}

/** A control's colour while it or a parent is disabled. */
inline juce::Colour dimmed(juce::Colour colour)
{
    return scaledChannels(colour, 0.71428573f);
}

/** The editors' background, behind their panels and the title strip. */
inline juce::Colour editorBackground()
{
    return scaledChannels(baseGrey, 0.7692308f);
}

} // namespace zu
