#pragma once

#include <vistrane/geometry/entity.h>

class XoGeImpBoundBlock3d;

/// An axis-aligned box or a parallelepiped: the points base + a side1 + b side2 + c side3 with a, b and c in [0, 1].
/// `isOn` tells whether it holds a point. Under `transformBy` a parallelepiped is carried exactly, and a box becomes
/// the box around its carried corners.
class XoGeBoundBlock3d : public XoGeEntity3d {
public:
    /// The parallelepiped that holds the origin alone.
    XoGeBoundBlock3d();
    /// The axis-aligned box with these opposite corners.
    XoGeBoundBlock3d(const XoGePoint3d& corner1, const XoGePoint3d& corner2);
    /// A parallelepiped. Sides may be zero.
    XoGeBoundBlock3d(const XoGePoint3d& base, const XoGeVector3d& side1, const XoGeVector3d& side2,
                     const XoGeVector3d& side3);

    /// For a box, `base` is the lowest corner and the sides run along x, y and z.
    void get(XoGePoint3d& base, XoGeVector3d& side1, XoGeVector3d& side2, XoGeVector3d& side3) const;
    /// The axis-aligned box around the eight corners.
    void getMinMaxPoints(XoGePoint3d& min, XoGePoint3d& max) const;

    XoGeImpBoundBlock3d* implementation() const;
};
