#pragma once

#include "dynamics/editor/MainGRDisplay.h"

namespace zu::dynamics
{

/** The gain-reduction display's frame: the plot, the caption "Gain
    reduction (dB)" under it and a dB scale at both sides that follows the
    plot's range (repainted every 33 ms). The editor's timer pushes values
    through it. Message thread only. */
class DisplayGR : public juce::Component, private juce::Timer
{
public:
    DisplayGR();

    /** Forwards one gain change in dB to the plot. */
    void pushValue(float gainChangeDb) { mainDisplay.pushValue(gainChangeDb); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    MainGRDisplay mainDisplay;

private:
    void timerCallback() override { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DisplayGR)
};

} // namespace zu::dynamics
