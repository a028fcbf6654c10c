#pragma once

#include "delay/AmbiDelayAudioProcessor.h"
#include "delay/editor/DelayTabPage.h"

#include "zu/gui/EditorFrame.h"

namespace zu::delay
{

/** The ZuDelay window, 475 x 370: the dry and wet faders on the left, a tab
    per tap on the right, the title strip with the order badge below. Every
    control is bound to the processor's parameters; the 33 ms timer only
    shows the detected order. The look-and-feel is set on the editor.
    Message thread only. */
class AmbiDelayAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int editorWidth = 475, editorHeight = 370;

    AmbiDelayAudioProcessorEditor(AmbiDelayAudioProcessor& owner,
                                  juce::AudioProcessorValueTreeState& parameters);
    ~AmbiDelayAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    DelayTabPage& page(int tap) { return *pages[tap]; }

    ZuLookAndFeel lookAndFeel;

private:
    AmbiDelayAudioProcessor& delayProcessor;
    juce::AudioProcessorValueTreeState& parameters;

public:
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtBottom};
    juce::Slider drySlider;
    juce::Label dryLabel;
    juce::Slider wetSlider;
    juce::Label wetLabel;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> dryAttachment, wetAttachment;

    static constexpr int columnWidth = 63, margin = 10, labelHeight = 25;

    juce::OwnedArray<DelayTabPage> pages;
    juce::Rectangle<int> faderPanel, tabPanel;

public:
    OrderDisplay orderDisplay;
    EditorFrame frame;
};

} // namespace zu::delay
