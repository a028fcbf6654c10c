#pragma once

#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zu::testing
{

/** An editor as a host opens it: created through createEditorIfNeeded
    (so the processor knows its active editor), shown in a real window and
    driven with mouse and keys through its peer. Closing takes the input,
    the window and then the editor away, as a host closes it. Needs a
    display (hasDisplay()). Message thread. */
template <typename Editor>
class HostOpenedEditor
{
public:
    ~HostOpenedEditor() { close(); }

    /** `beforeShowing` runs on the new editor before it gets its window. */
    Editor& open(juce::AudioProcessor& processor, const std::function<void(Editor&)>& beforeShowing = {})
    {
        close();
        hostEditor.reset(processor.createEditorIfNeeded());
        editor = dynamic_cast<Editor*>(hostEditor.get());
        if (editor == nullptr)
            throw std::logic_error("createEditorIfNeeded made no editor of the expected class");
        if (beforeShowing)
            beforeShowing(*editor);
        window = std::make_unique<DesktopWindow>(*editor);
        input = std::make_unique<UserInput>(*editor);
        return *editor;
    }

    void close()
    {
        input.reset();
        window.reset();
        hostEditor.reset();
        editor = nullptr;
    }

    Editor* editor = nullptr;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<UserInput> input;

private:
    std::unique_ptr<juce::AudioProcessorEditor> hostEditor;
};

} // namespace zu::testing
