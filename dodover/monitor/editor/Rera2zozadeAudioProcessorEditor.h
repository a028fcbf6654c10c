#pragma once

#include "monitor/Rera2zozadeAudioProcessor.h"
#include "monitor/editor/HrtfManager.h"
#include "monitor/editor/MethodImageDraw.h"
#include "monitor/editor/SofaFileChooser.h"

#include "zu/gui/EditorFrame.h"

namespace zu::monitor
{

/** ZuMonitor's window, 375 x 200: the decoding-method box over a picture of
    the method, with the red notes on an unsupported sample rate and on a
    missing HRTF; the output gain at the right; the title strip with the
    order badge. In binaural mode the "HRTF" button opens the HrtfManager
    overlay, which gets its SOFA files from `makeFileChooser` (the system's
    dialog unless a test hands in its own). The 33 ms timer polls the
    processor's published values; a tick allocates nothing unless a shown
    text changes. Message thread only. */
class Rera2zozadeAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                              public juce::Timer,
                                              public juce::Button::Listener,
                                              public juce::ComboBox::Listener
{
public:
    Rera2zozadeAudioProcessorEditor(Rera2zozadeAudioProcessor& processor,
                                    juce::AudioProcessorValueTreeState& parameters,
                                    SofaFileChooserFactory makeFileChooser = makeSofaFileDialog);
    ~Rera2zozadeAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    static constexpr int editorWidth = 375;
    static constexpr int editorHeight = 200;

private:
    Rera2zozadeAudioProcessor& monitor;

public:
    ZuLookAndFeel lookAndFeel;

private:
    juce::AudioProcessorValueTreeState& parameters;

public:
    juce::ComboBox methodBox;

private:
    std::unique_ptr<juce::ComboBoxParameterAttachment> methodAttachment;

public:
    juce::Slider gainSlider;

private:
    std::unique_ptr<juce::SliderParameterAttachment> gainAttachment;

public:
    juce::Label gainLabel;
    juce::Label currentHrtfLabel;
    const int rightColumnWidth = 75;
    const juce::StringArray methodItems{"Cardioid decode", "UHJ Super Stereo (IIR)", "UHJ Super Stereo (FIR)",
                                        "Binaural"};
    MethodImageDraw methodImage;
    OrderDisplay orderDisplay;
    juce::TextButton hrtfButton{"HRTF"};
    std::unique_ptr<HrtfManager> hrtfManager;
    juce::Label sampleRateLabel;
    juce::Label hrtfMissingLabel;

private:
    void showState();
    void showCurrentHrtf();
    void showSampleRate();
    void showMissingHrtf(bool binaural);

    std::atomic<float>* methodValue = nullptr;
    juce::Rectangle<int> leftPanel, rightPanel;

    // What the texts were last written for.
    juce::String shownHrtf;
    double shownRate = -1.0;
    int shownMissingOrder = -2;

public:
    EditorFrame frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rera2zozadeAudioProcessorEditor)
};

} // namespace zu::monitor
