/*
 * Builds and lays out the window shared by the dynamics processors. The constructor binds the
 * sliders to parameters, then sets the size, which runs resized() and leaves the panel rectangles
 * that paint() fills. From then on user changes travel through the slider attachments, while the
 * timer carries the two published values to the plot and the order display. The editor keeps
 * references to the processor's parameters and atomics, so the processor must outlive it.
 */
#include "dynamics/editor/DynamicsEditor.h"

#include "dynamics/DynamicsParameters.h"

namespace zu::dynamics
{
namespace
{

constexpr int faderColumnWidth = 80;
constexpr int captionHeight = 20;
constexpr int margin = 10;
constexpr int bottomPanelHeight = 120;
constexpr int dialCount = 5;

} // namespace

// The source may be a temporary, since only the references inside it are kept. inGainCaption must
// not be null: it is dereferenced here and in resized(). The frame is built from lookAndFeel and
// orderDisplay, so it has to stay declared after them.
DynamicsEditor::DynamicsEditor(const DynamicsEditorSource& source, std::unique_ptr<juce::Label> inGainCaption)
    : AudioProcessorEditor(source.processor), inGainLabel(std::move(inGainCaption)),
      parameters(source.parameters), gainChangeDb(source.gainChangeDb), detectedOrder(source.detectedOrder),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::moduleDefault, source.processor.getName(),
            "1.2.0")
{
    using Style = juce::Slider::SliderStyle;
    bind(inputGainSlider, inputGainAttachment, ParameterIds::inputGain, Style::LinearVertical, " dB");
    caption(*inGainLabel, "In Gain");
    bind(thresholdSlider, thresholdAttachment, ParameterIds::threshold, Style::RotaryVerticalDrag, " dB");
    caption(thresholdLabel, "Threshold");
    bind(ratioSlider, ratioAttachment, ParameterIds::ratio, Style::RotaryVerticalDrag, " : 1");
    caption(ratioLabel, "Ratio");
    bind(kneeWidthSlider, kneeWidthAttachment, ParameterIds::kneeWidth, Style::RotaryVerticalDrag, " dB");
    caption(kneeWidthLabel, "Knee Width");
    bind(attackSlider, attackAttachment, ParameterIds::attack, Style::RotaryVerticalDrag, " ms");
    caption(attackLabel, "Attack");
    bind(releaseSlider, releaseAttachment, ParameterIds::release, Style::RotaryVerticalDrag, " ms");
    caption(releaseLabel, "Release");
    bind(outputGainSlider, outputGainAttachment, ParameterIds::makeUpGain, Style::LinearVertical, " dB");
    caption(outGainLabel, "Out Gain");

    // A two-position switch: 1 (RMS) at the top, 0 (peak) at the bottom.
    bind(levelDetectSlider, levelDetectAttachment, ParameterIds::levelDetect, Style::LinearVertical, {});
    // Has to follow bind(), which gives every slider a text box below.
    levelDetectSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    caption(rmsLabel, "RMS");
    caption(peakLabel, "Peak");

    inputGainSlider.getProperties().set("FromCentre", true);
    outputGainSlider.getProperties().set("FromCentre", true);

    addAndMakeVisible(displayGR);

    setSize(590, 365);
    startTimer(22);
}

DynamicsEditor::~DynamicsEditor() = default;

// The attachment takes the slider's range and current value from the parameter. Each attachment is
// declared after its slider in the class, so it is destroyed first and never refers to a dead
// slider.
void DynamicsEditor::bind(juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment,
                          const char* parameterId, juce::Slider::SliderStyle style,
                          const juce::String& suffix)
{
    addAndMakeVisible(slider);
    attachment = std::make_unique<SliderAttachment>(parameters, parameterId, slider);
    slider.setSliderStyle(style);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 75, 20);
    slider.setTextValueSuffix(suffix);
}

void DynamicsEditor::caption(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(lookAndFeel.smallBoldFont);
    label.setJustificationType(juce::Justification::centred);
    label.setEditable(false);
    addAndMakeVisible(label);
}

void DynamicsEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    fillPanel(g, topPanel);
    fillPanel(g, bottomPanel);
}

void DynamicsEditor::resized()
{
    auto area = frame.layOut();
    area.removeFromLeft(margin);
    area.removeFromRight(margin);
    area.removeFromTop(margin);

    topPanel = area.removeFromTop(juce::roundToInt(getHeight() * 0.5));
    // The removeFrom calls shrink the rectangle they act on, so a copy is cut up and topPanel
    // keeps the full area for paint().
    auto top = topPanel;
    auto input = top.removeFromLeft(faderColumnWidth);
    inGainLabel->setBounds(input.removeFromBottom(captionHeight));
    inputGainSlider.setBounds(input);
    auto output = top.removeFromRight(faderColumnWidth);
    outGainLabel.setBounds(output.removeFromBottom(captionHeight));
    outputGainSlider.setBounds(output);
    displayArea = top;
    displayGR.setBounds(displayArea);

    area.removeFromTop(margin);
    bottomPanel = area.removeFromTop(bottomPanelHeight);
    auto bottom = bottomPanel;
    // The 120-pixel column loses 20 at each end, then 20 for each caption, which leaves the switch
    // 40 high between RMS and Peak.
    auto switchColumn = bottom.removeFromRight(faderColumnWidth);
    switchColumn.removeFromTop(captionHeight);
    switchColumn.removeFromBottom(captionHeight);
    peakLabel.setBounds(switchColumn.removeFromBottom(captionHeight));
    rmsLabel.setBounds(switchColumn.removeFromTop(captionHeight));
    levelDetectSlider.setBounds(switchColumn);

    auto dials = bottom.withTrimmedLeft(5).reduced(0, 5);
    auto captions = dials.removeFromBottom(captionHeight);
    // Integer division, so up to 4 pixels stay unused at the right: a 570-pixel panel leaves 570 -
    // 80 - 5 = 485, or 97 per dial.
    const int dialWidth = dials.getWidth() / dialCount;
    const std::pair<juce::Slider*, juce::Label*> row[] = {{&thresholdSlider, &thresholdLabel},
                                                          {&ratioSlider, &ratioLabel},
                                                          {&kneeWidthSlider, &kneeWidthLabel},
                                                          {&attackSlider, &attackLabel},
                                                          {&releaseSlider, &releaseLabel}};
    for (auto [slider, label] : row)
    {
        slider->setBounds(dials.removeFromLeft(dialWidth));
        label->setBounds(captions.removeFromLeft(dialWidth));
    }
}

void DynamicsEditor::timerCallback()
{
    // A relaxed load is enough, as the value stands alone and orders no other data. At 22 ms a
    // push, the plot's 256 points span about 5.6 seconds.
    displayGR.pushValue(gainChangeDb.load(std::memory_order_relaxed));
    frame.showOrder(detectedOrder);
}

} // namespace zu::dynamics
