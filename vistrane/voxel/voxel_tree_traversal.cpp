/*
 * Walks a scan's blocks in order and hands out the points that are shown, in portions of limited
 * size. The position is kept in m_traversal between calls: begin sets it up, each read continues
 * where the last one stopped, and end releases the block the walk stands on. Counting uses the
 * same walk without a sink, so it moves the position too.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/region_visibility.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace Calvenor::Vistrane::Engine {

namespace {

int levelToWalk(const VoxelContainer& block, int level) {
    // The lower bound is applied last, so the result is at least 1 even for a block with no
    // levels. For a block with 5 levels, 9 becomes 5 and 0 becomes 1.
    return std::max(1, std::min(level, block.getLevelCount()));
}

/// The caller holds the buffer mutex.
bool loadForWalk(VoxelContainer& block, int level, VqMemoryMapFile& file) {
    // The disk mutex is taken inside the buffer mutex; code that needs both must keep this order
    // or risk a deadlock.
    const std::scoped_lock lock(block.getDiskMutex());
    return block.loadLevel(level, &file, false);
}

/// Goes through a block's points of `level` from `next` on until it has found `wanted` that are shown, and leaves
/// `next` after the last one it looked at. `filter` is null when the block needs no test of single points.
std::vector<std::uint32_t> takeShownPoints(const VoxelContainer& block, int level, int& next, unsigned wanted,
                                           const RegionVisibility& regions, const VqSpatialFilter* filter) {
    // A region inherited by the block takes the place of each point's own layer.
    const auto inherited = block.inheritedRegion();
    const VqVector3d minimum = block.getSVOBound().getMin();
    const VqTransform transform = block.getTree()->getTransform();
    const auto isShown = [&](const auto& point) {
        if (point.isClipped() || point.isFiltered() || !regions.isShown(inherited.value_or(point.getLayerInfo())))
            return false;
        return !filter || filter->checkPoint(transform * RawPointConverter::rawPointToScanCoord(minimum, point)) !=
                              FilterResult::Outside;
    };

    std::vector<std::uint32_t> taken;
    block.visitPoints([&](auto points) {
        // A view may have loaded finer levels than the walk asks for.
        const auto end = static_cast<int>(std::min<std::size_t>(block.getCumulativeCount(level), points.size()));
        // The position may already lie past the end if this call asks for a coarser level than the
        // last, hence the floor of 0. Taking the minimum keeps an unlimited request from reserving
        // billions of entries.
        taken.reserve(std::min<unsigned>(wanted, std::max(end - next, 0)));
        for (; next < end && taken.size() < wanted; ++next)
            if (isShown(points[next]))
                taken.push_back(next);
    });
    return taken;
}

} // namespace

void VoxelTreeRunTime::beginPointDataTraversal(RequireType attributes, VqSpatialFilter* filter) {
    // The filter is kept as a plain pointer and used by later reads, so it must outlive the
    // traversal.
    m_traversal = {.attributes = attributes, .filter = filter};
}

void VoxelTreeRunTime::resetTraversal() {
    m_traversal.block = 0;
    m_traversal.point = 0;
}

void VoxelTreeRunTime::endPointDataTraversal() {
    if (VoxelContainer* block = getVoxelContainerAt(m_traversal.block)) {
        const std::scoped_lock lock(block->getBufferMutex());
        block->releasePoints();
    }
}

// Gives an upper bound: the current block counts in full, and hidden or filtered points count too.
// With blocks of 400, 500 and 300 points and a limit of 800, it stops after the second and returns
// 800.
std::uint64_t VoxelTreeRunTime::pointsAheadOfTraversal(int level, std::uint64_t limit) const {
    std::uint64_t points = 0;
    for (int index = m_traversal.block; index < getAmountOfVoxelContainers() && points < limit; ++index)
        points += m_blockList[index]->getCumulativeCount(levelToWalk(*m_blockList[index], level));
    return std::min(points, limit);
}

VqCode VoxelTreeRunTime::getPointCountTraversal(unsigned& count, int level) {
    if (!RegionVisibility::isScanVisible(this, EngineLinks::regionManager(m_engineState), false)) {
        count = 0;
        return VqCode::Success;
    }
    return getPointsTraversalInternal(std::numeric_limits<unsigned>::max(), count, level, {});
}

VqCode VoxelTreeRunTime::getPointsTraversalInternal(unsigned maxCount, unsigned& count, int level,
                                                    const TraversalSink& sink) {
    VqMemoryMapFile file(m_fileName);
    if (!file.createFileHandleOnlyRead() || !findChunk(ChunkId::NodeData)) {
        resetTraversal();
        return VqCode::Failure;
    }

    const PointRegionManager* regionManager = EngineLinks::regionManager(m_engineState);
    const RegionVisibility regions(m_engineState);
    // Kept so that a failed load can put the position back to where this call began.
    const Traversal start = m_traversal;
    Traversal& walk = m_traversal;
    count = 0;
    for (; walk.block < getAmountOfVoxelContainers(); ++walk.block, walk.point = 0) {
        VoxelContainer& block = *m_blockList[walk.block];
        if (!RegionVisibility::isVoxelRegionVisible(block, regionManager))
            continue;
        // Reached with a full count only if maxCount is 0, as a filled portion leaves the loop
        // further down.
        if (count >= maxCount)
            break;
        const FilterResult overlap =
            walk.filter ? walk.filter->checkBox(block.getVantrelTransformedSVOBound()) : FilterResult::Inside;
        if (overlap == FilterResult::Outside)
            continue;

        // Loading and reading are one hold of the mutex, or the worker could free the points in between.
        const std::scoped_lock lock(block.getBufferMutex());
        const int blockLevel = levelToWalk(block, level);
        if (!loadForWalk(block, blockLevel, file)) {
            walk = start;
            count = 0;
            return VqCode::Failure;
        }
        // Single points are tested only in a block that the filter cuts through; one wholly inside
        // needs no test.
        const auto taken = takeShownPoints(block, blockLevel, walk.point, maxCount - count, regions,
                                           overlap == FilterResult::Intersects ? walk.filter : nullptr);
        // The sink runs under the buffer mutex, while the indices still refer to loaded points.
        if (sink)
            sink(block, taken);
        count += static_cast<unsigned>(taken.size());
        // Leaving here skips the loop's increment and the release, so the next call resumes in
        // this block at walk.point. With maxCount 1000 and 700 points from the first block, the
        // second gives at most 300.
        if (count >= maxCount)
            break;
        block.releasePoints();
    }
    return VqCode::Success;
}

} // namespace Calvenor::Vistrane::Engine
