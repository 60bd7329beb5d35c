/*
 * Tests boxes and points against octree cells that stay fixed while the tool moves. An offset or a
 * conversion changes only transforms, and each test first carries its box or point through
 * `m_toOctree`. Whether a filter exists decides the rest: without one the volume tests accept
 * everything, while both updates answer false.
 */
#include <vistrane/edit/tools/octree_select.h>

#include <vistrane/edit/tools/system_conversion.h>

// The tool's world-to-global transform leads from the world frame to the frame of the cells. It is saved with them.

namespace Calvenor::Vistrane::Engine {

OctreeSelect::OctreeSelect(VqEngineState* state) : VolumeSelect(state) {}

OctreeSelect::OctreeSelect(VqEngineState* state, int selectionType)
    : VolumeSelect(state, selectionType), m_filter(std::in_place, static_cast<GeoVolumeType>(selectionType)) {}

void OctreeSelect::setFilter(std::unique_ptr<VqOctreeStructureVec> cells) {
    if (!m_filter)
        m_filter.emplace();
    m_filter->setFilter(std::move(cells));
}

std::unique_ptr<VqOctreeStructureVec> OctreeSelect::getFilter() const {
    return m_filter ? m_filter->getFilter() : nullptr;
}

VqVector3d OctreeSelect::getMinPoint() const {
    return m_filter ? m_filter->getMinPoint() : VqVector3d();
}

double OctreeSelect::getSize() const {
    return m_filter ? m_filter->getSize() : 0.0;
}

// Agrees with `volumeContains` when there is no filter: the box is inside and every point is
// contained.
FilterResult OctreeSelect::checkVolume(const VqBox& box) const {
    return m_filter ? m_filter->checkBox(box.getTransformed(m_toOctree)) : FilterResult::Inside;
}

bool OctreeSelect::volumeContains(const VqVector3d& point) const {
    return !m_filter || m_filter->checkPoint(m_toOctree * point) != FilterResult::Outside;
}

bool OctreeSelect::intersects(const alPointSelect* other) const {
    // Goes by the other tool's bounding box, not its exact shape; null meets nothing.
    return other && intersects(other->getBoundingBox());
}

bool OctreeSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    updateLimitBoxPlanesAndClipByOffset(offset);
    // Read from right to left: the inverse offset leads back to the world frame, then
    // `m_worldToGlobal` to the cells. If that shifts x by 10 and the offset by 15, x = 20 becomes
    // 5, then 15.
    m_toOctree = offset == m_worldToGlobal ? VqTransform() : m_worldToGlobal * offset.getInverse();
    return m_filter.has_value();
}

EngineSpatialFilter* OctreeSelect::getTransformed(const VqTransform& transform) const {
    std::unique_ptr<OctreeSelect> moved(copy());
    moved->updateSelectionVolumesByOffset(transform * toCurrentForm());
    return moved.release();
}

bool OctreeSelect::updateVolumes(VqEngineState* state) {
    const auto conversion = conversionFor(state);
    if (!m_filter || !conversion)
        return false;
    const auto local = conversion->near(conversionAnchor());
    if (!local || !convertCommonParts(*conversion))
        return false;
    m_toOctree = m_toOctree * local->getInverse();
    // Needs the `m_toOctree` just updated, so these two lines must keep their order.
    m_worldToGlobal = m_toOctree * toCurrentForm();
    return true;
}

OctreeSelect* OctreeSelect::copy() const {
    return new OctreeSelect(*this);
}

std::wstring OctreeSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Octree);
}

} // namespace Calvenor::Vistrane::Engine
