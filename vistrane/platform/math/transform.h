#pragma once

#include <vistrane/platform/math/rotation.h>

class XoGeMatrix3d;

namespace Calvenor::Vistrane::Foundation {

/// An affine map: a linear part, then a translation. `a * b` applies b first. The default is the identity.
class VqTransform {
public:
    constexpr VqTransform() = default;
    constexpr explicit VqTransform(const VqRotationMatrix& linear, const VqVector3d& translation = {})
        : m_linear(linear), m_translation(translation) {}

    static constexpr VqTransform translation(const VqVector3d& offset) { return VqTransform({}, offset); }
    /// The model-view of an eye that looks down its -z axis: the rows of R are side, up and back, and the
    /// translation is -R eye.
    static VqTransform lookAt(const VqVector3d& eye, const VqVector3d& target, const VqVector3d& up);
    /// Reads 16 values and ignores the last row.
    static VqTransform fromColumnMajor(const double* values);
    /// Writes 16 values.
    void toColumnMajor(double* out) const;
    XoGeMatrix3d toXoGeMatrix3d() const;

    /// The whole linear part, scale included.
    constexpr const VqRotationMatrix& getRotation() const { return m_linear; }
    constexpr void setRotation(const VqRotationMatrix& linear) { m_linear = linear; }
    constexpr const VqVector3d& getTranslation() const { return m_translation; }
    constexpr void setTranslation(const VqVector3d& translation) { m_translation = translation; }
    constexpr void zeroTranslation() { m_translation = {}; }
    /// Moves the result of the map by `offset`.
    constexpr VqTransform& translate(const VqVector3d& offset) {
        m_translation += offset;
        return *this;
    }

    /// The general affine inverse. That of a singular map is not finite.
    VqTransform getInverse() const;
    /// Whether the map and its inverse are finite: false for a map that flattens space onto a plane, a line or a
    /// point, for one so nearly flat that its inverse overflows, and for one that holds a number that is not finite.
    bool hasInverse() const;

    /// Applies the whole linear part, as to a direction.
    constexpr VqVector3d rotateOnly(const VqVector3d& v) const { return m_linear * v; }
    constexpr VqVector3d operator*(const VqVector3d& point) const { return m_linear * point + m_translation; }
    constexpr VqTransform operator*(const VqTransform& t) const {
        return VqTransform(m_linear * t.m_linear, *this * t.m_translation);
    }
    constexpr bool operator==(const VqTransform&) const = default;

private:
    VqRotationMatrix m_linear;
    VqVector3d m_translation;
};

// The axes of a model-view's eye, in world coordinates. They are not normalised.

constexpr VqVector3d getSide(const VqTransform& modelView) {
    return modelView.getRotation().getRow(0);
}

constexpr VqVector3d getUp(const VqTransform& modelView) {
    return modelView.getRotation().getRow(1);
}

/// The direction in which the eye looks.
constexpr VqVector3d getView(const VqTransform& modelView) {
    return -modelView.getRotation().getRow(2);
}

} // namespace Calvenor::Vistrane::Foundation
