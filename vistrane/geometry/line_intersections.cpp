/*
 * Decides where linear entities meet, whether they share a line and which part they have in
 * common. Pairs with aligned vectors go to `intersectCurves`, which can report touching ends or
 * overlaps; the others go to `findCrossing`, which yields at most one point. Both paths respect
 * the bounds of the entities, while the coincidence test looks at the carriers alone.
 */
#include <vistrane/geometry/line_impl.h>

#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/plane_impl.h>

namespace {

// The comparison is exact on purpose of its use: `findCrossing` skips a distance check when it
// holds for both lines.
bool liesInXyPlane(const XoGeImpLinearEnt3d& line) {
    return line.anchorPoint().z == 0.0 && line.vector().z == 0.0;
}

/// The crossing of two entities that are not parallel, solved in the coordinate plane that shows it best.
bool findCrossing(const XoGeImpLinearEnt3d& a, const XoGeImpLinearEnt3d& b, XoGePoint3d& point,
                  const XoGeTolerance& tol) {
    // A point of `b` is on the carrier of `a` when its offset from `a` is parallel to `a`'s
    // vector, which gives the parameter as a ratio of two cross products. For the x axis and
    // (3,-2,0) + s (0,4,0) the z components are 2 and 4, so s = 0.5 and the point is (3,0,0). The
    // dominant axis gives the largest divisor.
    const XoGeVector3d normal = a.vector().crossProduct(b.vector());
    const int axis = normal.dominantAxis();
    const bool degenerate = normal[axis] == 0.0;

    XoGePoint3d candidate;
    // No component is left to divide by, as when one vector is zero. The anchor point of the
    // entity without extent is then the only candidate.
    if (degenerate)
        candidate = a.vector().isNearZero(tol) ? a.anchorPoint() : b.anchorPoint();
    else
        candidate = b.pointAt(a.vector().crossProduct(a.anchorPoint() - b.anchorPoint())[axis] / normal[axis]);

    // The candidate is computed on `b`, and one component cannot reveal skew lines, so `a`
    // normally needs the full `isOn` test. Two lines in the XY plane cannot be skew, and checking
    // the bounds is enough.
    const bool surelyOnCarrierA = !degenerate && liesInXyPlane(a) && liesInXyPlane(b);
    if (!(surelyOnCarrierA ? a.isWithinBounds(candidate, tol) : a.isOn(candidate, tol)) ||
        !(degenerate ? b.isOn(candidate, tol) : b.isWithinBounds(candidate, tol)))
        return false;
    point = candidate;
    return true;
}

} // namespace

bool XoGeImpLinearEnt3d::isOnSameLineAs(const XoGeImpLinearEnt3d& other, const XoGeTolerance& tol) const {
    // The carrier is used so that an anchor point beyond this entity's ends still counts.
    return m_vector.isAlignedWith(other.m_vector, tol) && carrier().isOn(other.m_point, tol);
}

bool XoGeImpLinearEnt3d::isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection,
                                          const XoGeTolerance& tol) const {
    const XoGeImpLinearEnt3d* line = asLinearEntity(other);
    if (!line || !isOnSameLineAs(*line, tol))
        return false;
    // Written only when the lines coincide; opposite vectors give false.
    sameDirection = m_vector.dotProduct(line->m_vector) > 0.0;
    return true;
}

bool XoGeImpLinearEnt3d::isOnPlane(const XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    // Once the line runs parallel to the plane, a single point decides for all of it.
    return plane.isAlignedWithLine(*this, tol) && plane.carries(pointAt(m_interval.bound()), tol);
}

bool XoGeImpLinearEnt3d::intersectWithPlane(const XoGeImpPlanarEnt& plane, XoGePoint3d& point,
                                            const XoGeTolerance& tol) const {
    return plane.intersectWithLine(*this, point, tol);
}

bool XoGeImpLinearEnt3d::intersectWith(const XoGeImpLinearEnt3d& other, XoGePoint3d& point,
                                       const XoGeTolerance& tol) const {
    if (!m_vector.isAlignedWith(other.m_vector, tol))
        return findCrossing(*this, other, point, tol);

    XoGeIntersectionResults results;
    intersectCurves(this, &other, results, tol);
    // Overlaps are counted separately, so collinear entities that share a whole stretch give false
    // here.
    if (results.numIntersections() == 0)
        return false;
    point = results.pointAt(0);
    return true;
}

bool XoGeImpLinearEnt3d::collinearOverlap(const XoGeImpLinearEnt3d& other, XoGeImpLinearEnt3d& overlap,
                                          const XoGeTolerance& tol) const {
    XoGeIntersectionResults results;
    intersectCurves(this, &other, results, tol);
    if (results.numOverlaps() == 0)
        return false;

    XoGeRange onThis, onOther;
    XoGePoint3d start, end;
    bool sameDirection = true;
    results.getOverlap(0, onThis, onOther, start, end, sameDirection);
    // The assignment also copies the interval, so the overlap's range has to be set after it.
    overlap = *this;
    overlap.setInterval(onThis, true);
    return true;
}

bool XoGeImpLinearEnt3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    // Cleared first, so that a failed search for a crossing leaves no earlier results behind.
    results.clear();
    const XoGeImpLinearEnt3d* line = asLinearEntity(other);
    if (!line)
        return XoGeImpCurve3d::intersectWith(other, projectionDirection, results, tol);
    if (m_vector.isAlignedWith(line->m_vector, tol))
        return intersectCurves(this, line, results, tol);

    XoGePoint3d point;
    if (!findCrossing(*this, *line, point, tol))
        return false;
    using enum XoGeCrossing::Kind;
    // Sides are judged looking against `projectionDirection`. With this line along x, the other
    // along y and the direction z, the product is positive: this line passes the other from left
    // to right, and the other passes this one from right to left.
    const bool otherTurnsLeft = m_vector.crossProduct(line->m_vector).dotProduct(projectionDirection) > 0.0;
    results.addIntersection(point, parameterOf(point, tol), line->parameterOf(point, tol),
                            otherTurnsLeft ? LeftToRight : RightToLeft, otherTurnsLeft ? RightToLeft : LeftToRight,
                            tol.equalPoint);
    return true;
}

// A straight curve cannot cross itself, so the ranges do not matter and the results come back
// empty.
bool XoGeImpLinearEnt3d::selfIntersections(const XoGeRange&, const XoGeRange&, const XoGeVector3d&,
                                           XoGeIntersectionResults& results, const XoGeTolerance&) const {
    results.clear();
    return false;
}

// The offset of a straight curve is straight too, whatever the distance.
bool XoGeImpLinearEnt3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d&, double,
                                                 const XoGeTolerance&) const {
    results.clear();
    return false;
}
