#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zu
{

/** The number a typed text begins with, when it begins with one and the
    number is finite: leading space and one sign allowed, anything after the
    number (a unit, say) ignored, the decimal point a full stop whatever the
    locale. Empty for "", "nan", "inf", "-inf", "1e999" and any text that
    does not start with a digit (or a point and a digit). */
std::optional<double> readFiniteNumber(const juce::String& text);

} // namespace zu
