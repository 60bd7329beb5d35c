#pragma once

#include <vistrane/geometry/entity.h>

class XoGeImpLinearEnt3d;

class XoGeCurve3d : public XoGeEntity3d {
protected:
    using XoGeEntity3d::XoGeEntity3d;
};

/// A straight curve.
class XoGeLinearEnt3d : public XoGeCurve3d {
public:
    /// The point at parameter 0.
    XoGePoint3d anchorPoint() const;
    /// Of unit length.
    XoGeVector3d direction() const;

    XoGeImpLinearEnt3d* implementation() const;

protected:
    using XoGeCurve3d::XoGeCurve3d;
};

/// A line that is unbounded both ways.
class XoGeLine3d : public XoGeLinearEnt3d {
public:
    /// The x axis.
    XoGeLine3d();
    /// The direction may be of any length.
    XoGeLine3d(const XoGePoint3d& point, const XoGeVector3d& direction);

    XoGeLine3d& set(const XoGePoint3d& point, const XoGeVector3d& direction);
};

/// A line in the XY plane that is unbounded both ways.
class XoGeLine2d : public XoGeHandle {
public:
    /// The x axis.
    XoGeLine2d();
    XoGeLine2d(const XoGePoint2d& point, const XoGeVector2d& direction);

    using XoGeHandle::release;
    /// Null after `release`.
    XoGeImpLinearEnt3d* implementation() const;
};
