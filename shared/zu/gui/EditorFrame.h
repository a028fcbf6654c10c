#pragma once

#include "zu/gui/OrderDisplay.h"
#include "zu/gui/ZuLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace zu
{

/** Where an editor installs its look-and-feel: on itself (its children
    inherit it) or as the module-wide default of the framework. Editors of
    the second kind share one counted instance as the default, so that
    closing one of several open editors leaves the others their look. */
enum class LookAndFeelScope
{
    editor,
    moduleDefault
};

/** The duties every editor of the family shares, in one place: installs the
    editor's ZuLookAndFeel and shows its OrderDisplay when constructed,
    paints the background and the title strip, places the badge, shows the
    detected order from the editor's timer, and releases the look-and-feel
    before any of the editor's components goes.

    Declare it as the editor's last member, after `lookAndFeel`,
    `orderDisplay` and every control: it is then built after them and
    destroyed first. The editor still calls `startTimer` itself, last in its
    constructor.

    Controls set up before their editor had its look-and-feel (a slider's
    text box, say) would keep the framework's colours; the frame sends the
    editor's tree a look-and-feel change when the host puts the editor into
    its window, when every control exists. Message thread only. */
class EditorFrame : private juce::ComponentListener
{
public:
    EditorFrame(juce::AudioProcessorEditor& editor, ZuLookAndFeel& lookAndFeel, OrderDisplay& orderDisplay,
                LookAndFeelScope scope, juce::String pluginName, juce::String versionText);
    ~EditorFrame() override;

    /** Also draws a component outside the editor's tree (a separate window)
        with the look-and-feel, until the frame releases it. */
    void installOn(juce::Component& component);

    /** The look-and-feel the editor's components draw with. */
    ZuLookAndFeel& installed() const noexcept
    {
        return moduleLookAndFeel ? moduleLookAndFeel->get() : lookAndFeel;
    }

    /** For paint: the background and the title strip, under the editor's panels. */
    void paintBackground(juce::Graphics& g) const;

    /** For resized: places the badge in the title strip and returns the
        editor's content area, its bounds less the strip. */
    juce::Rectangle<int> layOut() const;

    /** For the timer: shows the processor's detected order when it changed. */
    void showOrder(int detectedOrder);
    void showOrder(const std::atomic<int>& detectedOrder) { showOrder(detectedOrder.load()); }

private:
    void componentParentHierarchyChanged(juce::Component&) override;

    juce::AudioProcessorEditor& editor;
    ZuLookAndFeel& lookAndFeel;
    OrderDisplay& orderDisplay;
    const juce::String pluginName;
    const juce::String versionText;
    std::optional<juce::SharedResourcePointer<ZuLookAndFeel>> moduleLookAndFeel;
    juce::Array<juce::Component::SafePointer<juce::Component>> alsoInstalledOn;

    JUCE_DECLARE_NON_COPYABLE(EditorFrame)
};

/** An editor's rounded panel: baseGrey, corner radius 8. */
void fillPanel(juce::Graphics& g, juce::Rectangle<int> area);

} // namespace zu
