/*
 * Turns a set of unit directions into a triangulated sphere and finds, for a given direction,
 * three points and weights to blend. build takes the convex hull, lets weigh compute an inverse
 * matrix per triangle, replaces flat faces by fans around an added apex in closeFlatFaces, and
 * then weighs again. locate reads those results through weighTriangle, so build has to run first.
 * Added apexes follow the measured directions in `directions`, and `rims` holds in the same order
 * the measurements around each one.
 */
#include "monitor/sofa/SphereTriangulation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace zu::monitor
{

namespace
{

// Below this volume of the corners seen from the centre the inverse is noise.
constexpr double smallestDeterminant = 1.0e-12;

// Corners closer than this to a face's plane lie in it (far above rounding,
// far below the bulge of any measured grid).
constexpr double flatTolerance = 1.0e-9;

// A hull this far around the centre has caps to close.
constexpr double smallestCapClearance = 1.0e-3;

} // namespace

void SphereTriangulation::build(std::vector<Point3> unitDirections)
{
    directions = std::move(unitDirections);
    // Taken before any apex is appended: an index from `measured` on is an apex, and its rim is
    // rims[index - measured].
    measured = directions.size();
    rims.clear();

    std::vector<std::uint64_t> hull;
    {
        ConvexHull3D builder;
        builder.build(directions.data(), directions.size(), 0.0);
        hull = builder.makeIndexBuffer();
    }
    // Run first for `clearance` and `coveredFraction`, which decide whether faces are closed, and
    // again afterwards because the triangles have changed.
    weigh(hull);
    // Only a hull around the centre has caps to close.
    if (clearance > smallestCapClearance && std::abs(coveredFraction - 1.0) < 1.0e-6)
    {
        closeFlatFaces(hull);
        weigh(hull);
    }
}

// Finds groups of coplanar triangles, walks the outline of each group and puts a fan around a new
// point on the sphere in its place. How a hull splits a flat face into triangles is arbitrary,
// while the fan treats its corners alike.
void SphereTriangulation::closeFlatFaces(std::vector<std::uint64_t>& hull)
{
    const auto count = hull.size() / 3;
    const auto corner = [&](std::size_t t, int j) { return hull[3 * t + (std::size_t)j]; };
    std::vector<Point3> normals(count);
    std::vector<double> offsets(count);
    for (std::size_t t = 0; t < count; ++t)
    {
        const auto &a = directions[corner(t, 0)], &b = directions[corner(t, 1)],
                   &c = directions[corner(t, 2)];
        // Clockwise seen from outside: (b - a) x (c - a) points inward.
        auto n = cross(c - a, b - a);
        const auto length = std::sqrt(dot(n, n));
        // A triangle without area keeps a zero normal; its dot product with any other is 0, so it
        // joins no face below.
        if (length > 0.0)
            n = {n.x / length, n.y / length, n.z / length};
        normals[t] = n;
        offsets[t] = dot(n, a);
    }
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> edges;
    for (std::size_t t = 0; t < count; ++t)
        for (int j = 0; j < 3; ++j)
        {
            const auto p = corner(t, j), q = corner(t, (j + 1) % 3);
            // The smaller index goes first, so both neighbours find the same entry: 7 to 3 and 3
            // to 7 are both {3, 7}.
            edges[{std::min(p, q), std::max(p, q)}].push_back(t);
        }

    // Faces: neighbouring triangles whose corners lie in the first one's plane.
    std::vector<int> faceOf(count, -1);
    std::vector<std::vector<std::size_t>> faces;
    for (std::size_t seed = 0; seed < count; ++seed)
    {
        if (faceOf[seed] >= 0)
            continue;
        const int face = (int)faces.size();
        faces.push_back({seed});
        faceOf[seed] = face;
        // The list grows while it is walked, so triangles added here have their own neighbours
        // examined too. An index is used because push_back may move the elements.
        for (std::size_t k = 0; k < faces.back().size(); ++k)
        {
            const auto t = faces.back()[k];
            for (int j = 0; j < 3; ++j)
            {
                const auto p = corner(t, j), q = corner(t, (j + 1) % 3);
                for (const auto u : edges[{std::min(p, q), std::max(p, q)}])
                {
                    // A cosine of 0.99 is about 8 degrees; it also keeps out a neighbour that lies
                    // in the plane but faces the other way.
                    if (faceOf[u] >= 0 || dot(normals[u], normals[seed]) < 0.99)
                        continue;
                    bool flat = true;
                    // Measured against the seed's plane, not the neighbour's, so small bends
                    // cannot add up and draw a curved region into one face.
                    for (int i = 0; i < 3; ++i)
                        flat = flat && std::abs(dot(normals[seed], directions[corner(u, i)]) -
                                                offsets[seed]) < flatTolerance;
                    if (flat)
                    {
                        faceOf[u] = face;
                        faces.back().push_back(u);
                    }
                }
            }
        }
    }

    // The rims of faces of more than three corners, by their first measurement.
    struct Rim
    {
        std::vector<std::uint64_t> loop;
        std::size_t face;
    };
    std::vector<Rim> found;
    for (std::size_t f = 0; f < faces.size(); ++f)
    {
        if (faces[f].size() < 2)
            continue;
        // An edge inside the face occurs once in each direction, a rim edge in one only. Triangles
        // (0,1,2) and (0,2,3) share 0-2, which drops out and leaves 0 to 1 to 2 to 3 to 0.
        std::set<std::pair<std::uint64_t, std::uint64_t>> directed;
        for (const auto t : faces[f])
            for (int j = 0; j < 3; ++j)
                directed.insert({corner(t, j), corner(t, (j + 1) % 3)});
        std::map<std::uint64_t, std::uint64_t> next;
        for (const auto& [p, q] : directed)
            if (directed.count({q, p}) == 0)
                next[p] = q;
        if (next.empty())
            continue;
        Rim rim{{}, f};
        auto v = next.begin()->first;
        // The bound ends the walk even if it runs into a cycle that misses its starting corner.
        while (rim.loop.size() <= next.size())
        {
            rim.loop.push_back(v);
            const auto it = next.find(v);
            if (it == next.end())
                break;
            v = it->second;
            if (v == rim.loop.front())
                break;
        }
        // With two separate rims, or a corner passed twice, the walk does not cover all of `next`
        // and the sizes differ.
        if (rim.loop.size() != next.size() || v != rim.loop.front())
            continue; // not one closed rim: left as the hull made it
        found.push_back(std::move(rim));
    }
    // This order decides the order in which apexes are appended, and with it their indices.
    std::sort(found.begin(), found.end(),
              [](const Rim& a, const Rim& b)
              {
                  return *std::min_element(a.loop.begin(), a.loop.end()) <
                         *std::min_element(b.loop.begin(), b.loop.end());
              });

    std::vector<bool> replaced(count, false);
    std::vector<std::uint64_t> fans;
    for (const auto& rim : found)
    {
        // The fan's triangles turn as the hull's (det < 0) only with the apex
        // inside the rim.
        const auto inside = [&](const Point3& apex)
        {
            for (std::size_t i = 0; i < rim.loop.size(); ++i)
                if (!(dot(directions[rim.loop[i]],
                          cross(directions[rim.loop[(i + 1) % rim.loop.size()]], apex)) < -1.0e-12))
                    return false;
            return true;
        };
        // The corners are unit vectors in one plane, so the face's outward normal is equally far
        // from all of them.
        auto apex = normals[faces[rim.face][0]];
        if (!inside(apex))
        {
            // The normal can fall outside a lopsided rim. The normalised sum of the corners is
            // tried next; if that fails too, the hull's triangles stay.
            Point3 sum;
            for (const auto v : rim.loop)
                sum = sum + directions[v];
            const auto length = std::sqrt(dot(sum, sum));
            apex = {sum.x / length, sum.y / length, sum.z / length};
            if (!inside(apex))
                continue;
        }
        const auto index = (std::uint64_t)directions.size();
        directions.push_back(apex);
        auto members = rim.loop;
        // Only the stored copy is sorted; the fan needs `rim.loop` in its order around the face.
        std::sort(members.begin(), members.end());
        rims.push_back(std::move(members));
        for (const auto t : faces[rim.face])
            replaced[t] = true;
        // A rim 0, 1, 2, 3 with apex 4 gives (0,1,4), (1,2,4), (2,3,4) and (3,0,4): four triangles
        // in place of two.
        for (std::size_t i = 0; i < rim.loop.size(); ++i)
            fans.insert(fans.end(), {rim.loop[i], rim.loop[(i + 1) % rim.loop.size()], index});
    }

    std::vector<std::uint64_t> closed;
    for (std::size_t t = 0; t < count; ++t)
        if (!replaced[t])
            closed.insert(closed.end(), {corner(t, 0), corner(t, 1), corner(t, 2)});
    closed.insert(closed.end(), fans.begin(), fans.end());
    hull = std::move(closed);
}

// Rebuilds `triangles` and `inverseMatrices` side by side, so entry t of one belongs to entry t of
// the other. It also measures how far the hull's planes are from the centre and what share of the
// sphere the triangles cover.
void SphereTriangulation::weigh(const std::vector<std::uint64_t>& hull)
{
    triangles.clear();
    inverseMatrices.clear();
    clearance = 0.0;
    coveredFraction = 0.0;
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
        // Also skips NaN. A skipped triangle is missing from both lists and adds nothing to
        // clearance or solid angle.
        if (!(std::abs(det) > smallestDeterminant))
            continue;

        // Columns of the inverse: (b x c, c x a, a x b) / det.
        const Point3 columns[3] = {bc, cross(c, a), cross(a, b)};
        std::array<float, 9> inverse{};
        for (int j = 0; j < 3; ++j)
        {
            // Column j belongs to corner j, so a direction's dot product with it is that corner's
            // gain; weighTriangle reads the entries j, 3 + j and 6 + j.
            inverse[0 + j] = float(columns[j].x / det);
            inverse[3 + j] = float(columns[j].y / det);
            inverse[6 + j] = float(columns[j].z / det);
        }
        triangles.insert(triangles.end(), {hull[t], hull[t + 1], hull[t + 2]});
        inverseMatrices.push_back(inverse);

        // Clockwise seen from outside: the centre lies inside when det < 0.
        const auto inwardNormal = cross(b - a, c - a);
        // Signed distance from the centre to the triangle's plane, negative when the centre lies
        // outside; `clearance` keeps the smallest.
        const auto height = -det / std::sqrt(dot(inwardNormal, inwardNormal));
        clearance = first ? height : std::min(clearance, height);
        first = false;
        // Van Oosterom and Strackee's solid angle of the triangle seen from the centre.
        const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
        // For three perpendicular unit corners det is -1 and the angle 2 * atan2(1, 1) = pi/2; the
        // eight faces of an octahedron add up to 4 pi, a covered fraction of 1.
        solidAngle += 2.0 * std::atan2(-det, la * lb * lc + dot(a, b) * lc + dot(b, c) * la + dot(c, a) * lb);
    }
    coveredFraction = solidAngle / fourPi;
}

// Solves d = g0 a + g1 b + g2 c for the triangle's corners and accepts it when no gain is below
// `lowest`. `blend` is written only on success, so locate can reuse it from one triangle to the
// next.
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
    const auto sum = g[0] + g[1] + g[2];
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return false;

    for (int j = 0; j < 3; ++j)
    {
        blend.measurements[(std::size_t)j] = triangles[3 * triangle + (std::size_t)j];
        // Dividing by the sum makes the weights add up to 1 and cancels the direction's length.
        // With corners on x, y and z, the direction (0.707, 0.707, 0) gives 0.5, 0.5 and 0.
        blend.weights[(std::size_t)j] = g[j] / sum;
    }
    blend.fromTriangle = true;
    return true;
}

// The first triangle that fits wins, so on a shared edge the lower one is taken. The second pass
// admits gains down to -0.01, and its weights can then be slightly negative. An index returned
// here may be an apex instead of a measurement.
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
    // Below any dot product of two unit vectors, so the first direction is taken at once. A zero
    // direction fits no triangle and ends up with index 0.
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

// Sorts by x and compares each point only with followers whose x is less than `distance` away,
// since a larger gap in x alone rules a pair out. The pair returned is the first met in that
// order, not necessarily the closest. Coordinates must not be NaN, which would break the sort's
// ordering.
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
        // With a distance of 0.01 and x values of 0.500, 0.505 and 0.520, the first point is
        // compared with the second and the loop ends at the third.
        for (auto l = k + 1; l < order.size() && unitDirections[order[l]].x - p.x < distance; ++l)
        {
            const auto d = unitDirections[order[l]] - p;
            // Strictly less: points exactly `distance` apart do not count, and a distance of 0
            // finds nothing. The smaller index comes first in the pair.
            if (dot(d, d) < squared)
                return std::make_pair(std::min(order[k], order[l]), std::max(order[k], order[l]));
        }
    }
    return std::nullopt;
}

} // namespace zu::monitor
