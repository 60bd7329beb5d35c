#include <vistrane/geometry/surface_impl.h>

#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/curves/curve.h>

bool XoGeImpSurface::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::Surface || XoGeImpEntity3d::belongsToKind(kind, useStoredCode);
}

bool XoGeImpSurface::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance&) const {
    if (other == this)
        return true;
    if (other->storedType() != storedType())
        return false;
    const auto& surface = static_cast<const XoGeImpSurface&>(*other);
    XoGeRange u, v, otherU, otherV;
    getEnvelope(u, v);
    surface.getEnvelope(otherU, otherV);
    return isNormalReversed() == surface.isNormalReversed() && u == otherU && v == otherV;
}

bool XoGeImpSurface::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    XoGePoint2d param;
    return isOn(point, param, tol);
}

XoGePoint2d XoGeImpSurface::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    XoGeImpPointOnSurface closest;
    closestBoundPointTo(point, closest, tol);
    return closest.parameter();
}

bool XoGeImpSurface::isOn(const XoGePoint3d& point, XoGePoint2d& param, const XoGeTolerance& tol) const {
    param = parameterOf(point, tol);
    return pointAt(param.x, param.y).isEqualTo(point, tol) && isInsideEnvelope(param.x, param.y, tol);
}

XoGePoint3d XoGeImpSurface::closestBoundaryPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    Edges edges;
    getBoundaryCurves(edges);
    XoGeClosestPair closest;
    for (const auto& edge : edges)
        if (edge)
            closest.offer(edge->closestPointTo(point, tol), point);
    return closest.first();
}

XoGePoint3d XoGeImpSurface::closestBoundaryPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                                                   const XoGeTolerance& tol) const {
    Edges edges;
    getBoundaryCurves(edges);
    XoGeClosestPair closest;
    for (const auto& edge : edges) {
        if (!edge)
            continue;
        XoGePoint3d onEdge;
        const XoGePoint3d onCurve = curve->closestPointTo(edge.get(), onEdge, tol);
        if (closest.offer(onEdge, onCurve) && onEdge.isEqualTo(onCurve, tol))
            break;
    }
    pointOnCurve = closest.second();
    return closest.first();
}

XoGePoint3d XoGeImpSurface::closestPointTo(const XoGeImpSurface* other, XoGePoint3d& pointOnOther,
                                           const XoGeTolerance& tol) const {
    XoGeImpPointOnSurface onThis, onOther;
    closestBoundPointTo(other, onThis, onOther, tol);
    pointOnOther = onOther.point3d();
    return onThis.point3d();
}

XoGePoint3d XoGeImpSurface::closestPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                                           const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d onCurve;
    XoGeImpPointOnSurface onThis;
    closestBoundPointTo(curve, onCurve, onThis, tol);
    pointOnCurve = onCurve.point3d();
    return onThis.point3d();
}

XoGePoint3d XoGeImpSurface::closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    XoGeImpPointOnSurface onThis;
    closestBoundPointTo(point, onThis, tol);
    return onThis.point3d();
}

void XoGeImpSurface::closestBoundPointTo(const XoGeImpSurface*, XoGeImpPointOnSurface&, XoGeImpPointOnSurface&,
                                         const XoGeTolerance&) const {}

void XoGeImpSurface::closestBoundPointTo(const XoGeImpCurve3d*, XoGeImpPointOnCurve3d&, XoGeImpPointOnSurface&,
                                         const XoGeTolerance&) const {}

void XoGeImpSurface::closestBoundPointTo(const XoGePoint3d&, XoGeImpPointOnSurface&, const XoGeTolerance&) const {}

double XoGeImpSurface::distanceTo(const XoGeImpSurface* other, const XoGeTolerance& tol) const {
    XoGePoint3d onOther;
    return closestPointTo(other, onOther, tol).distanceTo(onOther);
}

double XoGeImpSurface::distanceTo(const XoGeImpCurve3d* curve, const XoGeTolerance& tol) const {
    XoGePoint3d onCurve;
    return closestPointTo(curve, onCurve, tol).distanceTo(onCurve);
}

double XoGeImpSurface::distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return closestPointTo(point, tol).distanceTo(point);
}

XoGeImpSurface& XoGeImpSurface::reverseNormal() {
    m_normalReversed = !m_normalReversed;
    notifyModified();
    return *this;
}

bool XoGeImpSurface::isInsideEnvelope(double u, double v, const XoGeTolerance& tol) const {
    XoGeRange uRange, vRange;
    getEnvelope(uRange, vRange);
    const double clampedU = uRange.clamp(u);
    const double clampedV = vRange.clamp(v);
    return (clampedU == u && clampedV == v) || pointAt(clampedU, clampedV).isEqualTo(pointAt(u, v), tol);
}

void XoGeImpSurface::bindPoint(XoGeImpPointOnSurface& onSurface, const XoGePoint2d& param,
                               const XoGePoint3d& point) const {
    onSurface.setSurface(this).setParameterAndPoint(param, point);
}
