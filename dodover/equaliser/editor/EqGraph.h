#pragma once

#include "equaliser/editor/DragHandle.h"
#include "equaliser/editor/GraphAxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zu::equaliser
{

class ZuzoDeAudioProcessor;

/** The equaliser's response graph: a black panel with a logarithmic
    frequency axis from 20 Hz to 20 kHz and a gain axis of +-24 dB, the
    input (green) and output (red) spectra on a 0 to -80 dB scale, the
    response curve (blue) on top and one DragHandle per band. The editor's
    timer hands it the data (setGraphData); the handles follow their bands
    through their attachments. Message thread only. */
class EqGraph final : public juce::Component
{
public:
    EqGraph(ZuzoDeAudioProcessor& processor, juce::TabbedComponent& tabs);
    ~EqGraph() override;

    /** Rebuilds the curves and repaints. The response: linear magnitudes at
        the ln f of the same index (as many points as magnitudes); the
        spectra: dB per bin of an FFT of their length at the sample rate,
        drawn up to Nyquist, and not at all while the rate is unknown (0). */
    void setGraphData(const std::vector<double>& responseMagnitudes,
                      const std::vector<float>& responseLogFrequencies,
                      const std::vector<float>& inputSpectrum, const std::vector<float>& outputSpectrum,
                      double sampleRate);

    /** Places every handle on its band's current values. */
    void updateHandles();

    void paint(juce::Graphics& g) override;
    void resized() override;

    DragHandle& handle(int band) const { return *handles[(size_t)band]; }
    int numHandles() const { return (int)handles.size(); }
    const GraphAxes& getAxes() const { return axes; }
    const juce::Path& getResponsePath() const { return responsePath; }
    const juce::Path& getInputSpectrumPath() const { return inputSpectrumPath; }
    const juce::Path& getOutputSpectrumPath() const { return outputSpectrumPath; }

private:
    void drawGrid(juce::Graphics& g) const;
    void buildSpectrumPath(juce::Path& path, const std::vector<float>& spectrumDb, float sampleRate) const;

    GraphAxes axes;
    std::vector<std::unique_ptr<DragHandle>> handles;
    juce::Path responsePath, inputSpectrumPath, outputSpectrumPath;
    juce::StringArray frequencyGridLabels, gainGridLabels, levelGridLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqGraph)
};

} // namespace zu::equaliser
