/*
 * Tests boxes and points against an optional octree cell structure. A box goes to the structure's
 * own overlap test, and a point, or a box shrunk to one, goes to the containment test. Clones made
 * for other owners share the structure, while getFilter hands out a separate copy.
 */
#include <vistrane/filter/octree_select_filter.h>

#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Data {

std::unique_ptr<VqOctreeStructureVec> OctreeSelectFilter::getFilter() const {
    return m_cells ? m_cells->clone() : nullptr;
}

VqVector3d OctreeSelectFilter::getMinPoint() const {
    return m_cells ? m_cells->minPoint() : VqVector3d();
}

double OctreeSelectFilter::getSize() const {
    return m_cells ? m_cells->size() : 0;
}

FilterResult OctreeSelectFilter::checkBox(const VqBox& box) const {
    // Without cells, checkPoint answers Inside for whatever corner it gets, so the structure is
    // not dereferenced below.
    if (!m_cells || isPoint(box))
        return OctreeSelectFilter::checkPoint(box.getMin());
    const VqOctreeStructureVec::Overlap overlap = m_cells->intersect(box);
    if (overlap == VqOctreeStructureVec::Overlap::Partial)
        return FilterResult::Intersects;
    return insideIf(overlap == VqOctreeStructureVec::Overlap::Inside);
}

FilterResult OctreeSelectFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(!m_cells || m_cells->contains(point));
}

VqSharedPtr<GeometryVolumeFilter> OctreeSelectFilter::cloneVolume() const {
    // The copy constructor copies the shared pointer, not the cells, which keeps cloning cheap for
    // large trees.
    return makeShared<OctreeSelectFilter>(*this);
}

VqSharedPtr<AVqSpatialFilter> OctreeSelectFilter::toAVqSpatialFilter() {
    return nullptr;
}

void OctreeSelectFilter::onLoad(const OctreeGeometryVolumeFilterNode* record) {
    GeometryVolumeFilter::onLoad(record);
}

} // namespace Calvenor::Vistrane::Data
