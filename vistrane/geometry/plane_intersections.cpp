/*
 * Intersects planes with lines and with each other. The carriers are intersected first, as if
 * nothing had bounds, and the result is then cut down to the bounded region. For a bounded plane,
 * the common line is tested against the edges from getBoundaryCurves, and the number and sense of
 * the crossings decide between a segment, a ray, a whole line and nothing. Two bounded planes each
 * cut the common line for themselves, and the overlap of the two parts is the answer.
 */
#include <vistrane/geometry/plane_impl.h>

#include <vistrane/geometry/line_impl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// Where the line's carrier meets the unbounded plane.
bool intersectCarriers(const XoGeImpPlanarEnt& plane, const XoGeImpLinearEnt3d& line, XoGePoint3d& point,
                       const XoGeTolerance& tol) {
    if (plane.isAlignedWithLine(line, tol))
        return false;
    const XoGeVector3d direction = line.direction();
    const double rate = plane.normal().dotProduct(direction);
    // A very tight tolerance can let a nearly parallel line past the test above; this one keeps
    // the division from running on a zero or denormal rate.
    if (std::abs(rate) <= std::numeric_limits<double>::min())
        return false;
    point = line.anchorPoint() - direction * (plane.signedDistanceTo(line.anchorPoint()) / rate);
    return true;
}

// The common line runs along the cross product of the normals. A point on it is found by walking
// inside `a`, square to that direction, from its anchor until `b` is met. For the XY plane and the
// plane x = 5, the walk from the origin runs along -x, meets `b` at (5, 0, 0), and the result runs
// along y.
bool intersectUnbounded(const XoGeImpPlanarEnt& a, const XoGeImpPlanarEnt& b, XoGeImpLinearEnt3d& line,
                        const XoGeTolerance& tol) {
    if (a.isAlignedWith(b, tol))
        return false;
    const XoGeVector3d along = a.normal().crossProduct(b.normal());
    const XoGeImpLinearEnt3d across(a.anchorPoint(), a.normal().crossProduct(along), false, false);
    XoGePoint3d point;
    if (!intersectCarriers(b, across, point, tol))
        return false;
    line.set(point, along, false, false);
    return true;
}

struct EdgeCrossing {
    XoGePoint3d point;
    /// The line runs into the bounded region here.
    bool enters;
};

/// The distinct points at which a line in a plane crosses its edges. False when it only grazes a corner.
bool findEdgeCrossings(const XoGeImpPlanarEnt& plane, const XoGeImpLinearEnt3d& line,
                       std::vector<EdgeCrossing>& crossings, const XoGeTolerance& tol) {
    // Undoes the reversal to get the direction of uAxis x vAxis, around which the edges run
    // counter-clockwise.
    const XoGeVector3d up = plane.isNormalReversed() ? -plane.normal() : plane.normal();
    XoGeImpSurface::Edges edges;
    plane.getBoundaryCurves(edges);
    for (const auto& curve : edges) {
        const XoGeImpLinearEnt3d* edge = curve ? asLinearEntity(curve.get()) : nullptr;
        XoGePoint3d point;
        if (!edge || !line.intersectWith(*edge, point, tol))
            continue;
        // The region lies to the left of each edge, so a line heading left goes in. The lower edge
        // along +x and a line along +y give +z, which agrees with `up`.
        const bool enters = edge->direction().crossProduct(line.direction()).dotProduct(up) > 0.0;
        // At a corner the line meets two edges in one point. On the unit square at (0, 0), a line
        // along (1, 1) enters across both edges and counts once; along (1, -1) it enters across
        // one and leaves across the other, so it only touches the corner.
        const auto twin = std::ranges::find_if(
            crossings, [&](const EdgeCrossing& other) { return other.point.isEqualTo(point, tol); });
        if (twin == crossings.end())
            crossings.push_back({point, enters});
        else if (twin->enters != enters)
            return false;
    }
    return true;
}

} // namespace

bool XoGeImpPlanarEnt::intersectWithLine(const XoGeImpLinearEnt3d& line, XoGePoint3d& point,
                                         const XoGeTolerance& tol) const {
    // `point` is overwritten as soon as the carriers meet, even if a bound then makes the result
    // false.
    return intersectCarriers(*this, line, point, tol) && line.isInRange(line.parameterOf(point, tol), tol) &&
           isWithinBounds(point, tol);
}

bool XoGeImpPlanarEnt::intersectWith(const XoGeImpPlanarEnt& other, XoGeImpLinearEnt3d& line,
                                     const XoGeTolerance& tol) const {
    if (!other.isBounded())
        return isBounded() ? intersectBounded(*this, other, line, tol) : intersectUnbounded(*this, other, line, tol);
    if (!isBounded())
        return intersectBounded(other, *this, line, tol);

    // Both parts lie on the same carrier but may run in opposite directions, since swapping the
    // planes negates the cross product of the normals.
    XoGeImpLinearEnt3d onThis, onOther;
    return intersectBounded(*this, other, onThis, tol) && intersectBounded(other, *this, onOther, tol) &&
           onThis.collinearOverlap(onOther, line, tol);
}

bool XoGeImpPlanarEnt::intersectBounded(const XoGeImpPlanarEnt& bounded, const XoGeImpPlanarEnt& unbounded,
                                        XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) {
    XoGeImpLinearEnt3d common;
    std::vector<EdgeCrossing> crossings;
    if (!intersectUnbounded(bounded, unbounded, common, tol) || !findEdgeCrossings(bounded, common, crossings, tol))
        return false;

    // Two crossings bound a segment. One starts a ray, turned around if the line leaves the region
    // there. With none, the line is wholly inside or wholly outside, so testing any one of its
    // points is enough. `line` is written only on success.
    if (crossings.size() == 2)
        line.set(crossings[0].point, crossings[1].point, true, true);
    else if (crossings.size() == 1)
        line.set(crossings[0].point, crossings[0].enters ? common.vector() : -common.vector(), true, false);
    else if (crossings.empty() && bounded.isWithinBounds(common.anchorPoint(), tol))
        line = common; // it runs along a strip
    else
        return false;
    return true;
}
