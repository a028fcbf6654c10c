#pragma once

#include "zu/gui/Slider_reverse.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::delay
{

/** The controls of one tap: Tempo Sync and the note value, time, level and
    feedback, the three rotation angles (reversed rotaries: 0 degrees at the
    top, +90 at the left, a drag past the bottom wraps) and the Active /
    Bypassed button. The page enables what the tap's state lets the user
    change: nothing but the button while it is bypassed, the time or the
    note value by the sync switch while it is active. Draws nothing itself.
    Message thread only. */
class DelayTabPage : public juce::Component, private juce::Button::Listener
{
public:
    /** Captions are drawn in `captionFont`. */
    explicit DelayTabPage(const juce::Font& captionFont);
    ~DelayTabPage() override;

    /** Binds the controls to tap `tap`'s parameters. The button attachments
        show a stored bypass or sync state through the page's own handler. */
    void attach(juce::AudioProcessorValueTreeState& parameters, int tap);

    void resized() override;

    juce::Slider timeSlider, levelSlider, feedbackSlider;
    Slider_reverse yawSlider, pitchSlider, rollSlider;
    juce::ToggleButton syncToggle{"Tempo Sync"};
    juce::TextButton activeButton{"Active"};
    juce::ComboBox noteValueBox;

private:
    void buttonClicked(juce::Button* button) override;
    void showActivity();
    void showSync();
    bool isActive() const { return !activeButton.getToggleState(); }

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<SliderAttachment> timeAttachment, levelAttachment, feedbackAttachment, yawAttachment,
        pitchAttachment, rollAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment, syncAttachment;
    std::unique_ptr<ComboBoxAttachment> noteValueAttachment;

public:
    juce::Label delayLabel, levelLabel, feedbackLabel, yawLabel, pitchLabel, rollLabel;
};

} // namespace zu::delay
