/*
 * Converts pointer positions to points on a unit ball, and pairs of such points to quaternions and
 * back. `setSize` must come first, since `mouseOnSphere` measures from its centre and scale. The
 * two mapping functions are static and use no viewport.
 */
#include <vistrane/scene/arc_ball.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Engine {

void ArcBall::setSize(int width, int height) {
    constexpr float shareOfShorterSide = 0.4f;
    const float radius = shareOfShorterSide * static_cast<float>(std::min(width, height));
    const int middleColumn = width / 2;
    const int middleRow = height / 2;
    m_center = {static_cast<float>(middleColumn), static_cast<float>(middleRow)};
    // For 800 x 600 the radius is 240. An empty viewport gets scale 0, so a free drag stays at (0,
    // 0, 1) instead of dividing by zero.
    m_inverseRadius = radius > 0.0f ? 1.0f / radius : 0.0f;
}

VqVector3d ArcBall::mouseOnSphere(const VqVector3d& pixel, int lockAxis) const {
    const VqVector3d offset(pixel.x - m_center.x, pixel.y - m_center.y, 0.0);
    if (lockAxis == AboutViewAxis)
        return offset == VqVector3d() ? VqVector3d(0.0, 0.0, 1.0) : offset.normalized();

    VqVector3d point(lockAxis == VerticalOnly ? 0.0f : static_cast<float>(offset.x * m_inverseRadius),
                     lockAxis == HorizontalOnly ? 0.0f : static_cast<float>(offset.y * m_inverseRadius), 0.0);
    const auto reachSquared = static_cast<float>(point.lengthSquared());
    if (reachSquared > 1.0f)
        return point / std::sqrt(reachSquared);
    point.z = std::sqrt(1.0f - reachSquared);
    return point;
}

VqQuaternion ArcBall::mapBallFromPoints(const VqVector3d& from, const VqVector3d& to) {
    const VqVector3d axis = from.cross(to);
    // With unit vectors, w is the cosine of the arc, which a quaternion reads as half the angle:
    // points 45 degrees apart turn by 90.
    return {axis.x, axis.y, axis.z, from.dot(to)};
}

void ArcBall::mapToBallPoints(const VqQuaternion& q, VqVector3d& arcFrom, VqVector3d& arcTo) {
    constexpr double negligibleTilt = 0.0001;
    const double tilt = std::hypot(q.x, q.y);
    // The start is perpendicular to the rotation axis. When that axis is almost the view axis, any
    // rim point will do, and dividing by `tilt` would be unstable.
    arcFrom = tilt <= negligibleTilt ? VqVector3d(0.0, 1.0, 0.0) : VqVector3d(-q.y / tilt, q.x / tilt, 0.0);
    arcTo = arcFrom * q.w + VqVector3d(q.x, q.y, q.z).cross(arcFrom);
    // Negating one end yields -q, the same rotation, over an arc of less than 90 degrees.
    if (q.w < 0.0)
        arcFrom = -arcFrom;
}

} // namespace Calvenor::Vistrane::Engine
