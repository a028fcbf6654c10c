#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace zu::delay
{

/** Hands the memory of one tap's delay line between the audio thread and the
    message thread, so that the audio thread never allocates or frees it.

    Audio side: ask() when the tap needs memory, collect() it once delivered,
    retire() memory the tap gives up. Message side: deliver() to a tap that
    asked, disposeRetired() to free what was given up. Every call is
    lock-free and allocates nothing, but deliver(), which makes the memory.
    One thread per side at a time. A request is served once: the message side
    delivers only while a request waits, and the audio side asks again only
    after it has collected, so no memory is made that nobody takes. One
    retired memory waits at a time: the audio side retires only when
    canRetire(). empty() frees both slots and forgets a request; call it only
    while neither side uses the box (the owner's preparation). The box frees
    what it still holds when destroyed. */
template <typename Memory>
class LineMailbox
{
public:
    LineMailbox() = default;
    LineMailbox(const LineMailbox&) = delete;
    LineMailbox& operator=(const LineMailbox&) = delete;
    ~LineMailbox() { empty(); }

    // Audio side.

    void ask() noexcept
    {
        if (state.load(std::memory_order_acquire) == idle)
            state.store(asked, std::memory_order_release);
    }

    /** The delivered memory, or none yet. */
    std::unique_ptr<Memory> collect() noexcept
    {
        if (state.load(std::memory_order_acquire) != delivered)
            return {};
        std::unique_ptr<Memory> memory(parcel.exchange(nullptr, std::memory_order_acq_rel));
        state.store(idle, std::memory_order_release);
        return memory;
    }

    bool canRetire() const noexcept { return retired.load(std::memory_order_acquire) == nullptr; }

    void retire(std::unique_ptr<Memory> memory) noexcept
    {
        jassert(canRetire());
        retired.store(memory.release(), std::memory_order_release);
    }

    // Message side.

    bool isAsked() const noexcept { return state.load(std::memory_order_acquire) == asked; }

    /** Makes memory with make() and delivers it, when the audio side asked. */
    template <typename Make>
    void deliver(Make&& make)
    {
        if (!isAsked())
            return;
        parcel.store(make().release(), std::memory_order_release);
        state.store(delivered, std::memory_order_release);
    }

    void disposeRetired() { delete retired.exchange(nullptr, std::memory_order_acq_rel); }

    // Neither side.

    void empty()
    {
        delete parcel.exchange(nullptr);
        delete retired.exchange(nullptr);
        state.store(idle);
    }

private:
    enum State
    {
        idle,      // the audio side may ask
        asked,     // the message side may deliver
        delivered, // the audio side may collect
    };

    // Each state is left by one side only: idle and delivered by the audio
    // side, asked by the message side.
    std::atomic<int> state{idle};
    std::atomic<Memory*> parcel{nullptr};
    std::atomic<Memory*> retired{nullptr};
};

} // namespace zu::delay
