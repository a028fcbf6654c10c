#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::rotator
{

/** A round light: accent blue when on, an empty black disc when off, 0.8 of
    the component's smaller side across. Message thread only. */
class OnOffLight : public juce::Component
{
public:
    /** Stores the state; repaints when it changed. */
    void setState(bool on);
    bool getState() const noexcept { return state; }

    void paint(juce::Graphics& g) override;

private:
    bool state = false;
};

} // namespace zu::rotator
