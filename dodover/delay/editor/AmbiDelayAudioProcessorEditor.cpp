/*
 * Assembles the delay's window and connects it to the processor. resized() works out the two panel
 * rectangles that paint() fills, so a layout has to precede painting. Values travel through the
 * attachments, while each timer tick passes the detected order to the frame.
 */
#include "delay/editor/AmbiDelayAudioProcessorEditor.h"

namespace zu::delay
{

// frame is declared after lookAndFeel and orderDisplay, so both exist when it receives them and
// outlive it.
AmbiDelayAudioProcessorEditor::AmbiDelayAudioProcessorEditor(AmbiDelayAudioProcessor& owner,
                                                             juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor(owner), delayProcessor(owner), parameters(state),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::editor, "ZuDelay", "1.2.0")
{
    addAndMakeVisible(tabs);

    for (auto [slider, label, text] :
         {std::tuple{&drySlider, &dryLabel, "Dry"}, std::tuple{&wetSlider, &wetLabel, "Wet"}})
    {
        slider->setSliderStyle(juce::Slider::LinearVertical);
        slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, columnWidth, labelHeight);
        slider->setTextValueSuffix(" dB");
        slider->getProperties().set("FromCentre", true);
        addAndMakeVisible(*slider);

        label->setText(text, juce::dontSendNotification);
        label->setJustificationType(juce::Justification::centred);
        label->setFont(lookAndFeel.smallBoldFont);
        addAndMakeVisible(*label);
    }

    for (int tap = 0; tap < delayProcessor.numTaps; ++tap)
    {
        auto* page = pages.add(new DelayTabPage(lookAndFeel.smallBoldFont));
        page->attach(parameters, tap);
        // The false leaves the page with its owner, the pages array; with true the tabs would
        // delete it as well.
        tabs.addTab(juce::String(tap + 1), baseGrey.withAlpha(0.0f), page, false);
    }

    // An attachment gives its slider the parameter's range and value; declared after the sliders,
    // both attachments are destroyed before them.
    dryAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        parameters, "dryGain_dB", drySlider);
    wetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        parameters, "wetGain_dB", wetSlider);

    // Runs resized() at once, so the tabs and faders have to be set up by now.
    setSize(editorWidth, editorHeight);
    startTimer(33);
}

AmbiDelayAudioProcessorEditor::~AmbiDelayAudioProcessorEditor()
{
    stopTimer();
}

void AmbiDelayAudioProcessorEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    fillPanel(g, faderPanel);
    fillPanel(g, tabPanel);
}

void AmbiDelayAudioProcessorEditor::resized()
{
    auto area = frame.layOut().withTrimmedTop(margin).reduced(margin, 0);

    // Each removal shrinks what is left: 2 x 63 = 126 pixels for the faders, a gap of 10, and the
    // rest for the tabs.
    faderPanel = area.removeFromLeft(2 * columnWidth);
    auto faders = faderPanel.reduced(0, margin);
    for (auto [slider, label] : {std::pair{&drySlider, &dryLabel}, std::pair{&wetSlider, &wetLabel}})
    {
        auto column = faders.removeFromLeft(columnWidth);
        label->setBounds(column.removeFromBottom(labelHeight));
        slider->setBounds(column);
    }

    area.removeFromLeft(margin);
    tabPanel = area;
    tabs.setBounds(tabPanel.reduced(margin));
}

void AmbiDelayAudioProcessorEditor::timerCallback()
{
    frame.showOrder(delayProcessor.detectedOrder);
}

} // namespace zu::delay
