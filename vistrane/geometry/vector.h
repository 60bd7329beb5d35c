#pragma once

#include <vistrane/geometry/tolerance.h>

#include <cmath>

class XoGeMatrix3d;

/// A direction with a length. Transforms turn and scale it, but never move it.
class XoGeVector3d {
public:
    static const XoGeVector3d zeroVector;
    static const XoGeVector3d xAxis;
    static const XoGeVector3d yAxis;
    static const XoGeVector3d zAxis;

    constexpr XoGeVector3d() = default;
    constexpr XoGeVector3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    constexpr XoGeVector3d& set(double xValue, double yValue, double zValue) {
        return *this = {xValue, yValue, zValue};
    }
    constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr XoGeVector3d operator-() const { return {-x, -y, -z}; }
    constexpr XoGeVector3d operator+(const XoGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr XoGeVector3d operator-(const XoGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr XoGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr XoGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    friend constexpr XoGeVector3d operator*(double s, const XoGeVector3d& v) { return v * s; }
    constexpr XoGeVector3d& operator+=(const XoGeVector3d& v) { return *this = *this + v; }
    constexpr XoGeVector3d& operator-=(const XoGeVector3d& v) { return *this = *this - v; }
    constexpr XoGeVector3d& operator*=(double s) { return *this = *this * s; }
    constexpr XoGeVector3d& operator/=(double s) { return *this = *this / s; }
    constexpr XoGeVector3d& negate() { return *this = -*this; }

    constexpr double dotProduct(const XoGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr XoGeVector3d crossProduct(const XoGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    constexpr double squaredLength() const { return dotProduct(*this); }
    double length() const { return std::sqrt(squaredLength()); }

    /// Scales to unit length. A vector no longer than `tol.equalVector` stays as it is.
    XoGeVector3d& normalize(const XoGeTolerance& tol = XoGeTolerance::standard);
    /// A copy under the rule of `normalize`.
    XoGeVector3d normal(const XoGeTolerance& tol = XoGeTolerance::standard) const;
    /// A unit vector at right angles to this one, always the same for the same input. Zero for the zero vector.
    XoGeVector3d orthogonalUnit() const;
    /// The index of the coordinate of largest magnitude; the lowest on ties.
    int dominantAxis() const;

    constexpr bool isEqualTo(const XoGeVector3d& v, const XoGeTolerance& tol = XoGeTolerance::standard) const {
        return (*this - v).isNearZero(tol);
    }
    /// Equality within the standard tolerance.
    constexpr bool operator==(const XoGeVector3d& v) const { return isEqualTo(v); }
    constexpr bool isNearZero(const XoGeTolerance& tol = XoGeTolerance::standard) const {
        return squaredLength() <= tol.equalVector * tol.equalVector;
    }
    bool pointsSameWayAs(const XoGeVector3d& v, const XoGeTolerance& tol = XoGeTolerance::standard) const;
    /// Parallel or opposite.
    bool isAlignedWith(const XoGeVector3d& v, const XoGeTolerance& tol = XoGeTolerance::standard) const;
    bool isAtRightAngleTo(const XoGeVector3d& v, const XoGeTolerance& tol = XoGeTolerance::standard) const;

    /// The angle to `v` in [0, 2 pi), counter-clockwise about `reference`. Without `useAtan2` it comes from the
    /// cosine alone, which is coarser near 0 and pi.
    double angleAround(const XoGeVector3d& v, const XoGeVector3d& reference, bool useAtan2 = true) const;

    /// This vector moved along `direction` into the plane through the origin with the given normal.
    XoGeVector3d projectAlong(const XoGeVector3d& planeNormal, const XoGeVector3d& direction) const;
    /// Applies the upper 3 x 3 part of the matrix.
    XoGeVector3d& transformBy(const XoGeMatrix3d& matrix);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr XoGeVector3d XoGeVector3d::zeroVector{};
inline constexpr XoGeVector3d XoGeVector3d::xAxis{1.0, 0.0, 0.0};
inline constexpr XoGeVector3d XoGeVector3d::yAxis{0.0, 1.0, 0.0};
inline constexpr XoGeVector3d XoGeVector3d::zAxis{0.0, 0.0, 1.0};

static_assert(sizeof(XoGeVector3d) == 3 * sizeof(double));

class XoGeVector2d {
public:
    constexpr XoGeVector2d() = default;
    constexpr XoGeVector2d(double xValue, double yValue) : x(xValue), y(yValue) {}

    constexpr XoGeVector2d& negate() { return *this = {-x, -y}; }

    double x = 0.0;
    double y = 0.0;
};
