#pragma once

#include "monitor/editor/Rera2zozadeAudioProcessorEditor.h"
#include "monitor/tests/MonitorTestSupport.h"

#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"
#include "zu/testing/UserInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <thread>

namespace zu::monitor::testing
{

/** What the user picks in the SOFA file dialogs the editor opens: the files
    in turn, an invalid file standing for "cancelled". */
struct PickedFiles
{
    std::deque<juce::File> next;
    int dialogsOpened = 0;
};

/** The dialog replaced: answers through the message loop, as a dialog
    does, with the next picked file; never once it is gone. */
class PickingFileChooser final : public SofaFileChooser
{
public:
    explicit PickingFileChooser(std::shared_ptr<PickedFiles> files) : picks(std::move(files)) {}

    void choose(Callback chosen) override
    {
        ++picks->dialogsOpened;
        juce::File file;
        if (!picks->next.empty())
        {
            file = picks->next.front();
            picks->next.pop_front();
        }
        juce::MessageManager::callAsync(
            [alive = std::weak_ptr<bool>(alive), chosen, file]
            {
                if (!alive.expired())
                    chosen(file);
            });
    }

private:
    std::shared_ptr<PickedFiles> picks;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

/** `samples` of noise from one direction encoded to order 3, on the 64
    channels of the monitor's bus. */
inline juce::AudioBuffer<float> orderThreeNoise(int samples, std::uint32_t seed = 11)
{
    juce::AudioBuffer<float> noise(1, samples);
    zu::testing::fillNoise(noise, 0.25f, seed);
    return encodePlaneWave(noise, 64, 3, 40.0, 10.0);
}

/** A monitor with its HRIR sets in a temporary folder, and its editor opened
    in a real window (under Xvfb) as a host opens it, with the file dialog
    replaced by PickingFileChooser. */
class MonitorEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zu::testing::hasDisplay())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    void TearDown() override { close(); }

    // As a host prepares: the rate and block size first, then prepareToPlay.
    void prepare(double sampleRate = 48000.0, int blockSize = 512)
    {
        monitor->setRateAndBufferSizeDetails(sampleRate, blockSize);
        monitor->prepareToPlay(sampleRate, blockSize);
    }

    void open()
    {
        editor = std::make_unique<Rera2zozadeAudioProcessorEditor>(
            *monitor, monitor->parameters,
            [files = picks] { return std::make_unique<PickingFileChooser>(files); });
        window = std::make_unique<zu::testing::DesktopWindow>(*editor);
        user = std::make_unique<zu::testing::UserInput>(*editor);
        tick();
    }

    void close()
    {
        user.reset();
        window.reset();
        editor.reset();
    }

    // One beat of the editor's and the manager's timers, and what it leaves queued.
    void tick()
    {
        editor->timerCallback();
        manager().timerCallback();
        zu::testing::dispatchPendingMessages();
    }

    /** Blocks of order-3 input, so that the processor finds order 3, with
        what its timer would do after them and the editor's next tick. */
    void play(int samples = 2048)
    {
        auto buffer = orderThreeNoise(samples);
        monitor.process(buffer, 512);
        monitor.serveMessageThread();
        if (editor != nullptr)
            tick();
    }

    /** Runs the message loop (timers included) until the condition holds;
        false after `seconds`. */
    template <typename Condition>
    bool runUntil(Condition&& condition, double seconds = 60.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            zu::testing::dispatchPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    HrtfManager& manager() { return *editor->hrtfManager; }

    void click(juce::Component& child) { user->click(zu::testing::centreIn(*editor, child)); }

    juce::Image render() { return window->render(); }

    ScopedTempFolder temp;
    MonitorUnderTest monitor{vst3Host(), temp.folder};
    std::shared_ptr<PickedFiles> picks = std::make_shared<PickedFiles>();
    std::unique_ptr<Rera2zozadeAudioProcessorEditor> editor;
    std::unique_ptr<zu::testing::DesktopWindow> window;
    std::unique_ptr<zu::testing::UserInput> user;
};

} // namespace zu::monitor::testing
