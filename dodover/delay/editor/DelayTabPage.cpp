/*
 * Sets up and lays out one tap's controls, binds them to its parameters and keeps their enabled
 * state in step with two buttons. A change of either button, by the user or through its
 * attachment, arrives in buttonClicked(), which calls showActivity() or showSync(). Both read the
 * two toggle states afresh, so it does not matter which button changes first. The constructor
 * fills the box and registers the listener before attach() can move anything.
 */
#include "delay/editor/DelayTabPage.h"

#include "delay/DelayParameters.h"
#include "delay/TempoSync.h"

namespace zu::delay
{

namespace
{
constexpr int angleCaptionHeight = 15;
} // namespace

DelayTabPage::DelayTabPage(const juce::Font& captionFont)
{
    timeSlider.setTextValueSuffix(" ms");
    levelSlider.setTextValueSuffix(" dB");
    feedbackSlider.setTextValueSuffix(" dB");
    for (auto* slider : {&timeSlider, &levelSlider, &feedbackSlider})
        slider->setNumDecimalPlacesToDisplay(1);

    for (auto* angle : {&yawSlider, &pitchSlider, &rollSlider})
    {
        // Holds until attach() gives the dial its parameter's range.
        angle->setRange(-180.0, 180.0, 1.0);
        styleAsAngleDial(*angle, 50, 12);
    }

    // Ids start at 1 because a combo box uses 0 for no selection. The attachment works with item
    // positions and the number of items, so the box has to be full, in table order, before
    // attach(): "1/32" is position 0 with id 1, "1" is position 12 with id 13.
    int id = 1;
    for (const auto& text : syncFactorTexts())
        noteValueBox.addItem(text, id++);

    for (auto [label, text] : {std::pair{&delayLabel, "Delay"},
                               {&levelLabel, "Level"},
                               {&feedbackLabel, "Feedback"},
                               {&yawLabel, "Yaw"},
                               {&pitchLabel, "Pitch"},
                               {&rollLabel, "Roll"}})
    {
        label->setText(text, juce::dontSendNotification);
        label->setJustificationType(juce::Justification::centred);
        label->setFont(captionFont);
    }

    activeButton.changeWidthToFitText();
    activeButton.setClickingTogglesState(true);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &timeSlider, &levelSlider, &feedbackSlider, &yawSlider, &pitchSlider, &rollSlider, &syncToggle,
             &activeButton, &noteValueBox, &delayLabel, &levelLabel, &feedbackLabel, &yawLabel, &pitchLabel,
             &rollLabel})
        addAndMakeVisible(c);
    activeButton.addListener(this);
    syncToggle.addListener(this);

    // A button set to the state it already has sends no click, so with both buttons off this call
    // is what disables the note value box.
    showSync();
}

DelayTabPage::~DelayTabPage()
{
    activeButton.removeListener(this);
    syncToggle.removeListener(this);
}

void DelayTabPage::attach(juce::AudioProcessorValueTreeState& parameters, int tap)
{
    const auto id = [tap](const char* suffix) { return tapParameterId(tap, suffix); };
    timeAttachment = std::make_unique<SliderAttachment>(parameters, id("_time"), timeSlider);
    levelAttachment = std::make_unique<SliderAttachment>(parameters, id("_dBgain"), levelSlider);
    feedbackAttachment = std::make_unique<SliderAttachment>(parameters, id("_dBfeedback"), feedbackSlider);
    yawAttachment = std::make_unique<SliderAttachment>(parameters, id("_yaw"), yawSlider);
    pitchAttachment = std::make_unique<SliderAttachment>(parameters, id("_pitch"), pitchSlider);
    rollAttachment = std::make_unique<SliderAttachment>(parameters, id("_roll"), rollSlider);
    // Toggled on means bypassed, which is why isActive() negates the button's state.
    bypassAttachment = std::make_unique<ButtonAttachment>(parameters, id("_bypass"), activeButton);
    syncAttachment = std::make_unique<ButtonAttachment>(parameters, id("_sync"), syncToggle);
    noteValueAttachment = std::make_unique<ComboBoxAttachment>(parameters, id("_syncFactor"), noteValueBox);
}

void DelayTabPage::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 300 x 240 a row is 30 high: one at the top, one at the bottom and three for the sliders
    // leave 90 for the dials. The division rounds down, and the dials get the spare pixels.
    const int c = h / 8;

    auto area = getLocalBounds();
    auto top = area.removeFromTop(c);
    noteValueBox.setBounds(top.removeFromRight(w / 4));
    syncToggle.setBounds(top);

    auto bottom = area.removeFromBottom(c);
    activeButton.setBounds(bottom.reduced(102, 4));

    const int labelWidth = juce::jmin(w, 75);
    for (auto [label, slider] : {std::pair<juce::Label*, juce::Slider*>{&delayLabel, &timeSlider},
                                 {&levelLabel, &levelSlider},
                                 {&feedbackLabel, &feedbackSlider}})
    {
        auto row = area.removeFromTop(c);
        label->setBounds(row.removeFromLeft(labelWidth));
        slider->setBounds(row);
    }

    const int columnWidth = w / 3;
    for (auto [label, angle] : {std::pair<juce::Label*, juce::Slider*>{&yawLabel, &yawSlider},
                                {&pitchLabel, &pitchSlider},
                                {&rollLabel, &rollSlider}})
    {
        auto column = area.removeFromLeft(columnWidth);
        // Of 90 pixels the caption takes 15 and the dial 75; with 15 or fewer left, the caption
        // takes them all.
        label->setBounds(column.removeFromBottom(juce::jmin(angleCaptionHeight, column.getHeight())));
        angle->setBounds(column);
    }
}

void DelayTabPage::buttonClicked(juce::Button* button)
{
    if (button == &activeButton)
        showActivity();
    else if (button == &syncToggle)
        showSync();
}

void DelayTabPage::showActivity()
{
    const bool active = isActive();
    const bool sync = syncToggle.getToggleState();
    activeButton.setButtonText(active ? "Active" : "Bypassed");

    // activeButton is not in this list, as a bypassed tap could otherwise not be switched back on
    // from the page.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &levelSlider, &feedbackSlider, &yawSlider, &pitchSlider, &rollSlider, &syncToggle, &levelLabel,
             &feedbackLabel, &yawLabel, &pitchLabel, &rollLabel})
        c->setEnabled(active);
    // While the tap is active, exactly one of the time slider and the note value box is enabled;
    // these lines come after the loop because they depend on sync too.
    timeSlider.setEnabled(active && !sync);
    delayLabel.setEnabled(active && !sync);
    noteValueBox.setEnabled(active && sync);
}

// A bypassed tap keeps every control but its button disabled, whatever
// turns its sync on (a stored state, the host).
void DelayTabPage::showSync()
{
    const bool active = isActive();
    const bool sync = syncToggle.getToggleState();
    noteValueBox.setEnabled(active && sync);
    timeSlider.setEnabled(active && !sync);
}

} // namespace zu::delay
