/*
 * Sends real OSC messages over the loopback interface to a processor and checks which angles reach
 * its parameters, when a port is bound or given up, and what is queued for the log. Each test
 * starts connected to a free port. Messages arrive on their own time and leave pending angles,
 * which writePendingAngles() moves into the parameters, so the tests poll with that call. To show
 * that something was ignored, they send a later message known to work and wait for it.
 */
#include "rotator/tests/RotatorTestSupport.h"

#include <limits>

namespace
{

using namespace zu::rotator;
using namespace zu::rotator::testing;

// A UDP port nobody holds right now.
int freePort()
{
    // The system picks the port, and the probe lets go of it on return, so the processor can bind
    // it.
    juce::DatagramSocket probe(false);
    probe.bindToPort(0);
    return probe.getBoundPort();
}

class RotateOsc : public RotatorProcessorTest
{
protected:
    void SetUp() override
    {
        RotatorProcessorTest::SetUp();
        port = freePort();
        ASSERT_GT(port, 0);
        // The receiver is bound before the sender is used, since UDP does not keep a datagram for
        // a port that nobody has opened.
        ASSERT_TRUE(processor->connectOsc(port));
        ASSERT_TRUE(sender.connect("127.0.0.1", port));
    }

    // Sends, then lets the message thread take the angles until `arrived` holds.
    template <typename Condition>
    bool sendAndWait(const juce::OSCMessage& message, Condition arrived)
    {
        if (!sender.send(message))
            return false;
        return waitFor(arrived);
    }

    template <typename Condition>
    bool waitFor(Condition arrived)
    {
        // At most 400 rounds of 5 ms, about two seconds. The pending angles are written before
        // each check, because the condition reads parameters.
        for (int i = 0; i < 400; ++i)
        {
            processor->writePendingAngles();
            if (arrived())
                return true;
            juce::Thread::sleep(5);
        }
        return false;
    }

    // A message that moves the roll to a new value: once it is seen, every
    // message sent before it has been handled.
    bool marker(float roll)
    {
        // The value must differ from the current roll. Otherwise the first check passes before the
        // message has arrived and proves nothing about those before it.
        return sendAndWait(juce::OSCMessage("/roll", roll),
                           [&] { return std::abs(get("roll") - roll) < 1e-3f; });
    }

    int port = 0;
    juce::OSCSender sender;
};

TEST_F(RotateOsc, BindsTheRequestedPortAndStoresIt)
{
    EXPECT_EQ(processor->getOscBoundPort(), port);
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), port);
}

TEST_F(RotateOsc, YawPitchRollMessagesMoveTheParameters)
{
    ASSERT_TRUE(
        sendAndWait(juce::OSCMessage("/ypr", 10.0f, 20.0f, 30.0f), [&] { return get("roll") == 30.0f; }));
    EXPECT_EQ(get("yaw"), 10.0f);
    EXPECT_EQ(get("pitch"), 20.0f);

    // The angle counts by the last part of the address, so a prefix such as /head is accepted. 190
    // wraps to 190 - 360 = -170.
    ASSERT_TRUE(sendAndWait(juce::OSCMessage("/head/yaw", 190.0f), [&] { return get("yaw") == -170.0f; }));
    ASSERT_TRUE(sendAndWait(juce::OSCMessage("/pitch", -33.5f), [&] { return get("pitch") == -33.5f; }));
}

TEST_F(RotateOsc, MalformedAndNonFiniteMessagesAreIgnored)
{
    ASSERT_TRUE(sendAndWait(juce::OSCMessage("/ypr", 1.0f, 2.0f, 3.0f), [&] { return get("roll") == 3.0f; }));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Too few or too many arguments, integers or text where floats belong, and values that are not
    // finite. One bad angle spoils the whole /ypr message: the 60 and 70 after the NaN are not
    // used.
    for (const auto& m :
         {juce::OSCMessage("/ypr", 50.0f, 60.0f), juce::OSCMessage("/ypr", 50, 60, 70),
          juce::OSCMessage("/yaw", 50.0f, 60.0f), juce::OSCMessage("/yaw", juce::String("50")),
          juce::OSCMessage("/yaw", nan), juce::OSCMessage("/ypr", nan, 60.0f, 70.0f),
          juce::OSCMessage("/pitch", std::numeric_limits<float>::infinity())})
        ASSERT_TRUE(sender.send(m));
    ASSERT_TRUE(marker(-7.0f));

    // Yaw and pitch keep the first message's values. Roll is not compared, because the marker has
    // moved it.
    EXPECT_EQ(get("yaw"), 1.0f);
    EXPECT_EQ(get("pitch"), 2.0f);

    // The rotation stays finite.
    processor->prepareToPlay(48000.0, 256);
    auto buffer = planeWave(zu::testing::directionFromDegrees(10, 10), 7, 256);
    process(buffer);
    // Order 7 has (7 + 1) squared = 64 channels. One NaN in the rotation would spread into the
    // samples.
    for (int ch = 0; ch < 64; ++ch)
        for (int s = 0; s < 256; ++s)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, s)));
}

TEST_F(RotateOsc, NestedBundlesAreTakenApart)
{
    juce::OSCBundle inner;
    inner.addElement(juce::OSCMessage("/roll", 5.0f));
    juce::OSCBundle outer;
    outer.addElement(juce::OSCMessage("/yaw", -20.0f));
    outer.addElement(inner);
    ASSERT_TRUE(sender.send(outer));
    // Both angles are awaited together, so the test does not depend on which element is taken
    // first.
    ASSERT_TRUE(waitFor([&] { return get("roll") == 5.0f && get("yaw") == -20.0f; }));
}

TEST_F(RotateOsc, APortHeldElsewhereIsAFailureNotAConnection)
{
    // A socket with port reuse on, as JUCE makes them, holds a port.
    juce::DatagramSocket other(false);
    const int taken = freePort();
    ASSERT_TRUE(other.bindToPort(taken));

    EXPECT_FALSE(processor->connectOsc(taken));
    // The failed attempt also ends the connection made in SetUp. The stored port stays the last
    // one that worked.
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), port);

    // Nor can a second rotator share a port the first one holds.
    ASSERT_TRUE(processor->connectOsc(port));
    ScriptedHidApi otherHid;
    AmbiRotateAudioProcessor second(otherHid);
    EXPECT_FALSE(second.connectOsc(port));
    EXPECT_EQ(second.getOscBoundPort(), -1);
}

TEST_F(RotateOsc, PortsOutsideTheUdpRangeAreNotBound)
{
    // 0 and 65536 lie just outside the valid range of 1 to 65535, where a wrong comparison would
    // show.
    for (int bad : {0, -1, 65536, 70000})
    {
        EXPECT_FALSE(processor->connectOsc(bad)) << bad;
        EXPECT_EQ(processor->getOscBoundPort(), -1);
    }
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), port);
}

TEST_F(RotateOsc, DisconnectingStopsTheMessages)
{
    ASSERT_TRUE(processor->disconnectOsc());
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    sender.send(juce::OSCMessage("/yaw", 44.0f));
    // There is no arrival to wait for, so a fixed pause gives a message ample time to come through
    // if anything still listened.
    juce::Thread::sleep(100);
    processor->writePendingAngles();
    EXPECT_EQ(get("yaw"), 0.0f);
}

TEST_F(RotateOsc, LoadingAStateWithOscOnReconnectsToItsPort)
{
    set("oscConnect", 1.0f);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // The port is released before the new processor appears, so a bound port after the load can
    // only come from the loaded state.
    ASSERT_TRUE(processor->disconnectOsc());
    makeProcessor(); // the old one is gone, and the port with it
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(processor->getOscBoundPort(), port);
    ASSERT_TRUE(sendAndWait(juce::OSCMessage("/yaw", 12.0f), [&] { return get("yaw") == 12.0f; }));

    // A rejected block reconnects as well, OSC being on.
    const char junk[] = "not a state block";
    processor->disconnectOsc();
    // The block cannot be read, so the current settings stay. As oscConnect is still on, the port
    // is bound again.
    processor->setStateInformation(junk, (int)sizeof(junk));
    EXPECT_EQ(processor->getOscBoundPort(), port);
}

TEST_F(RotateOsc, LoadingAStateWithOscOffBindsNothingAndKeepsThePort)
{
    set("oscConnect", 0.0f);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    ASSERT_TRUE(processor->disconnectOsc());
    makeProcessor();
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(processor->getOscBoundPort(), -1);
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), port);

    // The port stays free for other programs.
    juce::DatagramSocket other(false);
    // With reuse off this bind succeeds only if nobody holds the port, which is stricter than
    // asking the processor.
    other.setEnablePortReuse(false);
    EXPECT_TRUE(other.bindToPort(port));

    // And a load with OSC off ends a connection the instance held.
    other.shutdown();
    ASSERT_TRUE(processor->connectOsc(port));
    const char junk[] = "not a state block";
    processor->setStateInformation(junk, (int)sizeof(junk));
    EXPECT_EQ(processor->getOscBoundPort(), -1);
}

TEST_F(RotateOsc, TheLogTakesCopiesOnlyWhileAnEditorShowsIt)
{
    processor->oscMessageReceived(juce::OSCMessage("/yaw", 1.0f));
    // The flag alone is not enough: without an editor nobody would empty the queue.
    processor->logOpen = true;
    processor->oscMessageReceived(juce::OSCMessage("/yaw", 2.0f)); // no editor yet
    EXPECT_EQ(processor->pendingLogMessages.load(), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);

    // A burst with the editor's timer stalled: the first 1023 are queued, the
    // parameters follow every message.
    for (int i = 0; i < 2000; ++i)
        processor->oscMessageReceived(juce::OSCMessage("/yaw", (float)(i % 300) - 150.0f));
    // The counter includes the messages for which the queue had no room.
    EXPECT_EQ(processor->pendingLogMessages.load(), 2000);
    juce::OwnedArray<juce::OSCMessage> log;
    processor->popOscLogMessages(log, 5000);
    // When full, the queue turns away new messages and keeps the old, so the entries are the first
    // 1023 without gaps.
    ASSERT_EQ(log.size(), 1023);
    for (int i = 0; i < log.size(); ++i)
        ASSERT_EQ((*log[i])[0].getFloat32(), (float)(i % 300) - 150.0f);
    processor->writePendingAngles();
    // The last message has i = 1999: 1999 % 300 = 199, less 150 gives 49. Angles do not pass
    // through the log's queue, so none is lost.
    EXPECT_EQ(get("yaw"), (float)(1999 % 300) - 150.0f);

    // Real messages arrive in the log in order.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sender.send(juce::OSCMessage("/test/log", (float)i)));
    ASSERT_TRUE(marker(9.0f));
    processor->popOscLogMessages(log, 100);
    // Five test messages and the marker. The array held 1023 entries before, so each call replaces
    // its contents and does not add to them.
    ASSERT_EQ(log.size(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((*log[i])[0].getFloat32(), (float)i);
    EXPECT_EQ(log[5]->getAddressPattern().toString(), "/roll");

    processor->logOpen = false;
    // The editor is destroyed here, before the fixture destroys the processor it belongs to.
    editor.reset();
}

} // namespace
