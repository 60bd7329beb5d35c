/*
 * Builds rotations from an axis, Euler angles or a quaternion, and reads them back out of a
 * matrix. Trigonometry is in radians; the Euler constructor and toEulerAngle convert from and to
 * degrees and share the order Rz Ry Rx, so the two must change together. A scale is applied first
 * and so sits in the columns, which is why getScale and toEulerAngle work on columns.
 */
#include <vistrane/platform/math/rotation.h>

#include <vistrane/platform/math/math.h>

namespace Calvenor::Vistrane::Foundation {

VqQuaternion VqQuaternion::fromAxisAngle(const VqVector3d& axis, double radians) {
    // Half the angle, because a quaternion acts twice on a vector: a quarter turn about z gives
    // (0, 0, 0.707, 0.707).
    const VqVector3d v = axis.normalized() * std::sin(radians / 2);
    return {v.x, v.y, v.z, std::cos(radians / 2)};
}

VqQuaternion VqQuaternion::slerp(const VqQuaternion& a, const VqQuaternion& b, double t) {
    // Nearer than this the arc is a straight line, and its sine too small to divide by.
    constexpr double straightCosine = 1 - 1e-9;

    // q and -q are the same rotation, so the sign is dropped here and b's weight is negated below.
    // Both inputs must be of unit length for this to be a cosine.
    const double cosine = std::abs(a.dot(b));
    double weightA = 1 - t;
    double weightB = t;
    if (cosine < straightCosine) {
        const double angle = std::acos(cosine);
        weightA = std::sin(weightA * angle) / std::sin(angle);
        weightB = std::sin(weightB * angle) / std::sin(angle);
    }
    if (a.dot(b) < 0)
        weightB = -weightB;
    return {weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y, weightA * a.z + weightB * b.z,
            weightA * a.w + weightB * b.w};
}

VqQuaternion VqQuaternion::normalized() const {
    const double length = std::sqrt(lengthSquared());
    return length > 0 ? VqQuaternion(x / length, y / length, z / length, w / length) : VqQuaternion();
}

bool VqQuaternion::equals(const VqQuaternion& q, double tolerance) const {
    return VqMath::equals(x, q.x, tolerance) && VqMath::equals(y, q.y, tolerance) &&
           VqMath::equals(z, q.z, tolerance) && VqMath::equals(w, q.w, tolerance);
}

VqQuaternion VqQuaternion::operator*(const VqQuaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
}

VqRotationMatrix::VqRotationMatrix(const VqVector3d& degrees, const VqVector3d& scale)
    : VqRotationMatrix(rotZ(VqMath::toRadians(degrees.z)) * rotY(VqMath::toRadians(degrees.y)) *
                       rotX(VqMath::toRadians(degrees.x)) * scaling(scale)) {}

VqRotationMatrix::VqRotationMatrix(const VqQuaternion& rotation) {
    const auto [x, y, z, w] = rotation.normalized();
    m_rows = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

VqRotationMatrix VqRotationMatrix::rotX(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return fromRows({1, 0, 0}, {0, c, -s}, {0, s, c});
}

VqRotationMatrix VqRotationMatrix::rotY(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return fromRows({c, 0, s}, {0, 1, 0}, {-s, 0, c});
}

VqRotationMatrix VqRotationMatrix::rotZ(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return fromRows({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

VqRotationMatrix VqRotationMatrix::getInverse() const {
    // Each cross product is at right angles to two rows, and the division makes its product with
    // the third row 1. A scale of (2, 1, 1) has volume 2 and gives the first column (1, 0, 0) / 2.
    const auto& [a, b, c] = m_rows;
    const double volume = determinant();
    return createFromVectors(b.cross(c) / volume, c.cross(a) / volume, a.cross(b) / volume);
}

VqVector3d VqRotationMatrix::getScale() const {
    return {getColumn(0).length(), getColumn(1).length(), getColumn(2).length()};
}

VqVector3d VqRotationMatrix::toEulerAngle() const {
    constexpr double gimbalLockCosine = 1e-12;

    const auto m = createFromVectors(getColumn(0).normalized(), getColumn(1).normalized(), getColumn(2).normalized());
    // The first column is (cos z cos y, sin z cos y, -sin y), so this is |cos y| and y stays
    // within -90 to 90. Angles of (0, 120, 0) come back as y = 60 with half turns in x and z.
    const double cosY = std::hypot(m(0, 0), m(1, 0));
    const double y = std::atan2(-m(2, 0), cosY);
    // At y = 90 the matrix depends only on x - z: (10, 90, 30) comes back as (-20, 90, 0).
    const double z = cosY > gimbalLockCosine ? std::atan2(m(1, 0), m(0, 0)) : 0;
    // Near the lock z is mostly noise. Reading x from what is left after undoing z makes up for it exactly.
    const auto rest = rotZ(-z) * m;
    const double x = std::atan2(-rest(1, 2), rest(1, 1));
    // Adding zero turns -0 into 0, which matters once the angles are saved as text.
    return VqVector3d(VqMath::toDegrees(x), VqMath::toDegrees(y), VqMath::toDegrees(z)) + VqVector3d();
}

VqQuaternion VqRotationMatrix::toQuaternion() const {
    // Each candidate is the answer times four times one of its components; the largest component is the safest.
    const auto& m = *this;
    // For a unit quaternion 1 + trace is four times w squared, so a positive trace means |w| is
    // above one half. Otherwise the largest diagonal entry marks the largest of x, y and z: a half
    // turn about x has the diagonal (1, -1, -1) and gives (4, 0, 0, 0) before normalizing.
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    const VqVector3d skew(m(2, 1) - m(1, 2), m(0, 2) - m(2, 0), m(1, 0) - m(0, 1));
    const double xy = m(0, 1) + m(1, 0), xz = m(0, 2) + m(2, 0), yz = m(1, 2) + m(2, 1);
    VqQuaternion q;
    if (trace > 0)
        q = {skew.x, skew.y, skew.z, 1 + trace};
    else if (m(0, 0) >= m(1, 1) && m(0, 0) >= m(2, 2))
        q = {1 + 2 * m(0, 0) - trace, xy, xz, skew.x};
    else if (m(1, 1) >= m(2, 2))
        q = {xy, 1 + 2 * m(1, 1) - trace, yz, skew.y};
    else
        q = {xz, yz, 1 + 2 * m(2, 2) - trace, skew.z};
    return q.normalized();
}

void VqRotationMatrix::convertToFloatPtr(float* out) const {
    // i = 5 is row 2 of column 1.
    for (std::size_t i = 0; i < 9; ++i)
        out[i] = static_cast<float>(m_rows[i % 3][i / 3]);
}

} // namespace Calvenor::Vistrane::Foundation
