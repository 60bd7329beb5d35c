/*
 * Builds camera and placement maps, inverts them, and converts them to and from column-major
 * arrays and the kernel's matrix. The linear part and the translation are handled apart, and the
 * last row is implied: fromColumnMajor skips it, and toColumnMajor gets it from VqProjection's
 * default.
 */
#include <vistrane/platform/math/transform.h>

#include <vistrane/geometry/matrix.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/platform/math/projection.h>

namespace Calvenor::Vistrane::Foundation {

VqTransform VqTransform::lookAt(const VqVector3d& eye, const VqVector3d& target, const VqVector3d& up) {
    // An eye on its target has no direction; normalized() then returns exactly zero, which the
    // next test relies on. An eye at (0, 0, 5) that looks at the origin gets back = (0, 0, 1) and
    // the translation (0, 0, -5).
    VqVector3d back = (eye - target).normalized();
    if (back == VqVector3d())
        back = {0, 0, 1};
    VqVector3d side = up.cross(back).normalized();
    if (side == VqVector3d()) // looking along `up`, any side will do
        side = toVqVector(toXoGeVector(back).orthogonalUnit());
    const auto rotation = VqRotationMatrix::fromRows(side, back.cross(side), back);
    return VqTransform(rotation, -(rotation * eye));
}

VqTransform VqTransform::fromColumnMajor(const double* values) {
    const auto column = [values](std::size_t i) {
        return VqVector3d(values[4 * i], values[4 * i + 1], values[4 * i + 2]);
    };
    return VqTransform(VqRotationMatrix::createFromVectors(column(0), column(1), column(2)), column(3));
}

void VqTransform::toColumnMajor(double* out) const {
    VqProjection(*this).toColumnMajor(out);
}

XoGeMatrix3d VqTransform::toXoGeMatrix3d() const {
    XoGeMatrix3d matrix;
    matrix.setFrame(toXoGePoint(m_translation), toXoGeVector(m_linear.getColumn(0)),
                    toXoGeVector(m_linear.getColumn(1)), toXoGeVector(m_linear.getColumn(2)));
    return matrix;
}

VqTransform VqTransform::getInverse() const {
    const VqRotationMatrix inverse = m_linear.getInverse();
    // Subtracting from zero gives 0, not -0, for a map without translation.
    return VqTransform(inverse, VqVector3d() - inverse * m_translation);
}

bool VqTransform::hasInverse() const {
    const auto isFinite = [](const VqTransform& map) {
        const VqRotationMatrix& linear = map.getRotation();
        return linear.getRow(0).isFinite() && linear.getRow(1).isFinite() && linear.getRow(2).isFinite() &&
               map.getTranslation().isFinite();
    };
    // A zero determinant ends the test before getInverse() divides by it.
    return m_linear.determinant() != 0 && isFinite(*this) && isFinite(getInverse());
}

} // namespace Calvenor::Vistrane::Foundation
