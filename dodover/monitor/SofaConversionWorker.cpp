/*
 * Runs SOFA conversions on a background thread and exchanges them with the message thread through
 * the shared hand-over. A request stores the path and raises a flag; run() picks it up, converts
 * and publishes the outcome; takeFinished() collects that and ends the thread. The next request
 * starts the thread again.
 */
#include "monitor/SofaConversionWorker.h"

namespace zu::monitor
{

namespace
{

constexpr int idleStopTimeoutMs = 2000;

} // namespace

SofaConversionWorker::SofaConversionWorker(SofaHandOver& h, const HrtfStorage& s)
    : Thread("SofaProcess"), handOver(h), storage(s)
{
}

SofaConversionWorker::~SofaConversionWorker()
{
    // The thread must end before the renderer it uses is destroyed.
    stop();
}

bool SofaConversionWorker::request(const juce::String& sofaPath)
{
    if (handOver.sofaRequest.load() || handOver.sofaBusy.load() || handOver.sofaDone.load())
        return false;

    {
        const juce::ScopedLock lock(handOver.sofaPathLock);
        handOver.customSofaPath = sofaPath;
    }
    handOver.sofaResult.store(SofaHandOver::resultPending);
    handOver.sofaRequest.store(true);

    if (!isThreadRunning() && !startThread(Priority::highest))
    {
        // Withdrawn so that a failed start does not block later requests.
        handOver.sofaRequest.store(false);
        return false;
    }
    notify();
    return true;
}

std::optional<SofaConversionOutcome> SofaConversionWorker::takeFinished()
{
    if (!handOver.sofaDone.load())
        return std::nullopt;

    SofaConversionOutcome outcome;
    {
        const juce::ScopedLock lock(handOver.sofaPathLock);
        outcome = handOver.sofaOutcome;
    }
    stopThread(idleStopTimeoutMs);
    handOver.sofaDone.store(false);
    return outcome;
}

void SofaConversionWorker::cancel()
{
    // The worker must have ended before the reset below, or it could store its own result over it.
    stop();
    {
        const juce::ScopedLock lock(handOver.sofaPathLock);
        handOver.sofaOutcome = {};
    }
    handOver.sofaRequest.store(false);
    handOver.sofaResult.store((int)SofaConversionResult::stopped);
    handOver.sofaBusy.store(false);
    handOver.sofaDone.store(false);
}

bool SofaConversionWorker::stop(int timeoutMilliseconds)
{
    // stopThread wakes the idle wait as well.
    return stopThread(timeoutMilliseconds);
}

void SofaConversionWorker::run()
{
    while (!threadShouldExit())
    {
        // resultPending and sofaRejected are both -1, so the result alone cannot show waiting
        // work; the request flag decides.
        if (!(handOver.sofaRequest.load() && handOver.sofaResult.load() == SofaHandOver::resultPending))
        {
            wait(-1);
            continue;
        }

        // Busy rises before the request falls, so request() cannot find both down during the
        // pickup.
        handOver.sofaBusy.store(true);
        handOver.sofaRequest.store(false);
        juce::String path;
        {
            const juce::ScopedLock lock(handOver.sofaPathLock);
            path = handOver.customSofaPath;
        }

        const auto outcome =
            convertSofaToAmbisonicHrirs(renderer, storage, path, [this] { return threadShouldExit(); });
        {
            const juce::ScopedLock lock(handOver.sofaPathLock);
            handOver.sofaOutcome = outcome;
        }
        handOver.sofaResult.store((int)outcome.result);
        // Busy stays raised on this path until cancel() lowers it.
        if (threadShouldExit())
            return;
        handOver.sofaBusy.store(false);
        handOver.sofaDone.store(true);
    }
}

} // namespace zu::monitor
