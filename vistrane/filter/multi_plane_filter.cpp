/*
 * Tests, moves, saves and loads a region bounded by planes. The platform's plane set holds the
 * planes and their half spaces, and the tests run over the latter. The two saved forms share one
 * writer, and the host's form is built from the planes and the role.
 */
#include <vistrane/filter/multi_plane_filter.h>

#include <vistrane/filter/host_volumes.h>
#include <vistrane/geometry/tolerance.h>
#include <vistrane/state/clip_elements.h>
#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Data {
namespace {

// A template, because the two saved forms are unrelated element types with the same content; a
// change here alters both.
template <typename Element>
void saveInto(const MultiPlaneFilter& filter, Element& element) {
    element.template add<Engine::CvqpPlaneList>(filter.GetPlanes());
    element.template add<Engine::CvqpGeometryVolumeType>(filter.getGeoVolType());
}

} // namespace

MultiPlaneFilter::MultiPlaneFilter(const std::vector<XoGePlane>& planes, GeoVolumeType type)
    : GeometryVolumeFilter(type) {
    for (const XoGePlane& plane : planes)
        AddPlane(plane);
}

MultiPlaneFilter::MultiPlaneFilter(const VqMultiPlaneSpatialFilter& planes, GeoVolumeType type)
    : GeometryVolumeFilter(type), m_planes(planes) {}

void MultiPlaneFilter::AddPlane(double a, double b, double c, double d) {
    AddPlane(XoGePlane(a, b, c, d));
}

unsigned int MultiPlaneFilter::GetPlaneCount() const {
    return m_planes.getPlanes().size();
}

std::vector<XoGePlane> MultiPlaneFilter::GetPlanes() const {
    return {m_planes.getPlanes().begin(), m_planes.getPlanes().end()};
}

XoGePlane MultiPlaneFilter::getPlaneEq(int index) const {
    // With 6 planes the indices 0 to 5 exist, while -1 and 6 give the default plane. The sign is
    // tested before the cast to unsigned.
    const bool exists = index >= 0 && static_cast<unsigned int>(index) < GetPlaneCount();
    return exists ? m_planes.getPlanes()[index] : XoGePlane();
}

FilterResult MultiPlaneFilter::checkBox(const VqBox& box) const {
    const double onPlane = XoGeTolerance::standard.equalPoint;
    FilterResult result = FilterResult::Inside;
    for (const HalfSpace& side : m_planes.getHalfSpaces()) {
        // For the plane x = 0 with its normal along +x, a box from -2 to 0 is skipped as inside,
        // one from 0 to 3 is outside and one from -2 to 3 is cut. This test comes first, so a flat
        // box lying in the plane counts as inside.
        if (side.greatestDistanceTo(box) <= onPlane)
            continue;
        if (side.leastDistanceTo(box) >= -onPlane)
            return FilterResult::Outside;
        // The loop goes on after a cut, since a later plane may still have the whole box in front
        // of it and make it Outside.
        result = FilterResult::Intersects;
    }
    return result;
}

FilterResult MultiPlaneFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(allContain(m_planes.getHalfSpaces(), point));
}

VqSpatialFilter& MultiPlaneFilter::transformBy(const VqTransform& transform) {
    m_planes.transformBy(transform);
    return *this;
}

VqSharedPtr<GeometryVolumeFilter> MultiPlaneFilter::cloneVolume() const {
    return makeShared<MultiPlaneFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> MultiPlaneFilter::toAVqSpatialFilter() {
    return makeShared<GVMultiPlaneFilter>(m_planes.getPlanes(), getGeoVolType());
}

void MultiPlaneFilter::onSave(Engine::CvqpGeometryVolumeFilter* element) const {
    saveInto(*this, element->add<Engine::CvqpMultiPlaneSelection>());
}

void MultiPlaneFilter::onSave(Engine::CvqpLimitBoxList* list) const {
    saveInto(*this, list->add<Engine::CvqpMultiPlaneFilter>());
}

void MultiPlaneFilter::onLoad(const MultiPlaneFilterNode* record) {
    // Planes and role are replaced together, so planes added earlier do not survive a load. A null
    // record leaves both as they were.
    if (record)
        *this = MultiPlaneFilter(record->planes, record->volumeType);
}

} // namespace Calvenor::Vistrane::Data
