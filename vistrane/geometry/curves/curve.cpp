#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/point_fit.h>
#include <vistrane/geometry/plane_impl.h>

#include <cmath>

namespace {

/// `param` moved by the smallest doubling of `firstStep` that changes it.
double nudged(double param, double sense) {
    constexpr double firstStep = 1e-20;
    double step = sense * firstStep;
    while (std::isfinite(param) && param + step == param)
        step *= 2.0;
    return param + step;
}

bool getPlaneOfLines(const XoGeImpLinearEnt3d& a, const XoGeImpLinearEnt3d& b, XoGeImpPlanarEnt& plane,
                     const XoGeTolerance& tol) {
    const XoGeVector3d between = b.anchorPoint() - a.anchorPoint();
    XoGeVector3d normal = a.direction().crossProduct(b.direction());
    if (normal.length() >= tol.equalPoint) {
        if (!(std::abs(between.dotProduct(normal)) < tol.equalPoint))
            return false;
    } else {
        normal = between.crossProduct(a.direction());
        if (normal.length() < tol.equalPoint || between.isAlignedWith(a.direction()))
            normal = a.direction().orthogonalUnit();
    }
    plane.set(a.anchorPoint(), normal);
    return true;
}

} // namespace

bool XoGeImpCurve3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::Curve3d) ||
           XoGeImpEntity3d::belongsToKind(kind, useStoredCode);
}

void XoGeImpCurve3d::flattenTo2d(XoGeHandle*) {}

void XoGeImpCurve3d::liftTo3d(XoGeHandle*) {}

XoGeRange XoGeImpCurve3d::interval() const {
    XoGeRange result;
    getInterval(result, false, false);
    return result;
}

void XoGeImpCurve3d::getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const {
    getInterval(interval, false, false);
    if (interval.hasNoBounds())
        return;
    start = pointAt(interval.lowerOr(interval.upper()));
    end = pointAt(interval.upperOr(interval.lower()));
}

bool XoGeImpCurve3d::getStartPoint(XoGePoint3d& point) const {
    XoGeRange range;
    XoGePoint3d start, end;
    getInterval(range, start, end);
    if (range.hasLowerBound())
        point = start;
    return range.hasLowerBound();
}

bool XoGeImpCurve3d::getEndPoint(XoGePoint3d& point) const {
    XoGeRange range;
    XoGePoint3d start, end;
    getInterval(range, start, end);
    if (range.hasUpperBound())
        point = end;
    return range.hasUpperBound();
}

bool XoGeImpCurve3d::isClosed(const XoGeTolerance& tol) const {
    const XoGeRange range = interval();
    return range.hasBothBounds() && pointAt(range.lower()).isEqualTo(pointAt(range.upper()), tol);
}

bool XoGeImpCurve3d::isInRange(double param, const XoGeTolerance& tol) const {
    XoGeRange range;
    XoGePoint3d start, end;
    getInterval(range, start, end);
    if (range.clamp(param) == param)
        return true;
    const XoGePoint3d point = pointAt(param);
    return point.isEqualTo(start, tol) || point.isEqualTo(end, tol);
}

XoGePoint3d XoGeImpCurve3d::pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    const XoGeImpPointOnCurve3d point(this, param);
    derivatives.clear();
    for (int order = 1; order <= numDeriv; ++order)
        derivatives.append(point.deriv(order));
    return point.point3d();
}

XoGePoint3d XoGeImpCurve3d::pointAt(double param) const {
    XoGeVector3dArray none;
    return pointAt(param, 0, none);
}

XoGePoint3d XoGeImpCurve3d::pointAtFromBelow(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    return pointAt(nudged(param, -1.0), numDeriv, derivatives);
}

XoGePoint3d XoGeImpCurve3d::pointAtFromAbove(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    return pointAt(nudged(param, 1.0), numDeriv, derivatives);
}

double XoGeImpCurve3d::distanceTo(const XoGeImpSurface* surface, const XoGeTolerance& tol) const {
    XoGePoint3d onSurface;
    return closestPointTo(surface, onSurface, tol).distanceTo(onSurface);
}

double XoGeImpCurve3d::distanceTo(const XoGeImpCurve3d* other, const XoGeTolerance& tol) const {
    XoGePoint3d onOther;
    return closestPointTo(other, onOther, tol).distanceTo(onOther);
}

double XoGeImpCurve3d::distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return closestPointTo(point, tol).distanceTo(point);
}

double XoGeImpCurve3d::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d closest;
    closestBoundPointTo(point, closest, tol);
    return closest.parameter();
}

bool XoGeImpCurve3d::isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d closest;
    closestBoundPointTo(point, closest, tol);
    param = closest.parameter();
    return closest.isOn(point, tol);
}

bool XoGeImpCurve3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    double param = 0.0;
    return isOn(point, param, tol);
}

bool XoGeImpCurve3d::isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return isOn(point, tol);
}

bool XoGeImpCurve3d::isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection,
                                      const XoGeTolerance& tol) const {
    sameDirection = true;
    return isEqualTo(other, tol);
}

XoGeImpEntity3d* XoGeImpCurve3d::project(const XoGeImpPlanarEnt*, const XoGeVector3d&, const XoGeTolerance&) const {
    return nullptr;
}

XoGeImpEntity3d* XoGeImpCurve3d::orthoProject(const XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    return project(&plane, plane.normal(), tol);
}

bool XoGeImpCurve3d::breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew, const XoGeRange*) const {
    curves.clear();
    isNew.clear();
    return false;
}

void XoGeImpCurve3d::getEvenSamples(int count, XoGePoint3dArray& points) const {
    constexpr double openExtent = 1000.0;
    const XoGeRange range = interval();
    const double lower = range.lowerOr(range.upperOr(0.0) - openExtent);
    const double upper = range.upperOr(range.lowerOr(0.0) + openExtent);

    points.clear();
    XoGeImpPointOnCurve3d point(this);
    for (int index = 0; index < count - 1; ++index)
        points.append(point.pointAt(lower + index * ((upper - lower) / (count - 1))));
    double period = 0.0;
    if (count > 0 && !isPeriodic(period, false))
        points.append(point.pointAt(upper));
}

bool XoGeImpCurve3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    constexpr int sampleCount = 17;
    XoGePoint3dArray samples;
    getEvenSamples(sampleCount, samples);
    return isPlanarPointSet(samples, plane, tol.equalPoint);
}

bool XoGeImpCurve3d::isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const {
    constexpr int sampleCount = 11;
    XoGePoint3dArray samples;
    getEvenSamples(sampleCount, samples);
    return isLinearPointSet(samples, line, tol.equalPoint);
}

bool XoGeImpCurve3d::getCommonPlane(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, XoGeImpPlanarEnt& plane,
                                    const XoGeTolerance& tol) {
    if (curveA->is2d() && curveB->is2d()) {
        plane.set(XoGePoint3d::origin, XoGeVector3d::zAxis);
        return true;
    }
    XoGeImpLinearEnt3d lineA, lineB;
    const bool linearA = curveA->isLinear(lineA, tol);
    const bool linearB = curveB->isLinear(lineB, tol);
    if (linearA && linearB)
        return getPlaneOfLines(lineA, lineB, plane, tol);
    if (linearA)
        return curveB->isPlanar(plane, tol) && lineA.isOnPlane(plane, tol);
    if (linearB)
        return curveA->isPlanar(plane, tol) && lineB.isOnPlane(plane, tol);
    XoGeImpPlanarEnt planeB;
    return curveA->isPlanar(plane, tol) && curveB->isPlanar(planeB, tol) && plane.isSamePlaneAs(planeB, tol);
}
