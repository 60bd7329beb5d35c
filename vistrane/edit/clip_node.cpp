/*
 * Decides what one clip step hides by combining its volumes, in order, into a region and picking
 * the side to clip. The box and point checks differ only in the test they hand to combine. The
 * constructor and updateSelectionVolumeByOffset derive the current forms from the world forms,
 * while convert goes the other way.
 */
#include <vistrane/edit/clip_node.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/limit_planes.h>
#include <vistrane/edit/tools/movable_octree.h>
#include <vistrane/edit/tools/system_conversion.h>
#include <vistrane/edit/tools/transformed_volume.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A copy that follows the project's frame, as the tools that it bounds do.
VqSharedPtr<GeometryVolumeFilter> movableCopyOf(const GeometryVolumeFilter& volume) {
    const auto* octree = dynamic_cast<const OctreeSelectFilter*>(&volume);
    if (octree && !dynamic_cast<const MovableOctree*>(octree))
        return makeShared<MovableOctree>(*octree);
    return volume.cloneVolume();
}

} // namespace

PointClipNode::PointClipNode(const std::vector<VqSharedPtr<GeometryVolumeFilter>>& volumes,
                             const std::vector<VqSharedPtr<MultiPlaneFilter>>& limitPlanes, bool clipOutside,
                             const VoxelTreeRunTime* const* scans, std::size_t scanCount, const VqTransform& offset)
    : m_clipOutside(clipOutside) {
    // As in a tool, the volumes that clip are remade from those that are saved, as loading makes them, so that a point
    // on a border is clipped alike before saving and after reopening.
    const VqTransform toWorld = offset.getInverse();
    // Only positions present in both lists count: three volumes with two plane sets give at most
    // two entries.
    for (std::size_t i = 0; i < std::min(volumes.size(), limitPlanes.size()); ++i) {
        if (!volumes[i] || !limitPlanes[i])
            continue;
        const auto originalVolume = transformedVolume(*movableCopyOf(*volumes[i]), toWorld);
        const auto originalLimitPlanes = transformedVolume(*limitPlanes[i], toWorld);
        m_entries.push_back({.id = VqUUID(),
                             .volume = transformedVolume(*originalVolume, offset),
                             .originalVolume = originalVolume,
                             .limitPlanes = transformedVolume(*originalLimitPlanes, offset),
                             .originalLimitPlanes = originalLimitPlanes});
    }
    for (std::size_t i = 0; i < scanCount; ++i)
        if (scans[i])
            m_affectedScans.insert(scans[i]->getId());
}

template <class Test>
FilterResult PointClipNode::combine(Test test) const {
    const auto adds = [](const SpatialFilter& entry) { return entry.volume->isGeoVolType(GeoVolumeType::Add); };
    // Order matters: adding A and then taking away B leaves a point in both outside the region,
    // while taking away B first and then adding A leaves it inside.
    const FilterResult region = addedAndTakenAway(m_entries, adds, [&](const SpatialFilter& entry) {
        const FilterResult result = test(*entry.volume);
        // Outside the volume, the limit planes cannot change the result, so they are not tested.
        return result == FilterResult::Outside ? result : intersectionOf(result, test(*entry.limitPlanes));
    });
    // Outside means clipped, so the region serves as it is when its outside is to be clipped.
    // Otherwise a point inside the region has to come out as Outside, which the complement does.
    return m_clipOutside ? region : complementOf(region);
}

FilterResult PointClipNode::checkScan(const VqBox& box, const VoxelTreeRunTime*) const {
    return combine([&](const GeometryVolumeFilter& volume) { return volume.checkBox(box); });
}

FilterResult PointClipNode::checkVoxelContainer(const VqBox& box, const VoxelContainer*) const {
    return checkScan(box, nullptr);
}

FilterResult PointClipNode::checkPoint(const VqVector3d& point, const VoxelContainer*, bool) const {
    return combine([&](const GeometryVolumeFilter& volume) { return forPoint(volume.checkPoint(point)); });
}

PointClipNode* PointClipNode::copy() const {
    // The copy shares the volumes with this node, which works because an update puts a new pointer
    // into an entry and never changes the volume behind the old one.
    return new PointClipNode(*this);
}

bool PointClipNode::removeSpatialFilter(const VqUUID& id) {
    // `id` may be one of those that are about to be overwritten.
    return std::erase_if(m_entries, [id](const SpatialFilter& entry) { return entry.id == id; }) != 0;
}

void PointClipNode::updateSelectionVolumeByOffset(const VqTransform& offset) {
    for (SpatialFilter& entry : m_entries) {
        // Starts from the world form and not from the current one, so that repeated updates add up
        // neither offsets nor rounding errors.
        entry.volume = transformedVolume(*entry.originalVolume, offset);
        entry.limitPlanes = transformedVolume(*entry.originalLimitPlanes, offset);
    }
}

bool PointClipNode::convert(const SystemConversion& conversion) {
    for (SpatialFilter& entry : m_entries) {
        // The local transform is looked up at the centre of the limit planes as they stand before
        // they are replaced below.
        const auto local = conversion.near(centerOf(*entry.limitPlanes));
        if (!local)
            return false;
        entry.volume = convertedVolume(*entry.volume, *local);
        entry.limitPlanes = transformedVolume(*entry.limitPlanes, *local);
        // Made from the current forms just converted. Run before those two steps, this would keep
        // the old system's shape as the original, and the next offset update would bring it back.
        entry.originalVolume = transformedVolume(*entry.volume, conversion.toWorld());
        entry.originalLimitPlanes = transformedVolume(*entry.limitPlanes, conversion.toWorld());
    }
    return true;
}

} // namespace Calvenor::Vistrane::Engine
