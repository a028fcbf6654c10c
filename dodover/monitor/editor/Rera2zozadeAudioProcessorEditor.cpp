/*
 * Lays out the monitor's window and keeps its controls and notes in step with the processor by
 * polling. Two attachments tie the method box and the gain slider to their parameters, and a
 * change of the box also goes straight into the processor's currentMethod. A timer tick updates
 * the order badge and calls showState(), which compares published values with those last shown, so
 * that texts and picture change only when needed. The HRTF overlay is built hidden and opened by
 * its button.
 */
#include "monitor/editor/Rera2zozadeAudioProcessorEditor.h"
#include "monitor/MonitorParameters.h"
#include "monitor/editor/MonitorEditorLook.h"
#include "monitor/editor/MonitorEditorTexts.h"

namespace zu::monitor
{

Rera2zozadeAudioProcessorEditor::Rera2zozadeAudioProcessorEditor(Rera2zozadeAudioProcessor& owner,
                                                                 juce::AudioProcessorValueTreeState& store,
                                                                 SofaFileChooserFactory makeFileChooser)
    : AudioProcessorEditor(owner), monitor(owner), parameters(store),
      methodValue(store.getRawParameterValue("method")),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::editor, monitorPluginName, monitorVersionText)
{
    // The items come before the attachment, which uses their number to turn the parameter's value
    // into an item index. Ids start at 1 because a combo box reserves 0 for no selection.
    methodBox.addItemList(methodItems, 1);
    methodBox.setJustificationType(juce::Justification::centred);
    methodBox.addListener(this);
    methodAttachment =
        std::make_unique<juce::ComboBoxParameterAttachment>(*parameters.getParameter("method"), methodBox);
    addAndMakeVisible(methodBox);

    gainSlider.setSliderStyle(juce::Slider::LinearVertical);
    gainSlider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 75, 20);
    gainSlider.setTextValueSuffix(" dB");
    gainSlider.getProperties().set("FromCentre", true);
    gainAttachment =
        std::make_unique<juce::SliderParameterAttachment>(*parameters.getParameter("gain_dB"), gainSlider);
    addAndMakeVisible(gainSlider);

    gainLabel.setText("Gain", juce::dontSendNotification);
    gainLabel.setFont(lookAndFeel.smallBoldFont);
    gainLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(gainLabel);

    currentHrtfLabel.setFont(juce::Font(9.0f, juce::Font::plain));
    currentHrtfLabel.setJustificationType(juce::Justification::centredLeft);
    currentHrtfLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(currentHrtfLabel);

    methodImage.shownMethod = methodNumber(methodValue->load());
    addAndMakeVisible(methodImage);

    hrtfButton.addListener(this);
    addAndMakeVisible(hrtfButton);

    sampleRateLabel.setColour(juce::Label::textColourId, warningRed);
    sampleRateLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(sampleRateLabel);

    hrtfMissingLabel.setColour(juce::Label::textColourId, warningRed);
    hrtfMissingLabel.setColour(juce::Label::backgroundColourId, darkVeil);
    hrtfMissingLabel.setJustificationType(juce::Justification::centredTop);
    addAndMakeVisible(hrtfMissingLabel);

    // This calls resized() at once, while hrtfManager is still null; that is why resized() tests
    // the pointer and the overlay gets its bounds separately below.
    setSize(editorWidth, editorHeight);

    hrtfManager = std::make_unique<HrtfManager>(owner, std::move(makeFileChooser));
    hrtfManager->setAlwaysOnTop(true);
    hrtfManager->setBounds(getLocalBounds());
    addChildComponent(*hrtfManager);

    // The first frame already shows the processor's state (the badge waits
    // for the first tick, as in every editor).
    showState();
    startTimer(refreshPeriodMs);
}

Rera2zozadeAudioProcessorEditor::~Rera2zozadeAudioProcessorEditor()
{
    // The timer stops before anything it reads is torn down, and the attachments go while the
    // controls they listen to still exist.
    stopTimer();
    gainAttachment.reset();
    methodAttachment.reset();
}

void Rera2zozadeAudioProcessorEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    fillPanel(g, leftPanel);
    fillPanel(g, rightPanel);
}

void Rera2zozadeAudioProcessorEditor::resized()
{
    auto content = frame.layOut();
    const int contentHeight = content.getHeight();

    auto right =
        content.removeFromRight(juce::jmin(content.getWidth(), rightColumnWidth)).withTrimmedRight(10);
    // The panel is recorded before the label is cut from the column, so that paint() fills the
    // area behind both label and slider. jmin keeps its top within content less than 10 pixels
    // high.
    rightPanel = right.withTrimmedTop(juce::jmin(contentHeight, 10));
    gainLabel.setBounds(right.removeFromBottom(20));
    gainSlider.setBounds(right.withTrimmedTop(10));

    leftPanel = content.reduced(10, 0).withTrimmedTop(juce::jmin(contentHeight, 10));
    auto column = content.reduced(15, 0).withTrimmedTop(15);
    methodBox.setBounds(column.removeFromTop(35));
    // The picture takes the whole area below the box; the two red notes are then cut from the same
    // column and so lie over the picture's top 70 pixels.
    const auto picture = column;
    methodImage.setBounds(picture);
    sampleRateLabel.setBounds(column.removeFromTop(20));
    hrtfMissingLabel.setBounds(column.removeFromTop(50));

    hrtfButton.setBounds(picture.getRight() - 50, picture.getBottom() - 30, 50, 25);
    currentHrtfLabel.setBounds(picture.getX(), picture.getBottom() - 22, picture.getWidth(), 20);

    if (hrtfManager != nullptr)
        hrtfManager->setBounds(getLocalBounds());
}

void Rera2zozadeAudioProcessorEditor::timerCallback()
{
    frame.showOrder(monitor.detectedOrder);
    showState();
}

void Rera2zozadeAudioProcessorEditor::showState()
{
    // The picture follows the parameter, while the button and the HRTF name below follow the
    // processor's currentMethod.
    const int method = methodNumber(methodValue->load());
    if (method != methodImage.shownMethod)
    {
        methodImage.shownMethod = method;
        methodImage.repaint();
    }

    const bool binaural = monitor.currentMethod.load() == (int)MonitorMethod::binaural;
    hrtfButton.setVisible(binaural);
    if (binaural)
        showCurrentHrtf();
    currentHrtfLabel.setVisible(binaural);

    showSampleRate();
    showMissingHrtf(binaural);
}

void Rera2zozadeAudioProcessorEditor::showCurrentHrtf()
{
    const auto& current = parameters.state.getProperty("currentHRTF");
    // The test for an empty label lets the first call write the heading even when the property is
    // empty, as shownHrtf starts out empty too.
    if (current.toString() == shownHrtf && currentHrtfLabel.getText().isNotEmpty())
        return;
    shownHrtf = current.toString();
    currentHrtfLabel.setText("Current HRTF: \n" + shownHrtf, juce::dontSendNotification);
}

void Rera2zozadeAudioProcessorEditor::showSampleRate()
{
    if (monitor.isSupportedSampleRate.load())
    {
        sampleRateLabel.setVisible(false);
        return;
    }
    const double rate = monitor.preparedSampleRate.load();
    // shownRate starts at -1, so the first unsupported rate gets written; later ticks at the same
    // rate leave the text alone.
    if (rate != shownRate)
    {
        shownRate = rate;
        sampleRateLabel.setText("Sample rate " + juce::String(rate) + " Hz is not supported!",
                                juce::dontSendNotification);
    }
    sampleRateLabel.setVisible(true);
}

void Rera2zozadeAudioProcessorEditor::showMissingHrtf(bool binaural)
{
    // At an unsupported rate the rate's own message says why.
    if (!binaural || !monitor.isBinauralOutputSilenced())
    {
        hrtfMissingLabel.setVisible(false);
        return;
    }
    const int order = monitor.detectedOrder.load();
    // The order is remembered only when the note is shown, so one that changes while the note is
    // hidden is caught the next time it appears.
    if (order != shownMissingOrder)
    {
        shownMissingOrder = order;
        hrtfMissingLabel.setText("HRTF is not available for order " + juce::String(order) +
                                     ". Output silenced. Please reload .sofa file to generate HRTF.",
                                 juce::dontSendNotification);
    }
    hrtfMissingLabel.setVisible(true);
}

void Rera2zozadeAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &hrtfButton)
        hrtfManager->setVisible(true);
}

void Rera2zozadeAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    // The index is stored as the method number, so methodItems must keep the order of
    // MonitorMethod: picking "Binaural", the fourth item, stores 3. With nothing selected the
    // index is -1.
    if (box == &methodBox)
        monitor.currentMethod.store(methodBox.getSelectedItemIndex());
}

} // namespace zu::monitor
