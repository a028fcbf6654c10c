#pragma once

#include "zu/gui/ZuLookAndFeel.h"

namespace zu::monitor
{

/** The box the HRTF manager shows while a SOFA file is being converted:
    "Processing .SOFA file..." in a blue-outlined grey box, drawn with its
    own ZuLookAndFeel. Message thread only. */
class PleaseWaitComponent final : public juce::Component
{
public:
    PleaseWaitComponent();
    ~PleaseWaitComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    ZuLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(PleaseWaitComponent)
};

/** The HRTF manager's report of a finished conversion that needs words: why
    it failed, or by how much the set was scaled to fit 24 bits. A box like
    PleaseWaitComponent's, outlined red for a failure; a click dismisses it.
    Message thread only. */
class ConversionReport final : public juce::Component
{
public:
    /** Shows the text over whatever lies below. */
    void show(const juce::String& text, bool isFailure);

    const juce::String& getText() const noexcept { return text; }
    bool isFailure() const noexcept { return failure; }

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent&) override { setVisible(false); }

private:
    juce::String text;
    bool failure = false;
};

} // namespace zu::monitor
