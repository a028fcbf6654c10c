#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::monitor
{

/** The monitor editor's small picture of the decoding method: two touching
    cardioid circles around a bold one (stereo), two arcs with "IIR" or
    "FIR" (UHJ), a head with ear cups (binaural), in accentBlue, scaled with
    the smaller side of the component. Message thread only. */
class MethodImageDraw final : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;
    void resized() override {}

    /** The method drawn (the "method" parameter's numbers); nothing for others. */
    int shownMethod = 3;
};

} // namespace zu::monitor
