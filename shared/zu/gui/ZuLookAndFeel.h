#pragma once

#include "zu/gui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu
{

/** The one look-and-feel of the family's editors: the palette's dark grey
    scheme with a light-blue accent, flat rounded buttons, round tabs, the
    sliders' flat and standard looks (chosen by component properties) and
    the embedded typefaces of the title strip. Each editor owns one and
    installs it on itself or as the module-wide default. Message thread only.

    Slider properties, counted when present whatever their value:
    "StandardLinear", "StandardRotary" (the standard looks), "FromCentre" /
    "fromCentre" (value shown from the slider's zero), "forWidth" (flat
    rotary: a symmetric width display). Text buttons: "fullTextWidth" (2-pixel
    side indents). */
class ZuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZuLookAndFeel();
    ~ZuLookAndFeel() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    int getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void createTabButtonShape(juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver,
                            bool isMouseDown) override;

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
    juce::Typeface::Ptr headerTypeface;
    /** The title strip's maker word (height 36) and, resized to 24, the plug-in name. */
    juce::Font headerFont;
    /** Captions: the system's sans-serif, bold, height 15. */
    juce::Font smallBoldFont;
    /** Height of the title strip along the bottom of every editor, in pixels. */
    int titleStripHeight = 40;
};

/** Typefaces on the embedded faces, made anew on each call. */
juce::Typeface::Ptr createRegularTypeface();
juce::Typeface::Ptr createBoldTypeface();

} // namespace zu
