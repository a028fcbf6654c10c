#pragma once

#include "dynamics/editor/DisplayGR.h"
#include "zu/gui/EditorFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace zu::dynamics
{

/** What the dynamics editor reads from its processor: the parameter store
    its controls bind to, and the values the audio thread publishes (the
    smoothed gain change in dB and the detected order). */
struct DynamicsEditorSource
{
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    const std::atomic<float>& gainChangeDb;
    const std::atomic<int>& detectedOrder;
};

/** The window the gate and the compressor share, 590 x 365: the input and
    output gain faders beside the gain-reduction display, five dials
    (threshold, ratio, knee width, attack, release) with the peak/RMS switch
    beside them, the title strip and the order badge. The family look is the
    module-wide default, so the display's range menu has it too. A 22 ms
    timer pushes the published gain change into the display and shows the
    order. Message thread only. */
class DynamicsEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    ~DynamicsEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    ZuLookAndFeel lookAndFeel;

    std::unique_ptr<juce::Label> inGainLabel;
    juce::Slider inputGainSlider;
    std::unique_ptr<SliderAttachment> inputGainAttachment;
    juce::Label thresholdLabel;
    juce::Slider thresholdSlider;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    juce::Label ratioLabel;
    juce::Slider ratioSlider;
    std::unique_ptr<SliderAttachment> ratioAttachment;
    juce::Label kneeWidthLabel;
    juce::Slider kneeWidthSlider;
    std::unique_ptr<SliderAttachment> kneeWidthAttachment;
    juce::Label attackLabel;
    juce::Slider attackSlider;
    std::unique_ptr<SliderAttachment> attackAttachment;
    juce::Label releaseLabel;
    juce::Slider releaseSlider;
    std::unique_ptr<SliderAttachment> releaseAttachment;
    juce::Label outGainLabel;
    juce::Slider outputGainSlider;
    std::unique_ptr<SliderAttachment> outputGainAttachment;
    juce::Label rmsLabel;
    juce::Label peakLabel;
    juce::Slider levelDetectSlider;
    std::unique_ptr<SliderAttachment> levelDetectAttachment;

    juce::Rectangle<int> topPanel;
    juce::Rectangle<int> displayArea;
    juce::Rectangle<int> bottomPanel;

    DisplayGR displayGR;
    OrderDisplay orderDisplay;

protected:
    /** The product's name comes from its processor; `inGainCaption` is the
        product's caption of the input fader. */
    DynamicsEditor(const DynamicsEditorSource& source, std::unique_ptr<juce::Label> inGainCaption);

private:
    void bind(juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment, const char* parameterId,
              juce::Slider::SliderStyle style, const juce::String& suffix);
    void caption(juce::Label& label, const juce::String& text);

    juce::AudioProcessorValueTreeState& parameters;
    const std::atomic<float>& gainChangeDb;
    const std::atomic<int>& detectedOrder;

public:
    EditorFrame frame;
};

} // namespace zu::dynamics
