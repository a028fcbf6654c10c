// The sliders of ZuLookAndFeel: a flat look (thin tracks, a gap round a
// ring-shaped thumb, end markers) and a standard look close to the
// framework's, chosen by the slider's component properties.

#include "zu/gui/ZuLookAndFeel.h"

namespace zu
{
namespace
{

using Point = juce::Point<float>;
using Style = juce::Slider::SliderStyle;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Styles not listed here count as vertical, so linearTrack gives them a track running from bottom
// to top.
bool isHorizontalStyle(Style style)
{
    return style == Style::LinearHorizontal || style == Style::LinearBar ||
           style == Style::TwoValueHorizontal || style == Style::ThreeValueHorizontal;
}

// Tests for presence only: the property's value is not read, so one set to false still counts as
// set.
bool hasProperty(const juce::Slider& slider, const char* name)
{
    return slider.getProperties().contains(name);
}

bool showsFromCentre(const juce::Slider& slider)
{
    return hasProperty(slider, "FromCentre") || hasProperty(slider, "fromCentre");
}

// A disabled slider's colour has its channels multiplied by about 0.714 and truncated: accentBlue
// (86, 194, 237) becomes (61, 138, 169), with its alpha unchanged.
juce::Colour dimmedWhenDisabled(const juce::Slider& slider, juce::Colour colour)
{
    return slider.isEnabled() ? colour : dimmed(colour);
}

// The end cap decides how far the line reaches: butt stops exactly at both points, which keeps the
// gap round the flat thumb at its full width, while rounded runs half the thickness further at
// each end.
void strokeLine(juce::Graphics& g, Point from, Point to, float thickness,
                juce::PathStrokeType::JointStyle joint, juce::PathStrokeType::EndCapStyle end)
{
    juce::Path line;
    line.startNewSubPath(from);
    line.lineTo(to);
    g.strokePath(line, juce::PathStrokeType(thickness, joint, end));
}

// Angles are in radians, clockwise from 12 o'clock, and may pass a full turn.
void strokeArc(juce::Graphics& g, Point centre, float radius, float from, float to, float thickness,
               juce::PathStrokeType::EndCapStyle end)
{
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath(arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, end));
}

// Geometry shared by both linear looks.
struct LinearTrack
{
    bool horizontal;
    float trackWidth;
    float thumbDiameter;
    Point start, end, thumb;
};

// Both orientations run from the low end (start) to the high end (end), so for a vertical slider y
// falls from start to end. Code that steps along the track must flip its signs accordingly.
// sliderPos is already a pixel coordinate and is used as it comes.
LinearTrack linearTrack(int x, int y, int width, int height, float sliderPos, Style style)
{
    LinearTrack t{};
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);

    t.horizontal = isHorizontalStyle(style);
    // A quarter of the slider's thickness, at most 4: a height of 12 gives 3, a height of 40 gives
    // 4. Twice that never exceeds 8, so the thumb's diameter below comes out as 10.
    t.trackWidth = juce::jmin(4.0f, 0.25f * (t.horizontal ? fh : fw));
    t.thumbDiameter = juce::jmax(10.0f, 2.0f * t.trackWidth);
    if (t.horizontal)
    {
        t.start = {fx, fy + fh / 2.0f};
        t.end = {fx + fw, fy + fh / 2.0f};
        t.thumb = {sliderPos, fy + fh / 2.0f};
    }
    else
    {
        t.start = {fx + fw / 2.0f, fy + fh};
        t.end = {fx + fw / 2.0f, fy};
        t.thumb = {fx + fw / 2.0f, sliderPos};
    }
    return t;
}

} // namespace

void ZuLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                     juce::Slider& slider)
{
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);

    // Bars have neither track nor thumb, so they are finished before any track geometry is worked
    // out. A horizontal bar fills from its left edge to sliderPos, a vertical one from sliderPos
    // down to the bottom.
    if (style == Style::LinearBar || style == Style::LinearBarVertical)
    {
        g.setColour(slider.findColour(juce::Slider::trackColourId));
        g.fillRect(style == Style::LinearBar
                       ? juce::Rectangle<float>(fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                       : juce::Rectangle<float>(fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
        return;
    }

    const auto t = linearTrack(x, y, width, height, sliderPos, style);
    const float tw = t.trackWidth;
    const float v = t.thumbDiameter;

    if (hasProperty(slider, "StandardLinear"))
    {
        const bool twoValue = style == Style::TwoValueHorizontal || style == Style::TwoValueVertical;
        const bool threeValue = style == Style::ThreeValueHorizontal || style == Style::ThreeValueVertical;

        g.setColour(slider.findColour(juce::Slider::backgroundColourId));
        strokeLine(g, t.start, t.end, tw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        // Two- and three-value positions sit at half the component's size
        // across the track, as in the framework's own drawing.
        const auto across = [&](float along) {
            return t.horizontal ? Point{along, fh / 2.0f} : Point{fw / 2.0f, along};
        };
        // One-value sliders keep these defaults: the value line runs from the low end to the
        // thumb. The other styles replace all three points.
        Point minPoint = t.start;
        Point maxPoint = t.thumb;
        Point thumbPoint = t.thumb;
        if (twoValue || threeValue)
        {
            minPoint = across(minSliderPos);
            maxPoint = across(maxSliderPos);
            thumbPoint = across(sliderPos);
        }

        g.setColour(slider.findColour(juce::Slider::trackColourId));
        // With three values the coloured line ends at the middle thumb, not at the maximum, which
        // only its pointer shows.
        strokeLine(g, minPoint, threeValue ? thumbPoint : maxPoint, tw, juce::PathStrokeType::curved,
                   juce::PathStrokeType::rounded);

        // Two-value sliders have no middle thumb, only the pointers drawn below. The shadow is
        // cast by a circle 1.2 times the thumb's size and is drawn first, so that the thumb covers
        // its centre.
        if (!twoValue)
        {
            const auto centre = threeValue ? thumbPoint : maxPoint;
            juce::Path shadow;
            shadow.addEllipse(juce::Rectangle<float>(1.2f * v, 1.2f * v).withCentre(centre));
            juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 2, {2, 2}).drawForPath(g, shadow);

            g.setColour(slider.findColour(juce::Slider::thumbColourId));
            g.fillEllipse(juce::Rectangle<float>(v, v).withCentre(centre));
        }

        if (twoValue || threeValue)
        {
            const float p = 2.0f * tw;
            // tw is at most a quarter of the thickness, so 0.4 of it never wins and sr equals tw.
            // That is half the pointer's size p, which centres each pointer on its value along the
            // track.
            const float sr = juce::jmin(tw, 0.4f * (t.horizontal ? fh : fw));
            const auto colour = slider.findColour(juce::Slider::thumbColourId);
            // The two pointers lie on opposite sides of the track and meet at its centre line.
            // With y 0, height 20 and p 8, the minimum's covers 2 to 10 and the maximum's 10 to
            // 18. The limits keep them from leaving a thin slider.
            if (t.horizontal)
            {
                drawPointer(g, minSliderPos - sr, juce::jmax(0.0f, fy + fh / 2.0f - p), p, colour, 2);
                drawPointer(g, maxSliderPos - tw, juce::jmin(fy + fh - p, fy + fh / 2.0f), p, colour, 4);
            }
            else
            {
                drawPointer(g, juce::jmax(0.0f, fx + fw / 2.0f - p), minSliderPos - tw, p, colour, 1);
                drawPointer(g, juce::jmin(fx + fw - p, fx + fw / 2.0f), maxSliderPos - sr, p, colour, 3);
            }
        }
        return;
    }

    // Flat look: one thumb at sliderPos whatever the style.
    const float gap = v / 2.0f + 4.0f;
    const bool fromCentre = showsFromCentre(slider);
    // The point on the track where the value is zero, not the track's midpoint: a linear range of
    // -10 to 30 on a track from x = 0 to 200 puts it at 50. Without the centre display the value
    // line grows from the low end.
    const Point origin =
        fromCentre ? t.start + (t.end - t.start) * static_cast<float>(slider.valueToProportionOfLength(0.0))
                   : t.start;

    const auto valueColour = dimmedWhenDisabled(slider, slider.findColour(juce::Slider::trackColourId));
    const auto thumbColour = dimmedWhenDisabled(slider, slider.findColour(juce::Slider::thumbColourId));
    const auto backgroundColour = slider.findColour(juce::Slider::backgroundColourId);

    // This colour stays set for the markers and for the track on either side of the thumb, until
    // the thumb sets its own. It is not dimmed when the slider is disabled.
    g.setColour(backgroundColour);
    const auto marker = [&](Point at)
    {
        if (t.horizontal)
            g.fillRect(juce::Rectangle<float>(at.x - 0.5f, fh / 2.0f - tw / 2.0f, 1.0f, tw));
        else
            g.fillRect(juce::Rectangle<float>(fw / 2.0f - tw / 2.0f, at.y - 0.5f, tw, 1.0f));
    };
    marker(t.start);
    marker(t.end);
    if (fromCentre)
        marker(origin);

    const auto butt = juce::PathStrokeType::butt;
    const auto curved = juce::PathStrokeType::curved;
    // The track beyond the thumb starts one gap away (9 pixels for a thumb of 10). The limit stops
    // it from doubling back near the high end: thumb 195 and end 200 give a start of 200, hence no
    // length.
    if (t.horizontal)
        strokeLine(g, {juce::jmin(t.thumb.x + gap, t.end.x), t.thumb.y}, t.end, tw, curved, butt);
    else
        strokeLine(g, {t.thumb.x, juce::jmax(t.thumb.y - gap, t.end.y)}, t.end, tw, curved, butt);

    // With the centre display the low side needs its track too, and the value line later covers
    // the part between zero and the thumb. Otherwise the value line fills this side alone.
    if (fromCentre)
    {
        if (t.horizontal)
            strokeLine(g, {juce::jmax(t.thumb.x - gap, t.start.x), t.thumb.y}, t.start, tw, curved, butt);
        else
            strokeLine(g, {t.thumb.x, juce::jmin(t.thumb.y + gap, t.start.y)}, t.start, tw, curved, butt);
    }

    // Only the ring is stroked, so the background shows through its middle.
    g.setColour(thumbColour);
    g.drawEllipse(juce::Rectangle<float>(v, v).withCentre(t.thumb), 2.0f);

    // The value line stops short of the thumb's gap; with the centre display
    // it is left out while the thumb sits within the gap of the zero.
    bool drawValue = true;
    Point valueEnd;
    if (!fromCentre)
    {
        valueEnd = t.horizontal ? Point{juce::jmax(t.thumb.x - gap, t.start.x), t.thumb.y}
                                : Point{t.thumb.x, juce::jmin(t.thumb.y + gap, t.start.y)};
    }
    else if (t.horizontal)
    {
        // With zero at x = 100 and a gap of 9, a thumb at 130 gives a line from 100 to 121, and
        // one at 105 gives none. To the left of zero the limit does the same work: a thumb at 95
        // puts the end at 100, the line's own start.
        if (t.thumb.x >= origin.x)
        {
            drawValue = origin.x + gap < t.thumb.x;
            valueEnd = {t.thumb.x - gap, t.thumb.y};
        }
        else
            valueEnd = {juce::jmin(t.thumb.x + gap, origin.x), t.thumb.y};
    }
    else
    {
        // y grows downwards, so this is the side of the values below zero.
        if (t.thumb.y >= origin.y)
        {
            drawValue = origin.y + gap < t.thumb.y;
            valueEnd = {t.thumb.x, t.thumb.y - gap};
        }
        else
            valueEnd = {t.thumb.x, juce::jmin(t.thumb.y + gap, origin.y)};
    }

    if (drawValue)
    {
        g.setColour(valueColour);
        strokeLine(g, origin, valueEnd, tw, juce::PathStrokeType::mitered, butt);
    }
}

void ZuLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Keeps a 10 pixel margin on each side for the thumb and stops at zero, so that a tiny slider
    // never gets a negative radius. At 100 x 80 the radius is 30 and the centre lies 50 across and
    // 40 down.
    const float w = juce::jmax(static_cast<float>(width) - 20.0f, 0.0f);
    const float h = juce::jmax(static_cast<float>(height) - 20.0f, 0.0f);
    const Point centre{static_cast<float>(x) + 10.0f + w / 2.0f, static_cast<float>(y) + 10.0f + h / 2.0f};
    const float radius = juce::jmin(w, h) / 2.0f;
    // sliderPos is a proportion from 0 to 1 here, unlike the pixel position a linear slider gets.
    // From 1.2 pi to 2.8 pi, a position of 0.25 gives 1.6 pi.
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float middle = (rotaryStartAngle + rotaryEndAngle) / 2.0f;
    // Angles clockwise from 12 o'clock, as Path::addCentredArc takes them.
    const auto pointAt = [&](float angle) {
        // cos and sin count from 3 o'clock, hence the quarter turn taken off: angle 0 lands
        // straight above the centre.
        return centre + Point{std::cos(angle - pi / 2.0f), std::sin(angle - pi / 2.0f)} * radius;
    };

    if (hasProperty(slider, "StandardRotary"))
    {
        const float lineW = juce::jmin(8.0f, radius / 2.0f);

        g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId));
        strokeArc(g, centre, radius, rotaryStartAngle, rotaryEndAngle, lineW, juce::PathStrokeType::rounded);

        // A disabled slider shows its state by losing the value arc; outline and thumb keep their
        // colours.
        if (slider.isEnabled())
        {
            g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId));
            strokeArc(g, centre, radius, showsFromCentre(slider) ? middle : rotaryStartAngle, toAngle, lineW,
                      juce::PathStrokeType::rounded);
        }

        const auto thumb = pointAt(toAngle);
        const auto colour = slider.findColour(juce::Slider::thumbColourId);
        g.setGradientFill(
            juce::ColourGradient(colour.brighter(0.6f), thumb, colour, thumb - Point{8.0f, 0.0f}, true));
        g.fillEllipse(juce::Rectangle<float>(2.0f * lineW, 2.0f * lineW).withCentre(thumb));
        return;
    }

    // Flat look. Only the lower-case "fromCentre" selects the centre display
    // of a rotary slider.
    const float tw = juce::jmin(4.0f, 0.25f * static_cast<float>(width));
    const float v = juce::jmax(10.0f, 2.0f * tw);
    // The angle that the linear look's gap takes up on this circle: 9 pixels at radius 30 give
    // about 0.29 radians. atan2 also copes with a radius of zero, where a division would not.
    const float angularGap = std::atan2(v / 2.0f + 4.0f, radius);
    const auto butt = juce::PathStrokeType::butt;

    g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId));
    float valueFrom = rotaryStartAngle;
    float valueTo = juce::jmax(toAngle - angularGap, rotaryStartAngle);
    if (hasProperty(slider, "fromCentre"))
    {
        // The ring goes right round, past the ends of the slider's travel, and leaves out only the
        // gap at the thumb. Adding a full turn makes the arc run the long way.
        strokeArc(g, centre, radius, toAngle + angularGap, toAngle - angularGap + twoPi, tw, butt);
        // Straight up (2 pi) is the middle of the framework's default range.
        valueFrom = middle;
        // The arc ends at the edge of the gap that faces straight up, and the limits at 2 pi keep
        // it from crossing over when the thumb is nearer than the gap.
        valueTo = toAngle <= twoPi ? juce::jmin(toAngle + angularGap, twoPi)
                                   : juce::jmax(toAngle - angularGap, twoPi);
    }
    else
    {
        strokeArc(g, centre, radius, juce::jmin(toAngle + angularGap, rotaryEndAngle), rotaryEndAngle, tw,
                  butt);
        // End markers, 0.05 radians long: about 1.5 pixels at radius 30.
        strokeArc(g, centre, radius, rotaryEndAngle + 0.025f, rotaryEndAngle - 0.025f, tw, butt);
        strokeArc(g, centre, radius, rotaryStartAngle - 0.025f, rotaryStartAngle + 0.025f, tw, butt);
    }

    // Replaces whichever value arc was chosen above with one that opens evenly about the middle:
    // position 0.5 spans a quarter turn, position 1 a half turn. It leaves no gap for the thumb.
    if (hasProperty(slider, "forWidth"))
    {
        valueFrom = middle - sliderPos * pi / 2.0f;
        valueTo = middle + sliderPos * pi / 2.0f;
    }

    g.setColour(dimmedWhenDisabled(slider, slider.findColour(juce::Slider::trackColourId)));
    strokeArc(g, centre, radius, valueFrom, valueTo, tw, butt);

    g.setColour(dimmedWhenDisabled(slider, slider.findColour(juce::Slider::thumbColourId)));
    g.drawEllipse(juce::Rectangle<float>(v, v).withCentre(pointAt(toAngle)), 2.0f);
}

} // namespace zu
