#pragma once

#include "monitor/sofa/Point3.h"
#include "monitor/sofa/SofaMeasurements.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <variant>
#include <vector>

namespace zu::monitor
{

/** The measurements of a SOFA file as the renderer uses them: one per
    direction, each a unit vector in the listener's frame (x front, y left,
    z up) with the responses of both ears at the file's rate, delayed by the
    file's "Data.Delay". What was merged or left out to get there is said in
    `notes`, in a user's words. */
struct SofaMeasurementSet
{
    double sampleRate = 0.0;
    int length = 0; // samples per response
    std::vector<Point3> directions;
    std::vector<float> responses; // directions x 2 x length
    juce::StringArray notes;

    int size() const { return (int)directions.size(); }

    /** Samples per response resampled to `rate`: the length scaled by the
        rates, rounded up. */
    int lengthAt(double rate) const
    {
        return rate == sampleRate ? length : (int)std::ceil((double)length * rate / sampleRate);
    }
    const float* response(int m, int ear) const
    {
        return responses.data() + ((std::size_t)m * 2 + (std::size_t)ear) * (std::size_t)length;
    }
};

/** Closer than this (chord on the unit sphere) two directions are one. */
inline constexpr double coincidentDirections = 1.0e-5;

/** Makes the set from the checked arrays of a file: positions relative to
    "ListenerPosition" and rotated into the frame of "ListenerView" and
    "ListenerUp"; responses delayed by "Data.Delay" (whole samples by a
    shift, fractions by band-limited interpolation); of the measurements of
    one direction (within coincidentDirections) those at the largest
    distance, nearest the far field, are kept and averaged into one. A
    source at the listener's position or a listener frame that is not one
    (view and up parallel or zero) is refused with the reason. `shouldStop`
    is asked every few hundred measurements; once it says true, nothing is
    returned (an empty reason). Worker thread. */
std::variant<SofaMeasurementSet, juce::String> prepareMeasurementSet(const SofaMeasurements& measurements,
                                                                     const std::function<bool()>& shouldStop);

} // namespace zu::monitor
