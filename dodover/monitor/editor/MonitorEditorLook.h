#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zu::monitor
{

/** What the monitor's editor and HRTF manager share: how often they poll the
    processor, and the colours of their warnings. */
inline constexpr int refreshPeriodMs = 33;
inline const juce::Colour warningRed{0xffff0000};
inline const juce::Colour darkVeil{0x99000000};

} // namespace zu::monitor
