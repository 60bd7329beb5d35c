/*
 * Finds closest points between a linear entity and a point, another linear entity or any other
 * curve. Queries about a point go through `closestParameterTo`, which projects onto the carrier
 * and clamps to the interval, so their answers respect the bounds. Pairs of linear entities are
 * solved by `closestPointsOfLines`; for any other kind the other curve is asked and the two
 * answers are swapped back. Methods that report a point on a curve store the curve, the parameter
 * and the point together.
 */
#include <vistrane/geometry/line_impl.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/release_level.h>

#include <limits>

namespace {

static_assert(XoGeReleaseLevel::current() < XoGeReleaseLevel(3, 5, 0, 0),
              "The closest points of skew lines are constructed by the rule of the levels below 3.5");

/// Where the carrier of `line` meets the plane that holds `other` and the lines' common normal.
XoGePoint3d nearestOnCarrier(const XoGeImpLinearEnt3d& line, const XoGeImpLinearEnt3d& other,
                             const XoGeVector3d& commonNormal) {
    // The divisor is zero only for parallel carriers or a zero vector, which the caller excludes
    // first. With `line` = (0,0,0) + t (2,0,0) and `other` through (3,0,5) along y, the common
    // normal is z, this normal is x, and t = 6 / 4 as a ratio of 3 to 2 = 1.5, the point (3,0,0).
    const XoGeVector3d planeNormal = other.direction().crossProduct(commonNormal);
    return line.pointAt(planeNormal.dotProduct(other.anchorPoint() - line.anchorPoint()) /
                        planeNormal.dotProduct(line.vector()));
}

XoGePoint3d closestPointsOfLines(const XoGeImpLinearEnt3d& a, const XoGeImpLinearEnt3d& b, XoGePoint3d& onB,
                                 const XoGeTolerance& tol) {
    // A vector near zero gives no usable direction for the cross product, so that entity is
    // treated like a point: one projection each way settles both answers.
    if (a.vector().isNearZero() || b.vector().isNearZero()) {
        onB = b.closestPointTo(a.anchorPoint(), tol);
        return a.closestPointTo(onB, tol);
    }

    XoGePoint3d onA;
    const XoGeVector3d commonNormal = a.direction().crossProduct(b.direction());
    if (!commonNormal.isNearZero()) {
        onA = nearestOnCarrier(a, b, commonNormal);
        onB = nearestOnCarrier(b, a, commonNormal);
        // The carriers' nearest points count only if both entities reach them; otherwise the ends
        // have to decide.
        if (a.isWithinBounds(onA, tol) && b.isWithinBounds(onB, tol))
            return onA;
    }
    double paramA = 0.0;
    double paramB = 0.0;
    if (XoGeImpCurve3d::closestEndPoints(&a, &b, onA, onB, paramA, paramB, tol))
        return onA;

    // For parallel unbounded lines each point of `a` is equally far from `b`, so the anchor point
    // serves as well as another.
    onB = b.closestPointTo(a.anchorPoint(), XoGeTolerance::standard);
    return a.anchorPoint();
}

} // namespace

// Projects (6,3,0) onto the segment (0,0,0) + t (4,0,0) as 24 / 16 = 1.5, which is clamped to 1,
// the end (4,0,0). A vector too short to divide by gives 0, the anchor point.
double XoGeImpLinearEnt3d::closestParameterTo(const XoGePoint3d& point) const {
    const double squaredLength = m_vector.squaredLength();
    if (squaredLength <= std::numeric_limits<double>::min())
        return 0.0;
    return m_interval.clamp(m_vector.dotProduct(point - m_point) / squaredLength);
}

XoGePoint3d XoGeImpLinearEnt3d::closestPointTo(const XoGePoint3d& point, const XoGeTolerance&) const {
    return pointAt(closestParameterTo(point));
}

void XoGeImpLinearEnt3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                             const XoGeTolerance&) const {
    const double param = closestParameterTo(point);
    onCurve.setCurve(this).setParameter(param, pointAt(param));
}

XoGePoint3d XoGeImpLinearEnt3d::closestPointTo(const XoGeImpCurve3d* other, XoGePoint3d& pointOnOther,
                                               const XoGeTolerance& tol) const {
    if (const XoGeImpLinearEnt3d* line = asLinearEntity(other))
        return closestPointsOfLines(*this, *line, pointOnOther, tol);
    XoGePoint3d onThis;
    // The other curve returns its own point and writes the one on this entity to the out
    // parameter, so the roles are exchanged here.
    pointOnOther = other->closestPointTo(this, onThis, tol);
    return onThis;
}

void XoGeImpLinearEnt3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                             XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    onThis.setCurve(this);
    onOther.setCurve(other);
    const XoGeImpLinearEnt3d* line = asLinearEntity(other);
    if (!line) {
        other->closestBoundPointTo(this, onOther, onThis, tol);
        return;
    }
    XoGePoint3d pointOnOther;
    const XoGePoint3d pointOnThis = closestPointsOfLines(*this, *line, pointOnOther, tol);
    // Parameters are recovered from the points, because `closestPointsOfLines` reports no
    // parameters.
    onThis.setParameter(parameterOf(pointOnThis, tol), pointOnThis);
    onOther.setParameter(line->parameterOf(pointOnOther, tol), pointOnOther);
}

void XoGeImpLinearEnt3d::closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                                XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const {
    if (direction.isNearZero()) {
        closestBoundPointTo(point, onCurve, tol);
        return;
    }
    // The point and direction become an unbounded line; its own closest point is found as well but
    // dropped.
    const XoGeImpLinearEnt3d sight(point, direction, false, false);
    XoGeImpPointOnCurve3d onSight;
    closestBoundPointTo(&sight, onCurve, onSight, tol);
}

bool XoGeImpLinearEnt3d::footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                      const XoGeTolerance& tol) const {
    const double param = closestParameterTo(point);
    const XoGePoint3d foot = pointAt(param);
    // Between the bounds the foot is exact, however rounding tilts a short perpendicular.
    const bool atBound = m_interval.isAtLowerBound(param) || m_interval.isAtUpperBound(param);
    // A clamped foot need not be a true foot. For the segment from (0,0,0) to (4,0,0), the point
    // (5,1,0) clamps to (4,0,0) at no right angle and fails, while (4,1,0) succeeds. On failure
    // `onCurve` is untouched.
    if (atBound && !(point - foot).isNearZero(tol) && !(point - foot).isAtRightAngleTo(m_vector, tol))
        return false;
    onCurve.setCurve(this).setParameter(param, foot);
    return true;
}

bool XoGeImpLinearEnt3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return closestPointTo(point, tol).isEqualTo(point, tol);
}

bool XoGeImpLinearEnt3d::isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const {
    if (!isOn(point, tol))
        return false;
    // This parameter is not clamped: a point accepted just beyond an end by tolerance gets a value
    // just outside the interval.
    param = parameterOf(point, XoGeTolerance::standard);
    return true;
}

// Projection is linear and clamping keeps order, so the extremes over a block occur at its
// corners. The first `set` discards what `range` held before.
void XoGeImpLinearEnt3d::getParamRange(const XoGeImpBoundBlock3d& block, XoGeRange& range) const {
    const double first = closestParameterTo(block.basePoint());
    range.set(first, first);
    for (const XoGePoint3d& corner : block.corners())
        range.extendTo(closestParameterTo(corner));
}
