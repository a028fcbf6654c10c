/*
 * Builds triangulations from sets of directions and checks what they report and how they blend
 * measurements for a direction asked for. Sets that surround the centre must cover the whole
 * sphere and give barycentric weights everywhere; a ring, three directions, a hemisphere and a cap
 * show what happens when they do not. A set is built first and then queried, with directions
 * passed as floats while the corners are held as doubles. Random directions come from generators
 * with fixed seeds, so a failure repeats.
 */
#include "monitor/sofa/SphereTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using zu::monitor::DirectionBlend;
using zu::monitor::Point3;
using zu::monitor::SphereTriangulation;

// Azimuth turns from x towards y and elevation rises towards z, so (90, 0) is y. The coordinates
// are rounded to float and widened again, so that asFloats() later gives back exactly the same
// point and no second rounding comes between a corner and a query for it.
Point3 fromAngles(double azimuthDegrees, double elevationDegrees)
{
    const auto a = azimuthDegrees * M_PI / 180.0, e = elevationDegrees * M_PI / 180.0;
    return {double(float(std::cos(e) * std::cos(a))), double(float(std::cos(e) * std::sin(a))),
            double(float(std::sin(e)))};
}

std::array<float, 3> asFloats(const Point3& p)
{
    return {float(p.x), float(p.y), float(p.z)};
}

std::vector<Point3> octahedron()
{
    // Tests below rely on this order: index 4 is the upward direction.
    return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
}

// The blend's weights are barycentric: the weighted corners point along the
// direction, and they sum to 1 with none negative.
void expectBarycentric(const SphereTriangulation& triangulation, const std::array<float, 3>& d,
                       const DirectionBlend& blend)
{
    // Ends only this helper when it fails; the calling test goes on with its next direction.
    ASSERT_TRUE(blend.fromTriangle);
    Point3 sum;
    double total = 0.0;
    for (int j = 0; j < 3; ++j)
    {
        const auto w = double(blend.weights[j]);
        const auto& p = triangulation.getDirections()[blend.measurements[j]];
        EXPECT_GE(w, -1.0e-6);
        sum = {sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z};
        total += w;
    }
    EXPECT_NEAR(total, 1.0, 1.0e-6);
    // The weighted sum lies on the flat triangle, inside the sphere, so it is normalised before
    // its direction is compared. Halfway between x and y it is (0.5, 0.5, 0), of length 0.707.
    const auto length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    const auto along = (sum.x * d[0] + sum.y * d[1] + sum.z * d[2]) / length;
    EXPECT_NEAR(along, 1.0, 1.0e-6) << "the weighted corners point along the direction";
}

TEST(SphereTriangulation, ClosedSetsCoverTheWholeSphereAndWeighEveryDirection)
{
    // The poles are added once, outside the loops, because there the 18 azimuths would coincide.
    // With 11 elevations of 18 azimuths the set has 200 directions.
    std::vector<Point3> grid{fromAngles(0, 90), fromAngles(0, -90)};
    for (int elevation = -75; elevation <= 75; elevation += 15)
        for (int azimuth = 0; azimuth < 360; azimuth += 20)
            grid.push_back(fromAngles(azimuth, elevation));

    for (const auto& set : {octahedron(), grid})
    {
        SphereTriangulation triangulation;
        triangulation.build(set);
        // A closed triangulation of V corners, imaginary ones (the centres
        // of the grid's flat quadrilaterals) included, has 2 V - 4 triangles.
        EXPECT_EQ(triangulation.getNumMeasured(), set.size());
        EXPECT_EQ(triangulation.getDirections().size(), set.size() + triangulation.getImaginaryRims().size());
        // The list holds three corner indices per triangle. The octahedron, with 6 corners and no
        // imaginary one, has 2 * 6 - 4 = 8 triangles and so 24 entries.
        EXPECT_EQ(triangulation.getTriangles().size(), 3 * (2 * triangulation.getDirections().size() - 4));
        EXPECT_NEAR(triangulation.getCoveredFraction(), 1.0, 1.0e-12);
        // The octahedron's faces lie 1 / sqrt(3) = 0.577 from the centre, not far above this
        // bound.
        EXPECT_GT(triangulation.getClearance(), 0.5);

        std::mt19937 random(11);
        // Three independent normal values, scaled to length 1, spread evenly over the sphere;
        // evenly drawn angles would crowd at the poles.
        std::normal_distribution<double> normal;
        for (int i = 0; i < 2000; ++i)
        {
            const Point3 p{normal(random), normal(random), normal(random)};
            const auto length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            const auto d = asFloats({p.x / length, p.y / length, p.z / length});
            expectBarycentric(triangulation, d, triangulation.locate(d));
        }
    }
}

TEST(SphereTriangulation, AMeasuredDirectionIsItsOwnMeasurementAndAnEdgeGoesToTheFirstTriangle)
{
    const auto corners = octahedron();
    SphereTriangulation triangulation;
    triangulation.build(corners);
    for (std::uint64_t m = 0; m < 6; ++m)
    {
        const auto blend = triangulation.locate(asFloats(corners[m]));
        float weightOfM = 0.0f;
        // The corner may stand in any of the three places, as this depends on which of its
        // triangles was found, so the weight is looked up by measurement.
        for (int j = 0; j < 3; ++j)
            if (blend.measurements[j] == m)
                weightOfM += blend.weights[j];
        EXPECT_EQ(weightOfM, 1.0f) << "measurement " << m;
    }

    // The middle of the first triangle's first edge is shared with another triangle.
    const auto& t = triangulation.getTriangles();
    // The indices can be used on corners directly because the octahedron needs no imaginary
    // corners, which would lie beyond its end.
    const auto &a = corners[t[0]], &b = corners[t[1]];
    // Two neighbouring corners are unit vectors at a right angle, so their sum has length sqrt(2).
    const auto length = std::sqrt(2.0);
    const auto blend =
        triangulation.locate(asFloats({(a.x + b.x) / length, (a.y + b.y) / length, (a.z + b.z) / length}));
    // Both triangles at the edge give the same blend of its ends, so only the corners and their
    // order tell that the first in the list was taken.
    EXPECT_EQ(blend.measurements, (std::array<std::uint64_t, 3>{t[0], t[1], t[2]}));
    EXPECT_FLOAT_EQ(blend.weights[0], 0.5f);
    EXPECT_FLOAT_EQ(blend.weights[1], 0.5f);
    EXPECT_EQ(blend.weights[2], 0.0f);
}

TEST(SphereTriangulation, TrianglesWithoutWeightsAreSkippedAndTheNearestMeasurementServes)
{
    // A ring through the centre: every hull triangle is flat or lies in a
    // plane through the centre, so none has barycentric weights. Three
    // directions give a hull with a repeated corner.
    std::vector<Point3> ring;
    for (int k = 0; k < 12; ++k)
        ring.push_back(fromAngles(30.0 * k, 0.0));
    const std::vector<Point3> three{fromAngles(0, 0), fromAngles(90, 0), fromAngles(0, 90)};

    for (const auto& set : {ring, three})
    {
        SphereTriangulation triangulation;
        triangulation.build(set);
        EXPECT_LT(triangulation.getCoveredFraction(), 0.6);

        std::mt19937 random(5);
        std::uniform_real_distribution<double> azimuth(-180.0, 180.0), elevation(-90.0, 90.0);
        for (int i = 0; i < 500; ++i)
        {
            const auto d = asFloats(fromAngles(azimuth(random), elevation(random)));
            const auto blend = triangulation.locate(d);
            double total = 0.0;
            for (int j = 0; j < 3; ++j)
            {
                ASSERT_TRUE(std::isfinite(blend.weights[j]));
                // The index must be that of a direction in the set, also when no triangle serves.
                ASSERT_LT(blend.measurements[j], set.size());
                total += blend.weights[j];
            }
            EXPECT_NEAR(total, 1.0, 1.0e-6);
            if (!blend.fromTriangle)
            {
                // For unit vectors the largest dot product belongs to the nearest direction.
                // Starting at -2 lies below the smallest possible product, -1.
                double best = -2.0;
                for (const auto& p : set)
                    best = std::max(best, p.x * d[0] + p.y * d[1] + p.z * d[2]);
                const auto& chosen = set[blend.measurements[0]];
                // Compares products and not indices, since several directions can be equally near:
                // seen from a pole, the 12 of the ring are.
                EXPECT_DOUBLE_EQ(chosen.x * d[0] + chosen.y * d[1] + chosen.z * d[2], best) << "the nearest";
            }
        }
    }
}

TEST(SphereTriangulation, DirectionsThatDoNotSurroundTheCentreShowInClearanceAndCover)
{
    std::vector<Point3> hemisphere{fromAngles(0, 90)};
    for (const int elevation : {0, 30, 60})
        for (int azimuth = 0; azimuth < 360; azimuth += 30)
            hemisphere.push_back(fromAngles(azimuth, elevation));
    // The lowest directions stand 10 degrees up, so the hull's base lies at sin(10 degrees) =
    // 0.174 above the centre, which leaves the centre outside by more than the 0.1 checked below.
    std::vector<Point3> upperCap{fromAngles(0, 90)};
    for (int azimuth = 0; azimuth < 360; azimuth += 30)
        upperCap.push_back(fromAngles(azimuth, 10));

    SphereTriangulation triangulation;
    triangulation.build(hemisphere);
    // The equator's triangles lie in a plane through the centre: left out.
    EXPECT_NEAR(triangulation.getCoveredFraction(), 0.5, 1.0e-6);

    // Builds on the object used for the hemisphere, so nothing of that set may remain in the
    // results.
    triangulation.build(upperCap);
    EXPECT_LT(triangulation.getClearance(), -0.1) << "the centre lies outside";
    EXPECT_NEAR(triangulation.getCoveredFraction(), 0.0, 1.0e-6);
}

TEST(SphereTriangulation, FindsDirectionsThatCoincide)
{
    auto set = octahedron();
    EXPECT_FALSE(SphereTriangulation::findCoincident(set, 1.0e-5));
    // Added as index 6, this lies 1e-7 from index 4, within the tolerance of 1e-5. The pair is
    // expected with the lower index first.
    set.push_back({0.0, 1.0e-7, 1.0});
    const auto pair = SphereTriangulation::findCoincident(set, 1.0e-5);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->first, 4u);
    EXPECT_EQ(pair->second, 6u);
}

} // namespace
