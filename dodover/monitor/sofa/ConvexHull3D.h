#pragma once

#include "monitor/sofa/Point3.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace zu::monitor
{

/** Convex hull of a point set in three dimensions: incremental quick-hull on
    a half-edge mesh, in double precision.

    Starts from a tetrahedron of extreme points, then repeatedly takes the
    point farthest outside some face, removes every face that point sees and
    closes the hole with a fan of new faces from the point to the horizon.
    Coincident, collinear and coplanar inputs still give a closed mesh (with
    repeated corners); the index buffer then refers only to the caller's
    points. A horizon that cannot be closed into a loop (rounding on points
    sharing common circles) leaves that one point out and writes "Failed to
    solve horizon edge." to the standard error stream.

    The points are viewed, not copied: they must outlive build() and
    makeIndexBuffer(). Plain class, no shared state: one thread at a time. */
class ConvexHull3D
{
public:
    static constexpr std::uint64_t none = ~std::uint64_t(0);

    /** Builds the hull of `count` points. Distances below epsilonFactor times
        the largest absolute coordinate of the extreme points count as zero
        (0 makes every test a plain comparison with zero). */
    void build(const Point3* points, std::size_t count, double epsilonFactor);

    /** The hull as triangles, three indices into the caller's points each,
        listed clockwise seen from outside. Empty for an empty input. */
    std::vector<std::uint64_t> makeIndexBuffer() const;

    /** True when the last build found all points in one plane. */
    bool wasPlanar() const { return planar; }

private:
    struct HalfEdge
    {
        std::uint64_t endVertex = none;
        std::uint64_t opp = none;
        std::uint64_t face = none;
        std::uint64_t next = none;
    };

    using PointList = std::vector<std::uint64_t>;

    struct Face
    {
        std::uint64_t he = none;
        Point3 normal;
        double offset = 0.0;
        double sqrNLength = 0.0;
        double farthestDistance = 0.0;
        std::uint64_t farthestPoint = 0;
        std::uint64_t visitedOnIteration = 0;
        std::uint8_t visibleNow : 1;
        std::uint8_t inFaceList : 1;
        std::uint8_t horizonEdgesNow : 3;
        std::unique_ptr<PointList> outsidePoints;

        Face() : visibleNow(0), inFaceList(0), horizonEdgesNow(0) {}
        bool isDisabled() const { return he == none; }
    };

    const Point3& point(std::uint64_t index) const { return vertexData[index]; }

    void computeExtremes();
    double computeScale() const;
    void buildInitialSimplex();
    void setUpTetrahedron(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d);
    void setPlane(Face& face, const Point3& a, const Point3& b, const Point3& c, const Point3& onPlane) const;
    bool assignPointToFace(Face& face, std::uint64_t pointIndex);
    void expand();
    bool orderHorizonEdges();
    void takeApexOut(std::uint64_t faceIndex, std::uint64_t apex);

    std::uint64_t addFace();
    std::uint64_t addHalfEdge();
    void disableHalfEdge(std::uint64_t index);
    std::unique_ptr<PointList> disableFace(std::uint64_t index);
    std::unique_ptr<PointList> listFromPool();
    void returnToPool(std::unique_ptr<PointList> list);

    double epsilon = 0.0;
    double epsilonSquared = 0.0;
    double scale = 0.0;
    bool planar = false;

    const Point3* vertexData = nullptr;
    std::size_t vertexCount = 0;
    const Point3* callerPoints = nullptr;
    std::size_t callerCount = 0;
    std::uint64_t extremes[6] = {};
    std::vector<Point3> planarPoints;

    std::vector<Face> faces;
    std::vector<HalfEdge> halfEdges;
    std::vector<std::uint64_t> freeFaces;
    std::vector<std::uint64_t> freeHalfEdges;
    std::vector<std::unique_ptr<PointList>> pool;

    std::vector<std::uint64_t> visibleFaces;
    std::vector<std::uint64_t> horizonEdges;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> walk;
    std::vector<std::uint64_t> newFaces;
    std::vector<std::uint64_t> newHalfEdges;
    std::vector<std::unique_ptr<PointList>> removedLists;
    std::deque<std::uint64_t> faceQueue;
};

} // namespace zu::monitor
