// The ZuRotate editor as a host opens it (createEditorIfNeeded, a real window
// under Xvfb), driven with mouse and keys: dials, flips, the update-rate
// choices, the tracker's Connect and Rezero, the OSC port and log, the
// alerts, and what opening and closing it leaves behind.

#include "rotator/editor/AmbiRotateAudioProcessorEditor.h"
#include "rotator/tests/RotatorTestSupport.h"

#include "zu/gui/EditorHeader.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/HostOpenedEditor.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

namespace
{

using namespace zu::rotator;
using namespace zu::rotator::testing;
using namespace zu::testing;

// A UDP port nobody holds right now.
int freePort()
{
    // Port 0 lets the system choose. The probe's socket closes when the function returns, so the
    // number comes back unbound and the caller can bind it.
    juce::DatagramSocket probe(false);
    probe.bindToPort(0);
    return probe.getBoundPort();
}

bool portIsFree(int port)
{
    juce::DatagramSocket probe(false);
    // JUCE sockets allow port reuse by default, and two sockets that both allow it can share a
    // port. With reuse off, the bind fails if anyone holds the port.
    probe.setEnablePortReuse(false);
    return probe.bindToPort(port);
}

// A point on a dial's ring at an angle clockwise from 12 o'clock: the flat
// rotary look draws on the knob area (the dial less its 12-pixel text box)
// shrunk by 10, radius half its smaller side.
juce::Point<float> onRing(const juce::Component& dial, float degreesClockwise, float radiusOffset = 0.0f)
{
    // A dial of 93 by 100 at (10, 10) leaves a knob area of 73 by 68, so the centre is (56.5, 54)
    // and the radius 34. At 90 degrees the point is then (90.5, 54).
    const auto knob = dial.getBounds().toFloat().withTrimmedBottom(12.0f).reduced(10.0f);
    const float radius = juce::jmin(knob.getWidth(), knob.getHeight()) / 2.0f + radiusOffset;
    // Sine gives x and minus cosine gives y, because y grows downwards on screen: 0 degrees points
    // up and positive angles go clockwise.
    const float a = juce::degreesToRadians(degreesClockwise);
    return knob.getCentre() + juce::Point<float>(std::sin(a), -std::cos(a)) * radius;
}

// What the editor would have shown in an alert window, kept so that a test can compare the texts.
struct Alert
{
    juce::String title, message;
};

// Opens the editor on the fixture's processor and drives it from the test's own thread. A test
// calls open() first, acts through the input helper, and calls tick() wherever the editor has to
// notice a change made outside it. Alerts land in a vector unless the test asks for real windows.
class RotateEditor : public RotatorProcessorTest, protected HostOpenedEditor<AmbiRotateAudioProcessorEditor>
{
protected:
    void SetUp() override
    {
        // The check comes before the processor is made. GTEST_SKIP returns from SetUp, and the
        // test body does not run.
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        RotatorProcessorTest::SetUp();
    }

    // Runs before the fixture's members are destroyed, so the editor goes while its processor
    // still exists. It also runs after a skip, when no editor was opened.
    void TearDown() override { close(); }

    // The reference returned is good until close(). With recordAlerts false the editor keeps its
    // own way of showing alerts.
    AmbiRotateAudioProcessorEditor& open(bool recordAlerts = true)
    {
        HostOpenedEditor::open(*processor,
                               [this, recordAlerts](AmbiRotateAudioProcessorEditor& e)
                               {
                                   if (recordAlerts)
                                       e.setAlerts(
                                           [this](const juce::String& title, const juce::String& message) {
                                               alerts.push_back({title, message});
                                           });
                               });
        // One timer pass by hand brings the controls up to date with the processor, so tests need
        // not wait for the real timer.
        tick();
        return *editor;
    }

    void tick()
    {
        // The callback is called directly and the messages it posts are delivered at once, which
        // makes the result independent of wall-clock time.
        editor->timerCallback();
        dispatchPendingMessages();
    }

    void typePort(const juce::String& text)
    {
        // The click puts the keyboard focus in the field. What is typed replaces the old text:
        // typing "70000" over "9001" leaves "70000".
        input->click(centreIn(*editor, editor->portField));
        input->type(text);
    }

    void clickOscConnect() { input->click(centreIn(*editor, editor->oscConnectButton)); }

    // The value is in the parameter's own units, such as degrees or a choice's index, not the
    // host's 0 to 1 range.
    float value(const char* id) { return plainValue(processor->parameters, id); }

    // Grows by one entry for each alert raised. A test that makes several attempts clears it
    // between them.
    std::vector<Alert> alerts;
};

TEST_F(RotateEditor, OpensAt300WideAndAt700WithTheLogAndItsPanelsSitWhereTheyShould)
{
    // Set before the editor exists, so the picture also shows that a dial takes its parameter's
    // value on opening.
    setPlainValue(processor->parameters, "yaw", -90.0f);
    auto& e = open();
    // Only the size matters here; the editor's position inside its window is dropped.
    EXPECT_EQ(e.getBounds().withZeroOrigin(), juce::Rectangle<int>(300, 440));
    EXPECT_EQ(e.yawSlider.getBounds(), juce::Rectangle<int>(10, 10, 93, 100));
    EXPECT_EQ(e.rollSlider.getBounds(), juce::Rectangle<int>(196, 10, 93, 100));
    EXPECT_EQ(e.pitchFlipButton.getBounds(), juce::Rectangle<int>(137, 42, 25, 25));
    EXPECT_EQ(e.updateRateCombo.getBounds(), juce::Rectangle<int>(185, 190, 100, 25));
    EXPECT_EQ(e.trackerLight.getBounds(), juce::Rectangle<int>(115, 270, 70, 25));
    EXPECT_EQ(e.portField.getBounds(), juce::Rectangle<int>(185, 325, 100, 25));
    EXPECT_EQ(e.oscStatusLabel.getBounds(), juce::Rectangle<int>(15, 375, 270, 25));
    // While closed, the log is still a child of the editor but has no width, so it takes no room
    // and draws nothing.
    EXPECT_EQ(e.oscLog.getWidth(), 0);
    EXPECT_EQ(e.orderDisplay.getBounds(), juce::Rectangle<int>(10, 405, 30, 30));

    auto image = window->render();
    savePng(image, renderFile("rotate-editor.png"));

    // The yaw dial at -90 degrees, reversed: the thumb at 3 o'clock and the
    // value arc from the top over the upper right quarter; the upper left
    // quarter is background track.
    const auto blue = nearOpaque(zu::accentBlue, 12);
    const auto grey = nearOpaque(zu::lightGrey, 12);
    // A 3 by 3 square around the point absorbs the rounding to whole pixels and the smoothed edges
    // of the arc.
    const auto probe = [&](juce::Point<float> p) { return juce::Rectangle<int>(3, 3).withCentre(p.toInt()); };
    EXPECT_GT(countPixels(image, probe(onRing(e.yawSlider, 45.0f)), blue), 0);
    EXPECT_GT(countPixels(image, probe(onRing(e.yawSlider, -45.0f)), grey), 0);
    // The extra 5 pixels of radius move the probe off the arc's centre line and onto the outline
    // of the thumb.
    EXPECT_GT(countPixels(image, probe(onRing(e.yawSlider, 90.0f, 5.0f)), blue), 0); // thumb ring
    // Pitch at 0: the thumb at the top, track all round below.
    EXPECT_GT(countPixels(image, probe(onRing(e.pitchSlider, 0.0f, 5.0f)), blue), 0);
    EXPECT_GT(countPixels(image, probe(onRing(e.pitchSlider, 180.0f)), grey), 0);
    // At 0 the value arc has no length, so the bottom of the ring must show track and no blue.
    EXPECT_EQ(countPixels(image, probe(onRing(e.pitchSlider, 180.0f)), blue), 0);

    // The tracker light is off (no tracker): a black disc 20 across, its
    // 2-pixel outline centred on the edge, in the middle of its place.
    EXPECT_EQ(pixelAt(image, 150, 282), juce::Colours::black);
    // Half of the outline lies outside the disc, which makes it up to 22 pixels across. Smoothed
    // edge pixels may miss the near-black match, so 20 to 22 is accepted.
    const auto disc = boundsOfPixels(image, e.trackerLight.getBounds(), nearOpaque(juce::Colours::black, 2));
    EXPECT_NEAR(disc.getWidth(), 21, 1);
    EXPECT_NEAR(disc.getHeight(), 21, 1);
    EXPECT_NEAR(disc.getCentreX(), 150, 1);
    EXPECT_NEAR(disc.getCentreY(), 282, 1);

    // Nothing right of the column; the panels on the background.
    EXPECT_EQ(pixelAt(image, 5, 200), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 20, 218), zu::baseGrey); // the micro panel ends at y 220
    EXPECT_EQ(pixelAt(image, 20, 222), zu::editorBackground());
    EXPECT_EQ(pixelAt(image, 20, 226), zu::baseGrey); // the tracker panel starts at 225

    input->click(centreIn(e, e.showMoreButton));
    EXPECT_TRUE(e.isLogOpen());
    EXPECT_EQ(e.getBounds().withZeroOrigin(), juce::Rectangle<int>(700, 440));
    EXPECT_EQ(e.showMoreButton.getButtonText(), "Show Less");
    EXPECT_EQ(e.oscHelpLabel.getBounds(), juce::Rectangle<int>(308, 15, 377, 70));
    EXPECT_EQ(e.oscLog.getBounds(), juce::Rectangle<int>(308, 85, 377, 310));
    // The Clear button has no column of its own: it lies within the area that the help text and
    // the list cover together.
    EXPECT_TRUE(
        e.oscLog.getBounds().getUnion(e.oscHelpLabel.getBounds()).contains(e.clearButton.getBounds()));

    image = window->render();
    savePng(image, renderFile("rotate-editor-log-open.png"));
    // The log column: its panel, the list's darker background, and the help
    // text in near white above it.
    EXPECT_EQ(pixelAt(image, 305, 200), zu::baseGrey);
    // The list ends at y 395, so y 390 is inside it, well below any row, and shows its plain
    // background.
    EXPECT_EQ(pixelAt(image, 500, 390), zu::baseGrey.darker(0.4f));
    EXPECT_EQ(pixelAt(image, 695, 200), zu::editorBackground());
    // Counting pixels shows that the text was drawn without tying the test to the exact shapes of
    // a font.
    EXPECT_GT(countPixels(image, e.oscHelpLabel.getBounds(), nearOpaque(zu::nearWhite, 40)), 100);
}

TEST_F(RotateEditor, TheTitleStripsTextsKeepClearOfTheBadgeAtBothWidths)
{
    auto& e = open();
    for (int width : {300, 700})
    {
        SCOPED_TRACE(width);
        // The editor opens at 300, so the first pass clicks nothing. The second pass opens the log
        // to reach 700.
        if (e.getWidth() != width)
            input->click(centreIn(e, e.showMoreButton));
        ASSERT_EQ(e.getWidth(), width);

        savePng(window->render(), renderFile("rotate-editor-strip-" + juce::String(width) + ".png"));
        // With the badge hidden, whatever differs from the background in the strip is text. The
        // badge is shown again before the assertions, which may leave the test early.
        e.orderDisplay.setVisible(false);
        const auto image = window->render();
        e.orderDisplay.setVisible(true);

        const juce::Rectangle<int> strip(0, 400, width, 40);
        // The 40 pixels below the panels, across the whole current width.
        const auto ink =
            boundsOfPixels(image, strip, [](juce::Colour c) { return c != zu::editorBackground(); });
        ASSERT_FALSE(ink.isEmpty());
        // The badge's right edge is at x 40, so the text may start at x 43 at the earliest.
        EXPECT_GE(ink.getX(), e.orderDisplay.getRight() + 3);
    }
}

TEST_F(RotateEditor, DraggingADialAndTypingAnAngleSetItsParameter)
{
    auto& e = open();

    // Reversed: from the top clockwise to 3 o'clock is -90 degrees.
    input->drag(onRing(e.yawSlider, 0.0f), onRing(e.yawSlider, 90.0f));
    EXPECT_NEAR(value("yaw"), -90.0f, 1.0f);
    // Anticlockwise from the top is the positive direction on a reversed dial, so -60 on the ring
    // gives +60. The tolerance of 1 degree covers the mouse's whole-pixel positions.
    input->drag(onRing(e.pitchSlider, 0.0f), onRing(e.pitchSlider, -60.0f));
    EXPECT_NEAR(value("pitch"), 60.0f, 1.0f);

    // Typed angles wrap before the parameter's range would clamp them.
    const juce::Point<float> rollTextBox(e.rollSlider.getBounds().getCentreX(),
                                         e.rollSlider.getBottom() - 6.0f);
    // One full turn is taken off or added: 200 - 360 = -160 and -190 + 360 = 170. 540 lands on the
    // half turn, which is written as -180 and not 180. Clamping would have given 180 for 200.
    for (auto [typed, expected] :
         {std::pair{"200", -160.0f}, {"-190", 170.0f}, {"540", -180.0f}, {"45", 45.0f}})
    {
        SCOPED_TRACE(typed);
        input->click(rollTextBox);
        input->type(typed);
        EXPECT_FLOAT_EQ(value("roll"), expected);
    }
}

TEST_F(RotateEditor, AFlipButtonClickedTwiceReturnsItsParameter)
{
    auto& e = open();
    input->click(centreIn(e, e.rollFlipButton));
    EXPECT_EQ(value("rollFlip"), 1.0f);
    EXPECT_TRUE(e.rollFlipButton.getToggleState());
    // Clicking one flip must leave the others as they are.
    EXPECT_EQ(value("yawFlip"), 0.0f);
    input->click(centreIn(e, e.rollFlipButton));
    EXPECT_EQ(value("rollFlip"), 0.0f);
    EXPECT_FALSE(e.rollFlipButton.getToggleState());

    // A flip the host changes shows on the next tick.
    setPlainValue(processor->parameters, "pitchFlip", 1.0f);
    tick();
    EXPECT_TRUE(e.pitchFlipButton.getToggleState());
}

TEST_F(RotateEditor, UpdateRateChoicesFollowTheBlockSizeAndFallBackToTheLastOneAllowed)
{
    const auto texts = [this]
    {
        juce::StringArray t;
        // ComboBox looks up text by index, from 0, but the enabled state by item id. The ids here
        // start at 1, hence i + 1 in the second call.
        for (int i = 0; i < editor->updateRateCombo.getNumItems(); ++i)
            t.add(editor->updateRateCombo.getItemText(i) +
                  (editor->updateRateCombo.isItemEnabled(i + 1) ? "" : " (off)"));
        return t;
    };
    const juce::String off = "-- (off)";

    // Before any preparation every choice reads "--".
    open();
    EXPECT_EQ(texts(), juce::StringArray(off, off, off, off, off, off, off, off, off, off));
    // Closing here makes the next open() build its list from a processor that is already prepared.
    close();

    // 512 samples at 48 kHz: sub-blocks longer than 1 ms can be chosen.
    // An update rate of 6 (8 samples) falls back to 3 (64 samples).
    setPlainValue(processor->parameters, "updateRate", 6.0f);
    // Each choice halves the sub-block: 512, 256, 128 and 64 samples last 10.7, 5.3, 2.7 and 1.3
    // ms. The next, 32 samples, lasts 0.67 ms and is switched off, as are all shorter ones.
    processor->prepareToPlay(48000.0, 512);
    auto& e = open();
    EXPECT_EQ(texts(),
              juce::StringArray("10.7 ms", "5.3 ms", "2.7 ms", "1.3 ms", off, off, off, off, off, off));
    // Item id 4 stands for parameter value 3. The fallback changes the parameter too, so the
    // processor and the list agree.
    EXPECT_EQ(e.updateRateCombo.getSelectedId(), 4);
    EXPECT_EQ(value("updateRate"), 3.0f);

    // A choice still allowed stays through a rebuild.
    processor->prepareToPlay(44100.0, 512);
    tick();
    EXPECT_EQ(e.updateRateCombo.getItemText(3), "1.5 ms");
    EXPECT_EQ(value("updateRate"), 3.0f);

    // 32 samples: nothing is longer than 1 ms; the choice is left alone.
    processor->prepareToPlay(48000.0, 32);
    tick();
    EXPECT_EQ(texts(), juce::StringArray(off, off, off, off, off, off, off, off, off, off));
    EXPECT_EQ(e.updateRateCombo.getSelectedId(), 4);
    EXPECT_EQ(value("updateRate"), 3.0f);
}

TEST_F(RotateEditor, APortTypedWithTrailingTextConnectsToItsNumberAndDisconnectsAgain)
{
    // 9001 is the port that the field shows at first. Another free port stands in when some other
    // program on the machine holds it.
    const int port = portIsFree(9001) ? 9001 : freePort();
    auto& e = open();
    EXPECT_EQ(e.portField.getText(), "9001");

    typePort(juce::String(port) + "abc");
    // The field accepts letters as typed. The number is taken from the leading digits only on
    // connecting, so "9001abc" means 9001.
    EXPECT_EQ(e.portField.getText(), juce::String(port) + "abc");
    clickOscConnect();

    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(processor->getOscBoundPort(), port);
    EXPECT_EQ(e.connectedPort, port);
    // The port is stored in the state beside the parameters, so it is saved with the session.
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), port);
    EXPECT_EQ(value("oscConnect"), 1.0f);
    EXPECT_EQ(e.oscConnectButton.getButtonText(), "Disconnect");
    EXPECT_EQ(e.oscStatusLabel.getText(), "Status: Connected to UDP port " + juce::String(port));
    EXPECT_EQ(e.oscStatusLabel.findColour(juce::Label::textColourId), juce::Colour(0xff008000));

    // OSC drives the angles: the dials are not the user's.
    tick();
    EXPECT_FALSE(e.yawSlider.isEnabled());
    EXPECT_FALSE(e.microCombo.isEnabled());
    EXPECT_TRUE(e.updateRateCombo.isEnabled());
    savePng(window->render(), renderFile("rotate-editor-osc-connected.png"));

    clickOscConnect();
    // -1 means that no port is bound.
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    EXPECT_EQ(value("oscConnect"), 0.0f);
    EXPECT_EQ(e.oscConnectButton.getButtonText(), "Connect");
    EXPECT_EQ(e.oscStatusLabel.getText(), "Status: Disconnected");
    tick();
    EXPECT_TRUE(e.yawSlider.isEnabled());
}

TEST_F(RotateEditor, PortsOutsideTheUdpRangeRaiseInvalidPortNumberAndConnectNothing)
{
    auto& e = open();
    // The cases are a number above 65535, zero, no digits at all, a negative number, and one too
    // long for an int, which must not wrap round into a valid port.
    for (const char* typed : {"70000", "0", "abc", "-5", "99999999999999999999"})
    {
        SCOPED_TRACE(typed);
        // Emptied on each pass, so the count of 1 below is for this attempt alone.
        alerts.clear();
        typePort(typed);
        clickOscConnect();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Invalid port number");
        EXPECT_EQ(alerts[0].message, "Error: you have entered an invalid UDP port number.");
        EXPECT_EQ(processor->getOscBoundPort(), -1);
        EXPECT_EQ(value("oscConnect"), 0.0f);
        EXPECT_EQ(e.oscStatusLabel.getText(), "Status: Disconnected");
    }
    // A refused port does not replace the stored one, which is still the default.
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), 9001);
}

TEST_F(RotateEditor, APortHeldByAnotherSocketRaisesAConnectionErrorAndStaysDisconnected)
{
    juce::DatagramSocket other(false);
    const int taken = freePort();
    // The socket holds the port until the end of the test, so the editor's attempt meets a port in
    // use.
    ASSERT_TRUE(other.bindToPort(taken));

    auto& e = open();
    typePort(juce::String(taken));
    clickOscConnect();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "OSC Connection error");
    EXPECT_EQ(alerts[0].message, "Error: could not connect to port " + juce::String(taken));
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    // The parameter has to go back to off. Left on, a saved session would try this connection
    // again when loaded.
    EXPECT_EQ(value("oscConnect"), 0.0f);

    // Checked after a tick as well, so the timer does not bring back a connected look after the
    // failure.
    tick();
    EXPECT_EQ(e.oscStatusLabel.getText(), "Status: Disconnected");
    EXPECT_EQ(e.oscStatusLabel.findColour(juce::Label::textColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(e.oscConnectButton.getButtonText(), "Connect");
    EXPECT_TRUE(e.yawSlider.isEnabled());
}

TEST_F(RotateEditor, TheAlertIsAnAsynchronousWindowThatWaitsForNobody)
{
    auto& e = open(false);
    typePort("70000");
    clickOscConnect(); // returns: no modal loop ran

    // The window is modal, but no nested message loop runs for it, which is why the test gets to
    // this line at all.
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Invalid port number");
    // A top-level window does not inherit the editor's look, so the alert has to be given it
    // explicitly.
    EXPECT_NE(dynamic_cast<zu::ZuLookAndFeel*>(&alert->getLookAndFeel()), nullptr);
    EXPECT_EQ(value("oscConnect"), 0.0f);
    savePng(renderComponent(*alert), renderFile("rotate-editor-alert.png"));

    // The editor and the processor go on while it is up.
    tick();
    EXPECT_EQ(e.oscStatusLabel.getText(), "Status: Disconnected");

    // JUCE completes the end of a modal state through the message queue, so the pending messages
    // are run before the check.
    alert->exitModalState(0);
    dispatchPendingMessages();
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F(RotateEditor, MessagesSentOverLoopbackAppearInTheOpenLog)
{
    const int port = freePort();
    auto& e = open();
    typePort(juce::String(port));
    clickOscConnect();
    ASSERT_EQ(processor->getOscBoundPort(), port);

    juce::OSCSender sender;
    ASSERT_TRUE(sender.connect("127.0.0.1", port));
    // Nothing is logged while the log is closed.
    ASSERT_TRUE(sender.send(juce::OSCMessage("/yaw", 5.0f)));
    // Delivery is not immediate, so the loop looks every 5 ms for at most half a second and stops
    // once the angle is there.
    for (int i = 0; i < 100 && value("yaw") != 5.0f; ++i)
    {
        juce::Thread::sleep(5);
        processor->writePendingAngles();
    }
    // The arrived angle proves that the message was handled while the log was closed. The empty
    // list below is therefore a message left out, not one still on its way.
    EXPECT_EQ(value("yaw"), 5.0f);

    input->click(centreIn(e, e.showMoreButton));
    ASSERT_TRUE(e.isLogOpen());
    tick();
    EXPECT_EQ(e.oscLog.getNumRows(), 0);

    ASSERT_TRUE(sender.send(juce::OSCMessage("/ypr", 10.0f, 20.5f, -30.25f)));
    juce::OSCMessage mixed("/note");
    mixed.addInt32(42);
    mixed.addString("left ear");
    ASSERT_TRUE(sender.send(mixed));
    // Seven rows are due: a header and three arguments, then a header and two. Each tick moves
    // what has arrived into the list, for up to a second.
    for (int i = 0; i < 200 && e.oscLog.getNumRows() < 7; ++i)
    {
        juce::Thread::sleep(5);
        tick();
    }

    ASSERT_EQ(e.oscLog.getNumRows(), 7);
    const juce::StringArray expected{
        "- osc message, address = '/ypr', 3 argument(s)",
        "    - float32     10",
        "    - float32     20.5",
        "    - float32     -30.25",
        "- osc message, address = '/note', 2 argument(s)",
        "    - int32       42",
        "    - string      left ear",
    };
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(e.oscLog.getLine(row), expected[row]) << row;

    const auto image = window->render();
    savePng(image, renderFile("rotate-editor-log-messages.png"));
    // The rows are drawn as well as stored: near-white text shows in the top 60 pixels of the
    // list.
    EXPECT_GT(countPixels(image, e.oscLog.getBounds().withHeight(60), nearOpaque(juce::Colours::white, 30)),
              100);

    // Clear empties it; closing the log empties it and stops the copies.
    input->click(centreIn(e, e.clearButton));
    dispatchPendingMessages();
    EXPECT_EQ(e.oscLog.getNumRows(), 0);
    // Clearing must not stop the logging. This message adds two new rows, its header and one
    // argument.
    ASSERT_TRUE(sender.send(juce::OSCMessage("/roll", 1.0f)));
    for (int i = 0; i < 200 && e.oscLog.getNumRows() < 2; ++i)
    {
        juce::Thread::sleep(5);
        tick();
    }
    EXPECT_EQ(e.oscLog.getNumRows(), 2);

    input->click(centreIn(e, e.showMoreButton));
    EXPECT_FALSE(e.isLogOpen());
    EXPECT_EQ(e.getWidth(), 300);
    EXPECT_EQ(e.oscLog.getNumRows(), 0);
    EXPECT_EQ(e.showMoreButton.getButtonText(), "Show More");
}

TEST_F(RotateEditor, ATimerTickThatFindsNothingNewAllocatesNothing)
{
    processor->prepareToPlay(48000.0, 512);
    auto& e = open();
    const int port = freePort();
    typePort(juce::String(port));
    clickOscConnect();
    input->click(centreIn(e, e.showMoreButton));
    // The new block size, the connection and the opened log each give the timer work once. This
    // pass uses that up, so the next has nothing to do.
    tick(); // takes in what changed

    AllocationGuard guard;
    // Called directly and not through tick(), whose message dispatch could allocate on its own
    // account.
    e.timerCallback();
    EXPECT_EQ(guard.allocations(), 0u);
}

// The same editor tests with a scripted head tracker that is already plugged in when the processor
// is constructed.
class RotateEditorWithTracker : public RotateEditor
{
protected:
    // Repeats the display check and does not call the base SetUp, because the device and its first
    // reading must be in place before the processor exists.
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        hid.devices = {{0x2341, 0x8036, L"EDTracker EDTracker2"}};
        hid.reads = {head(40.0f, 0.0f, 0.0f)}; // read by the constructor
        makeProcessor();
    }

    // An orientation in degrees as the tracker reports it.
    static ScriptedHidApi::Read head(float yaw, float pitch, float roll)
    {
        // The tracker counts the opposite way round, in 65536 steps from 0. For 40 degrees: -40
        // becomes 320, and 320 / 360 * 65535 rounds to 58253.
        const auto raw = [](float degrees)
        {
            float a = -degrees;
            if (a < 0.0f)
                a += 360.0f;
            return (unsigned int)std::lround(a / 360.0f * 65535.0f);
        };
        return ScriptedHidApi::angles(raw(yaw), raw(pitch), raw(roll));
    }

    void processBlockWithHeadAt(float yaw)
    {
        // One reading is scripted for one block. The angles reach the parameters only through
        // writePendingAngles(), so the block alone would leave them unchanged; the sound in it
        // does not matter.
        hid.reads = {head(yaw, 0.0f, 0.0f)};
        auto buffer = planeWave(zu::testing::directionFromDegrees(30, 0), 1, 512);
        process(buffer);
        processor->writePendingAngles();
    }
};

TEST_F(RotateEditorWithTracker, RezeroMakesTheHeadsCurrentOrientationTheZero)
{
    auto& e = open();
    // Open but not allowed: the light is off and the user has the dials.
    EXPECT_FALSE(e.trackerConnectButton.isEnabled());
    EXPECT_FALSE(e.trackerLight.getState());
    EXPECT_FALSE(e.rezeroButton.isEnabled());
    EXPECT_TRUE(e.yawSlider.isEnabled());

    input->click(centreIn(e, e.allowTrackerToggle));
    EXPECT_EQ(value("enableConnection"), 1.0f);
    hid.reads = {head(40.0f, 0.0f, 0.0f)};
    processor->prepareToPlay(48000.0, 512);
    tick();

    // The tracker drives: light on, Rezero and the update rate the user's,
    // the dials and the drift not.
    EXPECT_TRUE(e.trackerLight.getState());
    EXPECT_TRUE(e.rezeroButton.isEnabled());
    EXPECT_TRUE(e.updateRateCombo.isEnabled());
    EXPECT_FALSE(e.yawSlider.isEnabled());
    EXPECT_FALSE(e.microCombo.isEnabled());
    const auto image = window->render();
    savePng(image, renderFile("rotate-editor-tracker.png"));
    EXPECT_EQ(pixelAt(image, 150, 282), zu::accentBlue);

    // The head is turned 40 degrees left; Rezero there.
    hid.reads = {head(40.0f, 0.0f, 0.0f)};
    input->click(centreIn(e, e.rezeroButton));
    processBlockWithHeadAt(40.0f);
    // The raw yaw is still 40, so a value near 0 shows that the stored orientation is being
    // subtracted.
    EXPECT_NEAR(value("yaw"), 0.0f, 0.051f);
    EXPECT_NEAR(value("pitch"), 0.0f, 0.051f);
    EXPECT_NEAR(value("roll"), 0.0f, 0.051f);

    // 25 degrees further left: the field counter-turns by 25 to the right.
    processBlockWithHeadAt(65.0f);
    EXPECT_NEAR(value("yaw"), -25.0f, 0.051f);
    EXPECT_NEAR(value("pitch"), 0.0f, 0.051f);

    // Back where Rezero was pressed: zero again.
    processBlockWithHeadAt(40.0f);
    EXPECT_NEAR(value("yaw"), 0.0f, 0.051f);
}

TEST_F(RotateEditorWithTracker, ConnectOpensATrackerPluggedInAfterTheEditorOpened)
{
    hid.devices.clear();
    // The first processor opened the tracker in its constructor. A new one, made with the device
    // list empty, starts without it.
    makeProcessor();
    ASSERT_FALSE(processor->trackerOpen.load());

    auto& e = open();
    EXPECT_TRUE(e.trackerConnectButton.isEnabled());
    EXPECT_FALSE(e.rezeroButton.isEnabled());

    hid.devices = {{0x2341, 0x8036, L"EDTracker EDTracker2"}};
    input->click(centreIn(e, e.trackerConnectButton));
    EXPECT_TRUE(processor->trackerOpen.load());
    // Connecting also turns on the permission that the toggle controls, so one click is enough.
    EXPECT_EQ(value("enableConnection"), 1.0f);
    EXPECT_TRUE(e.rezeroButton.isEnabled());
    // Rezero is enabled by the click itself, but the Connect button is checked only after the
    // timer has seen the open tracker.
    tick();
    EXPECT_FALSE(e.trackerConnectButton.isEnabled());
}

TEST_F(RotateEditor, OpeningAndClosingTwentyTimesChangesNoParameterAndNoSample)
{
    // The twin gets the same settings and sound but never an editor, so any difference comes from
    // opening one. Its scripted device is declared first because the processor refers to it and
    // must be destroyed before it.
    ScriptedHidApi twinHid;
    AmbiRotateAudioProcessor twin(twinHid);
    for (auto* p : {processor.get(), &twin})
    {
        setPlainValue(p->parameters, "yaw", 30.0f);
        setPlainValue(p->parameters, "pitch", -12.5f);
        setPlainValue(p->parameters, "rollFlip", 1.0f);
        setPlainValue(p->parameters, "roll", 70.0f);
        // Choice 2 is 128 samples of 512, or 2.7 ms at 48 kHz. It is allowed, so the editor has no
        // reason to replace it.
        setPlainValue(p->parameters, "updateRate", 2.0f);
        setPlainValue(p->parameters, "microMovements", 3.0f);
        // The drift is random. The same seed gives both processors the same movements, without
        // which the outputs could not be compared.
        p->seedMicroMovements(1234);
        p->prepareToPlay(48000.0, 512);
    }
    const auto stateBefore = processor->parameters.copyState().createXml()->toString();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        auto& e = open();
        input->click(centreIn(e, e.showMoreButton));
        tick();
        tick();
        // The editor closes with its log still open, so closing must itself clear the processor's
        // logOpen flag, checked at the end.
        close();

        // Each round continues the wave where the last one stopped. Both processors carry their
        // state from block to block, so a disturbance in one round can still show in later ones.
        auto opened = planeWave(zu::testing::directionFromDegrees(20, 10), 7, 512, 512 * round);
        // Processing overwrites the buffer, so the twin needs its own copy of the input.
        auto unopened = opened;
        process(opened);
        juce::MidiBuffer midi;
        twin.processBlock(unopened, midi);
        // No tolerance: an editor must not alter even the last bit of a sample.
        ASSERT_EQ(largestDifference(opened, unopened), 0.0f);
    }

    EXPECT_EQ(processor->parameters.copyState().createXml()->toString(), stateBefore);
    EXPECT_FALSE(processor->logOpen.load());
    EXPECT_EQ(processor->getActiveEditor(), nullptr);
}

} // namespace
