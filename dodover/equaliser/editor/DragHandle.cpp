/*
 * Turns mouse gestures on a handle into parameter changes, and parameter changes back into the
 * handle's position. mouseDown fixes the kind of drag and opens its gestures, mouseDrag sets
 * values within them, and mouseUp closes the same ones. The mouse code does not move the handle
 * itself: the attachments call updatePosition(), which reads the parameters back.
 */
#include "equaliser/editor/DragHandle.h"

#include "equaliser/ZuzoDeAudioProcessor.h"
#include "zu/gui/Palette.h"

namespace zu::equaliser
{
namespace
{

// A value that is not a number puts the handle on the low edge.
float clampedTo(float value, float low, float high)
{
    return std::isfinite(value) ? juce::jlimit(low, high, value) : low;
}

juce::RangedAudioParameter& bandParameter(ZuzoDeAudioProcessor& processor, int band, const char* suffix)
{
    auto* parameter = processor.parameters.getParameter(bandParameterID(band, suffix));
    jassert(parameter != nullptr);
    return *parameter;
}

// The parameter's own value: already current when its attachments are told
// of a change, unlike the store's copy, which hears of it after them.
float plainValueOf(const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1(parameter.getValue());
}

} // namespace

DragHandle::DragHandle(ZuzoDeAudioProcessor& processor, juce::TabbedComponent& tabbedPages,
                       const GraphAxes& graphAxes, int band)
    : bandIndex(band), tabs(tabbedPages), axes(graphAxes),
      frequency(bandParameter(processor, band, frequencySuffix)),
      gainDb(bandParameter(processor, band, gainSuffix)), q(bandParameter(processor, band, qSuffix)),
      frequencyAttachment(attach(frequency)), gainAttachment(attach(gainDb)), qAttachment(attach(q))
{
    // Only the size is set here; the graph's resized() gives the axes their size and then places
    // the handle.
    setSize(handleSize, handleSize);
}

DragHandle::~DragHandle() = default;

juce::ParameterAttachment DragHandle::attach(juce::RangedAudioParameter& parameter)
{
    // The value passed in is ignored, as the position needs both frequency and gain.
    return juce::ParameterAttachment(parameter, [this](float) { updatePosition(); });
}

void DragHandle::updatePosition()
{
    const float x = axes.xOfFrequency(plainValueOf(frequency)) - radius;
    const float y = axes.yOfGain(plainValueOf(gainDb)) - radius;
    // The limits are for the top-left corner, so that the centre stays within 0 to width: on a
    // 600-pixel graph x runs from -5 to 595.
    position = {clampedTo(x, -radius, axes.width - radius), clampedTo(y, -radius, axes.height - radius)};
    setBounds(juce::roundToInt(position.x), juce::roundToInt(position.y), handleSize, handleSize);
}

bool DragHandle::isSelected() const
{
    return tabs.getCurrentTabIndex() == bandIndex;
}

void DragHandle::paint(juce::Graphics& g)
{
    g.setColour(isSelected() ? juce::Colours::white : accentBlue);
    g.fillEllipse(getLocalBounds().toFloat());
}

void DragHandle::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
    {
        drag = Drag::q;
        qAtDragStart = plainValueOf(q);
        qAttachment.beginGesture();
    }
    else
    {
        drag = Drag::move;
        // Distance of the press from the handle's centre, so that the handle does not jump on the
        // first move: a press at (7, 4) gives (2, -1).
        grabOffset = e.position - juce::Point<float>(radius, radius);
        frequencyAttachment.beginGesture();
        gainAttachment.beginGesture();
    }
    tabs.setCurrentTabIndex(bandIndex);
}

void DragHandle::mouseDrag(const juce::MouseEvent& e)
{
    if (drag == Drag::q)
    {
        const float dy = (float)e.getDistanceFromDragStartY();
        // Counted from the Q at the press, as dy is the whole distance since then: 60 pixels up on
        // a 240-pixel graph adds 6.
        qAttachment.setValueAsPartOfGesture(juce::jlimit(minQ, maxQ, qAtDragStart - dy / axes.height * maxQ));
    }
    else if (drag == Drag::move && getParentComponent() != nullptr)
    {
        // The centre follows the mouse, kept on the graph: 20 Hz to 20 kHz,
        // -maxGainDb to +maxGainDb.
        const auto centre = e.getEventRelativeTo(getParentComponent()).position - grabOffset;
        // Both coordinates are worked out before either parameter is set, as setting one can move
        // this handle, and the event's position is relative to it.
        const float x = clampedTo(centre.x, 0.0f, axes.width);
        const float y = clampedTo(centre.y, 0.0f, axes.height);
        frequencyAttachment.setValueAsPartOfGesture(
            juce::jlimit(GraphAxes::minFrequency, GraphAxes::maxFrequency, axes.frequencyAtX(x)));
        gainAttachment.setValueAsPartOfGesture(axes.gainAtY(y));
    }
}

void DragHandle::mouseUp(const juce::MouseEvent&)
{
    if (drag == Drag::q)
        qAttachment.endGesture();
    else if (drag == Drag::move)
    {
        frequencyAttachment.endGesture();
        gainAttachment.endGesture();
    }
    drag = Drag::none;
}

void DragHandle::mouseDoubleClick(const juce::MouseEvent&)
{
    // mouseUp has already closed the gestures of the second press, so this one stands alone.
    gainAttachment.setValueAsCompleteGesture(0.0f);
}

} // namespace zu::equaliser
