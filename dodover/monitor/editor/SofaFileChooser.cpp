#include "monitor/editor/SofaFileChooser.h"

namespace zu::monitor
{

namespace
{

class SofaFileDialog final : public SofaFileChooser
{
public:
    explicit SofaFileDialog(const SofaDialogSettings& settings)
        : chooser(settings.title, settings.startFolder, settings.pattern, settings.platformDialog)
    {
    }

    void choose(Callback chosen) override
    {
        if (open)
            return;
        open = true;

        // The framework's Linux dialogs change the process's working folder
        // to the start folder before they start their program, and read only
        // absolute paths back: the host gets its own folder back at once.
        const auto workingFolder = juce::File::getCurrentWorkingDirectory();
        chooser.launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [this, chosen = std::move(chosen)](const juce::FileChooser& dialog)
                            {
                                open = false;
                                chosen(dialog.getResult());
                            });
        workingFolder.setAsCurrentWorkingDirectory();
    }

private:
    // Closes an open dialog without calling back when it goes.
    juce::FileChooser chooser;
    bool open = false;
};

} // namespace

SofaDialogSettings sofaDialogSettings()
{
    SofaDialogSettings settings;
    settings.title = "Please select the HRTF file you want to load...";
    settings.startFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    settings.pattern = "*.sofa";
    settings.platformDialog = juce::FileChooser::isPlatformDialogAvailable();
    return settings;
}

std::unique_ptr<SofaFileChooser> makeSofaFileDialog()
{
    return std::make_unique<SofaFileDialog>(sofaDialogSettings());
}

} // namespace zu::monitor
