#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zu::testing
{

/** Paints a component and its children into an ARGB image of its size, as
    the framework would on screen, without a window: any thread that may use
    the message manager (the tests' main thread). An optional background is
    filled first, for components that paint only part of their area. */
juce::Image renderComponent(juce::Component& component,
                            juce::Colour background = juce::Colours::transparentBlack);

/** Shows a component in a real top-level window while it exists (needs a
    display: run the tests under Xvfb), so that it has a peer, is visible
    and gets the framework's desktop notifications, as an editor in a host. */
class DesktopWindow
{
public:
    explicit DesktopWindow(juce::Component& content);
    ~DesktopWindow();

    /** The content's pixels, painted now. */
    juce::Image render() const;

private:
    juce::Component& content;
    JUCE_DECLARE_NON_COPYABLE(DesktopWindow)
};

/** True when an X display is there to open windows on. */
bool hasDisplay();

/** Makes X errors harmless, as hosts do: plug-in code gets no X error
    handler from the framework, and Xlib's default one ends the process on
    errors a server without a window manager (Xvfb) reports. */
void ignoreXErrorsLikeAHost();

/** Delivers the messages already queued (async updates, repaints), without
    waiting for new ones; returns how many were handled. */
int dispatchPendingMessages();

/** Writes a PNG; false when the file cannot be written. */
bool savePng(const juce::Image& image, const juce::File& file);

/** Where tests leave the pictures they probed, for people to look at:
    $ZU_RENDER_DIR, else "renders" in the working directory. Created on use. */
juce::File renderFile(const juce::String& name);

// Pixel probes. Colours are compared unpremultiplied, channel by channel.
using ColourTest = std::function<bool(juce::Colour)>;

juce::Colour pixelAt(const juce::Image& image, int x, int y);
/** Every channel (alpha included) within `tolerance` of the other's. */
bool isNear(juce::Colour a, juce::Colour b, int tolerance = 8);
ColourTest near(juce::Colour colour, int tolerance = 8);
/** Red, green and blue within `tolerance`, alpha ignored. */
ColourTest nearOpaque(juce::Colour colour, int tolerance = 8);

int countPixels(const juce::Image& image, juce::Rectangle<int> area, const ColourTest& test);
/** The smallest rectangle holding every matching pixel of the area (empty when none). */
juce::Rectangle<int> boundsOfPixels(const juce::Image& image, juce::Rectangle<int> area,
                                    const ColourTest& test);
/** Runs of consecutive rows of the area that hold a matching pixel, top to bottom. */
std::vector<juce::Range<int>> rowRuns(const juce::Image& image, juce::Rectangle<int> area,
                                      const ColourTest& test);

} // namespace zu::testing
