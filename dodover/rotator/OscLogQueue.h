#pragma once

#include <juce_osc/juce_osc.h>

#include <array>
#include <optional>

namespace zu::rotator
{

/** Copies of received OSC messages on their way to the editor's log: 1024
    slots with the framework's AbstractFifo for the indices, so at most 1023
    wait at once; when full, new copies are dropped. Single producer (the OSC
    receiver thread), single consumer (the message thread). */
class OscLogQueue
{
public:
    static constexpr int capacity = 1024;

    /** Receiver thread. False when the queue was full and the copy dropped. */
    bool push(const juce::OSCMessage& message);

    /** Message thread: clears destination, then moves up to maxCount waiting
        messages into it in arrival order. */
    void pop(juce::OwnedArray<juce::OSCMessage>& destination, int maxCount);

    int getNumWaiting() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo{capacity};
    std::array<std::optional<juce::OSCMessage>, capacity> slots;
};

} // namespace zu::rotator
