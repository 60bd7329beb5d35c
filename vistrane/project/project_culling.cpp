// Which blocks the views see, at which levels, and how those are lowered to keep a limit.

#include <vistrane/platform/math/math.h>
#include <vistrane/platform/services/timer.h>
#include <vistrane/project/level_of_detail.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/scan_transformation.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using Entries = std::vector<ScanContainerID>;

// The 64-bit type carries over to integer products: a limit of 5,000 million is 5,000,000,000,
// more than 32 bits can hold.
constexpr std::uint64_t million = 1'000'000;

// The position is read before the push, so it equals the index the entry is about to get: with
// five entries listed, the block is given 5. Inserting or removing entries later would make the
// stored positions stale.
void appendAndStamp(Entries& visible, ScanContainerID entry, VoxelContainer& block, double now) {
    block.setLastUse(now);
    block.setListPosition(static_cast<int>(visible.size()));
    visible.push_back(std::move(entry));
}

/// What a view would want if all its levels were lower by `reduction`.
std::uint64_t wantedPoints(const PointCloudProject& project, const Entries& visible, int view, int reduction = 0) {
    // The sum is 64 bits wide because many blocks add up. The level handed to getCumulativeCount
    // can fall below zero, as when a record at level 3 is tried with a reduction of 5. Entries
    // whose block is not found add nothing.
    std::uint64_t total = 0;
    for (const ScanContainerID& entry : visible) {
        if (const VoxelContainer* block = project.findContainer(entry))
            total += block->getCumulativeCount(entry.recordOrEmpty(view).m_lod - reduction);
    }
    return total;
}

// The outcome of one lowering pass. The flag lets a caller that repeats passes stop once no record
// is above level 0, even if the points are still over its limit.
struct Lowered {
    std::uint64_t wantedPoints = 0;
    bool anyLevelLeft = false;
};

Lowered lowerLevels(const PointCloudProject& project, Entries& visible, int view, int reduction) {
    Lowered result;
    for (ScanContainerID& entry : visible) {
        const VoxelContainer* block = project.findContainer(entry);
        LodRecord* record = entry.findRecord(view);
        if (!block || !record)
            continue;
        setLevel(*record, *block, record->m_lod - reduction);
        // Read after setLevel, so that the sum reflects the new level and not the one before it.
        result.wantedPoints += record->m_wantedPoints;
        result.anyLevelLeft |= record->m_lod > 0;
    }
    return result;
}

/// Lowers by at least one level, and returns what the view then wants.
std::uint64_t lowerLevelsToLimit(const PointCloudProject& project, Entries& visible, int view, std::uint64_t limit) {
    // Callers come here only when the view is over its limit, so the first pass needs no test.
    // Every block drops by the same step, which keeps the differences between their levels. The
    // result can still exceed the limit when the levels run out first.
    Lowered lowered;
    do {
        lowered = lowerLevels(project, visible, view, 1);
    } while (lowered.wantedPoints > limit && lowered.anyLevelLeft);
    return lowered.wantedPoints;
}

/// A reduction that leaves at least `desiredCount` points, or 0. The bisection may stop one short of the largest.
int reductionFor(const PointCloudProject& project, const Entries& visible, int view, std::uint64_t desiredCount) {
    int low = 0;
    int high = LodRecord::maxLevel + 1;
    // Both bounds are inclusive. From low 2 and high 4, middle is 3; if that leaves enough points,
    // low becomes 3 and middle is 3 again. The gap is now 1, so the loop breaks and returns 3
    // without trying 4. Without that break it would never end, since middle rounds down to low. If
    // even a reduction of 0 leaves too few points, high drops below low and the answer stays 0.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (wantedPoints(project, visible, view, middle) < desiredCount)
            high = middle - 1;
        else if (high - low < 2)
            break;
        else
            low = middle;
    }
    return low;
}

} // namespace

// Appends to the list and does not clear it. When no scan passes, or when the occluder method has
// no target, the list stays as it came.
void PointCloudProject::doFrustumCullingAndLODDetermination(Entries& visible) {
    std::vector<PointCloudInformation> scans;
    if (doPerformFrustumCulling(scans) == 0)
        return;
    if (m_cullMethod == POINTCLOUD_CULL_METHOD::Frustum)
        getVisibleNodesFromScans(scans, visible);
    else if (m_cullMethod == POINTCLOUD_CULL_METHOD::Occluders && m_occluderTarget)
        cullUsingOccluderData(scans, visible);
}

void PointCloudProject::doFrustumCullingAndLODDetermination(Entries& visible, int desiredCount) {
    doFrustumCullingAndLODDetermination(visible);
    // Runs after any load limit has been applied, so it can only lower the levels further. A count
    // of zero or less turns this step off.
    if (desiredCount > 0)
        updateLODsForDesiredCount(visible, desiredCount);
}

int PointCloudProject::doPerformFrustumCulling(std::vector<PointCloudInformation>& scans) {
    // Scratch space. Only the answer of computeViewLods counts here; the levels that matter are
    // computed later for each block.
    std::vector<LodRecord> levels;
    for (int index = 0; index < std::ssize(m_scans); ++index) {
        const VoxelTreeRunTime& scan = *m_scans[index];
        if (RegionVisibility::isScanVisible(&scan, regionManager(), m_lightWeight) &&
            computeViewLods(m_views, scan.getSvoBounds(), VqScanTransformation(scan), levels))
            scans.push_back({.m_scanIndex = index});
    }
    return static_cast<int>(scans.size());
}

int PointCloudProject::getVisibleNodesFromScans(const std::vector<PointCloudInformation>& scans, Entries& visible) {
    // An upper bound, as if every block of the listed scans were visible, so that the appends
    // below need not reallocate.
    std::size_t room = visible.size();
    for (const PointCloudInformation& listed : scans) {
        if (const VoxelTreeRunTime* scan = findScan(listed.m_scanIndex))
            room += scan->getVoxelContainerList().size();
    }
    visible.reserve(room);

    for (const PointCloudInformation& listed : scans)
        getVisibleNodesFromScan(listed.m_scanIndex, visible);
    // Waits until all scans are listed, because the limit applies to the sum over the whole list,
    // including entries the caller had put there before.
    applyLoadLimit(visible);
    return static_cast<int>(visible.size());
}

void PointCloudProject::getVisibleNodesFromScan(int scanIndex, Entries& visible) {
    const VoxelTreeRunTime* scan = findScan(scanIndex);
    if (!scan)
        return;
    // Taken once, so all blocks listed from this scan carry the same time of last use.
    const double now = getTimeSinceEpochinMilliSec();
    const VqScanTransformation toGlobal(*scan);
    const RegionVisibility regions(m_world);
    const bool obeysRegions = !m_lightWeight;

    std::vector<LodRecord> levels;
    for (VoxelContainer* block : scan->getVoxelContainerList()) {
        // The clip flag and the region are tested before the levels are computed, so hidden blocks
        // skip that work. The flag is also the source of the filter result stored with the entry.
        const ClipFlag clipFlag = block->getClipFlag();
        if (clipFlag == ClipFlag::Clipped)
            continue;
        if (const auto region = block->inheritedRegion(); obeysRegions && region && !regions.isShown(*region))
            continue;
        if (computeContainerLod(m_views, *block, toGlobal, levels))
            appendAndStamp(visible, {scanIndex, block->getIndex(), levels, filterResultFor(clipFlag)}, *block, now);
    }
}

// Unlike getVisibleNodesFromScan, this consults neither clip flags nor regions, stamps no block
// and applies no load limit.
void PointCloudProject::getVisibleNodes(int scanIndex, Entries& visible) const {
    const VoxelTreeRunTime* scan = findScan(scanIndex);
    if (!scan)
        return;
    const VqScanTransformation toGlobal(*scan);
    std::vector<LodRecord> levels;
    for (const VoxelContainer* block : scan->getVoxelContainerList()) {
        if (!computeContainerLod(m_views, *block, toGlobal, levels))
            continue;
        // Caps the level at what the block has: level 7 on a block with 5 levels becomes 5. Going
        // through setLevel keeps the record's wanted points in step with its level.
        for (LodRecord& record : levels)
            setLevel(record, *block, std::min<int>(record.m_lod, block->getLevelCount()));
        visible.push_back({scanIndex, block->getIndex(), levels});
    }
}

void PointCloudProject::calcLodForVoxelContainer(int scanIndex, int containerIndex, Entries& visible) {
    VoxelContainer* block = findContainer(scanIndex, containerIndex);
    if (!block || block->isClipFlag(ClipFlag::Clipped))
        return;
    const VoxelTreeRunTime& scan = *block->getTree();
    std::vector<LodRecord> levels;
    if (!computeContainerLod(m_views, *block, VqScanTransformation(scan), levels))
        return;
    // The filters are tested on the block's bounds here, not derived from its clip flag as in
    // getVisibleNodesFromScan, and only once some view is known to want the block.
    if (const FilterResult result = scan.testVoxelOnFilters(block->getSVOBound()); result != FilterResult::Outside)
        appendAndStamp(visible, {scanIndex, containerIndex, levels, result}, *block, getTimeSinceEpochinMilliSec());
}

unsigned PointCloudProject::getTotalPointCount(const alView& view, const Entries& visible) const {
    return VqMath::saturate<unsigned>(wantedPoints(*this, visible, getViewIndex(view)));
}

// Changes the list only when the total is over the limit and the view has an index that is not
// negative. Otherwise the caller's total comes back, converted to int.
int PointCloudProject::reducePointCloudLoad(unsigned total, const alView& view, Entries& visible) {
    const std::uint64_t limit = m_maxPointsLoad * million;
    const int viewIndex = getViewIndex(view);
    const bool reduces = total > limit && viewIndex >= 0;
    return VqMath::saturate<int>(reduces ? lowerLevelsToLimit(*this, visible, viewIndex, limit) : total);
}

void PointCloudProject::applyLoadLimit(Entries& visible) {
    const std::uint64_t limit = m_maxPointsLoad * million;
    if (limit == 0)
        return;
    // Each view has its own record in an entry, so lowering one view leaves the levels of the
    // others alone.
    for (int view = 0; view < std::ssize(m_views); ++view) {
        // The records were just filled, so summing them spares a second walk through the blocks.
        std::uint64_t total = 0;
        for (const ScanContainerID& entry : visible)
            total += entry.recordOrEmpty(view).m_wantedPoints;
        if (total > limit)
            lowerLevelsToLimit(*this, visible, view, limit);
    }
}

// The reduction is worked out from the levels as they stand and then applied in a single pass.
// Views are handled separately, so each may get a different one.
void PointCloudProject::updateLODsForDesiredCount(Entries& visible, int desiredCount) {
    for (int view = 0; view < std::ssize(m_views); ++view)
        lowerLevels(*this, visible, view, reductionFor(*this, visible, view, desiredCount));
}

} // namespace Calvenor::Vistrane::Engine
