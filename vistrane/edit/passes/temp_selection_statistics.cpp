/*
 * Works out which regions the temporary selection touches and whether a commit could take any of
 * its points. One way tests the selection's operation tree against scans, blocks and points; the
 * other reads the selection state already stored on them, so it is only as fresh as the pass that
 * wrote it. A scan or block with a uniform answer is settled at once, otherwise the question goes
 * down a level. The resulting bit masks become statistics on m_tempSelection, which are reset
 * first and get their overlap answer last.
 */
#include <vistrane/edit/passes/block_region.h>
#include <vistrane/edit/passes/block_work.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/services/region_config.h>
#include <vistrane/project/point_cloud_project.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

// Both ways of counting first find which layer values occur in the selection, and then judge each value once.

namespace Calvenor::Vistrane::Engine {
namespace {

/// Bit v is set when the selection holds a point of region v. Deleted points, and higher values, do not count.
using ValueMask = std::uint64_t;
// The highest value counted is DELETION_LAYER - 1, and its bit has to exist in the mask.
static_assert(DELETION_LAYER <= std::numeric_limits<ValueMask>::digits);

// Value 3 gives 1 << 3 = 8. The range test also guards the shift, which is undefined from the
// width of the mask on.
ValueMask maskOf(std::uint8_t value) {
    return value < DELETION_LAYER ? ValueMask{1} << value : 0;
}

bool isShown(const VoxelTreeRunTime& scan) {
    return !scan.isClipFlag(ClipFlag::Clipped) && scan.isVisible();
}

template <class ValuesOfBlock>
ValueMask valuesInBlocks(const VoxelTreeRunTime& scan, ValuesOfBlock valuesOf) {
    // Blocks can be visited on several threads, so their masks are merged by an atomic OR.
    std::atomic<ValueMask> found = 0;
    forEachBlock(scan, [&](const VoxelContainer& block) {
        if (!block.isClipFlag(ClipFlag::Clipped))
            found |= valuesOf(block);
    });
    return found;
}

template <class Predicate>
ValueMask valuesOfPoints(const VoxelContainer& block, Predicate isSelected) {
    const auto inherited = block.inheritedRegion();
    const auto lock = lockBuffer(block);
    return block.visitPoints([&](auto points) {
        ValueMask found = 0;
        for (const auto& point : points) {
            // While the block has a region to hand down, that one counts and not what the point
            // stores.
            const ValueMask value = maskOf(inherited.value_or(point.getLayerInfo()));
            // The cheap bit test comes first. With regions 1 and 2 found the mask is 6; another
            // point of region 2 gives 4 & ~6 = 0, so its position is not tested. A deleted point
            // has mask 0 and stops here as well.
            if ((value & ~found) != 0 && isEditable(point) && isSelected(point))
                found |= value;
        }
        return found;
    });
}

ValueMask valuesInside(const OperationTree& selection, const VoxelContainer& block) {
    const VqBox box = block.getVantrelTransformedSVOBound();
    const FilterResult whole = selection.checkVoxelContainer(box, &block);
    if (whole == FilterResult::Outside)
        return 0;
    if (const auto region = block.inheritedRegion(); region && whole == FilterResult::Inside)
        return maskOf(*region);
    // Reached when the selection crosses the block, or holds all of it but the points may differ
    // in region.
    const BlockRegion selected(selection, block, box);
    const PointLocator locate(block);
    return valuesOfPoints(block, [&](const auto& point) { return selected.contains(locate(point)); });
}

ValueMask valuesInside(const OperationTree& selection, const VoxelTreeRunTime& scan) {
    const FilterResult whole = selection.checkScan(scan.getTransformedBounds(), &scan);
    if (whole == FilterResult::Outside)
        return 0;
    if (const auto region = scan.validRegion(); region && whole == FilterResult::Inside)
        return maskOf(*region);
    return valuesInBlocks(scan, [&](const VoxelContainer& block) { return valuesInside(selection, block); });
}

ValueMask valuesFlagged(const VoxelContainer& block) {
    const auto selected = inheritedSelection(block);
    // An empty optional equals neither false nor true, so a block with no single selection state
    // passes on to the point visit.
    if (selected == false)
        return 0;
    const bool allSelected = selected == true;
    // Unless the block is marked NotClipped, some points may not be editable, and only the visit
    // can tell whether an editable one has this region.
    if (const auto region = block.inheritedRegion(); region && allSelected && block.isClipFlag(ClipFlag::NotClipped))
        return maskOf(*region);
    return valuesOfPoints(block, [&](const auto& point) { return allSelected || point.getInTempSelection(); });
}

ValueMask valuesFlagged(const VoxelTreeRunTime& scan) {
    const auto selected = validSelection(scan);
    if (selected == false)
        return 0;
    if (const auto region = scan.validRegion(); region && selected == true && scan.isClipFlag(ClipFlag::NotClipped))
        return maskOf(*region);
    return valuesInBlocks(scan, [](const VoxelContainer& block) { return valuesFlagged(block); });
}

/// When a commit can take the points of the unassigned region and of removed regions.
enum class UnassignedPoints { AlwaysTakeable, FollowTheirRegion };

void record(ValueMask values, const PointRegionManager& regions, UnassignedPoints unassigned,
            PointTempSelectionManger& statistics) {
    for (std::uint8_t value = 0; value < DELETION_LAYER; ++value) {
        const alLayer* region = regions.getLayerByValue(value);
        if ((values & maskOf(value)) == 0 || !region)
            continue;
        // A removed region is listed here too; noteOverlap disregards it later.
        if (value != DEFAULT_LAYER)
            statistics.addOverlayLayerIndices(value);
        const bool isUnassigned = value == DEFAULT_LAYER || region->isLayerRemoved();
        if (region->isTakeable() || (isUnassigned && unassigned == UnassignedPoints::AlwaysTakeable))
            statistics.setHasPointInTempSelection(true);
    }
}

void noteOverlap(const PointRegionManager& regions, PointTempSelectionManger& statistics) {
    // The order matters: isTakeable is false for a value without a region, so the pointer is
    // dereferenced only when there is one.
    statistics.setHasOverlapWithExistingLayers(std::ranges::any_of(statistics.getOverlapLayerIndices(), [&](int value) {
        return regions.isTakeable(value) && !regions.getLayerByValue(value)->isLayerRemoved();
    }));
}

} // namespace

bool alPointSelectionManager::computeTempSelectionStatistic(PointCloudProject& project) {
    if (VqRegionConfig::isReuseTempFlagEnabled()) {
        collectTempSelectionInfo(project);
    } else if (!m_tempSelection.isEmpty()) {
        m_tempSelection.resetStatisticInfo();
        // The masks of all shown scans are joined before recording, so a region spread over many
        // scans is judged once.
        ValueMask values = 0;
        for (const VoxelTreeRunTime* scan : project.getAllScans())
            if (isShown(*scan))
                values |= valuesInside(*m_tempSelection.getImpOperationTree(), *scan);
        record(values, m_regions, UnassignedPoints::AlwaysTakeable, m_tempSelection);
        noteOverlap(m_regions, m_tempSelection);
    }
    return true;
}

void alPointSelectionManager::collectTempSelectionInfo(PointCloudProject& project) {
    if (m_tempSelection.isEmpty())
        return;
    m_tempSelection.resetStatisticInfo();
    for (VoxelTreeRunTime* scan : project.getAllScans())
        if (isShown(*scan))
            collectTempSelectionInfo(scan);
    noteOverlap(m_regions, m_tempSelection);
}

// Adds to the statistics without resetting them or renewing the overlap answer; the project-wide
// overload does both around its loop, and it also skips the scans that are not shown.
void alPointSelectionManager::collectTempSelectionInfo(VoxelTreeRunTime* scan) {
    if (scan)
        record(valuesFlagged(*scan), m_regions, UnassignedPoints::FollowTheirRegion, m_tempSelection);
}

} // namespace Calvenor::Vistrane::Engine
