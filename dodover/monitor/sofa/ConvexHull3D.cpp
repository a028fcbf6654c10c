/*
 * Computes the convex hull of a 3D point set with the quickhull method, as triangles linked by
 * half-edges. build() finds a tolerance and a starting tetrahedron, gives points outside it to a
 * face they lie beyond, and lets expand() replace the faces seen by a far point with a fan around
 * that point until no face has points left. makeIndexBuffer() then reads the finished mesh as
 * indices into the caller's array. The working lists are members that build() resets and refills,
 * so one object must not run two builds at once.
 */
#include "monitor/sofa/ConvexHull3D.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace zu::monitor
{

namespace
{

bool samePoint(const Point3& a, const Point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Normal of the triangle a, b, c (counter-clockwise seen from its positive side).
Point3 triangleNormal(const Point3& a, const Point3& b, const Point3& c)
{
    return cross(a - c, b - c);
}

// Pythagoras without a square root: the squared length of s minus that of its part along the line.
// For p (3, 4, 0), start at the origin and direction (2, 0, 0) this is 25 - 36 / 4 = 16. The
// direction need not have unit length but must not be zero.
double squaredDistanceToLine(const Point3& p, const Point3& start, const Point3& direction)
{
    const auto s = p - start;
    const auto t = dot(s, direction);
    return dot(s, s) - t * t / dot(direction, direction);
}

} // namespace

// The tolerance is relative to the largest coordinate: with a factor of 0.001 and coordinates up
// to 2, epsilon is 0.002. The caller's points are read in place and must stay unchanged during the
// call. A null pointer or a count of zero leaves an empty mesh, for which makeIndexBuffer()
// returns no indices.
void ConvexHull3D::build(const Point3* points, std::size_t count, double epsilonFactor)
{
    faces.clear();
    halfEdges.clear();
    freeFaces.clear();
    freeHalfEdges.clear();
    faceQueue.clear();
    planarPoints.clear();
    planar = false;
    callerPoints = vertexData = points;
    callerCount = vertexCount = points != nullptr ? count : 0;
    if (vertexCount == 0)
        return;

    computeExtremes();
    scale = computeScale();
    epsilon = epsilonFactor * scale;
    epsilonSquared = epsilon * epsilon;

    buildInitialSimplex();
    expand();

    if (planar)
    {
        // The helper point off the plane stands for point 0 in the result.
        const auto extra = std::uint64_t(vertexCount - 1);
        for (auto& halfEdge : halfEdges)
            if (halfEdge.endVertex == extra)
                halfEdge.endVertex = 0;
        // vertexData points into planarPoints at this moment, so it goes back to the caller's
        // array before that vector is cleared.
        vertexData = callerPoints;
        vertexCount = callerCount;
        planarPoints.clear();
    }
}

// Fills extremes with point indices in the order largest x, smallest x, largest y, smallest y,
// largest z, smallest z. Strict comparisons make the lowest index win a tie, and index 0 stays
// wherever nothing beats the first point.
void ConvexHull3D::computeExtremes()
{
    const auto& first = point(0);
    double values[6] = {first.x, first.x, first.y, first.y, first.z, first.z};
    std::fill(std::begin(extremes), std::end(extremes), 0);

    for (std::uint64_t i = 1; i < vertexCount; ++i)
    {
        const auto& p = point(i);
        const double coordinates[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (coordinates[axis] > values[2 * axis])
            {
                values[2 * axis] = coordinates[axis];
                extremes[2 * axis] = i;
            }
            else if (coordinates[axis] < values[2 * axis + 1])
            {
                values[2 * axis + 1] = coordinates[axis];
                extremes[2 * axis + 1] = i;
            }
        }
    }
}

// The largest absolute coordinate must belong to one of the six extremes, so no other point is
// looked at. An x range of -3 to 1, for instance, contributes 3.
double ConvexHull3D::computeScale() const
{
    double largest = 0.0;
    largest = std::max(largest, std::abs(point(extremes[0]).x));
    largest = std::max(largest, std::abs(point(extremes[1]).x));
    largest = std::max(largest, std::abs(point(extremes[2]).y));
    largest = std::max(largest, std::abs(point(extremes[3]).y));
    largest = std::max(largest, std::abs(point(extremes[4]).z));
    largest = std::max(largest, std::abs(point(extremes[5]).z));
    return largest;
}

void ConvexHull3D::buildInitialSimplex()
{
    const auto last = std::uint64_t(vertexCount - 1);
    // Repeats the last index when there are fewer than four points: two points give 0, 1, 1, 1,
    // and so a flat tetrahedron.
    const auto limited = [last](std::uint64_t i) { return std::min(i, last); };

    // Nothing can lie outside a tetrahedron of all the points.
    if (vertexCount <= 4)
    {
        std::uint64_t v[4] = {0, limited(1), limited(2), limited(3)};
        const auto n = triangleNormal(point(v[0]), point(v[1]), point(v[2]));
        // The fourth point must lie behind the first face for the normals to point outwards. With
        // corners (0, 0, 0), (1, 0, 0), (0, 1, 0) the normal is (0, 0, 1), so a fourth point at
        // (0, 0, 1) gives 1 and the first two corners change places.
        if (dot(n, point(v[3])) - dot(n, point(v[0])) >= 0.0)
            std::swap(v[0], v[1]);
        setUpTetrahedron(v[0], v[1], v[2], v[3]);
        return;
    }

    // The two extreme points farthest apart.
    double maximum = epsilonSquared;
    std::uint64_t first = none, second = none;
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
        {
            const auto d = point(extremes[i]) - point(extremes[j]);
            const auto distance = dot(d, d);
            if (distance > maximum)
            {
                maximum = distance;
                first = extremes[i];
                second = extremes[j];
            }
        }
    // Reached when no two extremes are more than epsilon apart. These faces get neither planes nor
    // outside points, so expand() has nothing to do.
    if (first == none) // all points coincide
    {
        setUpTetrahedron(0, limited(1), limited(2), limited(3));
        return;
    }

    // The point farthest from the line through them.
    const auto lineStart = point(first);
    const auto lineDirection = point(second) - lineStart;
    maximum = epsilonSquared;
    std::uint64_t third = none;
    for (std::uint64_t i = 0; i < vertexCount; ++i)
    {
        const auto distance = squaredDistanceToLine(point(i), lineStart, lineDirection);
        if (distance > maximum)
        {
            maximum = distance;
            third = i;
        }
    }
    if (third == none) // collinear: a flat tetrahedron of points on the line
    {
        // Returns the first point that differs exactly from the ones given, with no tolerance.
        // When there is none, the fallback repeats a corner, which a flat tetrahedron can bear.
        const auto findDifferent = [this](std::initializer_list<std::uint64_t> from, std::uint64_t fallback)
        {
            for (std::uint64_t i = 0; i < vertexCount; ++i)
                if (std::all_of(from.begin(), from.end(),
                                [&](std::uint64_t j) { return !samePoint(point(i), point(j)); }))
                    return i;
            return fallback;
        };
        third = findDifferent({first, second}, first);
        const auto fourth = findDifferent({first, second, third}, first);
        setUpTetrahedron(first, second, third, fourth);
        return;
    }

    // The point farthest from the plane of the three.
    std::uint64_t base[3] = {first, second, third};
    const auto normal = triangleNormal(point(base[0]), point(base[1]), point(base[2]));
    const auto offset = -dot(normal, point(base[0]));
    const auto normalLength = std::sqrt(dot(normal, normal));
    // Plain distances are compared from here on, not squares, so the threshold is epsilon itself.
    maximum = epsilon;
    std::uint64_t fourth = 0;
    bool found = false;
    for (std::uint64_t i = 0; i < vertexCount; ++i)
    {
        const auto distance = std::abs(dot(normal, point(i)) + offset) / normalLength;
        if (distance > maximum)
        {
            maximum = distance;
            fourth = i;
            found = true;
        }
    }
    if (!found)
    {
        // Coplanar: build on a helper point off the plane, replaced by
        // point 0 once the hull is done.
        planar = true;
        planarPoints.assign(callerPoints, callerPoints + callerCount);
        planarPoints.push_back(point(0) + normal);
        // Taken only after push_back, which may move the vector's storage. From here until build()
        // restores them, vertexData and vertexCount include the helper point.
        vertexData = planarPoints.data();
        vertexCount = planarPoints.size();
        fourth = vertexCount - 1;
    }

    // Swapping two base corners turns the first face's normal away from the fourth point. The
    // normal and offset above are out of date after a swap; the loop below computes the planes
    // afresh.
    if (dot(normal, point(fourth)) + offset >= 0.0)
        std::swap(base[0], base[1]);
    setUpTetrahedron(base[0], base[1], base[2], fourth);

    for (auto& face : faces)
    {
        const auto h0 = face.he;
        const auto h1 = halfEdges[h0].next;
        const auto h2 = halfEdges[h1].next;
        // A half-edge stores only the corner it ends at, so the corner where h0 starts is the end
        // of h2, the last one in the loop.
        const auto& a = point(halfEdges[h2].endVertex);
        setPlane(face, a, point(halfEdges[h0].endVertex), point(halfEdges[h1].endVertex), a);
    }

    // The corners (and copies of them) lie on their faces: rounding must not
    // put them outside one, or they come back as apexes of flat faces.
    const Point3 corners[4] = {point(base[0]), point(base[1]), point(base[2]), point(fourth)};
    for (std::uint64_t i = 0; i < vertexCount; ++i)
    {
        if (std::any_of(std::begin(corners), std::end(corners),
                        [&](const Point3& corner) { return samePoint(corner, point(i)); }))
            continue;
        // A point goes to the first face it lies outside of and to no other. One that is outside
        // none of the four is inside the hull and is not looked at again.
        for (auto& face : faces)
            if (assignPointToFace(face, i))
                break;
    }
}

// Needs d behind the face a, b, c, so that all four loops run counter-clockwise seen from outside.
// The tables must agree: half-edge 0 runs a->b and its opposite, 6, runs b->a. In the next formula
// the last edge of a face wraps round, so 5 leads to 3.
void ConvexHull3D::setUpTetrahedron(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    // Faces a->b->c, a->c->d, b->a->d, c->b->d; half-edge 3f + j is the j-th of face f.
    const std::uint64_t ends[12] = {b, c, a, c, d, a, a, d, b, b, d, c};
    const std::uint64_t opposites[12] = {6, 9, 3, 2, 11, 7, 0, 5, 10, 1, 8, 4};

    faces.clear();
    halfEdges.clear();
    faces.resize(4);
    halfEdges.resize(12);
    for (std::uint64_t i = 0; i < 12; ++i)
    {
        halfEdges[i].endVertex = ends[i];
        halfEdges[i].opp = opposites[i];
        halfEdges[i].face = i / 3;
        halfEdges[i].next = i / 3 * 3 + (i + 1) % 3;
    }
    for (std::uint64_t f = 0; f < 4; ++f)
        faces[f].he = 3 * f;
}

// The normal keeps its length, and its square is stored so that distances can be tested without a
// root or a division. The offset is taken from onPlane, which keeps rounding from moving the plane
// off that corner.
void ConvexHull3D::setPlane(Face& face, const Point3& a, const Point3& b, const Point3& c,
                            const Point3& onPlane) const
{
    face.normal = triangleNormal(a, b, c);
    face.offset = -dot(face.normal, onPlane);
    face.sqrNLength = dot(face.normal, face.normal);
}

// The distance is scaled by the normal's length, so the tolerance is scaled as well. With normal
// (0, 0, 2), offset 0 and epsilon 0.1, a point at z = 0.2 gives 0.16 > 0.04 and is taken, while z
// = 0.05 gives 0.01 and is refused. The negated test also refuses a distance that is not a number.
// Distances of one face share a scale, so they can be ranked against each other.
bool ConvexHull3D::assignPointToFace(Face& face, std::uint64_t pointIndex)
{
    const auto distance = dot(face.normal, point(pointIndex)) + face.offset;
    if (!(distance > 0.0 && distance * distance > epsilonSquared * face.sqrNLength))
        return false;

    if (face.outsidePoints == nullptr)
        face.outsidePoints = listFromPool();
    face.outsidePoints->push_back(pointIndex);
    if (distance > face.farthestDistance)
    {
        face.farthestDistance = distance;
        face.farthestPoint = pointIndex;
    }
    return true;
}

void ConvexHull3D::expand()
{
    for (std::uint64_t i = 0; i < faces.size(); ++i)
        if (faces[i].outsidePoints != nullptr)
        {
            faceQueue.push_back(i);
            faces[i].inFaceList = 1;
        }

    std::uint64_t iteration = 0;
    while (!faceQueue.empty())
    {
        // A new number each round makes the visit marks of earlier rounds stale without a pass to
        // clear them.
        if (++iteration == none)
            iteration = 0;

        const auto top = faceQueue.front();
        faceQueue.pop_front();
        faces[top].inFaceList = 0;
        // An entry can outlive its reason: the face may have been removed, or lost its points,
        // after it was queued.
        if (faces[top].isDisabled() || faces[top].outsidePoints == nullptr)
            continue;

        const auto apexIndex = faces[top].farthestPoint;
        const auto apex = point(apexIndex);

        // Faces the apex sees, found by a walk over neighbours; the walk's
        // edges into faces it does not see make the horizon.
        visibleFaces.clear();
        horizonEdges.clear();
        walk.clear();
        walk.emplace_back(top, none);
        while (!walk.empty())
        {
            const auto [faceIndex, enteredFrom] = walk.back();
            walk.pop_back();
            auto& face = faces[faceIndex];
            if (face.visitedOnIteration == iteration)
            {
                // A visible face needs one visit only. One that is not visible goes on below,
                // because it can border the visible region along more than one edge and each of
                // them belongs to the horizon.
                if (face.visibleNow)
                    continue;
            }
            else
            {
                face.visitedOnIteration = iteration;
                if (dot(face.normal, apex) + face.offset > 0.0)
                {
                    face.visibleNow = 1;
                    face.horizonEdgesNow = 0;
                    visibleFaces.push_back(faceIndex);
                    auto h = face.he;
                    for (int j = 0; j < 3; ++j)
                    {
                        const auto opposite = halfEdges[h].opp;
                        // Skips the edge the walk came in by, which would lead straight back.
                        if (opposite != enteredFrom)
                            walk.emplace_back(halfEdges[opposite].face, h);
                        h = halfEdges[h].next;
                    }
                    continue;
                }
            }
            face.visibleNow = 0;
            // The starting face has no entering edge. If it does not see the apex, visibleFaces
            // stays empty and the round counts as failed below.
            if (enteredFrom == none)
                continue;
            horizonEdges.push_back(enteredFrom);
            auto& owner = faces[halfEdges[enteredFrom].face];
            int position = 0;
            for (auto h = owner.he; h != enteredFrom && position < 3; h = halfEdges[h].next)
                ++position;
            // Bit j marks the j-th edge of the visible face as horizon, so its second edge sets
            // the value 2. A position of 3, meaning not found, is masked away to nothing.
            owner.horizonEdgesNow |= (1u << position) & 7u;
        }

        if (visibleFaces.empty() || !orderHorizonEdges())
        {
            std::cerr << "Failed to solve horizon edge." << std::endl;
            // The mesh has not been changed yet in this round, so it is enough to give up this one
            // point and go on.
            takeApexOut(top, apexIndex);
            continue;
        }

        // Remove the visible faces, keeping their inner half-edges for the new ones.
        const auto n = horizonEdges.size();
        newHalfEdges.clear();
        for (const auto faceIndex : visibleFaces)
        {
            auto h = faces[faceIndex].he;
            for (int j = 0; j < 3; ++j)
            {
                const auto nextEdge = halfEdges[h].next;
                if ((faces[faceIndex].horizonEdgesNow & (1u << j)) == 0)
                {
                    // Each of the n new faces takes one horizon edge and two further half-edges,
                    // hence 2n. Two adjacent visible faces have four horizon edges and two inner
                    // half-edges, so 8 are needed, 2 are reused and 6 are added below.
                    if (newHalfEdges.size() < 2 * n)
                        newHalfEdges.push_back(h);
                    else
                        disableHalfEdge(h);
                }
                h = nextEdge;
            }
            if (auto list = disableFace(faceIndex))
                removedLists.push_back(std::move(list));
        }
        while (newHalfEdges.size() < 2 * n)
            newHalfEdges.push_back(addHalfEdge());

        // A fan of faces from the apex to the horizon.
        newFaces.clear();
        for (std::size_t i = 0; i < n; ++i)
        {
            // The new loop runs a->b, b->apex, apex->a. As the horizon is in order, b of one face
            // is a of the next, so this face's bc pairs with the next face's ca. With n = 4 the
            // last bc has index 7 and pairs with (6 + 2) % 8 = 0, which closes the fan.
            const auto ab = horizonEdges[i];
            const auto a = halfEdges[halfEdges[ab].opp].endVertex;
            const auto b = halfEdges[ab].endVertex;
            const auto faceIndex = addFace();
            newFaces.push_back(faceIndex);

            const auto ca = newHalfEdges[2 * i];
            const auto bc = newHalfEdges[2 * i + 1];
            halfEdges[ab].next = bc;
            halfEdges[bc].next = ca;
            halfEdges[ca].next = ab;
            halfEdges[ab].face = halfEdges[bc].face = halfEdges[ca].face = faceIndex;
            halfEdges[ca].endVertex = a;
            halfEdges[bc].endVertex = apexIndex;
            halfEdges[ca].opp = newHalfEdges[i > 0 ? 2 * i - 1 : 2 * n - 1];
            halfEdges[bc].opp = newHalfEdges[(2 * i + 2) % (2 * n)];

            auto& face = faces[faceIndex];
            face.he = ab;
            setPlane(face, point(a), point(b), apex, apex);
        }

        for (auto& list : removedLists)
        {
            // Points of the removed faces get one chance at the new ones; those outside none of
            // them count as inside and are dropped. The apex is a corner now and must not be
            // handed out again.
            for (const auto p : *list)
            {
                if (p == apexIndex)
                    continue;
                for (const auto faceIndex : newFaces)
                    if (assignPointToFace(faces[faceIndex], p))
                        break;
            }
            returnToPool(std::move(list));
        }
        removedLists.clear();

        for (const auto faceIndex : newFaces)
        {
            auto& face = faces[faceIndex];
            // A reused face index may still be waiting in the queue from its former life. Its flag
            // is then still set, and the old entry serves the new face.
            if (face.outsidePoints != nullptr && !face.inFaceList)
            {
                faceQueue.push_back(faceIndex);
                face.inFaceList = 1;
            }
        }
    }
    pool.clear();
}

// Sorts the edges in place so that each starts where the one before it ends: 1->2, 3->1, 2->3
// becomes 1->2, 2->3, 3->1. An edge's start is the end of its opposite. Returns false when fewer
// than three edges exist or the chain breaks, as the fan could not be joined up then.
bool ConvexHull3D::orderHorizonEdges()
{
    const auto n = horizonEdges.size();
    if (n < 3)
        return false;
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        const auto end = halfEdges[horizonEdges[k]].endVertex;
        bool found = false;
        for (std::size_t i = k + 1; i < n; ++i)
        {
            if (halfEdges[halfEdges[horizonEdges[i]].opp].endVertex == end)
            {
                std::swap(horizonEdges[k + 1], horizonEdges[i]);
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Drops a point whose horizon could not be solved, so that the same face does not pick it again.
// The face must still have its list, which expand() has checked before the call.
void ConvexHull3D::takeApexOut(std::uint64_t faceIndex, std::uint64_t apex)
{
    auto& face = faces[faceIndex];
    auto& list = *face.outsidePoints;
    list.erase(std::remove(list.begin(), list.end(), apex), list.end());
    if (list.empty())
    {
        returnToPool(std::move(face.outsidePoints));
        face.farthestDistance = 0.0;
        return;
    }

    // The face's other points still need their turn.
    face.farthestDistance = 0.0;
    // The face's plane has not changed, so the points still listed have positive distances and one
    // of them replaces the dropped apex as farthestPoint.
    for (const auto p : list)
    {
        const auto distance = dot(face.normal, point(p)) + face.offset;
        if (distance > face.farthestDistance)
        {
            face.farthestDistance = distance;
            face.farthestPoint = p;
        }
    }
    if (!face.inFaceList)
    {
        faceQueue.push_back(faceIndex);
        face.inFaceList = 1;
    }
}

// Reuses a removed face before it grows the vector. The caller still has to set the half-edge and
// the plane, and must not hold a reference into faces across the call, since growing may move
// them.
std::uint64_t ConvexHull3D::addFace()
{
    if (!freeFaces.empty())
    {
        const auto index = freeFaces.back();
        freeFaces.pop_back();
        faces[index].farthestDistance = 0.0;
        return index;
    }
    faces.emplace_back();
    return faces.size() - 1;
}

std::uint64_t ConvexHull3D::addHalfEdge()
{
    if (!freeHalfEdges.empty())
    {
        const auto index = freeHalfEdges.back();
        freeHalfEdges.pop_back();
        return index;
    }
    halfEdges.emplace_back();
    return halfEdges.size() - 1;
}

void ConvexHull3D::disableHalfEdge(std::uint64_t index)
{
    halfEdges[index].endVertex = none;
    freeHalfEdges.push_back(index);
}

// Hands the outside points to the caller, which leaves the slot without a list for its next use.
// The index can be given out again by addFace() at once.
std::unique_ptr<ConvexHull3D::PointList> ConvexHull3D::disableFace(std::uint64_t index)
{
    auto& face = faces[index];
    face.he = none;
    freeFaces.push_back(index);
    return std::move(face.outsidePoints);
}

std::unique_ptr<ConvexHull3D::PointList> ConvexHull3D::listFromPool()
{
    if (pool.empty())
        return std::make_unique<PointList>();
    auto list = std::move(pool.back());
    pool.pop_back();
    return list;
}

// Keeps emptied lists so that their storage serves later faces. A list of 7 points, for example,
// is freed instead when its capacity exceeds 8 * 128 = 1024.
void ConvexHull3D::returnToPool(std::unique_ptr<PointList> list)
{
    // Lists grown large early on are released once they hold few points.
    if (list == nullptr || (list->size() + 1) * 128 < list->capacity())
        return;
    list->clear();
    pool.push_back(std::move(list));
}

// Walks the mesh from the first live face across shared edges and writes three indices per face,
// so a plain tetrahedron gives 12.
std::vector<std::uint64_t> ConvexHull3D::makeIndexBuffer() const
{
    std::vector<std::uint64_t> indices;
    std::uint64_t start = none;
    std::size_t live = 0;
    for (std::uint64_t i = 0; i < faces.size(); ++i)
        if (!faces[i].isDisabled())
        {
            if (start == none)
                start = i;
            ++live;
        }
    if (start == none)
        return indices;

    indices.reserve(3 * live);
    std::vector<bool> processed(faces.size(), false);
    std::vector<std::uint64_t> stack{start};
    while (!stack.empty())
    {
        const auto f = stack.back();
        stack.pop_back();
        // A face can be pushed by several neighbours before its turn comes; without this test its
        // triangle would be written more than once.
        if (processed[f])
            continue;
        processed[f] = true;

        const auto h0 = faces[f].he;
        const auto h1 = halfEdges[h0].next;
        const auto h2 = halfEdges[h1].next;
        for (const auto h : {h0, h1, h2})
        {
            const auto neighbour = halfEdges[halfEdges[h].opp].face;
            if (!processed[neighbour] && !faces[neighbour].isDisabled())
                stack.push_back(neighbour);
        }
        // Loops run counter-clockwise seen from outside; the buffer lists them clockwise.
        indices.push_back(halfEdges[h0].endVertex);
        // Taking h2 before h1 reverses the loop: for a->b->c the ends come out as b, a, c.
        indices.push_back(halfEdges[h2].endVertex);
        indices.push_back(halfEdges[h1].endVertex);
    }
    return indices;
}

} // namespace zu::monitor
