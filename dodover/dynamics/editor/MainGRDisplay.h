#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zu::dynamics
{

/** The gain-reduction plot: a black field with grid lines and the curve of
    the last `numPoints` gain changes pushed (dB, 0 or negative), 0 dB on the
    top edge and -`rangeDb` on the bottom edge; values beyond the range are
    clipped. A right click offers the ranges 30, 24, 12 and 6 dB. Message
    thread only: the editor's timer pushes, the menu answers from the loop. */
class MainGRDisplay : public juce::Component
{
public:
    MainGRDisplay();

    /** Appends one gain change in dB (the oldest drops out) and redraws. */
    void pushValue(float gainChangeDb);

    /** The menu's answer: item IDs 1 to 4 choose a range; anything else
        (dismissed) keeps it. The curve follows at the next push. */
    void rangeMenuResult(int itemId);

    /** The vertical pixel of a gain change in dB on the current height. */
    float yForGain(float gainChangeDb) const noexcept;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    juce::Path curve;
    int numPoints = 256;
    float stepDb = 3.0f;
    std::vector<float> history;
    std::vector<float> pointY;
    float rangeDb = 12.0f;
    int numGridLines = 4;

private:
    void rebuildCurve();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainGRDisplay)
};

} // namespace zu::dynamics
