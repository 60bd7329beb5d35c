/*
 * Finds the closest points of a plane and a point, curve or surface. For curves and other planes
 * it offers candidate pairs to an `XoGeClosestPair` and reads the pair held at the end.
 * `offerCurve` picks the method: a direct one for lines and arcs, a root search for smooth curves,
 * and a split into pieces for broken ones. The `closestBoundPointTo` overloads run the same
 * searches and then bind the points to their parameters.
 */
#include <vistrane/geometry/plane_impl.h>

#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/function.h>

#include <cmath>

// In every pair below, the first point lies on the plane and the second on the other entity.

namespace {

XoGeImpPlanarEnt withoutBounds(XoGeImpPlanarEnt plane) {
    return plane.setUnbounded();
}

/// Offers a point of the other entity with its foot, if that lies within the plane's bounds.
bool offerFoot(const XoGeImpPlanarEnt& plane, const XoGePoint3d& point, XoGeClosestPair& closest,
               const XoGeTolerance& tol) {
    // When the foot lies beside the bounds, the nearest point of the plane is on its boundary, so
    // the foot is dropped here and `offerBoundary` supplies that candidate.
    const XoGePoint3d foot = plane.footOf(point);
    return plane.isWithinBounds(foot, tol) && closest.offer(foot, point);
}

void offerBoundary(const XoGeImpPlanarEnt& plane, const XoGeImpCurve3d& curve, XoGeClosestPair& closest,
                   const XoGeTolerance& tol) {
    if (!plane.isBounded())
        return;
    XoGePoint3d onCurve;
    const XoGePoint3d onBoundary = plane.closestBoundaryPointTo(&curve, onCurve, tol);
    closest.offer(onBoundary, onCurve);
}

void offerEnds(const XoGeImpPlanarEnt& plane, const XoGeImpCurve3d& curve, XoGeClosestPair& closest,
               const XoGeTolerance& tol) {
    XoGePoint3d end;
    if (curve.getStartPoint(end))
        offerFoot(plane, end, closest, tol);
    if (curve.getEndPoint(end))
        offerFoot(plane, end, closest, tol);
}

void offerLine(const XoGeImpPlanarEnt& plane, const XoGeImpLinearEnt3d& line, XoGeClosestPair& closest,
               const XoGeTolerance& tol) {
    XoGePoint3d crossing;
    if (plane.intersectWithLine(line, crossing, tol)) {
        closest.offer(crossing, crossing);
        return;
    }
    offerBoundary(plane, line, closest, tol);
    offerEnds(plane, line, closest, tol);
    // Such a line has no ends to offer. If the plane is unbounded too, the two are parallel by now
    // and one point is as good as another: for z = 0 and a line along x through (7, 0, 4), the
    // distance is 4 everywhere.
    if (line.interval().hasNoBounds())
        offerFoot(plane, line.anchorPoint(), closest, tol);
}

/// The point of an arc that is nearest to the unbounded plane: the one nearest to the line in which their planes meet.
XoGePoint3d lowestPointOfArc(const XoGeImpPlanarEnt& plane, const XoGeImpCurve3d& arc, const XoGeTolerance& tol) {
    XoGeImpPlanarEnt arcPlane;
    XoGeImpLinearEnt3d common;
    // When the planes are parallel and have no common line, the arc has the same height throughout
    // and one point will do. The bounds are taken off because the common line may run outside
    // them.
    if (!arc.isPlanar(arcPlane, tol) || !withoutBounds(plane).intersectWith(arcPlane, common, tol))
        return arc.pointAt(arc.interval().bound());
    XoGePoint3d onArc;
    // Within the arc's plane, height is the distance from the common line times the sine of the
    // angle between the planes. At 30 degrees a point 4 away from the line has height 2, so the
    // point nearest to the line is nearest to the plane.
    common.closestPointTo(&arc, onArc, tol);
    return onArc;
}

/// The derivative of the given order of a curve's height above a plane.
template <int order>
double heightDerivative(void* context, double t) {
    auto& data = *static_cast<XoGeCurveTargetDirData*>(context);
    return data.direction.dotProduct(order == 0 ? data.onCurve.pointAt(t) - data.target
                                                : data.onCurve.derivAt(order, t));
}

/// Offers the points at which a smooth curve crosses the plane or runs parallel to it, and its ends.
void offerSmoothCurve(const XoGeImpPlanarEnt& plane, const XoGeImpCurve3d& curve, XoGeClosestPair& closest,
                      const XoGeTolerance& tol) {
    constexpr int searchPieces = 18;
    constexpr double farParameter = 1e11;
    const XoGeRange interval = curve.interval();
    // The root search gets finite limits: an interval that starts at 0 and has no upper end is
    // searched from 0 to 1e11.
    const double lower = interval.lowerOr(-farParameter);
    const double upper = interval.upperOr(farParameter);
    XoGeCurveTargetDirData data{{plane.anchorPoint(), XoGeImpPointOnCurve3d(&curve)}, plane.normal()};

    // The first function is the height, zero at crossings; the second is its slope, zero where the
    // curve runs level. With height t * t + 1 there is no crossing, but the slope 2t vanishes at t
    // = 0 and gives the distance 1.
    for (const NmFuncC1& function : {NmFuncC1(&data, heightDerivative<0>, heightDerivative<1>, lower, upper),
                                     NmFuncC1(&data, heightDerivative<1>, heightDerivative<2>, lower, upper)}) {
        NmVector roots;
        function.findAllRoots(searchPieces, roots, tol.equalPoint);
        for (const double root : roots)
            offerFoot(plane, data.onCurve.pointAt(root), closest, tol);
    }
    // An end can be nearest without a level slope: height t on the interval from 2 to 5 is least
    // at t = 2.
    offerEnds(plane, curve, closest, tol);
    offerFoot(plane, curve.pointAt(interval.bound()), closest, tol);
    offerBoundary(plane, curve, closest, tol);
}

void offerCurve(const XoGeImpPlanarEnt& plane, const XoGeImpCurve3d& curve, XoGeClosestPair& closest,
                const XoGeTolerance& tol) {
    if (const XoGeImpLinearEnt3d* line = asLinearEntity(&curve)) {
        offerLine(plane, *line, closest, tol);
        return;
    }
    if (curve.belongsToKind(XoGeEntityType::EllipArc3d, false)) {
        // Over a bounded plane the arc's lowest point may lie beside it, and a higher one above it.
        const XoGePoint3d lowest = lowestPointOfArc(plane, curve, tol);
        if (plane.isWithinBounds(plane.footOf(lowest), tol))
            closest.offer(plane.footOf(lowest), lowest);
        else
            offerSmoothCurve(plane, curve, closest, tol);
        return;
    }

    // A corner can be the nearest point without a root of the slope, as with height |t| + 1 at t =
    // 0. Splitting there makes it an end of two pieces, which `offerEnds` covers.
    const XoGeCurvePieces pieces = piecesOf(curve, nullptr);
    if (!pieces.broken) {
        offerSmoothCurve(plane, curve, closest, tol);
        return;
    }
    for (int index = 0; index < pieces.curves.length(); ++index)
        offerCurve(plane, pieces[index], closest, tol);
}

/// Calls `visit(onEdge, onOther)` with the closest points of each edge of `bounded` and the other plane.
template <typename Visit>
void forClosestEdgePoints(const XoGeImpPlanarEnt& bounded, const XoGeImpPlanarEnt& other, const XoGeTolerance& tol,
                          Visit visit) {
    XoGeImpSurface::Edges edges;
    bounded.getBoundaryCurves(edges);
    for (const auto& edge : edges) {
        if (!edge)
            continue;
        XoGePoint3d onEdge;
        const XoGePoint3d onOther = other.closestPointTo(edge.get(), onEdge, tol);
        visit(onEdge, onOther);
    }
}

void offerPlane(const XoGeImpPlanarEnt& a, const XoGeImpPlanarEnt& b, XoGeClosestPair& closest,
                const XoGeTolerance& tol) {
    const bool parallel = a.isAlignedWith(b, tol);
    XoGeImpLinearEnt3d common;
    if (parallel && !a.isBounded()) {
        // The distance is the same all over, so one point of `b` will do. Its origin may lie
        // outside its own bounds and is first replaced by the nearest point within them.
        const XoGePoint3d onB = b.closestPointTo(b.anchorPoint(), tol);
        closest.offer(a.footOf(onB), onB);
    } else if (parallel && !b.isBounded()) {
        const XoGePoint3d onA = a.closestPointTo(a.anchorPoint(), tol);
        closest.offer(onA, b.footOf(onA));
    } else {
        forClosestEdgePoints(a, b, tol, [&](const auto& onA, const auto& onB) { closest.offer(onA, onB); });
        // The edges now belong to `b`, so the visitor takes its arguments the other way round to
        // keep the first point on `a`.
        forClosestEdgePoints(b, a, tol, [&](const auto& onB, const auto& onA) { closest.offer(onA, onB); });
        // Unbounded planes and strips can meet along a line that crosses no edge.
        if (a.intersectWith(b, common, tol) && common.interval().hasNoBounds())
            closest.offer(common.anchorPoint(), common.anchorPoint());
    }
}

} // namespace

XoGePoint3d XoGeImpPlanarEnt::closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    // Squared distance is squared height plus squared distance from the foot, so the boundary
    // point nearest to the foot is also nearest to the point: with height 3 and the boundary 4
    // away from the foot, the distance is 5.
    const XoGePoint3d foot = footOf(point);
    return isWithinBounds(foot, tol) ? foot : closestBoundaryPointTo(point, tol);
}

double XoGeImpPlanarEnt::distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return isBounded() ? XoGeImpSurface::distanceTo(point, tol) : std::abs(signedDistanceTo(point));
}

XoGePoint3d XoGeImpPlanarEnt::closestPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                                             const XoGeTolerance& tol) const {
    XoGeClosestPair closest;
    offerCurve(*this, *curve, closest, tol);
    pointOnCurve = closest.second();
    return closest.first();
}

XoGePoint3d XoGeImpPlanarEnt::closestPointTo(const XoGeImpSurface* other, XoGePoint3d& pointOnOther,
                                             const XoGeTolerance& tol) const {
    // Other surfaces do the search with the roles exchanged, so they must handle a plane
    // themselves: passing it back here would recurse without end. The test also makes the cast
    // below valid.
    if (!other->belongsToKind(XoGeEntityType::PlanarEnt, true)) {
        XoGePoint3d onThis;
        pointOnOther = other->closestPointTo(this, onThis, tol);
        return onThis;
    }
    XoGeClosestPair closest;
    offerPlane(*this, static_cast<const XoGeImpPlanarEnt&>(*other), closest, tol);
    pointOnOther = closest.second();
    return closest.first();
}

void XoGeImpPlanarEnt::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnSurface& onSurface,
                                           const XoGeTolerance& tol) const {
    const XoGePoint3d closest = closestPointTo(point, tol);
    bindPoint(onSurface, parameterOf(closest, tol), closest);
}

void XoGeImpPlanarEnt::closestBoundPointTo(const XoGeImpCurve3d* curve, XoGeImpPointOnCurve3d& onCurve,
                                           XoGeImpPointOnSurface& onSurface, const XoGeTolerance& tol) const {
    XoGePoint3d pointOnCurve;
    const XoGePoint3d closest = closestPointTo(curve, pointOnCurve, tol);
    bindPoint(onSurface, parameterOf(closest, tol), closest);
    // The search yields points, so the parameter is recovered from the point. The curve is set
    // first because the parameter belongs to it.
    onCurve.setCurve(curve).setParameter(curve->parameterOf(pointOnCurve, tol), pointOnCurve);
}

void XoGeImpPlanarEnt::closestBoundPointTo(const XoGeImpSurface* other, XoGeImpPointOnSurface& onThis,
                                           XoGeImpPointOnSurface& onOther, const XoGeTolerance& tol) const {
    XoGePoint3d pointOnOther;
    const XoGePoint3d closest = closestPointTo(other, pointOnOther, tol);
    bindPoint(onThis, parameterOf(closest, tol), closest);
    other->bindPoint(onOther, other->parameterOf(pointOnOther, tol), pointOnOther);
}
