/*
 * Implements the rectangle and lasso selections on top of one shared set of triangle volumes. The
 * base class does the testing, moving and indexed access, while the derived classes choose the
 * shape rule and convert to and from their own host filters, saved elements and records. The shape
 * is fixed at construction and survives loading, which replaces only the role and the volumes.
 */
#include <vistrane/filter/screen_region_filters.h>

#include <vistrane/filter/host_volumes.h>
#include <vistrane/state/clip_elements.h>
#include <vistrane/state/volume_records.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Data {
namespace {

using Shape = TriangleVolumeSet::Shape;

// The element type is all that differs between the two saved forms; the role is added before the
// volumes in both.
template <typename Selection>
void saveAs(const ScreenRegionFilter& filter, Engine::CvqpGeometryVolumeFilter& element) {
    auto& selection = element.add<Selection>();
    selection.template add<Engine::CvqpGeometryVolumeType>(filter.getGeoVolType());
    selection.template add<Engine::CvqpVolumeInfo>(filter.volumes(), Engine::CvqpVolumeInfo::Corners::Omitted);
}

} // namespace

ScreenRegionFilter::ScreenRegionFilter(TriangleVolumeSet region, GeoVolumeType type)
    : GeometryVolumeFilter(type), m_region(std::move(region)) {}

FilterResult ScreenRegionFilter::checkBox(const VqBox& box) const {
    return isPoint(box) ? checkPoint(box.getMin()) : m_region.classify(box);
}

FilterResult ScreenRegionFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(m_region.contains(point));
}

VqSpatialFilter& ScreenRegionFilter::transformBy(const VqTransform& transform) {
    m_region.transformBy(transform);
    return *this;
}

// A negative index becomes a huge unsigned one: -1 turns into the largest size_t, which fails the
// bounds check and throws like an index past the end.
const alTriangleSelectionVolume& ScreenRegionFilter::getTriangleSelectionVolume(int index) const {
    return volumes().at(static_cast<std::size_t>(index));
}

void ScreenRegionFilter::setTriangleSelectionVolume(int index, const alTriangleSelectionVolume& volume) {
    m_region.replace(static_cast<std::size_t>(index), volume);
}

RectangleSelectFilter::RectangleSelectFilter()
    : ScreenRegionFilter(TriangleVolumeSet(Shape::Convex), GeoVolumeType::Add) {}

// Exactly two volumes are read, whatever array the caller passes. The convex rule lets a box
// across the diagonal count as inside even when its corners are split between the two halves.
RectangleSelectFilter::RectangleSelectFilter(const alTriangleSelectionVolume volumes[volumeCount], GeoVolumeType type)
    : ScreenRegionFilter(TriangleVolumeSet(Shape::Convex, {volumes, volumeCount}), type) {}

VqSharedPtr<GeometryVolumeFilter> RectangleSelectFilter::cloneVolume() const {
    return makeShared<RectangleSelectFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> RectangleSelectFilter::toAVqSpatialFilter() {
    return makeShared<GVRectangleSelectFilter>(volumes(), getGeoVolType());
}

void RectangleSelectFilter::onSave(Engine::CvqpGeometryVolumeFilter* element) const {
    saveAs<Engine::CvqpRectangleSelection>(*this, *element);
}

void RectangleSelectFilter::onLoad(const RectangleGeometryVolumeFilterNode* record) {
    // A null record leaves the role and the volumes as they were.
    if (!record)
        return;
    GeometryVolumeFilter::onLoad(record);
    // Replaces both volumes and keeps the convex rule.
    m_region.assign(record->volumes);
}

// A null pointer is fine with a count of zero, since the span is then empty and nothing is read.
FenceSelectFilter::FenceSelectFilter() : FenceSelectFilter(nullptr, 0, GeoVolumeType::Add) {}

// The count is clamped before the cast, as -1 would otherwise become an enormous span. The concave
// rule is needed because a lasso can have a notch: a box may have its corners in different
// triangles and still reach outside the region between them.
FenceSelectFilter::FenceSelectFilter(const alTriangleSelectionVolume* volumes, int count, GeoVolumeType type)
    : ScreenRegionFilter(TriangleVolumeSet(Shape::Concave, {volumes, static_cast<std::size_t>(std::max(count, 0))}),
                         type) {}

VqSharedPtr<GeometryVolumeFilter> FenceSelectFilter::cloneVolume() const {
    return makeShared<FenceSelectFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> FenceSelectFilter::toAVqSpatialFilter() {
    return makeShared<GVFenceSelectFilter>(volumes(), getGeoVolType());
}

void FenceSelectFilter::onSave(Engine::CvqpGeometryVolumeFilter* element) const {
    saveAs<Engine::CvqpLassoSelection>(*this, *element);
}

void FenceSelectFilter::onLoad(const LassoGeometryVolumeFilterNode* record) {
    if (!record)
        return;
    GeometryVolumeFilter::onLoad(record);
    // The lasso record carries its own count, so only that many of its volumes are taken.
    m_region.assign(firstVolumes(record->volumes, record->volumeCount));
}

} // namespace Calvenor::Vistrane::Data
