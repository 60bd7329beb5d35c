// The arc's closest points to points, lines and circles.

#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/trig_equation.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// The angles x at which the length of `offset` + cos(x) a + sin(x) b is stationary.
NmVector stationaryAngles(const XoGeVector3d& offset, const XoGeVector3d& a, const XoGeVector3d& b) {
    // With p = offset + cos(x) a + sin(x) b, half the derivative of its squared length is p .
    // (cos(x) b - sin(x) a). Multiplied out, this is t0 cos^2 + t1 cos sin - t0 sin^2 + t2 cos +
    // t3 sin, where t0 to t3 are the terms in this order.
    NmVector terms{a.dotProduct(b), b.squaredLength() - a.squaredLength(), offset.dotProduct(b), -offset.dotProduct(a)};
    NmVector angles;
    // If the terms are all zero, the length does not change with x, as for a circle seen from a
    // point on its axis. The result is then empty, and distanceCandidates still has the bounds to
    // offer.
    if (terms.maxAbs() > 0.0) {
        terms /= terms.maxAbs(); // the solver's tolerances are absolute
        NmTrigEquation equation;
        equation.set(terms[0], terms[1], -terms[0], terms[2], terms[3], 0.0, XoGeTolerance::standard.equalVector);
        equation.realRoots(angles);
    }
    return angles;
}

bool circlesCross(double centerDistance, double radius1, double radius2) {
    // Both comparisons are strict, so circles that touch from inside or outside do not count as
    // crossing. Radii 5 and 3 cross for center distances above 2 and below 8.
    return centerDistance > std::abs(radius1 - radius2) && centerDistance < radius1 + radius2;
}

/// Keeps the first of several pairs of parameters whose distances differ by rounding alone.
struct NearestPair {
    double onFirst = 0.0;
    double onSecond = 0.0;
    // Infinity lets the first pair at a finite distance win without a separate flag.
    double distance = std::numeric_limits<double>::infinity();

    void consider(const XoGeImpPointOnCurve3d& first, const XoGeImpPointOnCurve3d& second) {
        constexpr double rounding = 1e-14;
        const double candidate = first.point3d().distanceTo(second.point3d());
        // A later pair must beat the stored one by more than a margin that grows with the
        // distance, about 1.1e-13 at distance 10. The order in which pairs are offered therefore
        // decides ties.
        if (candidate + rounding * (1.0 + candidate) < distance)
            *this = {first.parameter(), second.parameter(), candidate};
    }
};

} // namespace

XoGeDoubleArray XoGeImpEllipArc3d::distanceCandidates(const XoGePoint3d& point, const XoGeVector3d& direction) const {
    // Removes the part along the direction, which works only for a unit vector. A zero direction
    // leaves the vectors unchanged, and the distances are then plain distances in space.
    const auto flat = [&](const XoGeVector3d& v) { return v - direction * direction.dotProduct(v); };
    XoGeDoubleArray params;
    for (double angle : stationaryAngles(flat(m_center - point), flat(majorVector()), flat(minorVector()))) {
        // The roots are angles from the major axis, so the reference angle is taken off to get
        // parameters. No tolerance is needed in the range test, because the bounds added below
        // stand in for roots just outside.
        double param = angle - m_refAngle;
        if (wrapAngleIntoRange(m_lower, m_upper, param, 0.0))
            params.append(param);
    }
    // The distance can be least at an end without being stationary there. The bounds also keep the
    // array from being empty, which std::ranges::min in closestBoundPointTo requires.
    params.append(m_lower);
    params.append(m_upper);
    return params;
}

void XoGeImpEllipArc3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                            const XoGeTolerance& tol) const {
    // Measured in the plane, where the distance to a far point cannot drown the differences.
    const double u = (point - m_center).dotProduct(m_majorAxis);
    // The point's height above the plane is left out. It adds the same amount to the squared
    // distance at every parameter, so it cannot change which one is nearest.
    const double v = (point - m_center).dotProduct(m_minorAxis);
    const auto distanceAt = [&](double param) {
        const double angle = param + m_refAngle;
        return std::hypot(m_majorRadius * std::cos(angle) - u, m_minorRadius * std::sin(angle) - v);
    };

    double param = 0.0;
    // An ellipse needs the stationary angles, while a circle has a direct answer. The threshold is
    // relative: with radius 10 and equalPoint 1e-6, radii that differ by more than 1e-5 count as
    // an ellipse. Two zero radii also take this branch, where the bounds supply the parameter.
    if (std::abs(m_majorRadius - m_minorRadius) >= m_majorRadius * tol.equalPoint) {
        param = std::ranges::min(distanceCandidates(point, XoGeVector3d::zeroVector), {}, distanceAt);
    } else {
        param = std::atan2(v, u) - m_refAngle;
        // From the center the whole circle is equally far, so the start is taken. Elsewhere, if
        // the sweep misses the point's direction, the nearer end wins, and the lower one on a tie.
        if (std::hypot(u, v) <= tol.equalPoint)
            param = m_lower;
        else if (!wrapAngleIntoRange(m_lower, m_upper, param, 0.0))
            param = distanceAt(m_upper) < distanceAt(m_lower) ? m_upper : m_lower;
    }
    onCurve.setCurve(this).setParameter(param);
}

bool XoGeImpEllipArc3d::footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                     const XoGeTolerance& tol) const {
    if (!hasEqualRadii(tol))
        return XoGeImpCurve3d::footOfNormal(point, onCurve, tol);
    // At the center every radius is a normal, so no single foot exists.
    if (!isInPlane(point, tol) || point.isEqualTo(m_center, tol))
        return false;

    // The line from the center through the point meets the circle at right angles twice: on the
    // point's side and opposite it. Either foot may fall outside the sweep.
    const XoGeVector3d radial = (point - m_center).normal() * m_majorRadius;
    const XoGePoint3d nearSide = m_center + radial;
    const XoGePoint3d farSide = m_center - radial;
    const bool hasNear = isWithinBounds(nearSide, tol);
    const bool hasFar = isWithinBounds(farSide, tol);
    if (!hasNear && !hasFar)
        return false;

    // When both feet are on the arc, the place where onCurve stands before its parameter is set
    // chooses the nearer one; a tie goes to the far side. The returns above leave onCurve
    // untouched.
    const XoGePoint3d present = onCurve.setCurve(this).point3d();
    const bool takeNear = hasNear && (!hasFar || present.distanceTo(farSide) > present.distanceTo(nearSide));
    const XoGePoint3d& foot = takeNear ? nearSide : farSide;
    onCurve.setParameter(parameterOf(foot, tol), foot);
    return true;
}

void XoGeImpEllipArc3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                            XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    // The last branch swaps the two results together with the curves, so onThis still describes
    // this arc.
    if (const auto* line = asLinearEntity(other))
        closestPointsToLine(*line, onThis, onOther, tol);
    else if (const auto* arc = asEllipArc(other))
        closestPointsToEllipse(*arc, onThis, onOther, tol);
    else
        other->closestBoundPointTo(this, onOther, onThis, tol);
}

void XoGeImpEllipArc3d::closestPointsToLine(const XoGeImpLinearEnt3d& line, XoGeImpPointOnCurve3d& onThis,
                                            XoGeImpPointOnCurve3d& onLine, const XoGeTolerance& tol) const {
    // Pairs are offered in three groups: the crossings, then the arc's bounds and the points where
    // its distance to the unbounded line is stationary, then the ends of the line. Crossings go
    // first because an equal pair that comes later is ignored.
    NearestPair nearest;
    const auto considerOnArc = [&](double param) {
        onThis.setCurve(this).setParameter(param);
        line.closestBoundPointTo(onThis.point3d(), onLine, tol);
        nearest.consider(onThis, onLine);
    };
    const auto considerOnLine = [&](double param) {
        // This does not bind onLine to the line. It relies on an earlier considerOnArc, which runs
        // at least for the two bounds of the arc.
        onLine.setParameter(param);
        closestBoundPointTo(onLine.point3d(), onThis, tol);
        nearest.consider(onThis, onLine);
    };

    // Where the line's shadow crosses the arc. Of two equally near crossings, the first along the line is the answer.
    const XoGeVector3d across = line.direction().crossProduct(normal());
    // The plane through the line with normal across stands upright on the arc's plane. For a line
    // parallel to the arc's normal, across vanishes and count stays 0.
    int count = 0;
    XoGePoint3d crossings[2];
    bool tangent = false;
    if (!across.isNearZero())
        intersectPlane({line.anchorPoint(), across}, count, crossings[0], crossings[1], tangent, tol);
    if (count == 2 && line.vector().dotProduct(crossings[1] - crossings[0]) < 0.0)
        std::swap(crossings[0], crossings[1]);
    for (int i = 0; i < count; ++i)
        considerOnArc(interval().clamp(parameterOf(crossings[i], XoGeTolerance::standard)));

    for (double param : distanceCandidates(line.anchorPoint(), line.direction()))
        considerOnArc(param);
    // The distance to the unbounded line may be least beyond an end of a bounded one, so each
    // existing end is also matched with its nearest point on the arc.
    const XoGeRange lineRange = line.interval();
    if (lineRange.hasLowerBound())
        considerOnLine(lineRange.lower());
    if (lineRange.hasUpperBound())
        considerOnLine(lineRange.upper());

    // Both points served as scratch and hold the last pair tried, so the winning parameters have
    // to be put back.
    onThis.setParameter(nearest.onFirst);
    onLine.setParameter(nearest.onSecond);
}

void XoGeImpEllipArc3d::closestPointsToEllipse(const XoGeImpEllipArc3d& other, XoGeImpPointOnCurve3d& onThis,
                                               XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    XoGeImpPlanarEnt plane;
    // The construction below holds only for two circles in one plane; other pairs go to the
    // general search.
    if (!hasEqualRadii(tol) || !other.hasEqualRadii(tol) || !getCommonPlane(this, &other, plane, tol))
        return XoGeImpCurve3d::closestBoundPointTo(&other, onThis, onOther, tol);

    XoGePoint3d here;
    XoGePoint3d there;
    int count = 0;
    // Concentric circles have no direction between their centers. They keep count at 0 and are
    // settled by closestEndPoints.
    if (!m_center.isEqualTo(other.m_center, tol)) {
        bool tangent = false;
        if (intersectCircles(other, count, here, there, tangent, tol)) {
            // The second intersection, if there is one, is overwritten here, so both results
            // describe the first common point.
            there = here;
        } else if (!circlesCross(m_center.distanceTo(other.m_center), m_majorRadius, other.m_majorRadius)) {
            // Circles that do not cross are nearest on the line through their centers.
            const XoGeVector3d towards = (other.m_center - m_center).normal();
            // The facing points are tried first: radii 3 and 2 with centers 10 apart leave a gap
            // of 5. If one circle lies inside the other, the inner one's point moves to its
            // opposite side: radii 5 and 1 with centers 2 apart give points 5 and 3 from the first
            // center, a gap of 2.
            here = m_center + towards * m_majorRadius;
            there = other.m_center - towards * other.m_majorRadius;
            if (other.enclosesPoint(here, tol))
                here = m_center - towards * m_majorRadius;
            else if (enclosesPoint(there, tol))
                there = other.m_center + towards * other.m_majorRadius;
            count = 1;
            keepPointsWithinBounds(this, &other, count, &here, &there, tol);
        }
    }

    double paramHere = parameterOf(here, tol);
    double paramThere = other.parameterOf(there, tol);
    // Reached with 0 when no usable pair came from the full circles, for example when they cross
    // outside the sweeps; the answer then involves the ends of the arcs.
    if (count == 0)
        closestEndPoints(this, &other, here, there, paramHere, paramThere, tol);
    onThis.setCurve(this).setParameter(paramHere, here);
    onOther.setCurve(&other).setParameter(paramThere, there);
}
