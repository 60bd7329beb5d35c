#include <vistrane/geometry/vector.h>

#include <vistrane/geometry/allocation.h>
#include <vistrane/geometry/matrix.h>

#include <numbers>

void defaultOrthoVector(const XoGeVector3d& v, XoGeVector3d& out) {
    constexpr double nearZAxis = 1.0 / 64.0;
    const XoGeVector3d aboutY(v.z, 0.0, -v.x);
    const bool useAboutY = std::abs(v.x) < nearZAxis && std::abs(v.y) < nearZAxis && !aboutY.isNearZero();
    out = useAboutY ? aboutY : XoGeVector3d(-v.y, v.x, 0.0);
}

XoGeVector3d& XoGeVector3d::normalize(const XoGeTolerance& tol) {
    const double size = length();
    return size > tol.equalVector ? *this *= 1.0 / size : *this;
}

XoGeVector3d XoGeVector3d::normal(const XoGeTolerance& tol) const {
    return XoGeVector3d(*this).normalize(tol);
}

XoGeVector3d XoGeVector3d::orthogonalUnit() const {
    XoGeVector3d orthogonal;
    XoGeMemoryHooks::table.orthoVector(*this, orthogonal);
    return orthogonal.normalize();
}

int XoGeVector3d::dominantAxis() const {
    if (std::abs(x) >= std::abs(y))
        return std::abs(x) >= std::abs(z) ? 0 : 2;
    return std::abs(y) >= std::abs(z) ? 1 : 2;
}

bool XoGeVector3d::pointsSameWayAs(const XoGeVector3d& v, const XoGeTolerance& tol) const {
    return (normal() - v.normal()).length() <= tol.equalVector;
}

bool XoGeVector3d::isAlignedWith(const XoGeVector3d& v, const XoGeTolerance& tol) const {
    return pointsSameWayAs(dotProduct(v) < 0.0 ? -v : v, tol);
}

bool XoGeVector3d::isAtRightAngleTo(const XoGeVector3d& v, const XoGeTolerance& tol) const {
    return std::abs(normal().dotProduct(v.normal())) <= tol.equalVector;
}

double XoGeVector3d::angleAround(const XoGeVector3d& v, const XoGeVector3d& reference, bool useAtan2) const {
    constexpr double nearZero = 1e-10;
    const XoGeVector3d cross = crossProduct(v);
    const double dot = dotProduct(v);

    double angle = 0.0;
    if (useAtan2) {
        if (cross.length() <= nearZero && std::abs(dot) <= nearZero)
            return 0.0;
        angle = std::atan2(cross.length(), dot);
    } else {
        const double cosine = dot / (v.length() * length());
        if (std::abs(cosine) > 1.0)
            return cosine > 0.0 ? 0.0 : std::numbers::pi;
        angle = std::acos(cosine);
    }
    return reference.dotProduct(cross) < 0.0 ? 2.0 * std::numbers::pi - angle : angle;
}

XoGeVector3d XoGeVector3d::projectAlong(const XoGeVector3d& planeNormal, const XoGeVector3d& direction) const {
    return *this - direction * (dotProduct(planeNormal) / direction.dotProduct(planeNormal));
}

XoGeVector3d& XoGeVector3d::transformBy(const XoGeMatrix3d& matrix) {
    return *this = matrix * *this;
}
