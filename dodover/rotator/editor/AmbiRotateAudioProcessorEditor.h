#pragma once

#include "rotator/AmbiRotateAudioProcessor.h"
#include "rotator/editor/EditorAlerts.h"
#include "rotator/editor/OSCLogListBox.h"
#include "rotator/editor/OnOffLight.h"

#include "zu/gui/EditorFrame.h"
#include "zu/gui/Slider_reverse.h"

namespace zu::rotator
{

/** The ZuRotate window, 300 x 440 (700 x 440 with the OSC log open): yaw,
    pitch and roll dials with a flip button in each, the micro head movement
    and update-rate choices, the head tracker's switch, Connect, light and
    Rezero, the OSC port, Connect button and status, and the OSC log column.
    Its look-and-feel is the module's default (message boxes included).

    The 33 ms timer shows the order, drains the OSC log queue while the log
    is open, and enables the controls by who drives the angles: the tracker,
    an OSC connection, or the user. OSC alerts go through `alerts`, which
    never waits for the user. Message thread only. */
class AmbiRotateAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                             private juce::Timer,
                                             private juce::Button::Listener
{
public:
    static constexpr int baseWidth = 300, logWidth = 400, editorHeight = 440;

    AmbiRotateAudioProcessorEditor(AmbiRotateAudioProcessor& owner,
                                   juce::AudioProcessorValueTreeState& parameters);
    ~AmbiRotateAudioProcessorEditor() override;

    /** Raises the OSC alerts another way (tests record them). */
    void setAlerts(EditorAlerts alertsToUse) { alerts = std::move(alertsToUse); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    bool isLogOpen() const noexcept { return rotateProcessor.logOpen.load(); }

    ZuLookAndFeel lookAndFeel;

    Slider_reverse yawSlider, pitchSlider, rollSlider;
    juce::Label yawLabel, pitchLabel, rollLabel;
    juce::TextButton yawFlipButton{"+/-"}, pitchFlipButton{"+/-"}, rollFlipButton{"+/-"};

    juce::Label microTitle, maxAmplitudeLabel;
    juce::ComboBox microCombo;
    juce::Label updateRateLabel;
    juce::ComboBox updateRateCombo;

    juce::Label trackerTitle;
    juce::ToggleButton allowTrackerToggle{"Allow Tracker Connection"};
    juce::TextButton trackerConnectButton{"Connect"};
    OnOffLight trackerLight;
    juce::TextButton rezeroButton{"Rezero"};

    juce::Label oscTitle, portLabel, portField;
    juce::TextButton oscConnectButton{"Connect"};
    juce::TextButton showMoreButton{"Show More"};
    juce::Label oscStatusLabel;
    juce::Label oscHelpLabel;
    OSCLogListBox oscLog;
    juce::TextButton clearButton{"Clear"};

    OrderDisplay orderDisplay;

    /** The UDP port the editor connected OSC to, -1 when none. */
    int connectedPort = -1;

private:
    void buttonClicked(juce::Button* button) override;

    void setUpDial(Slider_reverse& dial, juce::Label& label, const char* caption, juce::TextButton& flip,
                   const char* flipId);
    void setUpCaption(juce::Label& label, const char* text, juce::Font font,
                      juce::Justification justification);
    void rebuildUpdateRateItems();
    void toggleLog();
    void onOscConnectClicked();
    void connectOsc();
    void disconnectOsc();
    void refreshOscStatus();
    bool oscSwitchedOn() const;
    void takeOscLogMessages();
    void showFlips();

    AmbiRotateAudioProcessor& rotateProcessor;
    juce::AudioProcessorValueTreeState& parameters;
    EditorAlerts alerts;
    std::atomic<float>* const oscConnectValue;
    std::atomic<float>* const yawFlipValue;
    std::atomic<float>* const pitchFlipValue;
    std::atomic<float>* const rollFlipValue;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> yawAttachment, pitchAttachment, rollAttachment;
    std::unique_ptr<ComboBoxAttachment> microAttachment, updateRateAttachment;
    std::unique_ptr<ButtonAttachment> allowTrackerAttachment;

    juce::OwnedArray<juce::OSCMessage> takenLogMessages;
    const juce::String connectText{"Connect"}, disconnectText{"Disconnect"};
    int shownStatusPort = -1;

    juce::Rectangle<int> anglesPanel, microPanel, trackerPanel, logPanel, oscPanel;

public:
    EditorFrame frame;
};

} // namespace zu::rotator
