/*
 * Selects the points near a plane and converts that selection to and from its other forms. The
 * plane is kept twice: as an equation, which is saved, transformed and handed on, and as a
 * half-space, which the box and point tests read. Construction, transformation and loading all
 * pass through setPlane to keep the two in step.
 */
#include <vistrane/filter/plane_select_filter.h>

#include <vistrane/filter/host_volumes.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/state/clip_elements.h>
#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Data {

PlaneSelectFilter::PlaneSelectFilter() : PlaneSelectFilter(XoGePlane(), 0, GeoVolumeType::Add) {}

PlaneSelectFilter::PlaneSelectFilter(const XoGePlane& plane, double thickness, GeoVolumeType type)
    : GeometryVolumeFilter(type), m_thickness(thickness) {
    setPlane(plane);
}

// Reads exactly three points, though the array parameter is only a pointer and its length is not
// checked.
PlaneSelectFilter::PlaneSelectFilter(const VqVector3d points[3], double thickness, GeoVolumeType type)
    : PlaneSelectFilter(XoGePlane(toXoGePoint(points[0]), toXoGePoint(points[1]), toXoGePoint(points[2])), thickness,
                        type) {}

// Assigning m_plane alone would leave the tests working on the old plane while the new one is
// saved.
void PlaneSelectFilter::setPlane(const XoGePlane& plane) {
    m_plane = equationForm(plane);
    m_middle = HalfSpace::behind(m_plane);
}

FilterResult PlaneSelectFilter::checkBox(const VqBox& box) const {
    return classifyBoxAgainstSlab(m_middle, m_thickness, box);
}

FilterResult PlaneSelectFilter::checkPoint(const VqVector3d& point) const {
    // With a thickness of 2, a point 1.5 from the plane is inside on either side, and one 2 away
    // lies on a face and is outside.
    return insideIf(slabContains(m_middle, m_thickness, point));
}

VqSpatialFilter& PlaneSelectFilter::transformBy(const VqTransform& transform) {
    // Starts from the stored plane, so successive transforms add up.
    setPlane(transformedPlane(m_plane, transform));
    return *this;
}

VqSharedPtr<GeometryVolumeFilter> PlaneSelectFilter::cloneVolume() const {
    return makeShared<PlaneSelectFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> PlaneSelectFilter::toAVqSpatialFilter() {
    return makeShared<GVPlaneSelectFilter>(m_plane, m_thickness, getGeoVolType());
}

void PlaneSelectFilter::onSave(Engine::CvqpGeometryVolumeFilter* element) const {
    auto& selection = element->add<Engine::CvqpPlaneSelection>();
    selection.add<Engine::CvqpPlaneInfo>(m_plane, m_thickness);
    selection.add<Engine::CvqpGeometryVolumeType>(getGeoVolType());
}

void PlaneSelectFilter::onLoad(const PlaneGeometryVolumeFilterNode* record) {
    // A null record leaves the plane, thickness and role unchanged.
    if (!record)
        return;
    GeometryVolumeFilter::onLoad(record);
    setPlane(record->plane);
    m_thickness = record->thickness;
}

} // namespace Calvenor::Vistrane::Data
