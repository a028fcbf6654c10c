#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/SofaConversion.h"
#include "monitor/sofa/SofaHrtfRenderer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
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

/** Runs SOFA conversions on "SofaProcess" threads: each request starts one
    (detached) that converts the
    file (convertSofaToAmbisonicHrirs) with a renderer of its own, hands the
    outcome over and ends.

    A conversion owns everything it works on and is linked to the hand-over
    only while it is wanted: cancel() unlinks it, asks it to stop and returns
    at once (the editor never waits for it), stop() does the same and waits
    for it at most the given time (the processor's destruction waits at most
    stopWaitMs). A stopped conversion kills its reader program at once and
    ends at its next check, within milliseconds; it leaves no set and never
    touches the hand-over again. request(), takeFinished(), cancel() and
    stop() are for the message thread. */
class SofaConversionWorker final
{
public:
    SofaConversionWorker(SofaHandOver& handOver, const HrtfStorage& storage);
    ~SofaConversionWorker();

    /** Longest wait of the destructor for a conversion to stop. */
    static constexpr int stopWaitMs = 100;

    /** Hands a SOFA file to a new conversion. False, and nothing changes,
        while a conversion is requested, running or finished but not yet
        taken. */
    bool request(const juce::String& sofaPath);

    /** The outcome of a finished conversion, once: clears `sofaDone`.
        Nothing while no conversion has finished. */
    std::optional<SofaConversionOutcome> takeFinished();

    /** Abandons a conversion in progress without waiting and leaves the
        hand-over idle (result `stopped`), ready for a new request. */
    void cancel();

    /** cancel(), then waits up to the time-out for the conversion to end;
        true when none runs afterwards. */
    bool stop(int timeoutMilliseconds);

    /** A conversion of this worker is running. */
    bool isRunning() const;

    /** Which reader program conversions use (tests give stand-ins). */
    void setReaderSettings(const SofaReaderSettings& settings) { reader = settings; }

private:
    struct Conversion;

    SofaHandOver& handOver;
    HrtfStorage storage;
    SofaReaderSettings reader;
    std::shared_ptr<Conversion> current;

    JUCE_DECLARE_NON_COPYABLE(SofaConversionWorker)
};

} // namespace zu::monitor
