/*
 * Joins the processor to the window. The constructor adds the children, makes one page per band,
 * turns the spectrum analysis on and last sizes the window and starts the timer. Each beat then
 * has the processor refresh its curve and spectra and passes them to the graph, along with the
 * order for the badge. The destructor stops the timer first and then the analysis.
 */
#include "equaliser/editor/ZuzoDeAudioProcessorEditor.h"

namespace zu::equaliser
{

ZuzoDeAudioProcessorEditor::ZuzoDeAudioProcessorEditor(ZuzoDeAudioProcessor& owner)
    : AudioProcessorEditor(owner), equaliser(owner), graph(owner, tabs),
      outputGainAttachment(owner.parameters, outputGainID, outputGainSlider),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::editor, "ZuEqualizer", "1.4.0")
{
    addAndMakeVisible(graph);
    addAndMakeVisible(tabs);

    outputGainSlider.setTextValueSuffix(" dB");
    outputGainSlider.getProperties().set("FromCentre", true);
    addAndMakeVisible(outputGainSlider);

    outputGainLabel.setText("Gain", juce::dontSendNotification);
    outputGainLabel.setJustificationType(juce::Justification::centred);
    outputGainLabel.setFont(lookAndFeel.smallBoldFont);
    addAndMakeVisible(outputGainLabel);

    for (int band = 0; band < owner.numBands; ++band)
    {
        pages.push_back(std::make_unique<EqTabPage>(owner.parameters, band));
        // The last argument leaves ownership with pages; the tabs only refer to the page.
        tabs.addTab(juce::String(band + 1), baseGrey, pages.back().get(), false);
    }

    owner.startSpectrumAnalysis();

    // Setting the size calls resized(), so it comes after the children are in place.
    setSize(editorWidth, editorHeight);
    startTimer(33);
}

ZuzoDeAudioProcessorEditor::~ZuzoDeAudioProcessorEditor()
{
    stopTimer();
    equaliser.stopSpectrumAnalysis();
}

void ZuzoDeAudioProcessorEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    fillPanel(g, tabPanelArea);
}

void ZuzoDeAudioProcessorEditor::resized()
{
    auto area = frame.layOut();
    area.removeFromTop(10);
    auto row = area.removeFromBottom(25);
    area.reduce(10, 0);
    row.reduce(10, 0);

    outputGainLabel.setBounds(row.removeFromLeft(50));
    outputGainSlider.setBounds(row);

    area.removeFromBottom(5);
    // Kept for paint(), which fills the panel behind the tabs.
    tabPanelArea = area.removeFromBottom(200).withTrimmedTop(5);
    tabs.setBounds(tabPanelArea);
    graph.setBounds(area);
}

void ZuzoDeAudioProcessorEditor::timerCallback()
{
    equaliser.computeResponseCurve();
    equaliser.updateSpectra();
    // The two calls above refresh the data passed here, so they come first.
    graph.setGraphData(equaliser.responseMagnitudes, equaliser.responseLogFrequencies,
                       equaliser.inputSpectrum, equaliser.outputSpectrum, equaliser.getSampleRate());
    frame.showOrder(equaliser.detectedOrder);
}

} // namespace zu::equaliser
