#pragma once

#include <juce_core/juce_core.h>

namespace zu
{

/** True when the path names an existing regular file (not a folder, a
    device or a pipe). */
bool isRegularFile(const juce::File& file);

} // namespace zu
