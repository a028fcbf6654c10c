/*
 * Checks how head angles are read out of an OSC message, and the bounded queue that holds messages
 * for a log. readOscAngles() gives an optional value each for yaw, pitch and roll, empty where the
 * message supplies none. The queue tests number their messages, so a lost, repeated or reordered
 * one shows up as a wrong argument.
 */
#include "rotator/OscAngleMessages.h"
#include "rotator/OscLogQueue.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using zu::wrapDegrees;
using zu::rotator::readOscAngles;

TEST(OscAngles, WrapIntoTheHalfOpenCircle)
{
    struct Case
    {
        float in, out;
    };
    // The result lies in [-180, 180), so 180 itself becomes -180. -725 needs two turns: -725 + 720
    // = -5.
    for (const auto& c :
         {Case{190.0f, -170.0f}, Case{-180.0f, -180.0f}, Case{180.0f, -180.0f}, Case{540.0f, -180.0f},
          Case{-190.0f, 170.0f}, Case{0.0f, 0.0f}, Case{179.9f, 179.9f}, Case{-725.0f, -5.0f}})
        EXPECT_NEAR(wrapDegrees(c.in), c.out, 1e-4) << c.in;
}

TEST(OscAngles, ReadTheAddressesAndArgumentsOfTheProtocol)
{
    struct Expect
    {
        std::optional<float> yaw, pitch, roll;
    };
    const auto check = [](const juce::OSCMessage& m, Expect e)
    {
        const auto a = readOscAngles(m);
        const auto text =
            m.getAddressPattern().toString() + " with " + juce::String(m.size()) + " argument(s)";
        EXPECT_EQ(a.yaw, e.yaw) << text;
        EXPECT_EQ(a.pitch, e.pitch) << text;
        EXPECT_EQ(a.roll, e.roll) << text;
    };
    using juce::OSCMessage;

    // The triple needs three floats, and integers are not converted. Upper case and a leading path
    // part are accepted.
    check(OSCMessage("/ypr", 10.0f, 20.0f, 30.0f), {10.0f, 20.0f, 30.0f});
    check(OSCMessage("/head/YPR", 1.0f, 2.0f, 3.0f), {1.0f, 2.0f, 3.0f});
    check(OSCMessage("/ypr", 1.0f, 2.0f), {});
    check(OSCMessage("/ypr", 1, 2, 3), {});
    check(OSCMessage("/yaw", 190.0f), {-170.0f, {}, {}});
    // A single value sets a single angle, so of the two names in this address only the first gets
    // it.
    check(OSCMessage("/pitchroll", 7.0f), {{}, 7.0f, {}});
    check(OSCMessage("/yawpitch", 8.0f), {8.0f, {}, {}});
    check(OSCMessage("/Roll", -5.0f), {{}, {}, -5.0f});
    check(OSCMessage("/yaw", 1.0f, 2.0f), {});
    check(OSCMessage("/yaw", 12), {});
    check(OSCMessage("/yaw", juce::String("12")), {});
    check(OSCMessage("/yaw"), {});
    check(OSCMessage("/tilt", 3.0f), {});
}

TEST(OscAngles, NonFiniteValuesAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(readOscAngles(juce::OSCMessage("/yaw", nan)).any());
    EXPECT_FALSE(readOscAngles(juce::OSCMessage("/roll", -inf)).any());
    // One non-finite value discards the whole triple, not just its own angle.
    EXPECT_FALSE(readOscAngles(juce::OSCMessage("/ypr", 1.0f, nan, 3.0f)).any());
}

juce::OSCMessage numbered(int i)
{
    return juce::OSCMessage("/yaw", (float)i);
}

TEST(OscLogQueue, Holds1023MessagesAndDropsTheRest)
{
    zu::rotator::OscLogQueue queue;
    int accepted = 0;
    for (int i = 0; i < 2000; ++i)
        accepted += queue.push(numbered(i)) ? 1 : 0;
    // The messages popped below are 0 to 1022, so a full queue refuses the new message and keeps
    // the old ones.
    EXPECT_EQ(accepted, 1023);

    juce::OwnedArray<juce::OSCMessage> taken;
    queue.pop(taken, 5000);
    ASSERT_EQ(taken.size(), 1023);
    for (int i = 0; i < taken.size(); ++i)
        ASSERT_EQ((*taken[i])[0].getFloat32(), (float)i);
    EXPECT_EQ(queue.getNumWaiting(), 0);
}

TEST(OscLogQueue, KeepsOrderAcrossManyPassesThroughItsSlots)
{
    zu::rotator::OscLogQueue queue;
    juce::OwnedArray<juce::OSCMessage> taken;
    int next = 0, expected = 0;
    // Eight rounds of 700 push 5600 messages, more than five times the capacity, so slots are
    // reused. Each round empties the queue in two pops, 650 + 50, since leftovers would pile up
    // until a push failed.
    while (next < 5000)
    {
        for (int k = 0; k < 700; ++k)
            ASSERT_TRUE(queue.push(numbered(next++)));
        queue.pop(taken, 650);
        for (auto* m : taken)
            ASSERT_EQ((*m)[0].getFloat32(), (float)expected++);
        queue.pop(taken, 50);
        for (auto* m : taken)
            ASSERT_EQ((*m)[0].getFloat32(), (float)expected++);
    }
    EXPECT_EQ(expected, next);
}

TEST(OscLogQueue, PopsNoMoreThanAskedNorMoreThanWaiting)
{
    zu::rotator::OscLogQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.push(numbered(i));
    juce::OwnedArray<juce::OSCMessage> taken;
    // pop() replaces the contents of the array instead of appending, so this entry must be gone
    // afterwards. The array owns it and deletes it.
    taken.add(new juce::OSCMessage("/stale"));
    queue.pop(taken, 4);
    EXPECT_EQ(taken.size(), 4);
    EXPECT_EQ((*taken[0])[0].getFloat32(), 0.0f);
    queue.pop(taken, 100);
    EXPECT_EQ(taken.size(), 6);
    // Asking for none still clears the six messages of the previous pop.
    queue.pop(taken, 0);
    EXPECT_EQ(taken.size(), 0);
}

} // namespace
