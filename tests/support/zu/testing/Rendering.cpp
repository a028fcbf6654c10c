/*
 * Shows components, pumps their messages and examines the pixels they paint. renderComponent
 * paints into an image without needing a window, while DesktopWindow puts the component on the
 * desktop and runs pending messages after each change, so that the window system's answers are
 * handled before the test goes on. The pixel functions take a ColourTest and share one clipped
 * walk over the image, so areas reaching past its edges are allowed.
 */
#include "zu/testing/Rendering.h"

#include <dlfcn.h>

namespace juce
{
// The framework's own step of its modal loops, which the plug-in flavour of
// the modules does not expose.
namespace detail
{
// Declared by hand, so the signature must stay the same as the framework's own definition, or
// linking fails.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace detail
} // namespace juce

namespace zu::testing
{

juce::Image renderComponent(juce::Component& component, juce::Colour background)
{
    // An image needs at least one pixel each way, so an unsized component still gives a valid 1x1
    // image.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()),
                      juce::jmax(1, component.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

// Only a reference to the content is kept: it must outlive this object, whose destructor still
// takes it off the desktop.
DesktopWindow::DesktopWindow(juce::Component& contentToShow) : content(contentToShow)
{
    // Comes before the window exists, so that errors from creating it already meet the quiet
    // handler.
    ignoreXErrorsLikeAHost();
    content.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    content.setVisible(true);
    dispatchPendingMessages();
}

DesktopWindow::~DesktopWindow()
{
    content.removeFromDesktop();
    dispatchPendingMessages();
}

juce::Image DesktopWindow::render() const
{
    return renderComponent(content);
}

// Xlib's default handler ends the process on a protocol error; this one returns 0 and lets it run
// on. The handler is process-wide, and the library is never closed, so it stays in place. Without
// the library nothing happens.
void ignoreXErrorsLikeAHost()
{
    // The framework loads the same library by name; the handler is the library's.
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
        set([](void*, void*) { return 0; });
}

bool hasDisplay()
{
    // Looks at the variable only and does not try to connect.
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

int dispatchPendingMessages()
{
    int handled = 0;
    // The limit ends the loop even when each message posts another one; a return value of 10000
    // means that messages may still be waiting.
    while (handled < 10000 && juce::detail::dispatchNextMessageOnSystemQueue(true))
        ++handled;
    return handled;
}

bool savePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so without this a new picture would land
    // behind the old one's data.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

juce::File renderFile(const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable("ZU_RENDER_DIR", {});
    const auto folder =
        dir.isNotEmpty() ? juce::File(dir) : juce::File::getCurrentWorkingDirectory().getChildFile("renders");
    folder.createDirectory();
    return folder.getChildFile(name);
}

juce::Colour pixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    // The tolerance is inclusive and applies to each channel by itself: with 8, a red of 100
    // matches 92 to 108.
    const auto close = [tolerance](int p, int q) { return std::abs(p - q) <= tolerance; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue()) && close(a.getAlpha(), b.getAlpha());
}

ColourTest near(juce::Colour colour, int tolerance)
{
    return [colour, tolerance](juce::Colour c) { return isNear(c, colour, tolerance); };
}

ColourTest nearOpaque(juce::Colour colour, int tolerance)
{
    // Both alphas are set to full first, so only red, green and blue decide.
    return [colour, tolerance](juce::Colour c)
    { return isNear(c.withAlpha(1.0f), colour.withAlpha(1.0f), tolerance); };
}

namespace
{
template <typename Visit>
void forEachPixel(const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
{
    // Coordinates passed to visit are the image's own, not relative to the area. An area outside
    // the image visits nothing.
    const auto clipped = area.getIntersection(image.getBounds());
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            visit(x, y, pixels.getPixelColour(x, y));
}
} // namespace

int countPixels(const juce::Image& image, juce::Rectangle<int> area, const ColourTest& test)
{
    int count = 0;
    forEachPixel(image, area, [&](int, int, juce::Colour c) { count += test(c) ? 1 : 0; });
    return count;
}

juce::Rectangle<int> boundsOfPixels(const juce::Image& image, juce::Rectangle<int> area,
                                    const ColourTest& test)
{
    // The limits start inverted, so the first match sets all four, and right < left afterwards
    // means that nothing matched.
    int left = std::numeric_limits<int>::max(), top = left, right = std::numeric_limits<int>::min(),
        bottom = right;
    forEachPixel(image, area,
                 [&](int x, int y, juce::Colour c)
                 {
                     if (!test(c))
                         return;
                     left = std::min(left, x);
                     top = std::min(top, y);
                     // Right and bottom are exclusive: a single match at x = 5 gives left 5, right
                     // 6 and width 1.
                     right = std::max(right, x + 1);
                     bottom = std::max(bottom, y + 1);
                 });
    if (right < left)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

std::vector<juce::Range<int>> rowRuns(const juce::Image& image, juce::Rectangle<int> area,
                                      const ColourTest& test)
{
    std::vector<juce::Range<int>> runs;
    const auto clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
    {
        if (countPixels(image, {clipped.getX(), y, clipped.getWidth(), 1}, test) == 0)
            continue;
        // A row directly below the last run extends it; after a gap a new run starts. Matches in
        // rows 3, 4, 5 and 8 give [3, 6) and [8, 9).
        if (!runs.empty() && runs.back().getEnd() == y)
            runs.back().setEnd(y + 1);
        else
            runs.emplace_back(y, y + 1);
    }
    return runs;
}

} // namespace zu::testing
