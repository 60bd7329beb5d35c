/*
 * Forwards the calls of the plane handles to the implementation object, where the geometry is
 * worked out; the constructors allocate that object and hand it to the base handle. The operations
 * of points and matrices that depend on a plane stand here too. Reflection is composed here from
 * the plane's orthonormal frame, while the projections are left to the implementation.
 */
#include <vistrane/geometry/plane.h>

#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

// The cast is unchecked: a constructor of a planar handle must pass an `XoGeImpPlanarEnt` or an
// object of a class derived from it.
XoGeImpPlanarEnt* XoGePlanarEnt::implementation() const {
    return static_cast<XoGeImpPlanarEnt*>(XoGeHandle::implementation());
}

XoGeVector3d XoGePlanarEnt::normal() const {
    return implementation()->normal();
}

XoGePoint3d XoGePlanarEnt::anchorPoint() const {
    return implementation()->anchorPoint();
}

void XoGePlanarEnt::axesAndOrigin(XoGePoint3d& origin, XoGeVector3d& uAxis, XoGeVector3d& vAxis) const {
    implementation()->axesAndOrigin(origin, uAxis, vAxis);
}

void XoGePlanarEnt::orthonormalFrame(XoGePoint3d& origin, XoGeVector3d& xAxis, XoGeVector3d& yAxis) const {
    implementation()->orthonormalFrame(origin, xAxis, yAxis);
}

void XoGePlanarEnt::getCoefficients(double& a, double& b, double& c, double& d) const {
    implementation()->getCoefficients(a, b, c, d);
}

double XoGePlanarEnt::distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return implementation()->distanceTo(point, tol);
}

bool XoGePlanarEnt::isSamePlaneAs(const XoGePlanarEnt& other, const XoGeTolerance& tol) const {
    return implementation()->isSamePlaneAs(*other.implementation(), tol);
}

XoGePlane::XoGePlane() : XoGePlanarEnt(new (XoGeDefaultAllocation, this) XoGeImpPlanarEnt()) {}

XoGePlane::XoGePlane(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3)
    : XoGePlanarEnt(new (XoGeDefaultAllocation, this) XoGeImpPlanarEnt(p1, origin, p3, false)) {}

XoGePlane::XoGePlane(const XoGePoint3d& origin, const XoGeVector3d& normal)
    : XoGePlanarEnt(new (XoGeDefaultAllocation, this) XoGeImpPlanarEnt(origin, normal)) {}

XoGePlane::XoGePlane(double a, double b, double c, double d)
    : XoGePlanarEnt(new (XoGeDefaultAllocation, this) XoGeImpPlanarEnt(a, b, c, d)) {}

XoGePlane& XoGePlane::set(const XoGePoint3d& origin, const XoGeVector3d& normal) {
    // Changes the implementation in place, so a pointer obtained from `implementation()` before
    // the call sees the new plane.
    implementation()->set(origin, normal);
    return *this;
}

double XoGePlane::signedDistanceTo(const XoGePoint3d& point) const {
    return implementation()->signedDistanceTo(point);
}

bool XoGePlane::intersectWith(const XoGeLinearEnt3d& line, XoGePoint3d& point, const XoGeTolerance& tol) const {
    return implementation()->intersectWithLine(*line.implementation(), point, tol);
}

bool XoGePlane::intersectWith(const XoGePlane& other, XoGeLine3d& line, const XoGeTolerance& tol) const {
    return implementation()->intersectWith(*other.implementation(), *line.implementation(), tol);
}

// The operations of points and matrices that take a plane.

XoGePoint3d XoGePoint3d::orthoProject(const XoGePlanarEnt& plane) const {
    // Along the plane's own normal a point moves to its foot: onto the plane z = 0, (1, 2, 5) goes
    // to (1, 2, 0).
    return projectAlong(plane, plane.normal());
}

XoGePoint3d XoGePoint3d::projectAlong(const XoGePlanarEnt& plane, const XoGeVector3d& direction) const {
    return plane.implementation()->projectAlong(*this, direction);
}

XoGePoint2d XoGePoint3d::planeCoordinates(const XoGePlanarEnt& plane) const {
    return plane.implementation()->parameterOf(*this, XoGeTolerance::standard);
}

XoGeMatrix3d& XoGeMatrix3d::setReflection(const XoGePlanarEnt& plane) {
    XoGePoint3d origin;
    XoGeVector3d xAxis, yAxis;
    plane.orthonormalFrame(origin, xAxis, yAxis);
    // May point against the plane's normal, which makes no difference: turning z round gives the
    // same reflection for either sign.
    const XoGeVector3d zAxis = xAxis.crossProduct(yAxis);
    // Expresses a point in the frame; the same frame with z turned round then brings it back
    // mirrored. With the origin (0, 0, 3) and axes along x and y, (1, 2, 5) becomes (1, 2, 2) in
    // the frame and returns as (1, 2, 1).
    const XoGeMatrix3d intoFrame = XoGeMatrix3d().setFrame(origin, xAxis, yAxis, zAxis).inverse();
    return *this = setFrame(origin, xAxis, yAxis, -zAxis) * intoFrame;
}

XoGeMatrix3d& XoGeMatrix3d::setParallelProjection(const XoGePlanarEnt& plane, const XoGeVector3d& direction) {
    return *this = plane.implementation()->projectionAlong(direction);
}
