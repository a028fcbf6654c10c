/*
 * Passes message copies through a ring of optional slots: push() fills a free one, pop() moves the
 * message out and empties the slot. The temporary fifo scopes advance the indices only after their
 * lambda has run.
 */
#include "rotator/OscLogQueue.h"

namespace zu::rotator
{

bool OscLogQueue::push(const juce::OSCMessage& message)
{
    if (fifo.getFreeSpace() < 1)
        return false;

    fifo.write(1).forEach([this, &message](int index) { slots[(size_t)index] = message; });
    return true;
}

void OscLogQueue::pop(juce::OwnedArray<juce::OSCMessage>& destination, int maxCount)
{
    destination.clear();
    const int count = juce::jmin(juce::jmax(0, maxCount), fifo.getNumReady());
    fifo.read(count).forEach(
        [this, &destination](int index)
        {
            auto& slot = slots[(size_t)index];
            destination.add(new juce::OSCMessage(std::move(*slot)));
            slot.reset();
        });
}

} // namespace zu::rotator
