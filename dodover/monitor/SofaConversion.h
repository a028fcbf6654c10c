#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/LoudspeakerLayouts.h"
#include "monitor/sofa/SofaHrtfRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

namespace zu::monitor
{

/** How a conversion ended. Every value but `converted` leaves the sets
    folder as it was: no new set, an old set of the name untouched. */
enum class SofaConversionResult
{
    converted = 0,       // all 50 files written and moved into place
    sofaRejected = -1,   // the SOFA file is missing, unreadable, refused, or its set would not be finite
                         // or hold no sound
    invalidSetName = -2, // the file's name without its extension is not one plain path component
    setNotWritten = -3,  // the set could not be written or moved into the sets folder
    stopped = -4         // asked to stop before the set was complete
};

/** What a conversion reports: its result, the set it made, the gain it
    applied and, on failure, why. */
struct SofaConversionOutcome
{
    SofaConversionResult result = SofaConversionResult::stopped;
    juce::String setName;
    /** The factor every sample of the set was multiplied by so that its
        peak fits 24-bit full scale; 1 when nothing would have clipped. */
    float scale = 1.0f;
    /** Largest magnitude of the set before scaling. */
    float peak = 0.0f;
    /** Why the conversion failed, for the user; empty when converted. */
    juce::String reason;
    /** What was made of the file's measurements to get one per direction
        (repeated directions averaged, nearer distances left out), for the
        user. */
    juce::StringArray notes;
    /** What reading the file cost: seconds, and the reader's peak memory. */
    double readSeconds = 0.0;
    std::uint64_t readerPeakBytes = 0;

    bool succeeded() const { return result == SofaConversionResult::converted; }
};

/** The left-ear spherical-harmonic HRIRs of the renderer's loaded file for
    one order, before the dual-band weighting: the file's left response
    toward each virtual loudspeaker (slot 0 of the renderer), summed into
    (order + 1)^2 ACN channels (SN3D) with the layout's least-squares
    decoder. getFilterLength() samples each. Nothing when the renderer is
    not loaded, the layout has no decoder, or `shouldStop` said so between
    two loudspeakers. */
std::optional<juce::AudioBuffer<float>> renderAmbisonicHrirs(SofaHrtfRenderer& renderer,
                                                             const VirtualLoudspeakerLayout& layout,
                                                             const std::function<bool()>& shouldStop);

/** Converts a SOFA file into the HRIR set named after it below `storage`:
    the file is read once by the reader program (readSofaFile) and prepared
    (prepareMeasurementSet); for each supported rate (44.1, 48, 88.2, 96,
    192 kHz) its measurements are loaded into the renderer at that rate, and
    for each order 1 to 10 its SH HRIRs (renderAmbisonicHrirs) get the
    order's dual-band weighting; values that are not finite there refuse
    the file at once. Only the left
    ear is stored; the binaural decoder mirrors it for the right. When any
    sample of the whole set would clip in 24 bits, the whole set is scaled
    so that its peak fits (outcome.scale). The set is written through
    HrtfSetWriter, so it appears whole or not at all.

    `shouldStop` is asked while the file is read (every 5 ms), between the
    measurements of each load, before each rate, order and loudspeaker and
    before each file is written; once it says true the conversion ends with
    `stopped`. The renderer is left unloaded. Runs for seconds; worker
    thread only. */
SofaConversionOutcome convertSofaToAmbisonicHrirs(SofaHrtfRenderer& renderer, const HrtfStorage& storage,
                                                  const juce::String& sofaPath,
                                                  const std::function<bool()>& shouldStop,
                                                  const SofaReaderSettings& reader = {});

} // namespace zu::monitor
