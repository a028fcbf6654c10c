#include "zu/FiniteNumber.h"

#include <cmath>

namespace zu
{

std::optional<double> readFiniteNumber(const juce::String& text)
{
    // The framework's reader takes "nan" and "inf" as numbers and reads a
    // text without digits as 0, so a digit must come first.
    const auto trimmed = text.trimStart();
    auto first = trimmed.getCharPointer();
    if (*first == '+' || *first == '-')
        ++first;
    if (*first == '.')
        ++first;
    if (!first.isDigit())
        return std::nullopt;

    const double value = trimmed.getDoubleValue();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace zu
