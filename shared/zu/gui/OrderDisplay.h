#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu
{

/** The order badge at the left end of the title strip: the maker's badge
    picture at 0.8 of its own alpha with the ambisonic order in white, in the
    embedded bold face. The editor's timer writes `order` and repaints.
    Message thread only. */
class OrderDisplay : public juce::Component
{
public:
    OrderDisplay();
    ~OrderDisplay() override;

    void paint(juce::Graphics& g) override;

    juce::Image image;
    juce::Font font;
    /** The number shown: the processor's detected order (-1 without input channels). */
    int order = 1;
};

/** The maker's 40 x 40 badge picture as the framework's image cache shares
    it: never to be changed in place. */
juce::Image badgePicture();

} // namespace zu
