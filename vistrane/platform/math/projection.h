#pragma once

#include <vistrane/platform/math/transform.h>

namespace Calvenor::Vistrane::Foundation {

/// A 4 x 4 matrix that acts on column vectors, with OpenGL's clip space. The default is the identity.
class VqProjection {
public:
    constexpr VqProjection() = default;
    /// Implicit, so that `projection * modelView` reads as it should.
    constexpr VqProjection(const VqTransform& t) {
        for (std::size_t row = 0; row < 3; ++row)
            m_rows[row] = {t.getRotation().getRow(row), t.getTranslation()[row]};
    }

    /// Each reads or writes 16 values, column after column.
    static VqProjection fromColumnMajor(const double* values);
    void toColumnMajor(double* out) const;
    void convertToFloatPtr(float* out) const;

    /// `halfAngle` is half the vertical field of view, in degrees; `aspect` is width over height.
    void setPerspective(double halfAngle, double aspect, double nearPlane, double farPlane);
    void setOrthographic(double left, double right, double bottom, double top, double nearPlane, double farPlane);

    constexpr double operator()(std::size_t row, std::size_t column) const { return m_rows[row][column]; }
    constexpr double& operator()(std::size_t row, std::size_t column) { return m_rows[row][column]; }
    constexpr const VqVector4d& getRow(std::size_t i) const { return m_rows[i]; }

    /// That of a singular matrix is not finite.
    VqProjection getInverse() const;

    /// The point in clip space, before the division by w.
    constexpr VqVector4d toClip(const VqVector3d& point) const { return *this * VqVector4d(point, 1); }
    /// Divides by w, unless that is 0.
    constexpr VqVector3d transformPoint(const VqVector3d& point) const {
        const VqVector4d clip = toClip(point);
        return clip.w == 0 ? clip.xyz() : clip.xyz() / clip.w;
    }
    constexpr VqVector4d operator*(const VqVector4d& v) const {
        return {m_rows[0].dot(v), m_rows[1].dot(v), m_rows[2].dot(v), m_rows[3].dot(v)};
    }
    VqProjection operator*(const VqProjection& m) const;
    constexpr bool operator==(const VqProjection&) const = default;

private:
    std::array<VqVector4d, 4> m_rows{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

/// Sixteen values kept in the order given, for placing flat shapes.
template <typename T>
class VqMatrix4x4T {
public:
    constexpr explicit VqMatrix4x4T(const double* values) {
        for (std::size_t i = 0; i < m_values.size(); ++i)
            m_values[i] = static_cast<T>(values[i]);
    }

    /// The row vector (p, 1) times the values read as rows. Values 12 to 14 translate, so an OpenGL matrix acts as
    /// it does in OpenGL.
    constexpr VqVector3T<T> multiplyRowMajor(const VqVector3T<T>& p) const {
        VqVector3T<T> result;
        for (std::size_t i = 0; i < 3; ++i)
            result[i] = p.x * m_values[i] + p.y * m_values[4 + i] + p.z * m_values[8 + i] + m_values[12 + i];
        return result;
    }

private:
    std::array<T, 16> m_values{};
};

} // namespace Calvenor::Vistrane::Foundation
