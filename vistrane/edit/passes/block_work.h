#pragma once

#include <vistrane/platform/threads/parallel.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>

// What the editing passes share when they work through a scan's blocks and a block's points.

namespace Calvenor::Vistrane::Engine {

/// Calls `work(block)` on all cores, once for each block.
template <class Work>
void forEachBlock(const VoxelTreeRunTime& scan, Work work) {
    const std::vector<VoxelContainer*>& blocks = scan.getVoxelContainerList();
    parallelForEach(blocks.size(), [&](std::size_t index) { work(*blocks[index]); });
}

/// Calls `work(point, index)` for each loaded point from `first` on; on several cores if the block is large.
/// The caller holds the buffer mutex.
template <class Work>
void forEachPoint(VoxelContainer& block, std::size_t first, Work work) {
    constexpr std::size_t pointsWorthATask = 16384;
    block.visitPoints([&](auto points) {
        parallelFor(points.size() - std::min(first, points.size()), pointsWorthATask,
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t index = first + begin; index < first + end; ++index)
                            work(points[index], index);
                    });
    });
}

inline std::size_t loadedCount(const VoxelContainer& block) {
    return block.visitPoints([](auto points) { return points.size(); });
}

/// Takes the block's buffer mutex, unless the caller holds it already.
inline std::unique_lock<VqMutex> lockBuffer(const VoxelContainer& block, bool lock = true) {
    return lock ? std::unique_lock(block.getBufferMutex()) : std::unique_lock<VqMutex>();
}

/// Filtered and clipped points take no part in a selection.
template <LoadedPoint Point>
bool isEditable(const Point& point) {
    return !point.isFiltered() && !point.isClipped();
}

/// Whether the scan or block is wholly in the temporary selection or wholly out of it; nothing when it is mixed.
inline std::optional<bool> validSelection(const RegionWord& state) {
    return state.isInTempSelectionFlagValid() ? std::optional(state.getIsInTempSelection()) : std::nullopt;
}

/// The same for a block whose scan may decide for it.
inline std::optional<bool> inheritedSelection(const VoxelContainer& block) {
    const auto ofScan = validSelection(*block.getTree());
    return ofScan ? ofScan : validSelection(block);
}

/// The box by which a block is tested: its cell, cut down to the bounds of its scan.
inline VqBox testedBox(const VoxelContainer& block, const VqBox& scanBounds) {
    const VqBox cell = block.getVantrelTransformedSVOBound();
    return cell.intersectWith(scanBounds) ? cell.getIntersection(scanBounds) : cell;
}

/// Gives the positions of one block's points in the global frame.
class PointLocator {
public:
    explicit PointLocator(const VoxelContainer& block)
        : m_cellMinimum(block.getSVOBound().getMin()), m_toGlobal(block.getTree()->getTransform()) {}

    template <LoadedPoint Point>
    VqVector3d operator()(const Point& point) const {
        return m_toGlobal * RawPointConverter::rawPointToScanCoord(m_cellMinimum, point);
    }

private:
    VqVector3d m_cellMinimum;
    VqTransform m_toGlobal;
};

/// Notes which points a loop gave a layer value, so that the block's layer cache takes them under one lock afterwards.
/// The caller holds the buffer mutex throughout.
class LayerCacheUpdate {
public:
    explicit LayerCacheUpdate(VoxelContainer& block, std::size_t first = 0);

    /// Tasks may note different points at once.
    void note(std::size_t index) {
        if (!m_noted.empty())
            m_noted[index - m_first] = true;
    }
    void store() const;

private:
    VoxelContainer& m_block;
    std::size_t m_first;
    std::vector<std::uint8_t> m_noted; ///< Empty without an active cache.
};

// A push-down copies a uniform state one level down and marks it invalid, so that no point's state changes and a
// finer pass can then change part of it. For a block the caller holds the buffer mutex.

void pushRegionToBlocks(VoxelTreeRunTime& scan);
void setScanInTempSelectionFlagInvalid(VoxelTreeRunTime& scan);
void pushRegionToPoints(VoxelContainer& block);
void setVoxelInTempSelectionFlagInvalid(VoxelContainer& block);

} // namespace Calvenor::Vistrane::Engine
