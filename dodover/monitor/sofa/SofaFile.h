#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

struct MYSOFA_EASY;

namespace zu::monitor
{

/** A SOFA (AES69) file of head-related impulse responses, opened with
    libmysofa at a chosen rate without loudness normalisation.

    The file is checked before it is used: libmysofa must accept it, and it
    must hold at least one measurement, two receivers (0 the left ear, 1 the
    right), matching array sizes and finite numbers only. libmysofa resamples
    a file to the rate asked for but keeps the waveform's sample values, so a
    response's level would grow with the rate; getLevelCorrection() gives the
    factor (file rate / opened rate) that keeps it. Worker thread only. */
class SofaFile
{
public:
    /** Opens and checks the file at `path` (UTF-8). On failure returns
        nothing and says why in `reason`. */
    static std::unique_ptr<SofaFile> open(const juce::String& path, double sampleRate, juce::String& reason);

    ~SofaFile();

    int getNumMeasurements() const { return measurements; }

    /** Samples per response at the opened rate. */
    int getFilterLength() const { return filterLength; }

    /** Where measurement m's source is, Cartesian (x front, y left, z up),
        in the file's units. */
    std::array<float, 3> getSourcePosition(int m) const;

    /** Measurement m's response at receiver 0 (left) or 1 (right):
        getFilterLength() samples as libmysofa delivers them. */
    const float* getResponse(int m, int receiver) const;

    /** Factor for the responses that keeps their level at the file's own. */
    float getLevelCorrection() const { return levelCorrection; }

    /** Longest response accepted, in samples at the opened rate. */
    static constexpr int maximumFilterLength = 1 << 18;

private:
    struct Closer
    {
        void operator()(MYSOFA_EASY* easy) const;
    };

    SofaFile() = default;

    std::unique_ptr<MYSOFA_EASY, Closer> easy;
    int measurements = 0;
    int receivers = 0;
    int filterLength = 0;
    float levelCorrection = 1.0f;
};

} // namespace zu::monitor
