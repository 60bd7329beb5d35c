#pragma once

#include <vistrane/geometry/vector.h>

class XoGePlanarEnt;

/// A position in a plane, or the parameters (u, v) of a point on a surface.
class XoGePoint2d {
public:
    constexpr XoGePoint2d() = default;
    constexpr XoGePoint2d(double xValue, double yValue) : x(xValue), y(yValue) {}

    double x = 0.0;
    double y = 0.0;
};

/// A position in space.
class XoGePoint3d {
public:
    static const XoGePoint3d origin;

    constexpr XoGePoint3d() = default;
    constexpr XoGePoint3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    constexpr XoGePoint3d& set(double xValue, double yValue, double zValue) { return *this = {xValue, yValue, zValue}; }
    constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr XoGePoint3d operator+(const XoGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr XoGePoint3d operator-(const XoGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr XoGeVector3d operator-(const XoGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr XoGePoint3d& operator+=(const XoGeVector3d& v) { return *this = *this + v; }
    constexpr XoGePoint3d& operator-=(const XoGeVector3d& v) { return *this = *this - v; }
    constexpr XoGeVector3d toVector() const { return {x, y, z}; }

    double distanceTo(const XoGePoint3d& p) const { return (*this - p).length(); }
    constexpr bool isEqualTo(const XoGePoint3d& p, const XoGeTolerance& tol = XoGeTolerance::standard) const {
        return (*this - p).squaredLength() <= tol.equalPoint * tol.equalPoint;
    }
    /// Equality within the standard tolerance.
    constexpr bool operator==(const XoGePoint3d& p) const { return isEqualTo(p); }

    /// Applies the whole matrix, dividing by w unless its last row is exactly (0, 0, 0, 1).
    XoGePoint3d& transformBy(const XoGeMatrix3d& matrix);

    /// The foot of the perpendicular on the plane.
    XoGePoint3d orthoProject(const XoGePlanarEnt& plane) const;
    /// This point moved along `direction` onto the plane; unmoved when the direction is parallel to the plane.
    XoGePoint3d projectAlong(const XoGePlanarEnt& plane, const XoGeVector3d& direction) const;
    /// The coordinates of the foot of the perpendicular along the plane's own axes, which may be skew and of any
    /// length.
    XoGePoint2d planeCoordinates(const XoGePlanarEnt& plane) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr XoGePoint3d XoGePoint3d::origin{};

static_assert(sizeof(XoGePoint3d) == 3 * sizeof(double));
