/*
 * Gives the family's components their fonts, colours and shapes, apart from the sliders. The
 * constructor loads the embedded typefaces and fills the colour table. The drawing methods then
 * mostly ask the component for its colour, so one set on a single component wins over the table.
 * Tabs are drawn in steps: drawTabButton has the circle built, moves it into place, then has it
 * filled and labelled. Nothing is kept between paints, and the fonts and typefaces last as long as
 * the object.
 */
#include "zu/gui/ZuLookAndFeel.h"

#include "ZuResources.h"

namespace zu
{

// Built from the font data embedded in the binary, so the face need not be installed on the
// system.
juce::Typeface::Ptr createRegularTypeface()
{
    return juce::Typeface::createSystemTypefaceFor(ZuResources::OpenSansRegular_ttf,
                                                   static_cast<size_t>(ZuResources::OpenSansRegular_ttfSize));
}

juce::Typeface::Ptr createBoldTypeface()
{
    return juce::Typeface::createSystemTypefaceFor(ZuResources::OpenSansBold_ttf,
                                                   static_cast<size_t>(ZuResources::OpenSansBold_ttfSize));
}

// Members are initialised in the order the class declares them, whatever the order here:
// regularTypeface has to be declared before headerTypeface, and that before headerFont, or the
// header font would be made from an empty pointer. smallBoldFont uses the framework's default
// face, not the embedded bold one.
ZuLookAndFeel::ZuLookAndFeel()
    : regularTypeface(createRegularTypeface()), boldTypeface(createBoldTypeface()),
      headerTypeface(regularTypeface), headerFont(juce::Font(headerTypeface).withHeight(36.0f)),
      smallBoldFont(15.0f, juce::Font::bold)
{
    // With zero alpha it hides whatever is drawn in it: the sliders' text box background and
    // outline, and the outlines of tabs that are not in front.
    const auto clear = baseGrey.withAlpha(0.0f);

    setColour(juce::Slider::thumbColourId, accentBlue);
    setColour(juce::Slider::trackColourId, accentBlue);
    setColour(juce::Slider::backgroundColourId, lightGrey);
    setColour(juce::Slider::rotarySliderFillColourId, rotaryFillBlue);
    setColour(juce::Slider::rotarySliderOutlineColourId, lightGrey);
    setColour(juce::Slider::textBoxBackgroundColourId, clear);
    setColour(juce::Slider::textBoxHighlightColourId, clear);
    setColour(juce::Slider::textBoxOutlineColourId, clear);
    setColour(juce::Slider::textBoxTextColourId, nearWhite);
    setColour(juce::ComboBox::outlineColourId, lightGrey);
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::buttonColourId, juce::Colour(0xff000000));
    setColour(juce::ComboBox::textColourId, nearWhite);
    setColour(juce::TextButton::buttonOnColourId, baseGrey.darker(0.2f));
    setColour(juce::TextButton::buttonColourId, baseGrey);
    setColour(juce::TextButton::textColourOnId, nearWhite);
    setColour(juce::TextButton::textColourOffId, nearWhite);
    setColour(juce::TabbedComponent::outlineColourId, clear);
    setColour(juce::TabbedButtonBar::tabOutlineColourId, clear);
    setColour(juce::TabbedButtonBar::frontOutlineColourId, accentBlue);
    setColour(juce::ResizableWindow::backgroundColourId, baseGrey);
    setColour(juce::TextEditor::backgroundColourId, baseGrey);
    setColour(juce::TextEditor::focusedOutlineColourId, lightGrey.brighter(0.4f));
    setColour(juce::TextEditor::outlineColourId, lightGrey);
    setColour(juce::TextEditor::highlightColourId, accentBlue);
    setColour(juce::ToggleButton::tickColourId, accentBlue);
    setColour(juce::PopupMenu::backgroundColourId, baseGrey);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, baseGrey.brighter(0.4f));
    setColour(juce::PopupMenu::textColourId, nearWhite);
    setColour(juce::ToggleButton::tickDisabledColourId, juce::Colour(0xff000000));
    setColour(juce::ToggleButton::textColourId, nearWhite);
    setColour(juce::Label::textColourId, nearWhite);
    setColour(juce::ListBox::backgroundColourId, baseGrey.darker(0.4f));
}

ZuLookAndFeel::~ZuLookAndFeel()
{
    // Fonts hold references to the typefaces: release them first.
    smallBoldFont = juce::Font();
    headerFont = juce::Font();
    // Shares one typeface object with regularTypeface, which can go only when both pointers have
    // let go of it.
    headerTypeface = nullptr;
    boldTypeface = nullptr;
    regularTypeface = nullptr;
}

void ZuLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                         const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 8.0f;
    // The half-pixel inset keeps an outline one pixel wide, centred on this edge, inside the
    // button's bounds.
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f, 0.5f);

    auto colour = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // A pressed button is usually under the mouse as well, so pressed is tested first to get the
    // stronger contrast.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(0.05f);

    g.setColour(colour);

    // Only left and right neighbours square a corner: buttons stacked
    // vertically keep all four rounded.
    const bool flatOnLeft = button.isConnectedOnLeft();
    const bool flatOnRight = button.isConnectedOnRight();
    if (flatOnLeft || flatOnRight)
    {
        // The four flags round the top left, top right, bottom left and bottom right corners. A
        // button joined on its left loses both left corners, and one in the middle of a row
        // becomes a plain rectangle.
        juce::Path path;
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                 cornerSize, cornerSize, !flatOnLeft, !flatOnRight, !flatOnLeft,
                                 !flatOnRight);
        g.fillPath(path);
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.strokePath(path, juce::PathStrokeType(1.0f));
    }
    else
    {
        g.fillRoundedRectangle(bounds, cornerSize);
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle(bounds, cornerSize, 0.5f);
    }
}

void ZuLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour(button
                    .findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                        : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    // At most 4 pixels above and below the text, less on low buttons: a height of 10 gives 3.
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);

    int leftIndent = 2;
    int rightIndent = 2;
    // The indents keep the text off the rounded corners, and less is needed on a joined side. A
    // button of 80 x 24 has a cornerSize of 12, which gives 8 on a free side and 5 on a joined
    // one, unless 0.6 of the font's height is less. The "fullTextWidth" property keeps only 2
    // pixels on each side.
    if (!button.getProperties().contains("fullTextWidth"))
    {
        leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    }

    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth,
                         button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}

// A ticked box is filled with colour instead of getting a tick mark. The mouse and enabled flags
// are ignored, so neither changes the look.
void ZuLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                float h, bool ticked, bool, bool, bool)
{
    constexpr float corner = 4.0f;
    const juce::Rectangle<float> box(x, y, w, h);

    g.setColour(juce::Colour(0xffffffff));
    g.drawRoundedRectangle(box, corner, 1.0f);

    if (!ticked)
        return;

    // Drawn over the white outline, so a ticked box is edged in its own colour.
    const auto tick = component.findColour(juce::ToggleButton::tickColourId);
    g.setColour(tick);
    g.drawRoundedRectangle(box, corner, 1.0f);
    g.fillRoundedRectangle(box, corner);
    // The gradient is radial: the tick colour at the box's centre, growing brighter outwards. The
    // second point only sets how far out the brightest colour is reached.
    g.setGradientFill(
        juce::ColourGradient(tick, x + w / 2.0f, y + h / 2.0f, tick.brighter(0.9f), x + w, 0.0f, true));
    g.fillRoundedRectangle(box, corner);
}

void ZuLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // No outline inside an alert window or round a disabled editor.
    if (dynamic_cast<juce::AlertWindow*>(editor.getParentComponent()) != nullptr || !editor.isEnabled())
        return;

    // A read-only editor keeps the plain outline even while it has the focus, since nothing can be
    // typed there.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    // Half the shorter side is the most a corner can take before two of them meet: an editor 12
    // pixels high gets 6 instead of 8.
    const auto corner = juce::jmin(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f, 8.0f);
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), corner, 0.5f);
}

void ZuLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // The grip stays invisible until the mouse is over it.
    if (!isMouseOver)
        return;

    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    const float lineThickness = juce::jmin(fw, fh) * 0.075f;

    // Runs four times (0, 0.3, 0.6 and 0.9), each time drawing a light diagonal with a dark one
    // beside it, offset by the line's thickness.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour(juce::Colour(0xffd3d3d3));
        g.drawLine(fw * i, fh + 1.0f, fw + 1.0f, fh * i, lineThickness);
        g.setColour(juce::Colour(0xff555555));
        g.drawLine(fw * i + lineThickness, fh + 1.0f, fw + 1.0f, fh * i + lineThickness, lineThickness);
    }
}

// Shares the bar's width equally and ignores the text: 4 tabs on 300 pixels get 75 each. The
// division rounds down, so a few pixels may be left over. A button without a bar, or in an empty
// one, gets 50, which also avoids dividing by zero.
int ZuLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int)
{
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
        if (bar->getNumTabs() > 0)
            return bar->getWidth() / bar->getNumTabs();
    return 50;
}

// Builds a circle measured from the corner of the active area, not of the button; drawTabButton
// moves it into place. The factor 0.49 leaves a little room for the outline: a side of 30 gives a
// radius of 14.7.
void ZuLookAndFeel::createTabButtonShape(juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const auto area = button.getActiveArea();
    const auto w = static_cast<float>(area.getWidth());
    const auto h = static_cast<float>(area.getHeight());
    const float radius = 0.49f * juce::jmin(w, h);

    // A little more than a full turn, so that the outline closes without a seam.
    path.addCentredArc(w / 2.0f, h / 2.0f, radius, radius, 0.0f, 0.0f, 6.4f, true);
    path.closeSubPath();
}

void ZuLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                  bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape(button, shape, isMouseOver, isMouseDown);

    const auto area = button.getActiveArea();
    // Must come before the fill, which takes the path in the button's own coordinates.
    shape.applyTransform(
        juce::AffineTransform::translation(static_cast<float>(area.getX()), static_cast<float>(area.getY())));

    // Tells the framework not to clip painting to the button, so whatever is drawn has to stay
    // inside by itself; the circle does so through its radius.
    button.setPaintingIsUnclipped(true);
    fillTabButtonShape(button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText(button, g, isMouseOver, isMouseDown);
}

// The front tab gets its full background colour and the thicker outline. The others are slightly
// transparent, and the constructor's colour for their outline is invisible unless a component sets
// another.
void ZuLookAndFeel::fillTabButtonShape(juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                       bool, bool)
{
    const bool front = button.isFrontTab();
    const auto background = button.getTabBackgroundColour();

    g.setColour(front ? background : background.withMultipliedAlpha(0.9f));
    g.fillPath(path);

    g.setColour(button
                    .findColour(front ? juce::TabbedButtonBar::frontOutlineColourId
                                      : juce::TabbedButtonBar::tabOutlineColourId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath(path, juce::PathStrokeType(front ? 1.0f : 0.5f));
}

// Left empty on purpose, so that the framework's own line and shadow behind the front tab are not
// drawn.
void ZuLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int, int) {}

} // namespace zu
