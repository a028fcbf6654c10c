#include "monitor/SofaConversionWorker.h"

#include <system_error>
#include <thread>

namespace zu::monitor
{

struct SofaConversionWorker::Conversion
{
    Conversion(SofaHandOver& h, HrtfStorage s, juce::String p, SofaReaderSettings r)
        : storage(std::move(s)), path(std::move(p)), reader(std::move(r)), handOver(&h)
    {
    }

    void run()
    {
        juce::Thread::setCurrentThreadName("SofaProcess");
        {
            const std::scoped_lock lock(link);
            if (handOver != nullptr)
            {
                handOver->sofaBusy.store(true);
                handOver->sofaRequest.store(false);
            }
        }

        {
            SofaHrtfRenderer renderer(44100.0); // prepared for each rate by the conversion
            const auto outcome = convertSofaToAmbisonicHrirs(
                renderer, storage, path, [this] { return stopRequested.load(std::memory_order_relaxed); },
                reader);

            const std::scoped_lock lock(link);
            if (handOver != nullptr)
            {
                {
                    const juce::ScopedLock pathLock(handOver->sofaPathLock);
                    handOver->sofaOutcome = outcome;
                }
                handOver->sofaResult.store((int)outcome.result);
                handOver->sofaBusy.store(false);
                handOver->sofaDone.store(true);
            }
        }
        running.store(false);
        finished.signal();
    }

    // Unlinks the conversion and asks it to stop.
    void abandon()
    {
        {
            const std::scoped_lock lock(link);
            handOver = nullptr;
        }
        stopRequested.store(true);
    }

    const HrtfStorage storage;
    const juce::String path;
    const SofaReaderSettings reader;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{true};
    juce::WaitableEvent finished{true};

    std::mutex link;
    SofaHandOver* handOver; // nullptr once abandoned
};

SofaConversionWorker::SofaConversionWorker(SofaHandOver& h, const HrtfStorage& s) : handOver(h), storage(s) {}

SofaConversionWorker::~SofaConversionWorker()
{
    stop(stopWaitMs);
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

    auto conversion = std::make_shared<Conversion>(handOver, storage, sofaPath, reader);
    // The thread keeps the conversion alive for as long as it runs. A thread
    // of the standard library's, detached: the framework's self-deleting
    // thread can free its own lock before the starting thread has released
    // it when its work ends at once. (Linux gives a thread of ordinary
    // scheduling no higher priority than this.)
    try
    {
        std::thread([conversion] { conversion->run(); }).detach();
    }
    catch (const std::system_error&)
    {
        handOver.sofaRequest.store(false);
        return false;
    }
    current = std::move(conversion);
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
    // Its thread ends right after handing the outcome over.
    if (current != nullptr)
        current->finished.wait(stopWaitMs);
    current.reset();
    handOver.sofaDone.store(false);
    return outcome;
}

void SofaConversionWorker::cancel()
{
    if (current != nullptr)
        current->abandon();
    current.reset(); // its thread ends on its own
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
    auto conversion = current;
    cancel();
    return conversion == nullptr || conversion->finished.wait(timeoutMilliseconds);
}

bool SofaConversionWorker::isRunning() const
{
    return current != nullptr && current->running.load();
}

} // namespace zu::monitor
