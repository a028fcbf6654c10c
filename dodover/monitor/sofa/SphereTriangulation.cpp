/*
 * Cuts the sphere of measured directions into triangles and turns a wanted direction into three
 * blend weights. build() takes the convex hull and stores, for each triangle it keeps, three
 * corner indices and the inverse of the corner matrix, so locate() needs just one vector-matrix
 * product per triangle tried. The two lists run in parallel, and build() has to run before
 * locate() can name a real measurement. findCoincident() is static and touches none of this state.
 */
#include "monitor/sofa/SphereTriangulation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zu::monitor
{

namespace
{

// Below this volume of the corners seen from the centre the inverse is noise.
constexpr double smallestDeterminant = 1.0e-12;

} // namespace

void SphereTriangulation::build(std::vector<Point3> unitDirections)
{
    directions = std::move(unitDirections);
    triangles.clear();
    inverseMatrices.clear();
    clearance = 0.0;
    coveredFraction = 0.0;

    std::vector<std::uint64_t> hull;
    {
        ConvexHull3D builder;
        builder.build(directions.data(), directions.size(), 0.0);
        hull = builder.makeIndexBuffer();
    }

    constexpr double fourPi = 4.0 * 3.14159265358979323846;
    double solidAngle = 0.0;
    bool first = true;
    for (std::size_t t = 0; t + 2 < hull.size(); t += 3)
    {
        // Rows in index-buffer order, as floats like the directions they stand for.
        Point3 rows[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto& p = directions[hull[t + i]];
            rows[i] = {double(float(p.x)), double(float(p.y)), double(float(p.z))};
        }
        const auto& a = rows[0];
        const auto& b = rows[1];
        const auto& c = rows[2];
        const auto bc = cross(b, c);
        const auto det = dot(a, bc);
        // Skipped triangles count in neither the clearance nor the solid angle. The negated
        // comparison also skips a NaN determinant.
        if (!(std::abs(det) > smallestDeterminant))
            continue;

        // Columns of the inverse: (b x c, c x a, a x b) / det.
        const Point3 columns[3] = {bc, cross(c, a), cross(a, b)};
        // With rows a, b, c, a direction d = g0 a + g1 b + g2 c gives g as d times the inverse; d
        // = a yields (1, 0, 0).
        std::array<float, 9> inverse{};
        for (int j = 0; j < 3; ++j)
        {
            inverse[0 + j] = float(columns[j].x / det);
            inverse[3 + j] = float(columns[j].y / det);
            inverse[6 + j] = float(columns[j].z / det);
        }
        // Three indices here go with one matrix below; weighTriangle() relies on triangle t owning
        // indices 3t to 3t + 2.
        triangles.insert(triangles.end(), {hull[t], hull[t + 1], hull[t + 2]});
        inverseMatrices.push_back(inverse);

        // Clockwise seen from outside: the centre lies inside when det < 0.
        const auto inwardNormal = cross(b - a, c - a);
        const auto height = -det / std::sqrt(dot(inwardNormal, inwardNormal));
        // The first height replaces the initial 0, which would otherwise cap the minimum at 0 for
        // a centre inside the hull.
        clearance = first ? height : std::min(clearance, height);
        first = false;
        // Van Oosterom and Strackee's solid angle of the triangle seen from the centre.
        const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
        // A face with corners on the three axes has -det = 1 and a second argument of 1, giving 2
        // * pi/4 = pi/2; eight such faces make the full 4 pi. Faces with the centre on their outer
        // side count negative.
        solidAngle += 2.0 * std::atan2(-det, la * lb * lc + dot(a, b) * lc + dot(b, c) * la + dot(c, a) * lb);
    }
    coveredFraction = solidAngle / fourPi;
}

// Solves for the three corner weights and rejects the triangle as soon as one falls below
// `lowest`; a NaN fails too. `blend` is written only on success.
bool SphereTriangulation::weighTriangle(std::size_t triangle, const std::array<float, 3>& d, double lowest,
                                        DirectionBlend& blend) const
{
    const auto& m = inverseMatrices[triangle];
    float g[3];
    for (int j = 0; j < 3; ++j)
    {
        g[j] = d[0] * m[0 + j] + d[1] * m[3 + j] + d[2] * m[6 + j];
        if (!(double(g[j]) >= lowest))
            return false;
    }
    // Dividing by the sum cancels the length of the direction. With g = (0.5, 0.305, -0.005) the
    // sum is 0.8 and the weights are 0.625, 0.38125 and -0.00625, so the looser search can return
    // a slightly negative weight.
    const auto sum = g[0] + g[1] + g[2];
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return false;

    for (int j = 0; j < 3; ++j)
    {
        blend.measurements[(std::size_t)j] = triangles[3 * triangle + (std::size_t)j];
        blend.weights[(std::size_t)j] = g[j] / sum;
    }
    blend.fromTriangle = true;
    return true;
}

DirectionBlend SphereTriangulation::locate(const std::array<float, 3>& direction) const
{
    DirectionBlend blend;
    const auto count = inverseMatrices.size();
    for (std::size_t t = 0; t < count; ++t)
        if (weighTriangle(t, direction, 0.0, blend))
            return blend;
    for (std::size_t t = 0; t < count; ++t)
        if (weighTriangle(t, direction, -0.01, blend))
            return blend;

    // No triangle holds it (rounding at the seams of a very thin triangle).
    const Point3 d{direction[0], direction[1], direction[2]};
    std::size_t nearest = 0;
    // Between unit vectors the dot product is at least -1, so the first direction beats -2; on a
    // tie the lower index stays.
    double closest = -2.0;
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        const auto similarity = dot(d, directions[i]);
        if (similarity > closest)
        {
            closest = similarity;
            nearest = i;
        }
    }
    blend.measurements = {nearest, nearest, nearest};
    blend.weights = {1.0f, 0.0f, 0.0f};
    blend.fromTriangle = false;
    return blend;
}

std::optional<std::pair<std::size_t, std::size_t>>
SphereTriangulation::findCoincident(const std::vector<Point3>& unitDirections, double distance)
{
    std::vector<std::size_t> order(unitDirections.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(),
              [&](std::size_t i, std::size_t j) { return unitDirections[i].x < unitDirections[j].x; });

    const auto squared = distance * distance;
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        const auto& p = unitDirections[order[k]];
        // Points further apart in x alone than `distance` cannot be a pair, so the sorted order
        // lets the scan stop early. Both comparisons are strict: a gap of exactly `distance` does
        // not count.
        for (auto l = k + 1; l < order.size() && unitDirections[order[l]].x - p.x < distance; ++l)
        {
            const auto d = unitDirections[order[l]] - p;
            if (dot(d, d) < squared)
                return std::make_pair(std::min(order[k], order[l]), std::max(order[k], order[l]));
        }
    }
    return std::nullopt;
}

} // namespace zu::monitor
