#include "delay/LineMailbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using zu::delay::LineMailbox;

// Memory that counts how many of it exist.
struct Counted
{
    static inline std::atomic<int> alive{0};
    explicit Counted(int n) : serial(n) { ++alive; }
    ~Counted() { --alive; }
    int serial;
};

TEST(LineMailbox, DeliversOnlyWhatWasAskedForAndFreesWhatWasRetired)
{
    {
        LineMailbox<Counted> box;
        int made = 0;
        const auto make = [&] { return std::make_unique<Counted>(++made); };

        box.deliver(make);
        EXPECT_EQ(made, 0) << "nobody asked";
        EXPECT_EQ(box.collect(), nullptr);

        box.ask();
        box.ask(); // asking twice is one request
        box.deliver(make);
        box.deliver(make);
        EXPECT_EQ(made, 1);

        auto memory = box.collect();
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->serial, 1);
        EXPECT_EQ(box.collect(), nullptr);

        EXPECT_TRUE(box.canRetire());
        box.retire(std::move(memory));
        EXPECT_FALSE(box.canRetire());
        EXPECT_EQ(Counted::alive.load(), 1);
        box.disposeRetired();
        EXPECT_EQ(Counted::alive.load(), 0);
        EXPECT_TRUE(box.canRetire());

        // What the box holds when it goes is freed with it.
        box.ask();
        box.deliver(make);
        box.retire(std::make_unique<Counted>(0));
        EXPECT_EQ(Counted::alive.load(), 2);
    }
    EXPECT_EQ(Counted::alive.load(), 0);
}

// An audio side that keeps taking memory and giving it up, and a message
// side that keeps serving: every memory made is collected once and freed
// once, and there are never more than the three the protocol allows (one
// held, one delivered, one retired).
TEST(LineMailbox, TwoThreadsNeverMakeMemoryNobodyTakes)
{
    {
        LineMailbox<Counted> box;
        std::atomic<bool> done{false};
        std::atomic<int> made{0}, mostAlive{0};

        std::thread messageSide(
            [&]
            {
                while (!done.load())
                {
                    box.deliver([&] { return std::make_unique<Counted>(++made); });
                    mostAlive.store(std::max(mostAlive.load(), Counted::alive.load()));
                    box.disposeRetired();
                }
            });

        int collected = 0, lastSerial = 0;
        bool inOrder = true;
        std::unique_ptr<Counted> held;
        while (collected < 20000)
        {
            if (held == nullptr)
            {
                if ((held = box.collect()) != nullptr)
                {
                    ++collected;
                    inOrder = inOrder && held->serial == lastSerial + 1;
                    lastSerial = held->serial;
                }
                else
                {
                    box.ask();
                }
            }
            else if (box.canRetire())
            {
                box.retire(std::move(held));
            }
        }
        done.store(true);
        messageSide.join();

        EXPECT_EQ(made.load(), collected);
        EXPECT_TRUE(inOrder);
        EXPECT_LE(mostAlive.load(), 3);
    }
    EXPECT_EQ(Counted::alive.load(), 0);
}

} // namespace
