#pragma once

#include <vistrane/geometry/point.h>

/// A 4 x 4 transform, stored row by row and the identity by default. Points are column vectors: the translation
/// is the last column, and `a * b` applies b first.
class XoGeMatrix3d {
public:
    static const XoGeMatrix3d identity;

    constexpr double& operator()(int row, int column) { return entry[row][column]; }
    constexpr double operator()(int row, int column) const { return entry[row][column]; }
    /// The upper three elements of a column: the image of an axis, or for column 3 the translation.
    constexpr XoGeVector3d column(int index) const { return {entry[0][index], entry[1][index], entry[2][index]}; }

    XoGeMatrix3d operator*(const XoGeMatrix3d& right) const;
    /// Divides by w unless the last row is exactly (0, 0, 0, 1).
    XoGePoint3d operator*(const XoGePoint3d& point) const;
    /// Applies the upper 3 x 3 part.
    XoGeVector3d operator*(const XoGeVector3d& vector) const;
    /// Either factor may be this matrix.
    XoGeMatrix3d& assignProduct(const XoGeMatrix3d& left, const XoGeMatrix3d& right) { return *this = left * right; }
    XoGeMatrix3d& multiplyFromLeft(const XoGeMatrix3d& left) { return assignProduct(left, *this); }

    /// Of the upper 3 x 3 part; negative for a mirroring transform.
    double determinant() const;
    /// The length of the longest of the three axes' images.
    double largestAxisLength() const;
    /// Whether the last row is exactly (0, 0, 0, 1).
    bool isAffine() const;
    /// A singular matrix is not detected: its inverse holds infinities or NaNs.
    XoGeMatrix3d inverse() const;
    XoGeMatrix3d& inverse(XoGeMatrix3d& result) const { return result = inverse(); }

    /// Compares the four columns as vectors. The last row takes no part.
    bool isEqualTo(const XoGeMatrix3d& other, const XoGeTolerance& tol = XoGeTolerance::standard) const;
    bool operator==(const XoGeMatrix3d& other) const { return isEqualTo(other); }

    constexpr XoGeMatrix3d& setToIdentity() { return *this = XoGeMatrix3d(); }
    XoGeMatrix3d& setTranslation(const XoGeVector3d& offset);
    /// The transform from the given frame's coordinates to those in which the frame is described.
    XoGeMatrix3d& setFrame(const XoGePoint3d& origin, const XoGeVector3d& xAxis, const XoGeVector3d& yAxis,
                           const XoGeVector3d& zAxis);
    /// Right-handed, in radians. The axis need not be of unit length.
    XoGeMatrix3d& setRotationAbout(double angle, const XoGeVector3d& axis,
                                   const XoGePoint3d& center = XoGePoint3d::origin);
    XoGeMatrix3d& setScaling(double factor, const XoGePoint3d& center = XoGePoint3d::origin);
    XoGeMatrix3d& setReflection(const XoGePlanarEnt& plane);
    /// Moves every point along `direction` onto the plane; the identity when the direction is parallel to the plane.
    XoGeMatrix3d& setParallelProjection(const XoGePlanarEnt& plane, const XoGeVector3d& direction);

    double entry[4][4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
};

inline constexpr XoGeMatrix3d XoGeMatrix3d::identity{};

/// A 3 x 3 transform of the plane, stored row by row and the identity by default.
class XoGeMatrix2d {
public:
    double entry[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

/// A factor for each axis.
class XoGeScale3d {
public:
    constexpr XoGeScale3d() = default;
    constexpr explicit XoGeScale3d(double factor) : x(factor), y(factor), z(factor) {}

    /// Makes the upper 3 x 3 part of `matrix` diagonal with these factors. The last row and column stay.
    void writeTo(XoGeMatrix3d& matrix) const;

    double x = 1.0;
    double y = 1.0;
    double z = 1.0;
};

class XoGeScale2d {
public:
    double x = 1.0;
    double y = 1.0;
};

/// A rotation as a unit quaternion; none by default.
class XoGeQuaternion {
public:
    /// Makes the upper 3 x 3 part of `matrix` this rotation. The last row and column stay.
    void writeTo(XoGeMatrix3d& matrix) const;

    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
