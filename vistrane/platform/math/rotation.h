#pragma once

#include <vistrane/platform/math/vector.h>

#include <array>

namespace Calvenor::Vistrane::Foundation {

/// A rotation as (x, y, z, w), multiplied by Hamilton's rule: `a * b` turns by b first. The default is no rotation.
struct VqQuaternion {
    double x = 0, y = 0, z = 0, w = 1;

    constexpr VqQuaternion() = default;
    constexpr VqQuaternion(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    /// A right-handed turn; `axis` may have any length above 0.
    static VqQuaternion fromAxisAngle(const VqVector3d& axis, double radians);
    /// The fraction `t` of the shorter way from `a` to `b`, at constant speed.
    static VqQuaternion slerp(const VqQuaternion& a, const VqQuaternion& b, double t);

    constexpr double dot(const VqQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    constexpr double lengthSquared() const { return dot(*this); }
    constexpr VqQuaternion conjugate() const { return {-x, -y, -z, w}; }
    /// No rotation when the length is 0.
    VqQuaternion normalized() const;
    /// Compares component by component, so q and -q differ.
    bool equals(const VqQuaternion& q, double tolerance) const;

    VqQuaternion operator*(const VqQuaternion& q) const;
    constexpr bool operator==(const VqQuaternion&) const = default;
};

/// A 3 x 3 matrix that acts on column vectors: a rotation, possibly with a scale. `a * b` applies b first.
class VqRotationMatrix {
public:
    constexpr VqRotationMatrix() = default;
    /// Rz Ry Rx S, from Euler angles in degrees.
    explicit VqRotationMatrix(const VqVector3d& degrees, const VqVector3d& scale = {1, 1, 1});
    /// The quaternion's length is ignored.
    explicit VqRotationMatrix(const VqQuaternion& rotation);

    /// Takes a vector into the frame of the three axes, as a camera needs it.
    static constexpr VqRotationMatrix fromRows(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        VqRotationMatrix m;
        m.m_rows = {a, b, c};
        return m;
    }
    /// Has the axes as columns: takes x, y and z to them, as a placed box needs it.
    static constexpr VqRotationMatrix createFromVectors(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        return fromRows(a, b, c).getTransposed();
    }
    static constexpr VqRotationMatrix scaling(const VqVector3d& s) {
        return fromRows({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z});
    }
    /// Right-handed turns about the coordinate axes.
    static VqRotationMatrix rotX(double radians);
    static VqRotationMatrix rotY(double radians);
    static VqRotationMatrix rotZ(double radians);

    constexpr double operator()(std::size_t row, std::size_t column) const { return m_rows[row][column]; }
    constexpr double& operator()(std::size_t row, std::size_t column) { return m_rows[row][column]; }
    constexpr const VqVector3d& getRow(std::size_t i) const { return m_rows[i]; }
    constexpr VqVector3d getColumn(std::size_t i) const { return {m_rows[0][i], m_rows[1][i], m_rows[2][i]}; }

    constexpr VqRotationMatrix getTransposed() const { return fromRows(getColumn(0), getColumn(1), getColumn(2)); }
    constexpr double determinant() const { return m_rows[0].dot(m_rows[1].cross(m_rows[2])); }
    /// The general inverse. That of a singular matrix is not finite.
    VqRotationMatrix getInverse() const;
    /// The lengths of the columns.
    VqVector3d getScale() const;
    /// The angles in degrees that build this matrix, whatever its (positive) scale. In gimbal lock z is 0.
    VqVector3d toEulerAngle() const;
    /// Of unit length; the matrix must be a pure rotation.
    VqQuaternion toQuaternion() const;
    /// Writes nine floats, column after column.
    void convertToFloatPtr(float* out) const;

    constexpr VqVector3d operator*(const VqVector3d& v) const {
        return {m_rows[0].dot(v), m_rows[1].dot(v), m_rows[2].dot(v)};
    }
    constexpr VqRotationMatrix operator*(const VqRotationMatrix& m) const {
        return createFromVectors(*this * m.getColumn(0), *this * m.getColumn(1), *this * m.getColumn(2));
    }
    constexpr bool operator==(const VqRotationMatrix&) const = default;

private:
    std::array<VqVector3d, 3> m_rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

} // namespace Calvenor::Vistrane::Foundation
