/*
 * Frames the gain-reduction plot with a caption and two dB scales. The timer repaints the frame
 * about 30 times a second, so paint() picks up a range chosen in the plot's menu without being
 * told.
 */
#include "dynamics/editor/DisplayGR.h"

namespace zu::dynamics
{
namespace
{

constexpr int scaleWidth = 25;
constexpr int captionHeight = 25;
constexpr int plotTop = 10;

} // namespace

DisplayGR::DisplayGR()
{
    addAndMakeVisible(mainDisplay);
    startTimer(33);
}

void DisplayGR::resized()
{
    auto area = getLocalBounds().withTrimmedBottom(captionHeight);
    area.removeFromLeft(scaleWidth);
    area.removeFromRight(scaleWidth);
    mainDisplay.setBounds(area.withTrimmedTop(plotTop));
}

void DisplayGR::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(juce::Colours::white);
    g.drawText("Gain reduction (dB)", 0, h - captionHeight, w, captionHeight, juce::Justification::centred);

    const auto label = [&](const juce::String& text, int y)
    {
        g.drawText(text, w - scaleWidth, y, scaleWidth, 30, juce::Justification::centred);
        g.drawText(text, 0, y, scaleWidth, 30, juce::Justification::centred);
    };

    // Each 30-pixel box centres its label on the plot's grid line i.
    const int lines = mainDisplay.numGridLines;
    // Rows follow the plot's height: at h = 235 with 4 lines the spacing is 200 / 4 = 50, so label
    // 1 starts at y = 45 and its centre is 60, which is plotTop + 50.
    const int spacing = juce::roundToInt((float)(h - captionHeight - plotTop) / (float)lines);
    label("0", -5);
    for (int i = 1; i <= lines; ++i)
        label("-" + juce::String((int)((float)i * mainDisplay.stepDb)),
              juce::roundToInt((float)(spacing * i) - 5.0f));
}

} // namespace zu::dynamics
