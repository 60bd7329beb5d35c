/*
 * Carries out the tests and moves of the volumes handed to the host. The base turns raw
 * coordinates into vectors and passes them to the `contains`, `classify` and `moveBy` of the
 * concrete kind. Those lean on shared sphere, slab and half-space helpers or on a cylinder filter,
 * so a kind here holds little more than its shape.
 */
#include <vistrane/filter/host_volumes.h>

#include <vistrane/filter/sphere_spatial_filter.h>

#include <memory>

namespace Calvenor::Vistrane::Data {

FilterResult AVqGeometryVolumeFilter::checkBox(const double* min, const double* max) const {
    const VqBox box(VqVector3d(min[0], min[1], min[2]), VqVector3d(max[0], max[1], max[2]));
    // The comparison is exact: a box that is merely tiny still goes to `classify`.
    return box.getMin() == box.getMax() ? checkPoint(min) : classify(box);
}

FilterResult AVqGeometryVolumeFilter::checkPoint(const double* xyz) const {
    return insideIf(contains({xyz[0], xyz[1], xyz[2]}));
}

AVqSpatialFilter* AVqGeometryVolumeFilter::getTransformed(const VqTransform& transform) const {
    // `clone` keeps the concrete kind and the role, and the move touches the copy alone. The
    // `unique_ptr` deletes the copy if `moveBy` throws; after `release` the caller owns it.
    std::unique_ptr<AVqGeometryVolumeFilter> moved(clone());
    moved->moveBy(transform);
    return moved.release();
}

GVCircleSpatialFilter::GVCircleSpatialFilter(const VqVector3d& center, const VqVector3d& axis, double radius,
                                             GeoVolumeType type)
    : AVqGeometryVolumeFilter(type), m_filter(VqCylinder(radius, center, axis.normalized())) {}

void GVCircleSpatialFilter::setRadius(double radius) {
    // The cylinder is rebuilt as a whole from its old origin and axis, so the axis is already in
    // its stored form and is not normalised again.
    const VqCylinder& cylinder = m_filter.getCylinder();
    m_filter = VqCylinderSpatialFilter({radius, cylinder.getOrigin(), cylinder.getAxisOfSymmetry()});
}

bool GVCircleSpatialFilter::contains(const VqVector3d& point) const {
    return m_filter.checkPoint(point) == FilterResult::Inside;
}

FilterResult GVCircleSpatialFilter::classify(const VqBox& box) const {
    return m_filter.checkBox(box);
}

void GVCircleSpatialFilter::moveBy(const VqTransform& transform) {
    const VqCylinder& cylinder = m_filter.getCylinder();
    // Origin and axis travel together as the plane of the round section, whose normal is the new
    // axis. The radius is read from the old cylinder, so a radius of 2 is still 2 after a scale by
    // 3.
    const HalfSpace section = HalfSpace{cylinder.getOrigin(), cylinder.getAxisOfSymmetry()}.transformed(transform);
    m_filter = VqCylinderSpatialFilter({cylinder.getRadius(), section.origin, section.normal});
}

bool GVSphereSpatialFilter::contains(const VqVector3d& point) const {
    return sphereContains(m_center, m_radius, point);
}

FilterResult GVSphereSpatialFilter::classify(const VqBox& box) const {
    return classifyBoxAgainstSphere(m_center, m_radius, box);
}

void GVSphereSpatialFilter::moveBy(const VqTransform& transform) {
    m_center = transform * m_center;
}

bool GVPlaneSelectFilter::contains(const VqVector3d& point) const {
    return slabContains(m_middle, m_thickness, point);
}

FilterResult GVPlaneSelectFilter::classify(const VqBox& box) const {
    return classifyBoxAgainstSlab(m_middle, m_thickness, box);
}

void GVPlaneSelectFilter::moveBy(const VqTransform& transform) {
    m_middle = m_middle.transformed(transform);
}

GVMultiPlaneFilter::GVMultiPlaneFilter(std::span<const XoGePlane> planes, GeoVolumeType type)
    : AVqGeometryVolumeFilter(type) {
    // Each plane becomes the half space behind it, so the normals point out of the region.
    for (const XoGePlane& plane : planes)
        m_sides.push_back(HalfSpace::behind(plane));
}

bool GVMultiPlaneFilter::contains(const VqVector3d& point) const {
    return allContain(m_sides, point);
}

FilterResult GVMultiPlaneFilter::classify(const VqBox& box) const {
    return classifyBox(m_sides, box);
}

void GVMultiPlaneFilter::moveBy(const VqTransform& transform) {
    // Each side is replaced in place, which keeps the order and number of the planes.
    for (HalfSpace& side : m_sides)
        side = side.transformed(transform);
}

} // namespace Calvenor::Vistrane::Data
