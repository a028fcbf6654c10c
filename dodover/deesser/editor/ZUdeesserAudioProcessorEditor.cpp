/*
 * Builds the de-esser's window and keeps it in step with the processor. The constructor ties the
 * sliders and the Monitor button to parameters through attachments, so user moves and automation
 * travel both ways without code here, then sets the size, which runs resized. The bounds worked
 * out there are shared with paint, which fills the two panels and draws their captions. A timer
 * polls the processor's atomics for the meters and the order; nothing is sent back that way.
 */
#include "deesser/editor/ZUdeesserAudioProcessorEditor.h"

#include "zu/Decibels.h"

namespace zu::deesser
{
namespace
{

constexpr int margin = 10;
constexpr int meterWidth = 30;
constexpr int meterColumnWidth = 35;
constexpr int panelGap = 5;
// The heights add up exactly: margin 10 + 225 + gap 5 + 125 = 365, the height the constructor asks
// for besides the title strip. Change one and another, or setSize, must follow.
constexpr int deesserPanelHeight = 225;
constexpr int microphonePanelHeight = 125;
constexpr int captionHeight = 20;
constexpr int labelHeight = 20;
constexpr int inset = 5;
constexpr int microphoneSliderHeight = 75;

/** Lays a row of sliders with their labels under them into equal columns of
    `area` (integer thirds; the last column takes the remainder when asked). */
void layOutRow(juce::Rectangle<int> sliders, juce::Rectangle<int> labels,
               std::initializer_list<std::pair<juce::Component*, juce::Component*>> row, bool lastTakesRest)
{
    // A width of 250 with three entries gives columns of 83 and leaves 1 pixel over. An empty row
    // would divide by zero.
    const int columnWidth = sliders.getWidth() / (int)row.size();
    int index = 0;
    for (auto [slider, label] : row)
    {
        const bool last = ++index == (int)row.size();
        // The earlier columns are already cut off `sliders`, so its width here is what remains:
        // 250 - 2 x 83 = 84. It is read before either rectangle is cut, so slider and label get
        // the same width.
        const int width = last && lastTakesRest ? sliders.getWidth() : columnWidth;
        slider->setBounds(sliders.removeFromLeft(width));
        label->setBounds(labels.removeFromLeft(width));
    }
}

} // namespace

ZUdeesserAudioProcessorEditor::ZUdeesserAudioProcessorEditor(
    ZUdeesserAudioProcessor& owner, juce::AudioProcessorValueTreeState& ownerParameters)
    : AudioProcessorEditor(owner), parameters(ownerParameters), deesser(owner),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::moduleDefault, "ZuDeesser", "1.2.0")
{
    // Inverted, the bar hangs from the top and grows with the reduction, over a scale of 20 dB.
    // Level 0 dB means no reduction, so no bar shows before the first tick.
    gainMeter.inverted = true;
    gainMeter.floorDb = -20.0f;
    gainMeter.setLevel(0.0f);
    gainMeter.fillColour = juce::Colours::red.darker(0.4f);
    gainMeter.scaleTextColour = lightGrey;
    addAndMakeVisible(gainMeter);

    bandMeter.floorDb = -60.0f;
    bandMeter.fillColour = juce::Colours::green.darker(0.4f);
    bandMeter.scaleTextColour = lightGrey;
    addAndMakeVisible(bandMeter);

    using Style = juce::Slider::SliderStyle;
    bind(azimuthSlider, azimuthLabel, azimuthAttachment, "virtualMicAzimuth", Style::Rotary, 55, degreeSign);
    styleAsAngleDial(azimuthSlider, 55, 15);
    bind(elevationSlider, elevationLabel, elevationAttachment, "virtualMicElevation", Style::LinearVertical,
         70, degreeSign);
    elevationSlider.getProperties().set("FromCentre", true);
    bind(focusSlider, focusLabel, focusAttachment, "virtualMicFocus", Style::RotaryVerticalDrag, 70, "%");
    bind(frequencySlider, frequencyLabel, frequencyAttachment, "bandCentre", Style::RotaryVerticalDrag, 70,
         " Hz");
    bind(bandwidthSlider, bandwidthLabel, bandwidthAttachment, "bandWidth", Style::RotaryVerticalDrag, 70,
         " Oct.");
    bind(thresholdSlider, thresholdLabel, thresholdAttachment, "threshold", Style::RotaryVerticalDrag, 70,
         " dB");
    bind(ratioSlider, ratioLabel, ratioAttachment, "ratio", Style::RotaryVerticalDrag, 70, " : 1");
    bind(attackSlider, attackLabel, attackAttachment, "attackTime", Style::RotaryVerticalDrag, 70, " ms");
    bind(releaseSlider, releaseLabel, releaseAttachment, "releaseTime", Style::RotaryVerticalDrag, 70, " ms");

    addAndMakeVisible(monitorButton);
    monitorAttachment = std::make_unique<ButtonAttachment>(parameters, "monitorBand", monitorButton);
    monitorButton.setButtonText("Monitor");

    // Comes after the children are set up, because setSize calls resized at once. The timer then
    // ticks about 30 times a second.
    setSize(350, 365 + lookAndFeel.titleStripHeight);
    startTimer(33);
}

// Members are destroyed in reverse order of declaration: the frame before the look and feel and
// the order badge it was given, and each attachment before the slider or button it listens to.
ZUdeesserAudioProcessorEditor::~ZUdeesserAudioProcessorEditor() = default;

void ZUdeesserAudioProcessorEditor::bind(juce::Slider& slider, juce::Label& label,
                                         std::unique_ptr<SliderAttachment>& attachment,
                                         const char* parameterId, juce::Slider::SliderStyle style,
                                         int textBoxWidth, const juce::String& suffix)
{
    addAndMakeVisible(slider);
    addAndMakeVisible(label);
    label.setFont(lookAndFeel.smallBoldFont);
    label.setJustificationType(juce::Justification::centred);
    // The attachment gives the slider the parameter's range and current value and keeps a
    // reference to it, so the slider must outlive it.
    attachment = std::make_unique<SliderAttachment>(parameters, parameterId, slider);
    slider.setSliderStyle(style);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, textBoxWidth, 15);
    slider.setTextValueSuffix(suffix);
}

void ZUdeesserAudioProcessorEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    fillPanel(g, microphonePanel);
    fillPanel(g, deesserPanel);

    g.setFont(lookAndFeel.headerFont.withHeight(20.0f));
    g.setColour(juce::Colours::white);
    for (auto* caption : {&microphoneCaption, &deesserCaption})
        g.drawText(caption->getText(), caption->getBounds().translated(inset, 0),
                   juce::Justification::topLeft, true);
}

void ZUdeesserAudioProcessorEditor::resized()
{
    auto area = frame.layOut().withTrimmedTop(margin);
    area.removeFromLeft(margin);
    area.removeFromRight(margin);
    bandMeter.setBounds(area.removeFromLeft(meterColumnWidth).removeFromLeft(meterWidth));
    gainMeter.setBounds(area.removeFromRight(meterColumnWidth).removeFromRight(meterWidth));

    deesserPanel = area.removeFromTop(juce::jmin(deesserPanelHeight, area.getHeight()));
    area.removeFromTop(panelGap);
    microphonePanel = area.removeFromTop(juce::jmin(microphonePanelHeight, area.getHeight()));

    // The de-esser panel: the caption and the Monitor switch share the first
    // row; two rows of dials with their labels below it.
    {
        auto panel = deesserPanel;
        auto inner = panel.reduced(inset, 0);
        auto captionRow = inner.removeFromTop(captionHeight);
        deesserCaption.setBounds(panel.withSize(captionRow.getWidth() / 2, captionHeight));
        captionRow.removeFromLeft(captionRow.getWidth() / 2);
        // Moved down by 5 without shrinking: it spans y 15 to 35 and so ends exactly where the
        // first dials begin.
        monitorButton.setBounds(captionRow.translated(0, inset));

        inner.removeFromTop(inset);
        inner.removeFromBottom(inset);
        // With 195 pixels left, a dial gets 195 / 2 - 20 = 77. The gap between the rows is not
        // counted here, so the second row's labels take the 16 pixels that remain.
        const int dialHeight = inner.getHeight() / 2 - labelHeight;
        auto firstSliders = inner.removeFromTop(dialHeight);
        auto firstLabels = inner.removeFromTop(labelHeight);
        layOutRow(firstSliders, firstLabels,
                  {{&frequencySlider, &frequencyLabel},
                   {&bandwidthSlider, &bandwidthLabel},
                   {&thresholdSlider, &thresholdLabel}},
                  false);
        inner.removeFromTop(inset);
        auto secondSliders = inner.removeFromTop(dialHeight);
        layOutRow(
            secondSliders, inner,
            {{&ratioSlider, &ratioLabel}, {&attackSlider, &attackLabel}, {&releaseSlider, &releaseLabel}},
            false);
    }

    // The microphone panel: the caption row, then the beam's three controls.
    {
        auto panel = microphonePanel;
        microphoneCaption.setBounds(panel.removeFromTop(captionHeight));
        auto inner = panel.reduced(inset, 0);
        inner.removeFromTop(inset);
        auto sliders = inner.removeFromTop(juce::jmin(microphoneSliderHeight, inner.getHeight()));
        auto labels = inner.removeFromTop(juce::jmin(labelHeight, inner.getHeight()));
        layOutRow(sliders, labels,
                  {{&azimuthSlider, &azimuthLabel},
                   {&elevationSlider, &elevationLabel},
                   {&focusSlider, &focusLabel}},
                  true);
    }
}

void ZUdeesserAudioProcessorEditor::timerCallback()
{
    // A gain of 1 becomes 0 dB, an empty bar; a silent band becomes -100 dB, below its meter's
    // floor of -60. The values are separate atomics, so one tick may mix two blocks.
    gainMeter.setLevel(gainToDecibels(deesser.gainLevel.load()));
    bandMeter.setLevel(gainToDecibels(deesser.bandLevel.load()));
    frame.showOrder(deesser.detectedOrder);
}

} // namespace zu::deesser
