/*
 * Turns response magnitudes and spectra into paths in pixel coordinates when new data arrives, and
 * strokes the stored paths on each paint. Curves, grid and handles share one set of axes, so they
 * line up; the handles hold it by reference and see a new size at once. The paths do not: after a
 * resize they keep their old scale until the next setGraphData().
 */
#include "equaliser/editor/EqGraph.h"

#include "equaliser/ZuzoDeAudioProcessor.h"
#include "zu/Decibels.h"
#include "zu/gui/Palette.h"

#include <array>

namespace zu::equaliser
{
namespace
{

// The labels are paired with these values by index. Those for gain and level are made from the
// values, but the frequency labels are written out in the constructor and must keep the same order
// and count.
constexpr std::array<float, 10> frequencyGridValues{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr std::array<float, 9> gainGridValues{-18, -12, -6, -3, 0, 3, 6, 12, 18};
constexpr std::array<float, 4> levelGridValues{-70, -50, -30, -10};

const juce::Colour gridColour{0xff808080};

// Each curve starts at its first point (a path's first lineTo would draw
// from the origin).
void addPoint(juce::Path& path, juce::Point<float> point, bool first)
{
    if (first)
        path.startNewSubPath(point);
    else
        path.lineTo(point);
}

} // namespace

EqGraph::EqGraph(ZuzoDeAudioProcessor& processor, juce::TabbedComponent& tabs)
{
    axes.maxGainDb = processor.maxGainDb;

    frequencyGridLabels = {"31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
    // Whole numbers, which fit the labels' 25-pixel boxes.
    for (auto gain : gainGridValues)
        gainGridLabels.add(juce::String(gain));
    for (auto level : levelGridValues)
        levelGridLabels.add(juce::String(level));

    for (int band = 0; band < processor.numBands; ++band)
    {
        // The handle keeps a reference to axes, which is declared before handles and so is
        // destroyed after them. A handle's index is its band.
        handles.push_back(std::make_unique<DragHandle>(processor, tabs, axes, band));
        addAndMakeVisible(*handles.back());
    }

    // The bins from 0 to Nyquist, both included. Each point of a path takes three floats, a marker
    // and x and y, hence the factor 3 below.
    const int spectrumPoints = SpectrumAnalyser::fftSize / 2 + 1;
    inputSpectrumPath.preallocateSpace(3 * spectrumPoints);
    outputSpectrumPath.preallocateSpace(3 * spectrumPoints);
    responsePath.preallocateSpace(3 * ZuzoDeAudioProcessor::numResponsePoints);
}

EqGraph::~EqGraph() = default;

void EqGraph::resized()
{
    // The axes must have the new size before the handles are placed, as updatePosition() converts
    // through them.
    axes.width = (float)getWidth();
    axes.height = (float)getHeight();
    updateHandles();
}

void EqGraph::updateHandles()
{
    for (auto& h : handles)
        h->updatePosition();
}

void EqGraph::setGraphData(const std::vector<double>& responseMagnitudes,
                           const std::vector<float>& responseLogFrequencies,
                           const std::vector<float>& inputSpectrum, const std::vector<float>& outputSpectrum,
                           double sampleRate)
{
    responsePath.clear();
    // There are fewer magnitudes than frequencies when the sample rate is low, as they stop below
    // Nyquist; the curve then ends early.
    const auto points = juce::jmin(responseMagnitudes.size(), responseLogFrequencies.size());
    for (size_t i = 0; i < points; ++i)
        addPoint(responsePath,
                 {axes.xOfLogFrequency(responseLogFrequencies[i]),
                  axes.yOfGain(gainToDecibels((float)responseMagnitudes[i]))},
                 i == 0);

    // Before the host prepared the processor there is no rate to place the
    // bins by (and nothing analysed): no spectra.
    const bool rateKnown = sampleRate > 0.0 && std::isfinite(sampleRate);
    // A rate of 0 makes buildSpectrumPath() leave the path empty, which also removes a spectrum
    // drawn earlier.
    buildSpectrumPath(inputSpectrumPath, inputSpectrum, rateKnown ? (float)sampleRate : 0.0f);
    buildSpectrumPath(outputSpectrumPath, outputSpectrum, rateKnown ? (float)sampleRate : 0.0f);

    repaint();
}

void EqGraph::buildSpectrumPath(juce::Path& path, const std::vector<float>& spectrumDb,
                                float sampleRate) const
{
    path.clear();
    if (sampleRate <= 0.0f || spectrumDb.empty())
        return;

    // Bins up to Nyquist; the upper half of the FFT mirrors them. Bin 0
    // stands at ln f = 0, left of the panel.
    const auto size = spectrumDb.size();
    // The vector's length is taken as the FFT length: 1024 entries at 48 kHz give 46.875 Hz per
    // bin, and the last bin drawn, 512, lies at 24 kHz, right of the panel.
    const float binWidth = sampleRate / (float)size;
    for (size_t k = 0; k <= size / 2 && k < size; ++k)
    {
        // The logarithm of bin 0 would be minus infinity, which a path cannot hold.
        const float logFrequency = k == 0 ? 0.0f : std::log((float)k * binWidth);
        addPoint(path, {axes.xOfLogFrequency(logFrequency), axes.yOfLevel(spectrumDb[k])}, k == 0);
    }
}

void EqGraph::paint(juce::Graphics& g)
{
    // Painted from back to front: grid, input, output, response, then the frame over the curves'
    // ends. The handles are child components, so they come on top of all this.
    g.fillAll(juce::Colours::black);
    drawGrid(g);

    g.setColour(juce::Colours::green.darker(0.4f));
    g.strokePath(inputSpectrumPath,
                 juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour(juce::Colours::red.darker(0.4f));
    g.strokePath(outputSpectrumPath,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour(accentBlue);
    g.strokePath(responsePath,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour(accentBlue.brighter(0.75f));
    g.drawRect(getLocalBounds(), 1);
}

void EqGraph::drawGrid(juce::Graphics& g) const
{
    const int height = getHeight();
    const auto labelColour = gridColour.brighter(0.8f);

    for (size_t i = 0; i < frequencyGridValues.size(); ++i)
    {
        const float x = axes.xOfFrequency(frequencyGridValues[i]);
        g.setColour(gridColour);
        g.drawLine(x, 0.0f, x, axes.height);
        g.setColour(labelColour);
        // The 25-pixel box starts 12 pixels left of the line to centre the text on it: a line at x
        // = 100 gets a box from 88 to 125 - 12 = 113.
        g.drawText(frequencyGridLabels[(int)i], (int)x - 12, height - 25, 25, 25,
                   juce::Justification::centred, false);
    }

    for (size_t i = 0; i < gainGridValues.size(); ++i)
    {
        const float y = axes.yOfGain(gainGridValues[i]);
        g.setColour(gridColour);
        g.drawLine(0.0f, y, axes.width, y);
        g.setColour(labelColour);
        g.drawText(gainGridLabels[(int)i], 0, (int)y - 12, 25, 25, juce::Justification::centred, false);
    }

    for (size_t i = 0; i < levelGridValues.size(); ++i)
    {
        const float y = axes.yOfLevel(levelGridValues[i]);
        // Levels get labels at the right edge but no lines, as the lines across belong to the gain
        // scale. The text colour is still the one set in the gain loop.
        g.drawText(levelGridLabels[(int)i], getWidth() - 25, (int)y - 12, 25, 25,
                   juce::Justification::centred, false);
    }
}

} // namespace zu::equaliser
