#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace zu::rotator
{

enum class Axis
{
    yaw,
    pitch,
    roll
};

/** Hands angles from the audio and OSC threads to the message thread, one
    slot per axis: a newer value replaces one not yet taken. post() is
    wait-free (two atomic stores); take() runs on the message thread only. */
class AngleMailbox
{
public:
    void post(Axis axis, float degrees) noexcept
    {
        auto& slot = slots[(std::size_t)axis];
        slot.value.store(degrees, std::memory_order_relaxed);
        slot.pending.store(true, std::memory_order_release);
    }

    /** Calls write(axis, value) for every axis with a value waiting. */
    template <typename Fn>
    void take(Fn&& write)
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].pending.exchange(false, std::memory_order_acquire))
                write((Axis)i, slots[i].value.load(std::memory_order_relaxed));
    }

    bool isPending(Axis axis) const noexcept
    {
        return slots[(std::size_t)axis].pending.load(std::memory_order_acquire);
    }

private:
    struct Slot
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> pending{false};
    };
    std::array<Slot, 3> slots;
};

} // namespace zu::rotator
