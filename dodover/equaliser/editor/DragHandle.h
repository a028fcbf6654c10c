#pragma once

#include "equaliser/editor/GraphAxes.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::equaliser
{

class ZuzoDeAudioProcessor;

/** A band's round handle on the response graph, centred on the band's
    frequency and gain. Dragging it sets both; a drag that starts with Ctrl
    pressed sets the band's Q instead (the graph's height is 24 units of Q,
    upwards raises it); a double-click sets the gain to 0 dB. Pressing it shows the
    band's page; the handle of the page shown is white, the others blue.

    Bound to the band's parameters with the framework's attachments: it
    follows them however they change (pages, host automation, a restored
    state) and each drag is one change gesture for the host. Message thread
    only. */
class DragHandle final : public juce::Component
{
public:
    DragHandle(ZuzoDeAudioProcessor& processor, juce::TabbedComponent& tabs, const GraphAxes& axes,
               int bandIndex);
    ~DragHandle() override;

    /** Places the handle on its band's current frequency and gain, its
        centre kept on the graph. */
    void updatePosition();

    bool isSelected() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    static constexpr int handleSize = 10;
    static constexpr float radius = 0.5f * (float)handleSize;
    static constexpr float maxQ = 24.0f;
    static constexpr float minQ = 0.1f;

    const int bandIndex;
    /** Top-left corner in the graph's coordinates, as last placed. */
    juce::Point<float> position;

private:
    enum class Drag
    {
        none,
        move,
        q
    };

    juce::ParameterAttachment attach(juce::RangedAudioParameter& parameter);

    juce::TabbedComponent& tabs;
    const GraphAxes& axes;
    juce::RangedAudioParameter& frequency;
    juce::RangedAudioParameter& gainDb;
    juce::RangedAudioParameter& q;
    juce::ParameterAttachment frequencyAttachment, gainAttachment, qAttachment;
    Drag drag = Drag::none;
    float qAtDragStart = 1.0f;
    juce::Point<float> grabOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragHandle)
};

} // namespace zu::equaliser
