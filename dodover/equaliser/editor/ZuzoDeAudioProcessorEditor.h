#pragma once

#include "equaliser/ZuzoDeAudioProcessor.h"
#include "equaliser/editor/EqGraph.h"
#include "equaliser/editor/EqTabPage.h"
#include "zu/gui/EditorFrame.h"

#include <memory>
#include <vector>

namespace zu::equaliser
{

/** ZuEqualizer's window, 450 x 500: the response graph on top, one tab
    page per band below it, the output gain row, and the title strip with
    the order badge. Its 33 ms timer has the processor compute the response
    curve and take the spectra, hands both to the graph, lets the handles
    follow their bands and shows the detected order. The analysers are fed
    while it is open. Message thread only. */
class ZuzoDeAudioProcessorEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit ZuzoDeAudioProcessorEditor(ZuzoDeAudioProcessor& processor);
    ~ZuzoDeAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int editorWidth = 450;
    static constexpr int editorHeight = 500;

private:
    ZuzoDeAudioProcessor& equaliser;

public:
    ZuLookAndFeel lookAndFeel;
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtBottom};
    EqGraph graph;
    juce::Slider outputGainSlider;
    juce::Label outputGainLabel;
    std::vector<std::unique_ptr<EqTabPage>> pages;
    OrderDisplay orderDisplay;

private:
    juce::AudioProcessorValueTreeState::SliderAttachment outputGainAttachment;
    juce::Rectangle<int> tabPanelArea;

public:
    EditorFrame frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZuzoDeAudioProcessorEditor)
};

} // namespace zu::equaliser
