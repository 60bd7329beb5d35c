#pragma once

#include <vistrane/geometry/entity.h>
#include <vistrane/geometry/line.h>

class XoGeImpPlanarEnt;

class XoGeSurface : public XoGeEntity3d {
protected:
    using XoGeEntity3d::XoGeEntity3d;
};

/// A plane with an origin and two axes. The axes need be neither orthogonal nor of unit length.
///
/// The const members, `isOn` among them, write nothing, so any number of threads may query one plane; the point
/// queries allocate nothing either. Making, copying and assigning a plane allocate: keep those out of point loops.
/// A degenerate plane is not diagnosed.
class XoGePlanarEnt : public XoGeSurface {
public:
    /// The unit normal. It points to the plane's positive side, which transforms preserve, mirrors included.
    XoGeVector3d normal() const;
    /// The plane's origin.
    XoGePoint3d anchorPoint() const;
    void axesAndOrigin(XoGePoint3d& origin, XoGeVector3d& uAxis, XoGeVector3d& vAxis) const;
    /// The origin, the unit u axis, and the unit vector at right angles to it on the side of the v axis.
    void orthonormalFrame(XoGePoint3d& origin, XoGeVector3d& xAxis, XoGeVector3d& yAxis) const;
    /// The equation a x + b y + c z + d = 0 whose (a, b, c) is the unit normal.
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    /// Never negative.
    double distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol = XoGeTolerance::standard) const;
    /// Whether both hold the same points, whichever way they face and whatever their origins and axes.
    bool isSamePlaneAs(const XoGePlanarEnt& other, const XoGeTolerance& tol = XoGeTolerance::standard) const;

    XoGeImpPlanarEnt* implementation() const;

protected:
    using XoGeSurface::XoGeSurface;
};

/// An unbounded plane.
class XoGePlane : public XoGePlanarEnt {
public:
    /// The XY plane through the origin, facing +z.
    XoGePlane();
    /// The plane through three points. Its origin is the second, its normal (p1 - origin) x (p3 - origin).
    XoGePlane(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3);
    /// The normal may be of any length.
    XoGePlane(const XoGePoint3d& origin, const XoGeVector3d& normal);
    /// The plane a x + b y + c z + d = 0, facing (a, b, c).
    XoGePlane(double a, double b, double c, double d);

    XoGePlane& set(const XoGePoint3d& origin, const XoGeVector3d& normal);

    /// The Euclidean distance, positive on the side to which the normal points.
    double signedDistanceTo(const XoGePoint3d& point) const;

    /// False when the line is parallel to the plane or lies in it.
    bool intersectWith(const XoGeLinearEnt3d& line, XoGePoint3d& point,
                       const XoGeTolerance& tol = XoGeTolerance::standard) const;
    /// False when the planes are parallel. The line runs along this normal x the other's.
    bool intersectWith(const XoGePlane& other, XoGeLine3d& line,
                       const XoGeTolerance& tol = XoGeTolerance::standard) const;
};
