/*
 * Checks the convex hull builder on solids with known face counts, on random and gridded sphere
 * points, on coplanar sets and on inputs that enclose no volume. The tests pass their points
 * through hullOf() and read the index buffer in threes, one triangle each. expectClosed() judges
 * the indices alone, expectConvexAndClockwise() the coordinates as well. The coplanar and
 * degenerate tests count edges or flat triangles themselves instead.
 */
#include "monitor/sofa/ConvexHull3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>

namespace
{

using zu::monitor::ConvexHull3D;
using zu::monitor::Point3;
using Indices = std::vector<std::uint64_t>;

// Builds with a third argument of 0.0, as SphereTriangulation does, and reports through `planar`
// which path was taken when the caller asks for it.
Indices hullOf(const std::vector<Point3>& points, bool* planar = nullptr)
{
    ConvexHull3D hull;
    hull.build(points.data(), points.size(), 0.0);
    if (planar != nullptr)
        *planar = hull.wasPlanar();
    return hull.makeIndexBuffer();
}

// The set drops repeats, so its size is the number of distinct points the triangles use.
std::set<std::uint64_t> cornersOf(const Indices& indices)
{
    return {indices.begin(), indices.end()};
}

// Three independent normal values scaled to unit length spread evenly over the sphere, without
// bunching at the poles. The seed makes a failing set repeatable.
std::vector<Point3> randomSpherePoints(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    std::vector<Point3> points;
    while ((int)points.size() < count)
    {
        const Point3 p{normal(random), normal(random), normal(random)};
        const auto length = std::sqrt(dot(p, p));
        points.push_back({p.x / length, p.y / length, p.z / length});
    }
    return points;
}

std::vector<Point3> cube()
{
    std::vector<Point3> corners;
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    return corners;
}

// The corners are (0, ±1, ±phi) and its cyclic shifts: four sign pairs times three shifts make 12.
std::vector<Point3> icosahedron()
{
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Point3> corners;
    for (const double a : {-1.0, 1.0})
        for (const double b : {-phi, phi})
        {
            corners.push_back({0.0, a, b});
            corners.push_back({a, b, 0.0});
            corners.push_back({b, 0.0, a});
        }
    return corners;
}

// Rings every `step` degrees of elevation and azimuth and both poles:
// many points on common circles, as in measured HRTF grids.
std::vector<Point3> sphereGrid(int step)
{
    std::vector<Point3> points{{0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}};
    // The rings stop one step short of ±90 degrees, where every azimuth would repeat the same
    // pole. A step of 10 gives 17 rings of 36 points plus 2 poles, 614 in all.
    for (int elevation = -90 + step; elevation < 90; elevation += step)
        for (int azimuth = 0; azimuth < 360; azimuth += step)
        {
            const auto e = elevation * M_PI / 180.0, a = azimuth * M_PI / 180.0;
            points.push_back({std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
        }
    return points;
}

// Every directed edge once and its reverse once: each edge is shared by
// exactly two faces that run it in opposite directions (a closed surface).
void expectClosed(const Indices& indices)
{
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> edges;
    for (std::size_t t = 0; t < indices.size(); t += 3)
        for (int j = 0; j < 3; ++j)
            ++edges[{indices[t + j], indices[t + (j + 1) % 3]}];
    for (const auto& [edge, count] : edges)
    {
        EXPECT_EQ(count, 1) << edge.first << " -> " << edge.second;
        const auto reverse = edges.find({edge.second, edge.first});
        // A fatal failure leaves only this helper; the calling test carries on.
        ASSERT_NE(reverse, edges.end()) << edge.first << " -> " << edge.second << " has no opposite";
        EXPECT_EQ(reverse->second, 1);
    }
}

// Each triangle turns clockwise seen from outside, and every point lies
// inside or on the plane of every face.
void expectConvexAndClockwise(const std::vector<Point3>& points, const Indices& indices)
{
    // The mean of the corners lies inside any hull with volume, which gives a reference for
    // telling outward from inward.
    Point3 centre;
    for (const auto i : cornersOf(indices))
        centre = {centre.x + points[i].x, centre.y + points[i].y, centre.z + points[i].z};
    const auto n = (double)cornersOf(indices).size();
    centre = {centre.x / n, centre.y / n, centre.z / n};

    for (std::size_t t = 0; t < indices.size(); t += 3)
    {
        const auto &a = points[indices[t]], &b = points[indices[t + 1]], &c = points[indices[t + 2]];
        // For corners running clockwise seen from outside, this order of the factors points
        // outward; swapping them would flip the sign tested below.
        const auto outward = cross(c - a, b - a);
        const auto length = std::sqrt(dot(outward, outward));
        ASSERT_GT(length, 0.0) << "triangle " << t / 3 << " has no area";
        EXPECT_GT(dot(outward, a - centre), 0.0) << "triangle " << t / 3 << " is not clockwise";
        // Dividing by the normal's length makes this a true distance from the plane, so the small
        // limit allows the same rounding for large and small triangles.
        for (std::size_t i = 0; i < points.size(); ++i)
            ASSERT_LE(dot(outward, points[i] - a) / length, 1.0e-12)
                << "point " << i << " lies outside triangle " << t / 3;
    }
}

// A named input with the number of triangles its hull must have.
struct Solid
{
    std::string name;
    std::vector<Point3> points;
    std::size_t triangles;
};

TEST(ConvexHull3D, ClosedSolidsGiveEachFaceOnceClockwiseSeenFromOutside)
{
    // A closed surface of triangles has V - E + F = 2 and 3F = 2E, hence F = 2V - 4: 8 corners
    // give 12 triangles and 12 give 20. Flat faces with more than three corners, as on the cube
    // and the grid, are split and obey the same count.
    const std::vector<Solid> solids{
        {"tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, 4},
        {"cube", cube(), 12},
        {"icosahedron", icosahedron(), 20},
        {"1000 random points on the sphere", randomSpherePoints(1000, 7), 2 * 1000 - 4},
        {"10-degree grid on the sphere", sphereGrid(10), 2 * sphereGrid(10).size() - 4},
    };
    for (const auto& solid : solids)
    {
        SCOPED_TRACE(solid.name);
        const auto indices = hullOf(solid.points);
        EXPECT_EQ(indices.size(), 3 * solid.triangles);
        EXPECT_EQ(cornersOf(indices).size(), solid.points.size()) << "every point is a corner";
        expectClosed(indices);
        expectConvexAndClockwise(solid.points, indices);
    }
}

TEST(ConvexHull3D, RandomSpherePointsAlwaysGiveTwoVMinusFourTriangles)
{
    // Corners of the first tetrahedron once lay outside their own faces by
    // rounding and came back as apexes of flat faces (about one set in 100).
    for (unsigned seed = 0; seed < 200; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto points = randomSpherePoints(1000, seed);
        const auto indices = hullOf(points);
        // The fatal checks end the whole test at the first bad seed, which the trace names. For
        // 1000 points they expect 1996 triangles, or 5988 indices.
        ASSERT_EQ(cornersOf(indices).size(), points.size());
        ASSERT_EQ(indices.size(), 3 * (2 * points.size() - 4));
        expectClosed(indices);
    }
}

TEST(ConvexHull3D, PointsInsideAndCopiesOfCornersAreLeftOut)
{
    auto points = cube();
    std::mt19937 random(3);
    // Staying short of ±1 keeps the random points strictly inside the cube, so none can lie on a
    // face.
    std::uniform_real_distribution<double> inside(-0.99, 0.99);
    for (int i = 0; i < 200; ++i)
        points.push_back({inside(random), inside(random), inside(random)});
    // These copies get indices 208 and 209, so the check for indices below 8 also shows that the
    // earlier of two equal points is the one kept.
    points.push_back(points[0]);
    points.push_back(points[5]);

    const auto indices = hullOf(points);
    EXPECT_EQ(indices.size(), 3u * 12u);
    for (const auto i : cornersOf(indices))
        EXPECT_LT(i, 8u) << "only the cube's first eight points are corners";
    expectClosed(indices);
    expectConvexAndClockwise(points, indices);
}

TEST(ConvexHull3D, CoplanarPointsTakeThePlanarPathAndIndexOnlyTheCallersPoints)
{
    // A ring with points inside it, in a plane through the origin and in a
    // plane above it (the helper point off the plane must never show).
    for (const double height : {0.0, 0.5})
    {
        // Indices 0 to 23 are the ring, 15 degrees apart; 24 to 33 lie well inside it, the
        // farthest about 0.52 from the centre.
        std::vector<Point3> points;
        for (int k = 0; k < 24; ++k)
            points.push_back({std::cos(k * M_PI / 12.0), std::sin(k * M_PI / 12.0), height});
        for (int k = 0; k < 10; ++k)
            points.push_back({0.05 * k, -0.03 * k, height});

        // Starts as the opposite of the expected answer, so the check fails if the value is not
        // set.
        bool planar = false;
        const auto indices = hullOf(points, &planar);
        EXPECT_TRUE(planar);
        ASSERT_FALSE(indices.empty());
        std::map<std::pair<std::uint64_t, std::uint64_t>, int> edges;
        for (std::size_t t = 0; t < indices.size(); t += 3)
            for (int j = 0; j < 3; ++j)
            {
                ASSERT_LT(indices[t + j], points.size());
                ++edges[{indices[t + j], indices[t + (j + 1) % 3]}];
            }
        for (const auto& [edge, count] : edges)
        {
            const auto reverse = edges.find({edge.second, edge.first});
            // A flat surface has two sides that may use the same edge, so equal counts in both
            // directions are enough here, where expectClosed() insists on exactly one.
            EXPECT_EQ(count, reverse == edges.end() ? 0 : reverse->second) << "the surface stays closed";
        }
        for (std::uint64_t k = 0; k < 24; ++k)
            EXPECT_EQ(cornersOf(indices).count(k), 1u) << "ring point " << k;
        // Starts at 25, so the test leaves open whether the ring's centre, index 24, is used.
        for (std::uint64_t k = 25; k < points.size(); ++k)
            EXPECT_EQ(cornersOf(indices).count(k), 0u) << "inner point " << k;
    }
}

TEST(ConvexHull3D, DegenerateInputsGiveAFlatTetrahedronOfTheirPoints)
{
    // `corners` holds the point indices the result must use, and `onALine` says whether the points
    // span no area at all, which decides the number of flat triangles.
    struct Case
    {
        std::string name;
        std::vector<Point3> points;
        std::set<std::uint64_t> corners;
        bool onALine;
    };
    std::vector<Point3> line;
    // Equal steps along one direction put the ends at indices 0 and 9. The coordinates are whole
    // numbers and halves, held exactly, so no rounding bends the line.
    for (int i = 0; i < 10; ++i)
        line.push_back({1.0 + i, 2.0 * i, -0.5 * i});
    const std::vector<Case> cases{
        {"one point", {{1, 2, 3}}, {0}, true},
        {"two points", {{1, 2, 3}, {0, 0, 1}}, {0, 1}, true},
        {"three points", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2}, false},
        {"coincident points", std::vector<Point3>(7, Point3{0.5, 0.5, 0.5}), {0, 1, 2, 3}, true},
        // Collinear: the two ends of the line and the first other points.
        {"collinear points", line, {0, 9, 1, 2}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool planar = true;
        const auto indices = hullOf(c.points, &planar);
        EXPECT_FALSE(planar);
        EXPECT_EQ(indices.size(), 12u) << "four triangles";
        EXPECT_EQ(cornersOf(indices), c.corners);
        std::size_t flat = 0;
        for (std::size_t t = 0; t < indices.size(); t += 3)
        {
            const auto &a = c.points[indices[t]], &b = c.points[indices[t + 1]],
                       &d = c.points[indices[t + 2]];
            const auto n = cross(b - a, d - a);
            // Comparing with exact zero works because the differences and products of these
            // coordinates carry no rounding.
            flat += dot(n, n) == 0.0 ? 1 : 0;
        }
        // Three distinct points must fill four corners, so one is doubled: the two triangles
        // holding both copies are flat and the other two keep their area. On a line all four are
        // flat.
        EXPECT_EQ(flat, c.onALine ? 4u : 2u) << "flat triangles";
    }
    // No points give no indices, the case in which SphereTriangulation::build() ends up without
    // triangles.
    EXPECT_TRUE(hullOf({}).empty());
}

} // namespace
