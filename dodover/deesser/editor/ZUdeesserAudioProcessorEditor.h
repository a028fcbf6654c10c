#pragma once

#include "deesser/ZUdeesserAudioProcessor.h"
#include "zu/gui/EditorFrame.h"
#include "zu/gui/LevelMeter.h"
#include "zu/gui/Slider_reverse.h"

#include <memory>

namespace zu::deesser
{

/** The de-esser's window, 350 x 405: the band meter at the left, the gain
    meter at the right, the "De-esser" panel (band, dynamics and the Monitor
    switch) over the "Virtual Microphone" panel (the beam's direction and
    focus) between them, the title strip and the order badge. The family look
    is the module-wide default. A 33 ms timer shows the processor's published
    levels and order. Message thread only. */
class ZUdeesserAudioProcessorEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    ZUdeesserAudioProcessorEditor(ZUdeesserAudioProcessor& owner,
                                  juce::AudioProcessorValueTreeState& ownerParameters);
    ~ZUdeesserAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    ZuLookAndFeel lookAndFeel;

    Slider_reverse azimuthSlider;
    std::unique_ptr<SliderAttachment> azimuthAttachment;
    juce::Label azimuthLabel{{}, "Azimuth"};
    juce::Slider elevationSlider;
    std::unique_ptr<SliderAttachment> elevationAttachment;
    juce::Label elevationLabel{{}, "Elevation"};
    juce::Slider focusSlider;
    std::unique_ptr<SliderAttachment> focusAttachment;
    juce::Label focusLabel{{}, "Focus"};
    juce::Slider frequencySlider;
    std::unique_ptr<SliderAttachment> frequencyAttachment;
    juce::Label frequencyLabel{{}, "Frequency"};
    juce::Slider bandwidthSlider;
    std::unique_ptr<SliderAttachment> bandwidthAttachment;
    juce::Label bandwidthLabel{{}, "Bandwidth"};
    juce::Slider thresholdSlider;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    juce::Label thresholdLabel{{}, "Threshold"};
    juce::Slider ratioSlider;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    juce::Label ratioLabel{{}, "Ratio"};
    juce::Slider attackSlider;
    std::unique_ptr<SliderAttachment> attackAttachment;
    juce::Label attackLabel{{}, "Attack"};
    juce::Slider releaseSlider;
    std::unique_ptr<SliderAttachment> releaseAttachment;
    juce::Label releaseLabel{{}, "Release"};
    juce::ToggleButton monitorButton;
    std::unique_ptr<ButtonAttachment> monitorAttachment;

    /** The panels' captions: text and bounds only; the editor paints them. */
    juce::Label microphoneCaption{{}, "Virtual Microphone"};
    juce::Label deesserCaption{{}, "De-esser"};
    juce::Rectangle<int> microphonePanel;
    juce::Rectangle<int> deesserPanel;

    LevelMeter gainMeter;
    LevelMeter bandMeter;
    OrderDisplay orderDisplay;

private:
    void bind(juce::Slider& slider, juce::Label& label, std::unique_ptr<SliderAttachment>& attachment,
              const char* parameterId, juce::Slider::SliderStyle style, int textBoxWidth,
              const juce::String& suffix);

    juce::AudioProcessorValueTreeState& parameters;
    ZUdeesserAudioProcessor& deesser;

public:
    EditorFrame frame;
};

} // namespace zu::deesser
