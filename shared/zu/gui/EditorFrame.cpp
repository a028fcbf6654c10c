/*
 * Gives a plug-in editor its shared look, header and order badge. The constructor installs the
 * look and feel and starts listening to the editor, painting and layout then use the editor's
 * current size, and the destructor undoes the installation.
 */
#include "zu/gui/EditorFrame.h"

#include "zu/gui/EditorHeader.h"

namespace zu
{

EditorFrame::EditorFrame(juce::AudioProcessorEditor& editorToFrame, ZuLookAndFeel& lookAndFeelToUse,
                         OrderDisplay& badge, LookAndFeelScope lookAndFeelScope, juce::String name,
                         juce::String version)
    : editor(editorToFrame), lookAndFeel(lookAndFeelToUse), orderDisplay(badge), pluginName(std::move(name)),
      versionText(std::move(version))
{
    if (lookAndFeelScope == LookAndFeelScope::editor)
    {
        editor.setLookAndFeel(&lookAndFeel);
    }
    else
    {
        // As the framework's default, this look reaches components that have none set on
        // themselves or a parent.
        moduleLookAndFeel.emplace();
        juce::LookAndFeel::setDefaultLookAndFeel(&moduleLookAndFeel->get());
    }

    editor.addAndMakeVisible(orderDisplay);
    editor.addComponentListener(this);
}

EditorFrame::~EditorFrame()
{
    editor.removeComponentListener(this);

    // Detaches the look and feel from components that may outlive this frame; entries that have
    // become null are skipped.
    for (auto& component : alsoInstalledOn)
        if (component != nullptr)
            component->setLookAndFeel(nullptr);

    editor.setLookAndFeel(nullptr);

    // The last editor of the module hands the framework its own default
    // back before the shared instance goes.
    if (moduleLookAndFeel && moduleLookAndFeel->getReferenceCount() == 1 &&
        &juce::LookAndFeel::getDefaultLookAndFeel() == &moduleLookAndFeel->get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void EditorFrame::componentParentHierarchyChanged(juce::Component&)
{
    // Skips the notice on removal, when the editor has neither a parent nor a window.
    if (editor.getParentComponent() != nullptr || editor.isOnDesktop())
        editor.sendLookAndFeelChange();
}

void EditorFrame::installOn(juce::Component& component)
{
    component.setLookAndFeel(&installed());
    // Remembered so that the destructor can take the look and feel off again.
    alsoInstalledOn.add(&component);
}

void EditorFrame::paintBackground(juce::Graphics& g) const
{
    g.setColour(editorBackground());
    g.fillRect(editor.getLocalBounds());

    auto area = editor.getLocalBounds();
    drawEditorHeader(lookAndFeel, g, area, pluginName, versionText);
}

juce::Rectangle<int> EditorFrame::layOut() const
{
    const int strip = lookAndFeel.titleStripHeight;
    // For a height of 400 and a strip of 30, the badge's top is at 375 and the area returned is
    // 370 high.
    orderDisplay.setBounds(titleBadgeLeft, editor.getHeight() - strip + 5, titleBadgeSize, titleBadgeSize);
    return editor.getLocalBounds().withTrimmedBottom(strip);
}

void EditorFrame::showOrder(int detectedOrder)
{
    // Avoids a repaint when the order has not changed.
    if (detectedOrder == orderDisplay.order)
        return;
    orderDisplay.order = detectedOrder;
    orderDisplay.repaint();
}

void fillPanel(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour(baseGrey);
    g.fillRoundedRectangle(area.toFloat(), 8.0f);
}

} // namespace zu
