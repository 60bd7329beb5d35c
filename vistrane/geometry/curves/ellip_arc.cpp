// The arc's definition, its parametrisation and its measures.

#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>

namespace {

using std::numbers::pi;
constexpr double fullTurn = XoGeImpEllipArc3d::fullTurn;

/// The same direction in [from, from + 2 pi].
double turnAfter(double from, double angle) {
    // fmod keeps the sign of its first argument, so a negative rest gets a turn added: from 0, the
    // angle -1 becomes 5.28. A tiny negative rest can round up to the full turn, hence the closed
    // upper end.
    const double beyond = std::fmod(angle - from, fullTurn);
    return from + (beyond < 0.0 ? beyond + fullTurn : beyond);
}

} // namespace

// Moves the angle by whole turns, up to the range if it is below and then down if it is above. For
// 0 to 1, 6.5 becomes 0.217 and fits, while 4 becomes -2.283 and gives false. The angle is changed
// even then, to the highest equal direction below the range, and wrapToInterval builds on that.
bool wrapAngleIntoRange(double lo, double hi, double& angle, double tol) {
    if (angle < lo - tol)
        angle = turnAfter(lo - tol, angle);
    if (angle > hi + tol)
        angle = -turnAfter(-(hi + tol), -angle);
    return angle >= lo - tol;
}

// A value already in range is returned untouched. A whole turn folds to about 0, so both ends of a
// full circle are evaluated at nearly the same angle.
double XoGeImpEllipArc3d::normalizeAngle(double angle) {
    constexpr double lowest = -0.1; // keeps the fold away from parameter 0
    return angle >= lowest && angle < lowest + fullTurn ? angle : turnAfter(lowest, angle);
}

void XoGeImpEllipArc3d::wrapToInterval(double& param) const {
    // An angle in the gap goes to the nearer end. For 0 to 1, the angle 2 was moved to -4.28,
    // which is 4.28 short of the lower bound but one turn later just 1 past the upper, so it
    // becomes 2 again.
    if (!wrapAngleIntoRange(m_lower, m_upper, param, 0.0) && m_lower - param > param + fullTurn - m_upper)
        param += fullTurn;
}

XoGeImpEllipArc3d::XoGeImpEllipArc3d() : XoGeImpCurve3d(XoGeEntityType::EllipArc3d) {}

XoGeImpEllipArc3d::XoGeImpEllipArc3d(const XoGePoint3d& center, const XoGeVector3d& majorAxis,
                                     const XoGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                     double intervalLower, double intervalUpper)
    : XoGeImpEllipArc3d() {
    set(center, majorAxis, minorAxis, majorRadius, minorRadius, intervalLower, intervalUpper);
}

XoGeImpEllipArc3d& XoGeImpEllipArc3d::operator=(const XoGeImpEllipArc3d& other) {
    XoGeImpCurve3d::operator=(other);
    m_center = other.m_center;
    m_majorAxis = other.m_majorAxis;
    m_minorAxis = other.m_minorAxis;
    m_majorRadius = other.m_majorRadius;
    m_minorRadius = other.m_minorRadius;
    m_lower = other.m_lower;
    m_upper = other.m_upper;
    m_refAngle = other.m_refAngle;
    notifyModified();
    return *this;
}

XoGeImpEllipArc3d& XoGeImpEllipArc3d::set(const XoGePoint3d& center, const XoGeVector3d& majorAxis,
                                          const XoGeVector3d& minorAxis, double majorRadius, double minorRadius,
                                          double intervalLower, double intervalUpper) {
    // Worked out before any member is written, as the argument may refer to this arc's own major
    // axis.
    const XoGeVector3d newMinorAxis = (minorRadius < 0.0 ? -minorAxis : minorAxis).normal();
    m_center = center;
    // A negative radius turns its axis round: -2 along x becomes 2 along -x, which gives the same
    // points.
    m_majorAxis = (majorRadius < 0.0 ? -majorAxis : majorAxis).normal();
    m_minorAxis = newMinorAxis;
    m_majorRadius = std::abs(majorRadius);
    m_minorRadius = std::abs(minorRadius);
    m_refAngle = 0.0;
    setBounds(intervalLower, intervalUpper);
    setType(XoGeEntityType::EllipArc3d);
    notifyModified();
    return *this;
}

// Keeps the lower bound from exceeding the upper. An upper bound below the lower is read as a
// direction: 5 and 1 become 5 and 7.28.
void XoGeImpEllipArc3d::setBounds(double lower, double upper) {
    m_lower = lower;
    m_upper = upper < lower ? turnAfter(lower, upper) : upper;
}

// Angles count from the major axis, while parameter 0 lies at m_refAngle; jetAt adds the
// difference back.
void XoGeImpEllipArc3d::setSweepAngles(double startAngle, double endAngle, bool notify) {
    setInterval({startAngle - m_refAngle, endAngle - m_refAngle}, notify);
}

void XoGeImpEllipArc3d::setInterval(const XoGeRange& interval, bool notify) {
    setBounds(interval.lower(), interval.upper());
    if (notify)
        notifyBoundsChanged();
}

void XoGeImpEllipArc3d::resetInterval() {
    setInterval({0.0, fullTurn}, true);
}

// If both flags are set, backward wins, and the result is the turn that ends at the upper bound.
void XoGeImpEllipArc3d::getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const {
    if (extendBackward)
        interval.set(m_upper - fullTurn, m_upper);
    else
        interval.set(m_lower, extendForward ? m_lower + fullTurn : m_upper);
}

void XoGeImpEllipArc3d::reverseDirection() {
    m_majorAxis.negate();
    // The bounds stay, so parameter t must now give the point that lower + upper - t gave before.
    // Negating the major axis turns angle x into pi - x, and solving for the reference angle gives
    // this. For 0 to pi/2 and a reference angle of 0 it is pi/2, so parameter 0 yields the old
    // end.
    m_refAngle = std::remainder(pi - m_lower - m_upper - m_refAngle, fullTurn);
    notifyModified();
}

// Both pieces are null if the parameter lies off the arc or at one of its ends, where a piece
// would be empty.
void XoGeImpEllipArc3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    piece1 = piece2 = nullptr;
    if (wrapAngleIntoRange(m_lower, m_upper, param, 0.0) && !isEndPoint(pointAt(param), XoGeTolerance::standard))
        splitByInterval(*this, param, piece1, piece2);
}

bool XoGeImpEllipArc3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::EllipArc3d) ||
           XoGeImpCurve3d::belongsToKind(kind, useStoredCode);
}

XoGeImpEllipArc3d* XoGeImpEllipArc3d::copyForHandle(const void* owner) const {
    return XoGeMake<XoGeImpEllipArc3d>(owner, *this).release();
}

XoGeImpEllipArc3d* XoGeImpEllipArc3d::copy() const {
    return new XoGeImpEllipArc3d(*this);
}

void* XoGeImpEllipArc3d::createExternalEntity() const {
    return createExternalCurve(*this);
}

bool XoGeImpEllipArc3d::isStoredAsCircle() const {
    return storedType() == XoGeEntityType::CircArc3d || storedType() == XoGeEntityType::CircArc2d;
}

bool XoGeImpEllipArc3d::hasEqualRadii(const XoGeTolerance& tol) const {
    return isStoredAsCircle() || std::abs(m_majorRadius - m_minorRadius) <= tol.equalPoint;
}

void XoGeImpEllipArc3d::flattenTo2d(XoGeHandle* newOwner) {
    XoGeMatrix3d dropZ;
    dropZ(2, 2) = 0.0;
    transformBy(dropZ);
    // The circle test comes after the projection, which can flatten a tilted circle to an ellipse.
    setOwner2d(newOwner, isStoredAsCircle() ? XoGeEntityType::CircArc2d : XoGeEntityType::EllipArc2d);
}

void XoGeImpEllipArc3d::liftTo3d(XoGeHandle* newOwner) {
    setOwner(newOwner, isStoredAsCircle() ? XoGeEntityType::CircArc3d : XoGeEntityType::EllipArc3d);
}

bool XoGeImpEllipArc3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (other->type(true) != storedType())
        return false;
    const auto& arc = static_cast<const XoGeImpEllipArc3d&>(*other);
    if (!m_center.isEqualTo(arc.m_center, tol) || !pointAtLower().isEqualTo(arc.pointAtLower(), tol) ||
        !pointAtUpper().isEqualTo(arc.pointAtUpper(), tol))
        return false;
    // Once center and ends agree, circles need just the same normal: their axes may point
    // elsewhere in the plane.
    if (hasEqualRadii(tol))
        return arc.hasEqualRadii(tol) && normal().isEqualTo(arc.normal(), tol);
    // Turning both axes round gives the same ellipse run the same way, so one sign serves both.
    // Turning one alone would reverse the direction.
    const double sign = m_majorAxis.dotProduct(arc.m_majorAxis) < 0.0 ? -1.0 : 1.0;
    return majorVector().isEqualTo(arc.majorVector() * sign, tol) &&
           minorVector().isEqualTo(arc.minorVector() * sign, tol);
}

XoGeCurveJet XoGeImpEllipArc3d::jetAt(double param) const {
    const double x = normalizeAngle(param + m_refAngle);
    const double cosine = std::cos(x);
    const double sine = std::sin(x);
    const XoGeVector3d a = majorVector();
    const XoGeVector3d b = minorVector();
    const XoGeVector3d radial = a * cosine + b * sine;
    const XoGeVector3d tangent = b * cosine - a * sine;
    // Differentiating the radial part gives the tangent, then -radial, then -tangent.
    return {m_center + radial, {tangent, -radial, -tangent}};
}

XoGePoint3d XoGeImpEllipArc3d::pointAt(double param) const {
    return jetAt(param).point;
}

XoGePoint3d XoGeImpEllipArc3d::pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    return jetAt(param).writeTo(numDeriv, derivatives);
}

void XoGeImpEllipArc3d::evaluate(int, XoGePointEvalCache& cache, bool) const {
    // One sine and cosine give all orders, so they are all stored.
    jetAt(cache.parameter()).writeTo(XoGePointEvalCache::highestOrder, cache);
}

void XoGeImpEllipArc3d::samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d&,
                                     XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                                     XoGeVector3dArray* secondDerivs) const {
    constexpr int mostSteps = 1500;
    const double radius = std::max(m_majorRadius, m_minorRadius);
    if (radius <= XoGeTolerance::standard.equalVector)
        return;
    const double chordHeight = approxEps < 0.0 || approxEps > 2.0 * radius ? radius / 2.0 : approxEps;
    // A chord over the angle s stands r (1 - cos(s / 2)) off its arc, solved here for s. For
    // radius 10 and height 0.1, s is 0.283; a quarter turn holds 5.55 such steps and so gets 6. On
    // an ellipse the larger radius gives the finer step.
    const double longestStep = std::min(2.0 * std::acos(1.0 - chordHeight / radius), fullTurn / 3.0);
    const double needed = (toParam - fromParam) / longestStep;
    // A negative, infinite or undefined count fails this test and gets the most steps, as happens
    // with a tolerance of 0.
    const int steps = needed >= 0.0 && needed < mostSteps ? static_cast<int>(needed) + 1 : mostSteps;

    XoGeSampleOutput output(points, params, firstDerivs, secondDerivs);
    // Each sample follows from the one before by a rotation.
    const double cosine = std::cos((toParam - fromParam) / steps);
    const double sine = std::sin((toParam - fromParam) / steps);
    const XoGeCurveJet start = jetAt(fromParam);
    XoGeVector3d tangent = start.derivatives[0];
    XoGeVector3d radial = -start.derivatives[1];
    for (int i = 0; i <= steps; ++i) {
        output.append(m_center + radial, std::lerp(fromParam, toParam, double(i) / steps), tangent, -radial);
        // Held apart, as the new tangent still needs the old radial.
        const XoGeVector3d nextRadial = radial * cosine + tangent * sine;
        tangent = tangent * cosine - radial * sine;
        radial = nextRadial;
    }
}

bool XoGeImpEllipArc3d::isEndPoint(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return point.isEqualTo(pointAtLower(), tol) || point.isEqualTo(pointAtUpper(), tol);
}

bool XoGeImpEllipArc3d::isInRange(double param, const XoGeTolerance& tol) const {
    return wrapAngleIntoRange(m_lower, m_upper, param, 0.0) || isEndPoint(pointAt(param), tol);
}

// The direction from the center decides, so a point far off the curve can pass.
bool XoGeImpEllipArc3d::isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    double param = parameterOf(point, XoGeTolerance::standard);
    return wrapAngleIntoRange(m_lower, m_upper, param, 0.0) || isEndPoint(point, tol);
}

double XoGeImpEllipArc3d::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    const double u = (point - m_center).dotProduct(m_majorAxis);
    const double v = (point - m_center).dotProduct(m_minorAxis);
    if (std::hypot(u, v) <= tol.equalPoint)
        return 0.0;
    // A point of the ellipse is (R cos x, r sin x), so multiplying each part by the other radius
    // evens them out without a division. With radii 2 and 1, (1.414, 0.707) gives equal parts and
    // the angle pi/4, where the bare direction would give 0.464.
    const double x = u * m_minorRadius;
    const double y = v * m_majorRadius;
    double param = std::atan2(y, x) - m_refAngle;
    // Both parts vanish if, say, the minor radius is 0 and the point lies on the major axis.
    if ((x == 0.0 && y == 0.0) || std::isnan(param))
        return m_lower;
    wrapToInterval(param);
    return param;
}

bool XoGeImpEllipArc3d::isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const {
    // The direction from the center tells nothing on a flat ellipse.
    if (std::min(m_majorRadius, m_minorRadius) <= tol.equalPoint)
        return XoGeImpCurve3d::isOn(point, param, tol);
    param = parameterOf(point, tol);
    // parameterOf can return a value outside the bounds, so a point on the rest of the ellipse
    // must still be ruled out.
    return pointAt(param).isEqualTo(point, tol) && ((param >= m_lower && param <= m_upper) || isEndPoint(point, tol));
}

void XoGeImpEllipArc3d::getPlane(XoGeImpPlanarEnt& plane) const {
    plane.set(m_center, m_majorAxis, m_minorAxis, false);
}

bool XoGeImpEllipArc3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance&) const {
    getPlane(plane);
    return true;
}

bool XoGeImpEllipArc3d::isInPlane(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return std::abs((point - m_center).dotProduct(normal())) <= tol.equalPoint;
}

bool XoGeImpEllipArc3d::enclosesPoint(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    const XoGeVector3d offset = point - m_center;
    // Scales the ellipse to a unit circle; the arc's bounds play no part. A radius of 0 gives an
    // infinity or not a number, and either fails the comparison below.
    const double scaledDistance =
        std::hypot(offset.dotProduct(m_majorAxis) / m_majorRadius, offset.dotProduct(m_minorAxis) / m_minorRadius);
    return scaledDistance < 1.0 && isInPlane(point, tol) && !pointAt(parameterOf(point, tol)).isEqualTo(point, tol);
}

bool XoGeImpEllipArc3d::isClosed(const XoGeTolerance& tol) const {
    constexpr double shortestClosedSweep = 1.5 * pi; // the ends of a vanishing arc coincide too
    return m_upper - m_lower > shortestClosedSweep && pointAtLower().isEqualTo(pointAtUpper(), tol);
}

bool XoGeImpEllipArc3d::isPeriodic(double& period, bool ignoreBounds) const {
    period = fullTurn;
    return ignoreBounds || isClosed(XoGeTolerance::standard);
}

double XoGeImpEllipArc3d::length(double fromParam, double toParam, double tol) const {
    if (!hasEqualRadii(XoGeTolerance::standard))
        return XoGeImpCurve3d::length(fromParam, toParam, tol);
    // Coinciding points mean either no way at all or a whole circle, and a full turn would fold to
    // 0 further down. A sweep of more than pi is taken as the circle.
    if (pointAt(fromParam) == pointAt(toParam))
        return std::abs(toParam - fromParam) <= pi ? 0.0 : fullTurn * m_majorRadius;
    // Measured forward, so from 3 to 1 the sweep is 4.28.
    return turnAfter(0.0, toParam - fromParam) * m_majorRadius;
}

double XoGeImpEllipArc3d::parameterAtLength(double fromParam, double length, bool forward, double tol) const {
    if (!hasEqualRadii(XoGeTolerance::standard))
        return XoGeImpCurve3d::parameterAtLength(fromParam, length, forward, tol);
    double param = fromParam + (forward ? length : -length) / m_majorRadius;
    // The length is not cut off at the end of the arc, so the result can lie outside the bounds.
    wrapToInterval(param);
    return param;
}

bool XoGeImpEllipArc3d::area(double fromParam, double toParam, double& area, const XoGeTolerance&) const {
    const double sweep = toParam - fromParam;
    if (std::abs(sweep) > fullTurn + XoGeRange::defaultTolerance) // the bounds of a whole turn may round beyond it
        return false;
    // The part between the arc and its chord, sector less triangle. Half a circle of radius 2
    // gives 0.5 times 4 times pi, or 6.28; a falling sweep gives a negative area.
    area = 0.5 * m_majorRadius * m_minorRadius * (sweep - std::sin(sweep));
    return true;
}
