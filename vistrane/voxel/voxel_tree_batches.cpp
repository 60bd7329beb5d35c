/*
 * Gathers the points that one traversal step yields into a batch and passes it to the caller. The
 * batch is filled by a callback given to getPointsTraversalInternal, block by block, and is then
 * merged into the batch the caller already holds or handed over as a new one.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/access/traversal_data.h>

#include <new>

namespace Calvenor::Vistrane::Engine {

// Hands the points of a traversal to the host. Beside engine_links.cpp, the one file here that calls a later folder.

namespace {

void appendPoints(PointCloudTraversalData& batch, const VoxelContainer& block, std::span<const std::uint32_t> indices) {
    const VqVector3d& minimum = block.getSVOBound().getMin();
    const VqTransform& transform = block.getTree()->getTransform();
    if (block.isLidarData()) {
        const auto points = block.points<VoxelLidarPoint>();
        for (const std::uint32_t index : indices)
            batch.appendLidarPoint(&points[index], minimum, transform);
    } else {
        const auto points = block.points<VoxelTerrestialPoint>();
        for (const std::uint32_t index : indices)
            batch.appendTerrestialPoint(&points[index], minimum, transform, block.getSegmentId(index));
    }
}

} // namespace

VqCode VoxelTreeRunTime::getPointDataTraversal(VqIPointCloudData*& data, unsigned maxCount, unsigned& count,
                                               int level) {
    // A null `data` is accepted, since dynamic_cast of null gives null. An object of any other
    // class is refused before the traversal state is touched.
    auto* earlier = dynamic_cast<PointCloudTraversalData*>(data);
    if (data && !earlier)
        return VqCode::Failure;

    const Traversal start = m_traversal;
    try {
        auto batch = std::make_unique<PointCloudTraversalData>(this, m_traversal.attributes);
        batch->reserve(pointsAheadOfTraversal(level, maxCount));
        const VqCode code =
            getPointsTraversalInternal(maxCount, count, level, [&](const VoxelContainer& block, auto taken) {
                appendPoints(*batch, block, taken);
            });
        if (code != VqCode::Success)
            return code;
        // After a merge `batch` still owns the new object and frees it on return. Only release()
        // passes ownership to the caller.
        if (earlier)
            earlier->combineTraversalData(batch.get());
        else
            data = batch.release();
        return VqCode::Success;
    } catch (const std::bad_alloc&) {
        // The traversal may have moved on before the allocation failed. Going back to the copy
        // lets a repeated call start from the same place.
        m_traversal = start;
        count = 0;
        return VqCode::OutOfMemory;
    }
}

} // namespace Calvenor::Vistrane::Engine
