#pragma once

#include "monitor/sofa/ConvexHull3D.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zu::monitor
{

/** Up to three measurements and their weights that blend into one direction.
    The weights sum to 1; a direction no triangle holds gets its nearest
    measurement alone (all three entries name it, weights 1, 0, 0). */
struct DirectionBlend
{
    std::array<std::uint64_t, 3> measurements{};
    std::array<float, 3> weights{};
    bool fromTriangle = false;
};

/** The sphere of measured directions cut into triangles by their convex hull,
    and the lookup of the triangle around a wanted direction.

    Directions are unit vectors (x front, y left, z up). A triangle whose
    matrix of corners has no usable inverse (zero area, or its plane through
    the centre) has no barycentric weights and is left out. Triangles are
    searched in the hull's index-buffer order: the first whose three weights
    are all >= 0 is taken, else the first whose weights are all >= -0.01,
    else the nearest measurement.

    Where the hull has a face of more than three corners (all in one plane,
    as a ring of measurements around an unmeasured cap, or four corners of a
    regular grid), its split into triangles would follow rounding: the same
    positions written another way would give another split. Such a face is
    closed with an imaginary direction at its centre (the pole of the circle
    its corners lie on, or their mean where the pole falls outside) joined
    to every edge of its rim; the imaginary directions follow the measured
    ones in getDirections(), their rims (measurement indices, ascending) in
    getImaginaryRims(), in the order of their rims' first measurement. A
    hull that does not surround the centre is left as it is. Plain class;
    one thread at a time. */
class SphereTriangulation
{
public:
    /** Triangulates the directions (an empty set gives no triangles). */
    void build(std::vector<Point3> unitDirections);

    /** The measurements around a direction (any finite, non-zero vector). */
    DirectionBlend locate(const std::array<float, 3>& direction) const;

    /** The kept triangles, three measurement indices each, clockwise seen from outside. */
    const std::vector<std::uint64_t>& getTriangles() const { return triangles; }
    const std::vector<Point3>& getDirections() const { return directions; }

    /** The measured directions' count; imaginary ones follow them. */
    std::size_t getNumMeasured() const { return measured; }
    /** Per imaginary direction, the measurements of the face it closes. */
    const std::vector<std::vector<std::uint64_t>>& getImaginaryRims() const { return rims; }

    /** Shortest distance from the centre to the plane of a kept triangle,
        negative when the centre lies outside one; 0 with no triangles. */
    double getClearance() const { return clearance; }

    /** The solid angle the kept triangles cover, as a fraction of the sphere. */
    double getCoveredFraction() const { return coveredFraction; }

    /** The first two directions (in the order of their x coordinates) closer
        than `distance` to each other, or nothing. */
    static std::optional<std::pair<std::size_t, std::size_t>>
    findCoincident(const std::vector<Point3>& unitDirections, double distance);

private:
    bool weighTriangle(std::size_t triangle, const std::array<float, 3>& direction, double lowest,
                       DirectionBlend& blend) const;

    void closeFlatFaces(std::vector<std::uint64_t>& hull);
    void weigh(const std::vector<std::uint64_t>& hull);

    std::vector<Point3> directions;
    std::size_t measured = 0;
    std::vector<std::vector<std::uint64_t>> rims;
    std::vector<std::uint64_t> triangles;
    std::vector<std::array<float, 9>> inverseMatrices; // row i, column j at 3 i + j
    double clearance = 0.0;
    double coveredFraction = 0.0;
};

} // namespace zu::monitor
