/*
 * Moves temporarily selected points to a layer, renumbers a layer and clears the selection. Work
 * starts at the highest level that can answer: a uniform scan or block is settled by changing its
 * own state, and only mixed ones are taken further down. Before single points change, the block's
 * uniform states are written into them under its buffer mutex. Point loops also keep the layer
 * cache in step with the new values.
 */
#include <vistrane/edit/passes/block_work.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/project/point_cloud_project.h>

#include <bitset>

// Changes to point state that ask no operation tree.

namespace Calvenor::Vistrane::Engine {
namespace {

using ValueSet = std::bitset<layerValueCount>;

/// The layer values whose points a commit to `target` would move.
ValueSet valuesGivingWayTo(int target, const PointRegionManager& regions) {
    ValueSet values;
    for (int value = 0; value < layerValueCount; ++value)
        values[value] = value != target && regions.isTakeable(value);
    return values;
}

/// Settles a scan or block without going below it, if that can be done. `region` is the one that holds for it.
bool commitWhole(RegionWord& state, std::uint8_t region, std::uint8_t target, const ValueSet& movable) {
    const auto selected = validSelection(state);
    // A mixed selection is an empty optional, which compares unequal to both `false` and `true`,
    // so it passes this test and the one for `true` below.
    if (selected == false)
        return true;
    if (!state.isRegionFlagValid())
        return false;
    // With region 3, target 5 and 3 movable, a wholly selected state becomes 5 at once. If 3 is
    // not movable, nothing changes, but the state is settled all the same.
    if (selected == true && movable[region])
        state.setRegionIndex(target);
    // A mixed selection is settled only if the region is the target already, as moving any part of
    // it would change nothing.
    return selected == true || region == target;
}

/// Gives `value` to the loaded points for which `isMoved(point, region)` holds. The caller holds the buffer mutex.
template <class Predicate>
void movePoints(VoxelContainer& block, std::uint8_t value, Predicate isMoved) {
    // A region that holds for the whole block takes precedence over the points' own layer values,
    // which count only where none is inherited.
    const auto inherited = block.inheritedRegion();
    LayerCacheUpdate cache(block);
    // The loop may run on several cores, so `isMoved` must not change anything that the tasks
    // share.
    forEachPoint(block, 0, [&](auto& point, std::size_t index) {
        if (isMoved(point, inherited.value_or(point.getLayerInfo()))) {
            point.setLayerInfo(value);
            cache.note(index);
        }
    });
    cache.store();

    // Points that are not loaded get their value from the trees when they arrive.
    if (const std::size_t loaded = loadedCount(block); loaded < static_cast<std::size_t>(block.getPointCount()))
        block.invalidatePointLayerCache(loaded, block.getPointCount());
}

void commitBlock(VoxelContainer& block, std::uint8_t target, const ValueSet& movable) {
    if (block.isClipFlag(ClipFlag::Clipped) || commitWhole(block, block.getInheritRegionIndex(), target, movable))
        return;
    const auto lock = lockBuffer(block);
    // Both states must be in the points before some of them change. If a block of region 3 is
    // partly selected, all its loaded points first get 3; then the selected, editable ones get the
    // target and the others still read 3.
    pushRegionToPoints(block);
    setVoxelInTempSelectionFlagInvalid(block);
    movePoints(block, target, [&](const auto& point, std::uint8_t region) {
        return isEditable(point) && point.getInTempSelection() && movable[region];
    });
}

void commitBlocks(VoxelTreeRunTime& scan, std::uint8_t target, const ValueSet& movable) {
    forEachBlock(scan, [&](VoxelContainer& block) { commitBlock(block, target, movable); });
}

bool isRenumbering(unsigned char from, unsigned char to) {
    // The deletion layer is refused as a source, so renumbering cannot bring deleted points back.
    return from != to && from != DELETION_LAYER && isPointLayerValue(to);
}

} // namespace

void alPointSelectionManager::changeTempFlagToRegionId(PointCloudProject& project, int value) {
    if (!isPointLayerValue(value))
        return;
    const auto target = static_cast<std::uint8_t>(value);
    const ValueSet movable = valuesGivingWayTo(target, m_regions);
    for (VoxelTreeRunTime* scan : project.getAllScans()) {
        // `commitWhole` can change the scan, so it has to stay behind the tests for clipped and
        // hidden scans.
        if (scan->isClipFlag(ClipFlag::Clipped) || !scan->isVisible() ||
            commitWhole(*scan, scan->getRegionIndex(), target, movable))
            continue;
        // The blocks are judged by their own states next, so they must take over the scan's
        // uniform region and selection first.
        pushRegionToBlocks(*scan);
        setScanInTempSelectionFlagInvalid(*scan);
        commitBlocks(*scan, target, movable);
    }
}

void alPointSelectionManager::changeTempFlagToRegionId(VoxelTreeRunTime* scan, unsigned char value) {
    if (scan && isPointLayerValue(value))
        commitBlocks(*scan, value, valuesGivingWayTo(value, m_regions));
}

void alPointSelectionManager::changeTempFlagToRegionId(VoxelContainer* container, unsigned char value) {
    if (container && isPointLayerValue(value))
        commitBlock(*container, value, valuesGivingWayTo(value, m_regions));
}

void alPointSelectionManager::changeRegionId_Project(PointCloudProject& project, unsigned char from, unsigned char to) {
    if (!isRenumbering(from, to))
        return;
    for (VoxelTreeRunTime* scan : project.getAllScans()) {
        // A scan of mixed regions has no single value to replace, so its blocks are searched; a
        // uniform one changes its own index and leaves the blocks alone.
        if (!scan->isRegionFlagValid())
            changeRegionId_Scan(scan, from, to);
        else if (scan->getRegionIndex() == from && m_regions.isTakeable(from))
            scan->setRegionIndex(to);
    }
}

void alPointSelectionManager::changeRegionId_Scan(VoxelTreeRunTime* scan, unsigned char from, unsigned char to) {
    if (!scan || !isRenumbering(from, to))
        return;
    const std::vector<int> stale{from};
    forEachBlock(*scan, [&](VoxelContainer& block) {
        block.invalidatePointLayerCache(stale);
        changeRegionId_Voxel(&block, from, to);
    });
    // Once each block is uniformly `to`, the scan takes the value itself, and later passes can
    // again settle it without visiting its blocks.
    if (std::ranges::all_of(scan->getVoxelContainerList(), [&](const VoxelContainer* block) {
            return block->isRegionFlagValid() && block->getInheritRegionIndex() == to;
        }))
        scan->setRegionIndex(to);
}

void alPointSelectionManager::changeRegionId_Voxel(VoxelContainer* container, unsigned char from, unsigned char to) {
    if (!container || !isRenumbering(from, to))
        return;
    // A uniform block needs neither the mutex nor its points: its index is replaced if it matches,
    // and any other value means that there is nothing to renumber.
    if (container->isRegionFlagValid()) {
        if (container->getInheritRegionIndex() == from)
            container->setRegionIndex(to);
        return;
    }
    const auto lock = lockBuffer(*container);
    movePoints(*container, to,
               [&](const auto& point, std::uint8_t region) { return !point.isFiltered() && region == from; });
}

void alPointSelectionManager::clearTempFlags(PointCloudProject& project) {
    for (VoxelTreeRunTime* scan : project.getAllScans()) {
        if (scan->isInTempSelectionFlagValid())
            scan->setIsInTempSelection(false);
        else
            clearTempFlags(scan);
    }
}

void alPointSelectionManager::clearTempFlags(VoxelTreeRunTime* scan) {
    if (!scan)
        return;
    // Only the block state is set, and the bits in the points stay as they were.
    // `setVoxelInTempSelectionFlagInvalid` overwrites them with the uniform value before a commit
    // reads them.
    for (VoxelContainer* block : scan->getVoxelContainerList())
        block->setIsInTempSelection(false);
}

} // namespace Calvenor::Vistrane::Engine
