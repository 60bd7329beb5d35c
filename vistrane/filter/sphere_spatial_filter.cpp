/*
 * Classifies points and boxes against a ball. Points use an exact distance test, while boxes
 * combine a count of their corners with a cheaper bounding-box test. The tests read the stored
 * centre and radius directly, so overriding the virtual getters does not change them.
 */
#include <vistrane/filter/sphere_spatial_filter.h>

#include <vistrane/filter/host_volumes.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Data {

FilterResult classifyBoxAgainstSphere(const VqVector3d& center, double radius, const VqBox& box) {
    if (box.getMin() == box.getMax())
        return insideIf(sphereContains(center, radius, box.getMin()));
    // The comparison is strict, unlike the one for points. With radius 5, a corner offset by (3,
    // 4, 0) gives 25 < 25 and is not counted.
    const auto cornersInside = std::ranges::count_if(
        getCorners(box), [&](const VqVector3d& corner) { return (corner - center).lengthSquared() < radius * radius; });
    // A ball is convex, so a box with all its corners inside has no part outside.
    if (cornersInside == VqBox::cornerCount)
        return FilterResult::Inside;
    // This errs towards Intersects. For a unit ball at the origin, a box from (0.9, 0.9, 0.9) to
    // (2, 2, 2) misses the ball but overlaps its bounding box. The radius is only squared
    // elsewhere, so its sign is dropped here to match.
    const bool touches = cornersInside > 0 || VqBox(center, std::abs(radius)).intersectWith(box);
    return touches ? FilterResult::Intersects : FilterResult::Outside;
}

// The pointer must lead to three values, in x, y, z order.
SphereSpatialFilter::SphereSpatialFilter(const double* center, double radius)
    : SphereSpatialFilter(VqVector3d(center[0], center[1], center[2]), radius) {}

SphereSpatialFilter::SphereSpatialFilter(const float* center, double radius)
    : SphereSpatialFilter(VqVector3d(center[0], center[1], center[2]), radius) {}

FilterResult SphereSpatialFilter::checkBox(const VqBox& box) const {
    return isPoint(box) ? checkPoint(box.getMin()) : classifyBoxAgainstSphere(m_center, m_radius, box);
}

FilterResult SphereSpatialFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(sphereContains(m_center, m_radius, point));
}

VqSpatialFilter& SphereSpatialFilter::transformBy(const VqTransform& transform) {
    m_center = transform * m_center;
    const VqVector3d scale = transform.getRotation().getScale();
    constexpr double scaleTolerance = 0.001;
    const auto areClose = [](double a, double b) { return std::abs(a - b) < scaleTolerance; };
    if (areClose(scale.x, scale.y) && areClose(scale.y, scale.z) && areClose(scale.x, 1))
        m_radius *= std::sqrt(scale.x);
    return *this;
}

VqSharedPtr<GeometryVolumeFilter> SphereSpatialFilter::cloneVolume() const {
    return makeShared<SphereSpatialFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> SphereSpatialFilter::toAVqSpatialFilter() {
    return makeShared<GVSphereSpatialFilter>(m_center, m_radius, getGeoVolType());
}

} // namespace Calvenor::Vistrane::Data
