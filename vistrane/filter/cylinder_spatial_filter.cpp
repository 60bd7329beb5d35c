/*
 * Selects what lies in a cylinder, and leaves the geometry to `m_cylinder`, which answers the
 * checks and takes the transforms. The filter can also be copied, turned into a circle filter, and
 * saved to and loaded from a record.
 */
#include <vistrane/filter/cylinder_spatial_filter.h>

#include <vistrane/filter/host_volumes.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/state/clip_elements.h>
#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Data {
namespace {

// `origin` and `axis` must each point to three numbers. The axis may have another length than 1:
// (0, 0, 5) becomes (0, 0, 1). Floats are widened before the division, so both constructors
// normalise alike.
template <typename Number>
VqCylinder cylinderAlong(const Number* origin, const Number* axis, double radius) {
    XoGeVector3d direction(axis[0], axis[1], axis[2]);
    direction.normalize();
    return {radius, VqVector3d(origin[0], origin[1], origin[2]), toVqVector(direction)};
}

} // namespace

CylinderSpatialFilter::CylinderSpatialFilter(const double* origin, const double* axis, double radius)
    : m_cylinder(cylinderAlong(origin, axis, radius)) {}

CylinderSpatialFilter::CylinderSpatialFilter(const float* origin, const float* axis, double radius)
    : m_cylinder(cylinderAlong(origin, axis, radius)) {}

FilterResult CylinderSpatialFilter::checkBox(const VqBox& box) const {
    return m_cylinder.checkBox(box);
}

FilterResult CylinderSpatialFilter::checkPoint(const VqVector3d& point) const {
    return m_cylinder.checkPoint(point);
}

// Changes this filter itself; take a `cloneVolume` first to keep the untransformed one.
VqSpatialFilter& CylinderSpatialFilter::transformBy(const VqTransform& transform) {
    m_cylinder.transformBy(transform);
    return *this;
}

VqSharedPtr<GeometryVolumeFilter> CylinderSpatialFilter::cloneVolume() const {
    return makeShared<CylinderSpatialFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> CylinderSpatialFilter::toAVqSpatialFilter() {
    const VqCylinder& cylinder = m_cylinder.getCylinder();
    return makeShared<GVCircleSpatialFilter>(cylinder.getOrigin(), cylinder.getAxisOfSymmetry(), cylinder.getRadius(),
                                             getGeoVolType());
}

void CylinderSpatialFilter::onSave(Engine::CvqpGeometryVolumeFilter* element) const {
    auto& selection = element->add<Engine::CvqpCylinderSelection>();
    selection.add<Engine::CvqpCylinderInfo>(m_cylinder.getCylinder());
    selection.add<Engine::CvqpGeometryVolumeType>(getGeoVolType());
}

// Without a record the filter stays as it was. Otherwise the cylinder is replaced as a whole, so
// earlier transforms are lost, and its axis is taken as recorded, without `cylinderAlong`.
void CylinderSpatialFilter::onLoad(const CylinderGeometryFilterNode* record) {
    if (!record)
        return;
    GeometryVolumeFilter::onLoad(record);
    m_cylinder = VqCylinderSpatialFilter(record->cylinder);
}

} // namespace Calvenor::Vistrane::Data
