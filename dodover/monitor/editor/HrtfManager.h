#pragma once

#include "monitor/Rera2zozadeAudioProcessor.h"
#include "monitor/editor/PleaseWaitComponent.h"
#include "monitor/editor/SofaFileChooser.h"

#include "zu/gui/ZuLookAndFeel.h"

namespace zu::monitor
{

/** The monitor editor's overlay for HRTF sets, as large as the editor: the
    list of the complete stored sets and the embedded default set, "Use
    HRTF" to play the selected one, and "Load New .SOFA" to convert a SOFA
    file into a new set on the processor's "SofaProcess" worker. While the
    worker converts, PleaseWaitComponent is shown; a finished set joins the
    list; a failed conversion, or a set scaled to fit 24 bits, is reported in
    a ConversionReport. The red status line says when the current set is not
    available for the detected order.

    The list is read from the processor's storage when the manager is made.
    Going away mid-conversion it stops the worker, so no partial set and no
    running thread are left. Message thread only (its timer: 33 ms). */
class HrtfManager final : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ListBoxModel,
                          public juce::Timer
{
public:
    HrtfManager(Rera2zozadeAudioProcessor& processor, SofaFileChooserFactory makeFileChooser);
    ~HrtfManager() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void timerCallback() override;

private:
    Rera2zozadeAudioProcessor& processor;

public:
    ZuLookAndFeel lookAndFeel;
    juce::TextButton closeButton{"X"};
    juce::ListBox setList{{}, this};
    juce::StringArray setNames;
    juce::String selectedSetName;
    juce::TextButton loadButton{"Load New .SOFA"};
    juce::TextButton useButton{"Use HRTF"};
    PleaseWaitComponent pleaseWait;
    juce::Label statusLabel;
    ConversionReport report;

private:
    void sofaFileChosen(const juce::File& file);
    void takeFinishedConversion();
    void listSets(juce::StringArray stored);
    void useSelectedSet();
    void showStatus();

    SofaFileChooserFactory makeFileChooser;
    std::unique_ptr<SofaFileChooser> fileChooser; // made on first use, then reused

    // What the status line was last written for.
    juce::String statusSet;
    int statusOrder = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HrtfManager)
};

} // namespace zu::monitor
