/*
 * Looks up the normal that a point stores as an index, turns it by the filter's transform and lets
 * the predicate decide.
 */
#include <vistrane/filter/attribute_filter.h>

#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/file/node_records.h>

namespace Calvenor::Vistrane::Engine {

IAttributeFilter::FilterResult NormalFilter::checkPoint(const VoxelLeafNode& point) const {
    const VqVector3d stored(NormalUtils::normalForIndex(point.getNormal()));
    const VqVector3d normal = m_transform.rotateOnly(stored).normalized();
    return m_predicate(normal.x, normal.y, normal.z) ? FilterResult::Pass : FilterResult::Reject;
}

IAttributeFilter* NormalFilter::clone() const {
    return new NormalFilter(*this);
}

IAttributeFilter* NormalFilter::transformFilter(const VqTransform& transform) const {
    auto* moved = new NormalFilter(m_predicate);
    // Points pass through `transform` into this filter's frame and then through `m_transform`,
    // hence the order of the product.
    moved->setTransform(m_transform * transform);
    return moved;
}

} // namespace Calvenor::Vistrane::Engine
