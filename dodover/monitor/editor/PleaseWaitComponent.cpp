/*
 * Paints two message boxes through one helper that fills and outlines a rounded rectangle. The
 * waiting box has a fixed text, while the report stores its text and failure flag in show() and
 * reads them back when it paints.
 */
#include "monitor/editor/PleaseWaitComponent.h"
#include "monitor/editor/MonitorEditorLook.h"

namespace zu::monitor
{

namespace
{

constexpr float boxCorner = 4.0f;

void paintBox(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outline)
{
    g.setColour(baseGrey);
    g.fillRoundedRectangle(area, boxCorner);
    g.setColour(outline);
    // The stroke is centred on the area's edge, so with the component's own bounds only its inner
    // 2 pixels stay inside.
    g.drawRoundedRectangle(area, boxCorner, 4.0f);
}

} // namespace

PleaseWaitComponent::PleaseWaitComponent()
{
    setLookAndFeel(&lookAndFeel);
}

PleaseWaitComponent::~PleaseWaitComponent()
{
    // The component must let go of the look before the member it points to is destroyed.
    setLookAndFeel(nullptr);
}

void PleaseWaitComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    paintBox(g, getLocalBounds().toFloat(), accentBlue);
    g.setColour(accentBlue);
    g.setFont(16.0f);
    g.drawFittedText("Processing .SOFA file... \n", getLocalBounds(), juce::Justification::centred, 2);
}

void ConversionReport::show(const juce::String& newText, bool isFailure)
{
    text = newText;
    failure = isFailure;
    setVisible(true);
    toFront(false);
    // Needed when the box is already visible: setVisible(true) then changes nothing, and the old
    // text would stay.
    repaint();
}

void ConversionReport::paint(juce::Graphics& g)
{
    paintBox(g, getLocalBounds().toFloat(), failure ? warningRed : accentBlue);
    g.setColour(nearWhite);
    g.setFont(14.0f);
    const auto area = getLocalBounds().reduced(10, 6);
    // One line per 15 pixels: a height of 200 leaves 188, hence 12 lines. The scale of 1.0 keeps
    // the letters from being squeezed.
    g.drawFittedText(text, area, juce::Justification::centred, area.getHeight() / 15, 1.0f);
}

} // namespace zu::monitor
