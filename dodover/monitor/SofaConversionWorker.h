#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/SofaConversion.h"
#include "monitor/sofa/SofaHrtfRenderer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

namespace zu::monitor
{

/** What the HRTF manager (message thread) and the SOFA conversion worker
    share. The manager raises a request only while none is pending, running
    or unacknowledged: path first, then `sofaResult` = resultPending, then
    `sofaRequest`. The worker sets `sofaBusy` while it converts, then stores
    the outcome and `sofaResult` (a SofaConversionResult) and raises
    `sofaDone`. The flags are atomics; the path and the outcome are guarded
    by `sofaPathLock`, held only to copy them. */
struct SofaHandOver
{
    static constexpr int resultPending = -1;

    std::atomic<bool> sofaRequest{false};
    std::atomic<int> sofaResult{resultPending};
    std::atomic<bool> sofaBusy{false};
    std::atomic<bool> sofaDone{false};

    juce::CriticalSection sofaPathLock;
    juce::String customSofaPath;
    SofaConversionOutcome sofaOutcome;
};

/** The "SofaProcess" thread: converts the requested SOFA file into a stored
    HRIR set (convertSofaToAmbisonicHrirs) with a renderer of its own.

    Started by the first request; while idle it waits on its event, so it
    costs nothing until the next request wakes it. Asked to stop (stop(),
    the destructor) it ends at once when idle and at the conversion's next
    check (between two virtual loudspeakers, or after the SOFA file's load
    at one rate) when converting; a stopped conversion leaves no set.
    request(), takeFinished() and cancel() are for the message thread. */
class SofaConversionWorker final : private juce::Thread
{
public:
    SofaConversionWorker(SofaHandOver& handOver, const HrtfStorage& storage);
    ~SofaConversionWorker() override;

    /** Hands a SOFA file to the worker and wakes it (starting it when it is
        not running). False, and nothing changes, while a conversion is
        requested, running or finished but not yet taken. */
    bool request(const juce::String& sofaPath);

    /** The outcome of a finished conversion, once: clears `sofaDone` and
        stops the idle thread (waiting up to two seconds). Nothing while no
        conversion has finished. */
    std::optional<SofaConversionOutcome> takeFinished();

    /** Stops the thread, abandoning a conversion in progress, and leaves the
        hand-over idle (result `stopped`), ready for a new request. */
    void cancel();

    /** Asks the thread to end and waits until it has (forever for a
        negative time-out); true when it is not running afterwards. */
    bool stop(int timeoutMilliseconds = -1);

    bool isRunning() const { return isThreadRunning(); }

private:
    void run() override;

    SofaHandOver& handOver;
    const HrtfStorage& storage;
    SofaHrtfRenderer renderer{44100.0}; // prepared for each rate by the conversion

    JUCE_DECLARE_NON_COPYABLE(SofaConversionWorker)
};

} // namespace zu::monitor
