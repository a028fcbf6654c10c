#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zu::monitor
{

/** Asks the user for one SOFA file without blocking the message thread: the
    HRTF manager's way to a file, so that tests hand it a file instead of a
    dialog. Message thread only. */
class SofaFileChooser
{
public:
    using Callback = std::function<void(const juce::File&)>;

    virtual ~SofaFileChooser() = default;

    /** Opens the dialog unless one is open; `chosen` is called later on the
        message thread with the chosen file, or with an invalid file when the
        user cancels. It is never called once the chooser is gone. */
    virtual void choose(Callback chosen) = 0;
};

using SofaFileChooserFactory = std::function<std::unique_ptr<SofaFileChooser>()>;

/** How the SOFA file dialog is set up. */
struct SofaDialogSettings
{
    juce::String title;
    /** Where the dialog opens: the user's home folder. */
    juce::File startFolder;
    juce::String pattern;
    /** The platform's own dialog, where it has one (on Linux the zenity or
        kdialog program, as the framework finds them); else the framework's
        dialog, drawn in a window of its own. */
    bool platformDialog = false;
};

/** The settings of the dialog on this machine now. Asking whether a
    platform dialog exists runs a program once per process. */
SofaDialogSettings sofaDialogSettings();

/** The framework's file chooser with those settings, launched asynchronously
    (no modal loop, which plug-ins may not run). */
std::unique_ptr<SofaFileChooser> makeSofaFileDialog();

} // namespace zu::monitor
