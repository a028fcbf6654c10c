#pragma once

#include "monitor/sofa/SofaMeasurementSet.h"
#include "monitor/sofa/SofaReaderProcess.h"
#include "monitor/sofa/SphereTriangulation.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zu::monitor
{

/** Head-related impulse responses for any direction, from a SOFA (AES69)
    file.

    Loads a file's measurements (read by the reader program, prepared into
    one measurement per direction: SofaMeasurementSet) at the prepared rate,
    resampled with the SoX resampler, triangulates the sphere of measured
    directions and keeps the magnitude (computed in double precision) and
    unwrapped phase spectrum of every measurement; a direction's responses
    blend the spectra of the three measurements around it (barycentric
    weights, the phases taken on a common turn), cut to the measured length.
    64 source slots each hold a direction (azimuth counter-clockwise from the
    front, elevation up, in degrees) and the spectra of its left and right
    responses.

    Files it refuses (load result `rejected`, reason in getLoadError()):
    those the reader refuses (see SofaNetcdfReader.h, SofaMeasurements.h),
    a measurement at the listener's position, directions that do not
    surround the listener, more spectra than fit in memory, and spectra that
    are not finite. Responses resampled to another rate keep the file's
    level.

    Used by one worker thread: nothing here is real-time safe. */
class SofaHrtfRenderer
{
public:
    static constexpr int numSources = 64;

    enum class LoadResult
    {
        loaded = 0,
        rejected = 1,
        noSuchFile = 2,
        stopped = 3
    };

    explicit SofaHrtfRenderer(double sampleRate);
    ~SofaHrtfRenderer();

    /** Rate and block size for the next load (sampleRate, maximumBlockSize). */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** Reads the file (readSofaFile, prepareMeasurementSet) and loads it. A
        missing path or one that is not a regular file gives noSuchFile and
        changes nothing; any other failure leaves the renderer not loaded. */
    LoadResult loadSofa(const juce::String& path, const std::function<bool()>& shouldStop = {},
                        const SofaReaderSettings& reader = {});

    /** Builds all tables from a file's measurements, resampled to the
        prepared rate. `shouldStop` is asked between measurements and slots;
        once it says true the load ends with `stopped` (not loaded). */
    LoadResult load(const SofaMeasurementSet& measurements, const std::function<bool()>& shouldStop = {});

    /** Drops what is loaded, then loadSofa(). */
    LoadResult reloadSofa(const juce::String& path);

    /** Drops what is loaded, freeing its tables. */
    void unload() { release(); }

    /** Why the last load failed; empty after a successful one. */
    const juce::String& getLoadError() const { return loadError; }

    /** Moves a slot; its filter is recomputed (when loaded) unless both angles
        stay within 0.001 rad. Slots outside 0 .. 63 and non-finite angles are
        ignored. */
    void setSourceDirection(float azimuthDegrees, float elevationDegrees, int slot);

    /** Slot 0's impulse responses, getFilterLength() samples into each array. */
    void getSourceHrirs(float* left, float* right);

    /** A slot's filter spectrum for receiver 0 (left) or 1 (right), in split
        form (SplitSpectrum.h), getSpectrumLength() floats; nullptr when not
        loaded or out of range. */
    const float* getSourceFilter(int slot, int receiver) const;

    bool isLoaded() const { return loaded; }
    double getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    /** Samples per response at the loaded rate; 0 when not loaded. */
    int getFilterLength() const { return filterLength; }
    /** N = next power of two of filterLength + blockSize - 1; 0 when not loaded. */
    int getFftSize() const { return fftSize; }
    int getSpectrumLength() const { return 2 * fftSize; }

    /** The loaded triangulation (empty when not loaded). */
    const SphereTriangulation& getTriangulation() const { return triangulation; }

    /** The listener must lie at least this far inside every face of the hull
        of the directions (unit sphere). */
    static constexpr double smallestClearance = 1.0e-3;
    /** Up to this frequency the corners' unwrapped phases are blended on the
        turn nearest the first corner's (see updateSourceFilter). */
    static constexpr double phaseAlignmentHz = 500.0;

private:
    struct Source
    {
        float azimuth = 0.0f;
        float elevation = 0.0f;
        std::array<std::vector<float>, 2> filters;
    };

    LoadResult build(const SofaMeasurementSet& measurements, const std::function<bool()>& shouldStop);
    LoadResult refuse(juce::String reason);
    void release();
    void updateSourceFilter(int slot);
    void blendSpectra(const std::uint64_t* indices, const float* weights, int count, float* out) const;

    double sampleRate;
    int blockSize = 1024;
    int filterLength = 0;
    int fftSize = 0;
    bool loaded = false;
    juce::String loadError;

    SphereTriangulation triangulation;
    std::unique_ptr<juce::dsp::FFT> fft;
    // Per measurement: left magnitude, right magnitude, left phase, right phase, N values each.
    std::vector<float> spectra;
    std::vector<float> accumulators;
    std::vector<float> work;
    std::array<Source, numSources> sources;
};

} // namespace zu::monitor
