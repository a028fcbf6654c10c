/*
 * Reduces a file's raw measurements to one averaged response pair per direction. Positions are
 * first turned into unit directions and distances in the listener's frame, then nearly equal
 * directions are grouped by index. For each group the farthest measurements are delayed, averaged
 * and appended to the set, and the counts gathered on the way become the notes. Directions and
 * responses share one index, so both must grow in step.
 */
#include "monitor/sofa/SofaMeasurementSet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace zu::monitor
{

namespace
{

constexpr std::uint64_t checkEvery = 256;

// Relative difference within which two distances of one direction are one.
constexpr double sameDistance = 1.0e-3;

// Half-width of the interpolator of fractional delays, in samples.
constexpr int interpolatorHalfWidth = 16;

// The length of a vector without overflow for any finite coordinates.
double lengthOf(const Point3& p)
{
    // Dividing by the largest coordinate keeps the squares in range: (3e200, 4e200, 0) becomes
    // (0.75, 1, 0) with length 1.25, giving 5e200. Zero and infinity are returned as they are, for
    // the callers to reject.
    const double scale = std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    if (!(scale > 0.0) || !std::isfinite(scale))
        return scale;
    const Point3 q{p.x / scale, p.y / scale, p.z / scale};
    return scale * std::sqrt(dot(q, q));
}

Point3 scaled(const Point3& p, double factor)
{
    return {p.x * factor, p.y * factor, p.z * factor};
}

Point3 entry(const std::vector<double>& values, std::uint64_t m)
{
    // Three values are one vector shared by all measurements; otherwise measurement m has its own,
    // so m = 2 reads values 6 to 8.
    const auto i = values.size() == 3 ? 0 : 3 * m;
    return {values[i], values[i + 1], values[i + 2]};
}

// Three perpendicular unit vectors: x to the front, y to the left, z up.
struct Frame
{
    Point3 x, y, z;
};

// The listener's frame from its view and up vectors, or nothing.
std::optional<Frame> frameOf(const Point3& view, const Point3& up)
{
    const auto viewLength = lengthOf(view), upLength = lengthOf(up);
    if (!(viewLength > 0.0) || !(upLength > 0.0) || !std::isfinite(viewLength) || !std::isfinite(upLength))
        return std::nullopt;
    Frame f;
    f.x = scaled(view, 1.0 / viewLength);
    // Up need not be perpendicular to view, so its part along x is removed. View (1, 0, 0) with up
    // (1, 0, 1) leaves (0, 0, 0.707), which gives z = (0, 0, 1) and y = (0, 1, 0).
    const auto u = scaled(up, 1.0 / upLength);
    const auto z = u - scaled(f.x, dot(u, f.x));
    const auto zLength = lengthOf(z);
    // Both vectors have unit length here, so zLength is the sine of the angle between them; near
    // zero they are parallel or opposite and z would be mostly rounding error.
    if (!(zLength > 1.0e-6))
        return std::nullopt;
    f.z = scaled(z, 1.0 / zLength);
    f.y = cross(f.z, f.x);
    return f;
}

// sinc under a Blackman window, for band-limited fractional delays.
double interpolator(double t)
{
    // The window falls to zero at the half-width (0.42 - 0.5 + 0.08), so stopping there makes no
    // jump.
    if (std::abs(t) >= interpolatorHalfWidth)
        return 0.0;
    const double pi = juce::MathConstants<double>::pi;
    const double sinc = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
    const double w = 0.42 + 0.5 * std::cos(pi * t / interpolatorHalfWidth) +
                     0.08 * std::cos(2.0 * pi * t / interpolatorHalfWidth);
    return sinc * w;
}

// out[n] = in[n - delay], out of `length` samples.
void delayed(const float* in, int samples, double delay, float* out, int length)
{
    // Rounding down keeps the fraction in 0 up to 1: a delay of 2.25 is a shift of 2 and a
    // fraction of 0.25.
    const auto whole = std::floor(delay);
    const double fraction = delay - whole;
    const int shift = (int)whole;
    // Whole delays, zero among them, copy the samples exactly instead of passing them through the
    // interpolator.
    if (fraction < 1.0e-9)
    {
        for (int n = 0; n < length; ++n)
        {
            const int k = n - shift;
            out[n] = k >= 0 && k < samples ? in[k] : 0.0f;
        }
        return;
    }
    for (int n = 0; n < length; ++n)
    {
        // in at the time n - delay.
        const double t = (double)(n - shift) - fraction;
        // Input outside the response counts as zero, so the range is clipped to it. For n = 20 and
        // a delay of 2.25, t is 17.75 and k runs from 2 to 33, if there are that many samples.
        const int first = std::max(0, (int)std::ceil(t) - interpolatorHalfWidth);
        const int last = std::min(samples - 1, (int)std::floor(t) + interpolatorHalfWidth);
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += (double)in[k] * interpolator(t - (double)k);
        out[n] = (float)sum;
    }
}

// Groups directions closer than coincidentDirections (chains included):
// the group of each direction, numbered by the group's first direction.
std::vector<std::uint64_t> groupsOf(const std::vector<Point3>& directions)
{
    // A union-find forest: each direction points towards its group's root, and find() shortens the
    // path as it walks.
    const auto count = directions.size();
    std::vector<std::uint64_t> parent(count);
    std::iota(parent.begin(), parent.end(), std::uint64_t(0));
    const auto find = [&](std::uint64_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };

    // Cells of the tolerance's size: neighbours lie in the 27 around.
    using Cell = std::array<std::int64_t, 3>;
    const auto cellOf = [](const Point3& p)
    {
        return Cell{(std::int64_t)std::floor(p.x / coincidentDirections),
                    (std::int64_t)std::floor(p.y / coincidentDirections),
                    (std::int64_t)std::floor(p.z / coincidentDirections)};
    };
    // Sorted by cell and then index, this list serves as the lookup table: a binary search for a
    // cell with index 0 lands on its first entry. It avoids comparing each direction with all the
    // others.
    std::vector<std::pair<Cell, std::uint64_t>> cells;
    cells.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        cells.emplace_back(cellOf(directions[i]), i);
    std::sort(cells.begin(), cells.end());

    // Squared once, so that comparing distances needs no square root.
    const auto squared = coincidentDirections * coincidentDirections;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto cell = cellOf(directions[i]);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz)
                {
                    const Cell near{cell[0] + dx, cell[1] + dy, cell[2] + dz};
                    auto it =
                        std::lower_bound(cells.begin(), cells.end(), std::make_pair(near, std::uint64_t(0)));
                    for (; it != cells.end() && it->first == near; ++it)
                    {
                        // The larger root is hung under the smaller, so a root is the lowest index
                        // of its group. Chains join as well: directions in a row 0.8e-5 apart form
                        // one group although the outer two of three are 1.6e-5 apart.
                        const auto j = it->second;
                        const auto d = directions[j] - directions[i];
                        if (j != i && dot(d, d) < squared)
                            parent[std::max(find(i), find(j))] = std::min(find(i), find(j));
                    }
                }
    }
    // Roots are read after all merging, since a later pair can still move an earlier direction to
    // another root.
    std::vector<std::uint64_t> groups(count);
    for (std::uint64_t i = 0; i < count; ++i)
        groups[i] = find(i);
    return groups;
}

juce::String metres(double distance)
{
    return juce::String(distance, distance < 10.0 ? 2 : 0) + " m";
}

} // namespace

// Returns the set, a reason for refusal, or an empty string when stopped, which callers must tell
// apart from a refusal.
std::variant<SofaMeasurementSet, juce::String> prepareMeasurementSet(const SofaMeasurements& s,
                                                                     const std::function<bool()>& shouldStop)
{
    const auto stopping = [&](std::uint64_t i) { return i % checkEvery == 0 && shouldStop && shouldStop(); };
    const auto count = s.measurements;

    // Directions and distances in the listener's frame.
    std::vector<Point3> directions(count);
    std::vector<double> distances(count);
    for (std::uint64_t m = 0; m < count; ++m)
    {
        if (stopping(m))
            return juce::String();
        const auto frame = frameOf(entry(s.listenerViews, m), entry(s.listenerUps, m));
        if (!frame)
            return "The listener's \"ListenerView\" and \"ListenerUp\" of measurement " +
                   juce::String(m + 1) + " do not give a frame (one is zero or they are parallel).";
        // The dot products with the frame's axes rotate the offset into it. For a view of (0, 1,
        // 0) and up (0, 0, 1), a source at (0, 2, 0) from the listener becomes (2, 0, 0): straight
        // ahead, at distance 2.
        const auto global = entry(s.sourcePositions, m) - entry(s.listenerPositions, m);
        const Point3 local{dot(global, frame->x), dot(global, frame->y), dot(global, frame->z)};
        const auto distance = lengthOf(local);
        if (!(distance > 0.0))
            return "Measurement " + juce::String(m + 1) +
                   " of the file has its source at the listener's position: it has no direction.";
        if (!std::isfinite(distance))
            return "Measurement " + juce::String(m + 1) +
                   " of the file has its source too far away to compute its direction.";
        directions[m] = scaled(local, 1.0 / distance);
        distances[m] = distance;
    }

    // One entry per direction: the farthest measurements of each, averaged.
    const auto groups = groupsOf(directions);
    // The map is ordered, so the directions keep the order in which they first appear in the file.
    std::map<std::uint64_t, std::vector<std::uint64_t>> members; // by the group's first measurement
    for (std::uint64_t m = 0; m < count; ++m)
        members[groups[m]].push_back(m);

    SofaMeasurementSet set;
    set.sampleRate = s.sampleRate;
    // One length for all entries lets responses with different delays be averaged sample by
    // sample.
    set.length = (int)delayedLength(s);
    const auto length = (std::size_t)set.length;
    set.directions.reserve(members.size());
    set.responses.assign(members.size() * 2 * length, 0.0f);
    std::vector<float> work(length);
    std::uint64_t merged = 0, mergedDirections = 0, nearer = 0, done = 0;
    double nearest = distances.empty() ? 0.0 : distances[0], farthest = nearest;
    for (const auto& [first, group] : members)
    {
        if (stopping(++done))
            return juce::String();
        double largest = 0.0;
        for (const auto m : group)
            largest = std::max(largest, distances[m]);
        // Distances within 0.1 % of the largest count as equal: with 2.0 as the largest, 1.999
        // stays and 1.5 goes. The largest itself passes, so kept is not empty.
        std::vector<std::uint64_t> kept;
        for (const auto m : group)
            if (distances[m] >= largest * (1.0 - sameDistance))
                kept.push_back(m);
        nearer += group.size() - kept.size();
        if (kept.size() > 1)
        {
            merged += kept.size();
            ++mergedDirections;
        }

        Point3 sum;
        // The number of directions so far is the index of the entry being filled, so the direction
        // must be appended after its responses are written.
        auto* out = set.responses.data() + set.directions.size() * 2 * length;
        for (const auto m : kept)
        {
            sum = sum + directions[m];
            nearest = std::min(nearest, distances[m]);
            farthest = std::max(farthest, distances[m]);
            for (int ear = 0; ear < 2; ++ear)
            {
                // Two delays are one pair shared by all measurements; otherwise each measurement
                // has its own pair, left ear first.
                const auto delay = s.delays[(s.delays.size() == 2 ? 0 : 2 * m) + (std::size_t)ear];
                delayed(s.response(m, ear), (int)s.samples, delay, work.data(), set.length);
                for (std::size_t t = 0; t < length; ++t)
                    out[(std::size_t)ear * length + t] += work[t] / (float)kept.size();
            }
        }
        // The sum of several unit vectors is not a unit vector, so it is scaled back to give their
        // mean direction.
        set.directions.push_back(scaled(sum, 1.0 / lengthOf(sum)));
    }

    // merged counts each measurement that went into an average: three of one direction read as 3
    // repeated measurements of 1 direction.
    if (merged > 0)
        set.notes.add(juce::String(merged) + " repeated measurements of " + juce::String(mergedDirections) +
                      (mergedDirections == 1 ? " direction were" : " directions were") +
                      " averaged: each direction is used once.");
    if (nearer > 0)
    {
        // Taken over all distances, because the nearer measurements were left out of the loop that
        // tracks the kept ones.
        double least = farthest;
        for (const auto d : distances)
            least = std::min(least, d);
        set.notes.add("The file holds measurements at several distances (" + metres(least) + " to " +
                      metres(farthest) +
                      "): in each direction only the farthest, nearest the far field, are " + "used (" +
                      juce::String(nearer) + " nearer ones left out).");
    }
    juce::ignoreUnused(nearest);
    return set;
}

} // namespace zu::monitor
