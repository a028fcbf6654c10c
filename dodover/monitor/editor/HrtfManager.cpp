/*
 * Drives the set list and the SOFA conversion from the message thread. A chosen file only becomes
 * a request to the processor; the timer later polls the processor's flags, and a finished outcome
 * goes into the parameter state, the list and the report. Rows are looked up by index in setNames,
 * so that array and the list box have to change together. The state's "currentHRTF" property names
 * the set in use, and both the reload after a conversion and the status line read it.
 */
#include "monitor/editor/HrtfManager.h"
#include "monitor/editor/MonitorEditorLook.h"
#include "monitor/editor/MonitorEditorTexts.h"

#include "zu/gui/EditorHeader.h"

namespace zu::monitor
{

namespace
{

juce::String fileNameOf(const juce::String& path)
{
    return path.fromLastOccurrenceOf(juce::File::getSeparatorString(), false, false);
}

} // namespace

HrtfManager::HrtfManager(Rera2zozadeAudioProcessor& owner, SofaFileChooserFactory makeChooser)
    : processor(owner), makeFileChooser(std::move(makeChooser))
{
    setLookAndFeel(&lookAndFeel);

    closeButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0x00000000));
    closeButton.addListener(this);
    addAndMakeVisible(closeButton);

    setList.setRowHeight(20);
    setList.setColour(juce::ListBox::textColourId, nearWhite);
    setList.setColour(juce::ListBox::backgroundColourId, baseGrey);
    addAndMakeVisible(setList);

    loadButton.addListener(this);
    addAndMakeVisible(loadButton);
    useButton.addListener(this);
    addAndMakeVisible(useButton);

    pleaseWait.setAlwaysOnTop(true);
    addChildComponent(pleaseWait);

    statusLabel.setColour(juce::Label::textColourId, warningRed);
    statusLabel.setColour(juce::Label::backgroundColourId, darkVeil);
    statusLabel.setJustificationType(juce::Justification::centredTop);
    addChildComponent(statusLabel);

    addChildComponent(report);

    listSets(processor.getHrtfStorage().completeSetNames());

    startTimer(refreshPeriodMs);
}

HrtfManager::~HrtfManager()
{
    stopTimer();
    // A set that finished meanwhile is kept; one still converting is
    // abandoned, and the worker stopped either way.
    takeFinishedConversion();
    if (processor.isSofaWorkerRunning())
        processor.cancelSofaConversion();
    // The look and feel is a member, so the component has to let go of it before the members are
    // destroyed.
    setLookAndFeel(nullptr);
}

void HrtfManager::paint(juce::Graphics& g)
{
    g.fillAll(editorBackground());
    auto area = getLocalBounds();
    drawEditorHeader(lookAndFeel, g, area, monitorPluginName, monitorVersionText);
    g.setColour(accentBlue);
    g.drawRoundedRectangle(getLocalBounds().toFloat(), 4.0f, 2.0f);
}

void HrtfManager::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    closeButton.setBounds(5, 5, 20, 20);

    // At 375 x 200 the list is 315 wide and min(140, 100) = 100 high; jmax keeps both sizes from
    // going negative in a tiny window.
    const juce::Rectangle<int> list(30, 30, juce::jmax(width - 60, 0),
                                    juce::jmin(juce::jmax(height - 60, 0), height / 2));
    setList.setBounds(list);
    report.setBounds(list);

    const int gap = 5;
    // The buttons take up to 25 pixels of what is left: 200 - 60 - 100 - 5 = 35 gives the full 25,
    // while a height of 160 leaves 15.
    auto buttons = list.withY(list.getBottom() + gap)
                       .withHeight(juce::jlimit(0, 25, height - 60 - list.getHeight() - gap));
    loadButton.setBounds(buttons.removeFromLeft(list.getWidth() / 2));
    useButton.setBounds(buttons);

    const int strip = lookAndFeel.titleStripHeight;
    statusLabel.setBounds(list.getX(), height - strip, list.getWidth(), strip - 5);

    pleaseWait.setBounds(juce::roundToInt(0.2 * width), juce::roundToInt(0.3 * height),
                         juce::roundToInt(0.6 * width), juce::roundToInt(0.4 * height));
}

void HrtfManager::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
    {
        report.setVisible(false);
        // Hiding does not stop the timer, so a running conversion is still collected while the
        // overlay is closed.
        setVisible(false);
    }
    else if (button == &loadButton)
    {
        if (fileChooser == nullptr)
            fileChooser = makeFileChooser();
        fileChooser->choose(
            [self = juce::Component::SafePointer<HrtfManager>(this)](const juce::File& file)
            {
                if (self != nullptr)
                    self->sofaFileChosen(file);
            });
    }
    else if (button == &useButton)
    {
        useSelectedSet();
    }
}

void HrtfManager::sofaFileChosen(const juce::File& file)
{
    if (file == juce::File())
        return;
    // Ignored while a conversion is requested, running or not yet taken.
    if (processor.requestSofaConversion(file.getFullPathName()))
        report.setVisible(false);
}

void HrtfManager::takeFinishedConversion()
{
    // The destructor calls this without checking sofaDone, so an empty outcome is normal.
    const auto outcome = processor.takeFinishedSofaConversion();
    if (!outcome)
        return;

    juce::String path;
    {
        // The lock is held only for the copy, not while the state is written or the set loaded.
        const juce::ScopedLock lock(processor.sofaPathLock);
        path = processor.customSofaPath;
    }
    auto& state = processor.parameters.state;
    // Stored before the outcome is looked at, so a failed file's path is kept in the state too.
    state.setProperty("customHRTFPath", path, nullptr);

    if (!outcome->succeeded())
    {
        report.show("\"" + fileNameOf(path) + "\" was not converted.\n" + outcome->reason, true);
        return;
    }

    // Set names are folder names: as case-sensitive as the file system.
    if (!setNames.contains(outcome->setName, !juce::File::areFileNamesCaseSensitive()))
    {
        auto stored = setNames;
        stored.add(outcome->setName);
        listSets(stored);
    }
    // When the new set carries the name already in use, it is loaded at once, without a press of
    // "Use HRTF".
    if (state.getProperty("currentHRTF").toString() == outcome->setName)
        processor.loadHrtf(outcome->setName);

    // What the user should know of a set that was made: measurements
    // merged or left out, and a gain applied.
    juce::StringArray lines(outcome->notes);
    // A scale of exactly 1 means there is no gain to report. With peak 2 and scale 0.5 the line
    // reads 2.00, 0.500 and -6.0 dB.
    if (outcome->scale != 1.0f)
        lines.add("Its responses peaked at " + juce::String(outcome->peak, 2) +
                  ", beyond 24-bit full scale, so the whole set is scaled by " +
                  juce::String(outcome->scale, 3) + " (" +
                  juce::String(juce::Decibels::gainToDecibels(outcome->scale), 1) + " dB).");
    if (!lines.isEmpty())
        report.show("\"" + outcome->setName + "\" is ready. " + lines.joinIntoString(" "), false);
}

void HrtfManager::listSets(juce::StringArray stored)
{
    // One order at all times: the stored sets sorted as the storage lists
    // them, the default set last. Sets named like the default set are never
    // read from disk.
    stored.removeString(processor.defaultHrtfName);
    // Case is ignored: "b" and "A" with the default set give "A", "b", default. A set "a2" added
    // later would push "b" from row 1 to row 2, which is why the selection is restored by name
    // below.
    stored.sort(true);
    stored.add(processor.defaultHrtfName);
    // Has to be set before updateContent(), which asks getNumRows() for the new size.
    setNames = stored;
    setList.updateContent();
    // The highlighted row follows the selected name to its new place.
    if (setList.getNumSelectedRows() > 0 && setNames.contains(selectedSetName))
        setList.selectRow(setNames.indexOf(selectedSetName));
    setList.repaint();
}

void HrtfManager::useSelectedSet()
{
    // The property is written as well as the set loaded, because takeFinishedConversion() and
    // showStatus() tell the current set by it; the null undo manager keeps the change out of the
    // undo history.
    processor.parameters.state.setProperty("currentHRTF", selectedSetName, nullptr);
    processor.loadHrtf(selectedSetName);
}

int HrtfManager::getNumRows()
{
    return setNames.size();
}

void HrtfManager::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll(accentBlue);
    g.setColour(juce::Colours::white);
    g.drawText(setNames[row], 4, 0, width - 6, height, juce::Justification::centred, true);
}

void HrtfManager::selectedRowsChanged(int lastRowSelected)
{
    // With nothing selected the row is -1, and StringArray returns an empty string for an index
    // out of range.
    selectedSetName = setNames[lastRowSelected];
}

void HrtfManager::timerCallback()
{
    pleaseWait.setVisible(processor.sofaBusy.load());
    if (processor.sofaDone.load())
        takeFinishedConversion();
    showStatus();
}

void HrtfManager::showStatus()
{
    if (!processor.isBinauralOutputSilenced())
    {
        statusLabel.setVisible(false);
        return;
    }

    const auto& current = processor.parameters.state.getProperty("currentHRTF");
    const int order = processor.detectedOrder.load();
    // The text is rebuilt only when the set or the order changes, not on each 33 ms tick while the
    // output stays silenced.
    if (order != statusOrder || current.toString() != statusSet)
    {
        statusSet = current.toString();
        statusOrder = order;
        statusLabel.setText(statusSet + " not available for order " + juce::String(order) +
                                ". Output silenced. Reload .sofa file or load another HRTF.",
                            juce::dontSendNotification);
    }
    statusLabel.setVisible(true);
}

} // namespace zu::monitor
