/*
 * Builds the rotator's controls, lays them out and keeps them in step with the processor.
 * Attachments tie the dials, boxes and tracker switch to their parameters, while the flips and the
 * OSC switch are written by hand through setThroughState. A timer reads the processor and the
 * parameters again on each tick and sets the status, enabled states and flips from them, so
 * changes made elsewhere show without a callback. The log flag lives in the processor: toggleLog
 * switches it, the tick drains messages only while it is set, and the destructor clears it.
 */
#include "rotator/editor/AmbiRotateAudioProcessorEditor.h"

#include "rotator/editor/UpdateRateItems.h"

namespace zu::rotator
{

namespace
{
// Shared by setUpDial and resized: the knob is the dial less this text strip, so both must use the
// same height or the flip button leaves the knob's centre.
constexpr int dialTextBoxHeight = 12;
constexpr int panelGap = 5;
constexpr int panelInset = 5;
constexpr int rowHeight = 25;
constexpr int titleHeight = 20;

/** The port a text names, read as C's atol does (leading blanks, a sign,
    digits; 0 without digits), saturating instead of overflowing. */
long portFromText(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long port = 0;
    // The clamp keeps port * 10 + 9 at 10000009 or less, which fits a 32-bit long. Larger numbers
    // stay at 1000000, above the highest valid port, so isValidPort still rejects them. Reading
    // stops at the first character that is not a digit: "9000x" gives 9000.
    for (; p.isDigit(); ++p)
        port = juce::jmin(port * 10 + (long)(*p - '0'), 1000000L);
    return negative ? -port : port;
}

bool isValidPort(long port)
{
    return port >= 1 && port <= 65535;
}
} // namespace

// Members are initialised in header order, so `frame`, declared last, finds lookAndFeel and
// orderDisplay already built and is destroyed before them. The raw parameter pointers are later
// read without a null check, so each of these IDs must exist in the state.
AmbiRotateAudioProcessorEditor::AmbiRotateAudioProcessorEditor(AmbiRotateAudioProcessor& owner,
                                                               juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor(owner), rotateProcessor(owner), parameters(state),
      alerts(asyncAlertWindows(*this)), oscConnectValue(state.getRawParameterValue("oscConnect")),
      yawFlipValue(state.getRawParameterValue("yawFlip")),
      pitchFlipValue(state.getRawParameterValue("pitchFlip")),
      rollFlipValue(state.getRawParameterValue("rollFlip")),
      frame(*this, lookAndFeel, orderDisplay, LookAndFeelScope::moduleDefault, "ZuRotate", "1.7.0")
{
    setUpDial(yawSlider, yawLabel, "Yaw", yawFlipButton, "yawFlip");
    setUpDial(pitchSlider, pitchLabel, "Pitch", pitchFlipButton, "pitchFlip");
    setUpDial(rollSlider, rollLabel, "Roll", rollFlipButton, "rollFlip");
    yawAttachment = std::make_unique<SliderAttachment>(parameters, "yaw", yawSlider);
    pitchAttachment = std::make_unique<SliderAttachment>(parameters, "pitch", pitchSlider);
    rollAttachment = std::make_unique<SliderAttachment>(parameters, "roll", rollSlider);

    const auto plainFont = juce::Font(15.0f);
    setUpCaption(microTitle, "Micro Head Movements", lookAndFeel.smallBoldFont, juce::Justification::centred);
    setUpCaption(maxAmplitudeLabel, "Max amplitude:", plainFont, juce::Justification::centredLeft);
    microCombo.setJustificationType(juce::Justification::centred);
    microCombo.setEditableText(false);
    // ComboBox keeps ID 0 for no selection, so IDs start at 1 and "3 deg" has ID 4. The attachment
    // maps the parameter's range onto item positions, so all eleven items must be there before it
    // is made.
    microCombo.addItem("Off", 1);
    for (int k = 1; k <= 10; ++k)
        microCombo.addItem(juce::String(k) + " deg", k + 1);
    addAndMakeVisible(microCombo);
    microAttachment = std::make_unique<ComboBoxAttachment>(parameters, "microMovements", microCombo);

    setUpCaption(updateRateLabel, "Update Rate:", plainFont, juce::Justification::centredLeft);
    updateRateCombo.setJustificationType(juce::Justification::centred);
    updateRateCombo.setEditableText(false);
    updateRateCombo.setTextWhenNothingSelected({});
    // Placeholders, since changeItemText and setItemEnabled need existing items. The number of
    // items stays fixed from here on, which keeps each exponent at the same position for the
    // attachment.
    for (int exponent = 0; exponent <= maxUpdateExponent; ++exponent)
        updateRateCombo.addItem("--", exponent + 1);
    rebuildUpdateRateItems();
    addAndMakeVisible(updateRateCombo);
    updateRateAttachment = std::make_unique<ComboBoxAttachment>(parameters, "updateRate", updateRateCombo);

    setUpCaption(trackerTitle, "Head Tracker", lookAndFeel.smallBoldFont, juce::Justification::centred);
    addAndMakeVisible(allowTrackerToggle);
    allowTrackerAttachment =
        std::make_unique<ButtonAttachment>(parameters, "enableConnection", allowTrackerToggle);
    trackerConnectButton.addListener(this);
    addAndMakeVisible(trackerConnectButton);
    trackerLight.setState(rotateProcessor.trackerOpen.load());
    addAndMakeVisible(trackerLight);
    rezeroButton.addListener(this);
    addAndMakeVisible(rezeroButton);

    setUpCaption(oscTitle, "OSC Control", lookAndFeel.smallBoldFont, juce::Justification::centred);
    setUpCaption(portLabel, "UDP Port Number: ", plainFont, juce::Justification::centredLeft);
    const int storedPort = (int)parameters.state.getProperty(oscPortProperty, -1);
    portField.setText(storedPort != -1 ? juce::String(storedPort) : juce::String(),
                      juce::dontSendNotification);
    // The last argument discards an edit when focus is lost, so getText in connectOsc sees a typed
    // port only after Return has confirmed it.
    portField.setEditable(true, true, true);
    portField.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(portField);
    // What the receiver is really bound to, so the status never claims a
    // connection that failed or was never made.
    connectedPort = rotateProcessor.getOscBoundPort();
    oscConnectButton.onClick = [this] { onOscConnectClicked(); };
    addAndMakeVisible(oscConnectButton);
    showMoreButton.onClick = [this] { toggleLog(); };
    addAndMakeVisible(showMoreButton);
    addAndMakeVisible(oscStatusLabel);
    refreshOscStatus();

    oscHelpLabel.setText("Expected OSC message format:\n(a) One message with 3 values: '/ypr 0. 0. 0.'\n(b) "
                         "Single values with label '/yaw 0.', '/pitch 0.', '/roll 0.'",
                         juce::dontSendNotification);
    addAndMakeVisible(oscHelpLabel);
    addAndMakeVisible(oscLog);
    clearButton.onClick = [this] { oscLog.clear(); };
    addAndMakeVisible(clearButton);

    setSize(baseWidth, editorHeight);
    startTimer(33);
}

// The log flag outlives the editor and isLogOpen reads it, so it must be false for the next
// editor, which starts at baseWidth with "Show More".
AmbiRotateAudioProcessorEditor::~AmbiRotateAudioProcessorEditor()
{
    // The receiver thread stops copying messages for a log nobody shows.
    rotateProcessor.logOpen = false;
    stopTimer();
}

void AmbiRotateAudioProcessorEditor::setUpDial(Slider_reverse& dial, juce::Label& label, const char* caption,
                                               juce::TextButton& flip, const char* flipId)
{
    styleAsAngleDial(dial, 60, dialTextBoxHeight);
    frame.installOn(dial);
    addAndMakeVisible(dial);

    setUpCaption(label, caption, lookAndFeel.smallBoldFont, juce::Justification::centred);

    flip.getProperties().set("fullTextWidth", true);
    flip.setColour(juce::TextButton::buttonOnColourId, scaledChannels(baseGrey, 0.5f));
    // A click does not toggle this button by itself; its state is copied from the parameter here,
    // in showFlips and in buttonClicked.
    flip.setToggleState(*parameters.getRawParameterValue(flipId) != 0.0f, juce::dontSendNotification);
    flip.addListener(this);
    addAndMakeVisible(flip);
}

void AmbiRotateAudioProcessorEditor::setUpCaption(juce::Label& label, const char* text, juce::Font font,
                                                  juce::Justification justification)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(justification);
    label.setBorderSize({});
    addAndMakeVisible(label);
}

void AmbiRotateAudioProcessorEditor::paint(juce::Graphics& g)
{
    frame.paintBackground(g);
    for (const auto& panel : {anglesPanel, microPanel, trackerPanel, logPanel, oscPanel})
        fillPanel(g, panel);
}

// Cuts strips off shrinking rectangles, so the order of the calls decides the positions: each
// removeFrom call returns a strip and leaves the rest for the next.
void AmbiRotateAudioProcessorEditor::resized()
{
    auto area = frame.layOut();
    // At most 300 pixels go to the controls, 280 after the side margins. The log gets what is to
    // the right: an area 700 wide leaves 400 and a log panel of 387, an area of 300 leaves it no
    // width.
    auto column =
        area.removeFromLeft(juce::jmin(area.getWidth(), baseWidth)).withTrimmedTop(10).reduced(10, 0);

    anglesPanel = column.removeFromTop(125);
    column.removeFromTop(panelGap);
    microPanel = column.removeFromTop(80);
    column.removeFromTop(panelGap);
    trackerPanel = column.removeFromTop(75);
    column.removeFromTop(panelGap);
    oscPanel = column;
    logPanel = area.withTrimmedLeft(3).withTrimmedRight(10).withTrimmedTop(10);

    // Dials side by side, their captions below, the flip buttons on the knobs.
    {
        // A panel of 280 by 125 gives the captions 25 in height and the dials 100, each 93 wide
        // with one pixel left over. The knob is then 93 by 88, and its centre (46, 44) puts the
        // flip button's corner at (34, 32) within the dial.
        auto dials = anglesPanel;
        auto captions = dials.removeFromBottom(dials.getHeight() - 100);
        const int dialWidth = dials.getWidth() / 3;
        for (auto [dial, label, flip] : {std::tuple{&yawSlider, &yawLabel, &yawFlipButton},
                                         {&pitchSlider, &pitchLabel, &pitchFlipButton},
                                         {&rollSlider, &rollLabel, &rollFlipButton}})
        {
            dial->setBounds(dials.removeFromLeft(dialWidth));
            label->setBounds(captions.removeFromLeft(dialWidth));
            const auto knob = dial->getBounds().withTrimmedBottom(dialTextBoxHeight);
            flip->setBounds(juce::Rectangle<int>(25, 25).withCentre(
                {knob.getX() + knob.getWidth() / 2, knob.getY() + knob.getHeight() / 2}));
        }
    }

    {
        auto inner = microPanel.reduced(panelInset, 0);
        microTitle.setBounds(inner.removeFromTop(titleHeight));
        auto row = inner.removeFromTop(rowHeight);
        maxAmplitudeLabel.setBounds(row.removeFromLeft(170));
        microCombo.setBounds(row);
        inner.removeFromTop(panelGap);
        row = inner.removeFromTop(rowHeight);
        updateRateLabel.setBounds(row.removeFromLeft(170));
        updateRateCombo.setBounds(row);
    }

    {
        auto inner = trackerPanel.reduced(panelInset, 0);
        trackerTitle.setBounds(inner.removeFromTop(titleHeight));
        allowTrackerToggle.setBounds(inner.removeFromTop(titleHeight));
        inner.removeFromTop(panelGap);
        auto row = inner.removeFromTop(rowHeight);
        trackerConnectButton.setBounds(row.removeFromLeft(100));
        rezeroButton.setBounds(row.removeFromRight(100));
        trackerLight.setBounds(row);
    }

    {
        auto inner = oscPanel.reduced(panelInset, 0);
        oscTitle.setBounds(inner.removeFromTop(titleHeight));
        auto row = inner.removeFromTop(rowHeight);
        portLabel.setBounds(row.removeFromLeft(150));
        portField.setBounds(row.removeFromRight(100));
        row = inner.removeFromTop(rowHeight);
        oscConnectButton.setBounds(row.removeFromLeft(100));
        showMoreButton.setBounds(row.removeFromRight(100));
        oscStatusLabel.setBounds(inner.removeFromTop(rowHeight));
    }

    {
        auto inner = logPanel.reduced(panelInset);
        auto help = inner.removeFromTop(70);
        oscHelpLabel.setBounds(help);
        oscLog.setBounds(inner);
        // Beside the help text's short first line.
        clearButton.setBounds(help.removeFromTop(22).removeFromRight(juce::jmin(help.getWidth(), 70)));
    }
}

void AmbiRotateAudioProcessorEditor::timerCallback()
{
    frame.showOrder(rotateProcessor.detectedOrder);

    if (isLogOpen())
        takeOscLogMessages();

    const bool oscOn = oscSwitchedOn();
    if (oscOn != (oscConnectButton.getButtonText() == disconnectText))
        oscConnectButton.setButtonText(oscOn ? disconnectText : connectText);
    // Read before refreshOscStatus and the oscDriving test, so both use this tick's port; the
    // value kept since the last click may be out of date.
    connectedPort = rotateProcessor.getOscBoundPort();
    refreshOscStatus();

    // A bound port alone is not enough: with the parameter off, OSC does not take the dials from
    // the user.
    const bool oscDriving = connectedPort != -1 && oscOn;
    const bool trackerDriving = rotateProcessor.trackerActive.load();
    const bool anglesFree = !oscDriving && !trackerDriving;

    trackerLight.setState(trackerDriving);
    for (auto* dial : {&yawSlider, &pitchSlider, &rollSlider})
        dial->setEnabled(anglesFree);
    rezeroButton.setEnabled(trackerDriving);
    // Nearly the reverse of the dials: usable while the tracker or OSC drives the angles, or while
    // microActive is set.
    updateRateCombo.setEnabled(!anglesFree || rotateProcessor.microActive.load());
    microCombo.setEnabled(anglesFree);
    trackerConnectButton.setEnabled(!rotateProcessor.trackerOpen.load());
    showFlips();

    // exchange reads and clears in one step, and before the rebuild, so a flag raised meanwhile
    // brings another rebuild on the next tick instead of being lost.
    if (rotateProcessor.updateRateLabelsDirty.exchange(false))
        rebuildUpdateRateItems();
}

void AmbiRotateAudioProcessorEditor::takeOscLogMessages()
{
    const int waiting = rotateProcessor.pendingLogMessages.load();
    if (waiting <= 0)
        return;
    rotateProcessor.popOscLogMessages(takenLogMessages, waiting);
    for (const auto* message : takenLogMessages)
        oscLog.addOSCMessage(*message);
    // Subtracts the number taken rather than storing 0: if 5 were taken and 2 arrived meanwhile, 2
    // stay counted. It must come before clear, which deletes the messages and zeroes the size; the
    // log has already turned them into text.
    rotateProcessor.pendingLogMessages -= takenLogMessages.size();
    takenLogMessages.clear();
}

// A flip the host changed shows at once, not only in the next editor.
void AmbiRotateAudioProcessorEditor::showFlips()
{
    // With a notification the change would count as a click, and buttonClicked would invert the
    // parameter again.
    for (auto [button, flip] : {std::pair{&yawFlipButton, yawFlipValue},
                                {&pitchFlipButton, pitchFlipValue},
                                {&rollFlipButton, rollFlipValue}})
        button->setToggleState(flip->load() != 0.0f, juce::dontSendNotification);
}

void AmbiRotateAudioProcessorEditor::rebuildUpdateRateItems()
{
    const auto items = updateRateItems(rotateProcessor.lastBlockSize.load(),
                                       rotateProcessor.lastSampleRate.load(), maxUpdateExponent);
    // The stored ID, taken before the texts change. getSelectedId would answer 0 once the shown
    // text no longer matches the item's.
    const int selected = (int)updateRateCombo.getSelectedIdAsValue().getValue();

    // Lengths halve from item to item, so the enabled ones come first and this ends as the ID of
    // the shortest that can be chosen, or 0 if none can.
    int lastEnabledId = 0;
    for (int i = 0; i < (int)items.size(); ++i)
    {
        const int id = i + 1;
        updateRateCombo.changeItemText(id, items[(size_t)i].text);
        updateRateCombo.setItemEnabled(id, items[(size_t)i].enabled);
        if (items[(size_t)i].enabled)
            lastEnabledId = id;
    }

    if (selected == 0)
        return;
    // With 512 samples at 48000 Hz, IDs 1 to 4 are enabled (10.7 to 1.3 ms), so a selected ID 5
    // moves to 4, and the notification lets the attachment pass that on to the parameter. With no
    // enabled item, as before preparation, the choice is kept.
    if (!updateRateCombo.isItemEnabled(selected) && lastEnabledId != 0)
        updateRateCombo.setSelectedId(lastEnabledId, juce::sendNotificationAsync);
    else
        updateRateCombo.setSelectedId(selected, juce::dontSendNotification); // shows its new text
}

void AmbiRotateAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &trackerConnectButton)
    {
        // connectTracker runs only when the tracker is not open. On success Rezero is enabled at
        // once; from the next tick on, trackerActive decides.
        if (!rotateProcessor.trackerOpen.load() && rotateProcessor.connectTracker())
            rezeroButton.setEnabled(true);
        return;
    }

    if (button == &rezeroButton)
    {
        if (rotateProcessor.trackerOpen.load())
            rotateProcessor.rezero();
        return;
    }

    for (auto [flip, id] : {std::pair{&yawFlipButton, "yawFlip"},
                            {&pitchFlipButton, "pitchFlip"},
                            {&rollFlipButton, "rollFlip"}})
    {
        if (button != flip)
            continue;
        // The new state is the inverse of the parameter, not of the button, which may lag behind a
        // host change by up to one tick.
        const bool flipped = *parameters.getRawParameterValue(id) == 0.0f;
        setThroughState(parameters, id, flipped ? 1.0f : 0.0f);
        flip->setToggleState(flipped, juce::dontSendNotification);
    }
}

void AmbiRotateAudioProcessorEditor::toggleLog()
{
    if (isLogOpen())
    {
        setSize(baseWidth, editorHeight);
        showMoreButton.setButtonText("Show More");
        oscLog.clear();
        rotateProcessor.logOpen = false;
    }
    else
    {
        setSize(baseWidth + logWidth, editorHeight);
        showMoreButton.setButtonText("Show Less");
        rotateProcessor.logOpen = true;
    }
}

bool AmbiRotateAudioProcessorEditor::oscSwitchedOn() const
{
    return oscConnectValue->load() != 0.0f;
}

void AmbiRotateAudioProcessorEditor::onOscConnectClicked()
{
    // Disconnects only when both hold, so a bound port with the parameter off leads to connectOsc
    // instead.
    if (connectedPort != -1 && oscSwitchedOn())
        disconnectOsc();
    else
        connectOsc();
    refreshOscStatus();
}

void AmbiRotateAudioProcessorEditor::connectOsc()
{
    const long port = portFromText(portField.getText());
    if (!isValidPort(port))
    {
        // Nothing may go on listening under a "Disconnected" status.
        rotateProcessor.disconnectOsc();
        connectedPort = -1;
        alerts("Invalid port number", "Error: you have entered an invalid UDP port number.");
        setThroughState(parameters, "oscConnect", 0.0f);
        return;
    }

    if (rotateProcessor.connectOsc((int)port))
    {
        connectedPort = rotateProcessor.getOscBoundPort();
        oscConnectButton.setButtonText(disconnectText);
        setThroughState(parameters, "oscConnect", 1.0f);
        return;
    }

    // As with an invalid port, the parameter goes off too, so that the status and the button agree
    // with the missing connection.
    connectedPort = -1;
    alerts("OSC Connection error", "Error: could not connect to port " + juce::String(port));
    setThroughState(parameters, "oscConnect", 0.0f);
}

void AmbiRotateAudioProcessorEditor::disconnectOsc()
{
    // On failure the parameter, port and button text stay as they were, so the editor goes on
    // showing the connection.
    if (!rotateProcessor.disconnectOsc())
    {
        alerts("Unknown error", "An unknown error occured while trying to disconnect from UDP port.");
        return;
    }
    setThroughState(parameters, "oscConnect", 0.0f);
    connectedPort = -1;
    oscConnectButton.setButtonText(connectText);
}

void AmbiRotateAudioProcessorEditor::refreshOscStatus()
{
    const int port = connectedPort != -1 && oscSwitchedOn() ? connectedPort : -1;
    // Without the empty-text test the first call could return here, since shownStatusPort starts
    // at -1, the value for disconnected, and the label would stay blank.
    if (oscStatusLabel.getText().isNotEmpty() && port == shownStatusPort)
        return; // a tick that changes nothing builds no text
    shownStatusPort = port;

    const bool connected = port != -1;
    oscStatusLabel.setText("Status: " + (connected ? "Connected to UDP port " + juce::String(port)
                                                   : juce::String("Disconnected")),
                           juce::dontSendNotification);
    oscStatusLabel.setFont(juce::Font(15.0f, juce::Font::bold));
    oscStatusLabel.setColour(juce::Label::textColourId, juce::Colour(connected ? 0xff008000 : 0xffff0000));
    oscStatusLabel.setJustificationType(juce::Justification::centredRight);
}

} // namespace zu::rotator
