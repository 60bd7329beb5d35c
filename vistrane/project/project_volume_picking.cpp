// Whether a volume touches the project: its bounds, a scan, a block or a point.

#include <vistrane/platform/filters/select_filter.h>
#include <vistrane/project/placed_block.h>
#include <vistrane/project/point_cloud_project.h>

#include <optional>

namespace Calvenor::Vistrane::Engine {
namespace {

using Level = PointCloudProject::POINTCLOUD_SELECTION_LEVEL;

/// The answer that a box at `stage` gives; none when what it holds has to be looked at.
std::optional<bool> verdict(FilterResult result, Level stage, Level wanted) {
    // For a box that is only cut, the answer depends on the stage: at the block stage it is true
    // when blocks are wanted, and none when points are wanted, so the caller goes on to the
    // points.
    if (result == FilterResult::Outside)
        return false;
    if (result == FilterResult::Inside || stage == wanted)
        return true;
    return std::nullopt;
}

/// What `filter` says of a box, except that a box which one of the project's own filters excludes is outside.
FilterResult checkUncropped(const PointCloudProject& project, const VqSpatialFilter& filter, const VqBox& box) {
    // One excluding filter is enough. A box that a filter merely cuts passes on to the volume's
    // own test.
    const auto excludes = [&](const auto& entry) { return entry.second->checkBox(box) == FilterResult::Outside; };
    if (box.isEmpty() || std::ranges::any_of(project.getSpatialFilters(), excludes))
        return FilterResult::Outside;
    return filter.checkBox(box);
}

/// The result of the first shown scan that is not outside.
FilterResult checkScans(const PointCloudProject& project, const VqSpatialFilter& filter) {
    for (const VoxelTreeRunTime* scan : project.getAllScans()) {
        // The region is optional, and one without a value does not equal the deleted region, so a
        // scan that has no single region is still tested.
        if (!scan->isVisible() || scan->validRegion() == deletedRegion)
            continue;
        const FilterResult result = checkUncropped(project, filter, scan->getTransformedBounds());
        if (result != FilterResult::Outside)
            return result;
    }
    return FilterResult::Outside;
}

// Tests at most the first `count` points and stops at the first match. The inner lambda is generic
// because the type of the points depends on the block.
template <class Predicate>
bool anyOfFirstPoints(const VoxelContainer& container, std::uint32_t count, Predicate predicate) {
    const PlacedBlock block(container);
    return block.visitFirst(count, [&](auto points) {
        return std::ranges::any_of(points, [&](const auto& point) { return predicate(block, point); });
    });
}

bool touchesBlock(const VqSpatialFilter& filter, const VoxelContainer& container, std::uint32_t count, Level level) {
    // The scan's own filters take the block's bound in the scan's frame, while the volume below is
    // tested against the transformed bound.
    if (container.inheritedRegion() == deletedRegion ||
        container.getTree()->testVoxelOnFilters(container.getSVOBound()) == FilterResult::Outside)
        return false;
    if (const auto answer = verdict(filter.checkBox(container.getVantrelTransformedSVOBound()), Level::Block, level))
        return *answer;
    // Reached only when the volume cuts the block. One point is enough, but that same point must
    // pass all three tests: not deleted, not outside the volume, and let through by the scan's
    // filters.
    return level == Level::Point &&
           anyOfFirstPoints(container, count, [&](const PlacedBlock& block, const auto& point) {
               return block.region(point) != deletedRegion &&
                      filter.checkPoint(block.position(point)) != FilterResult::Outside &&
                      block.passesScanFilters(point);
           });
}

/// `regions` is null where they are to be ignored.
FilterResult intersectWithVoxel(const VqSelectFilter& inScanFrame, const VoxelContainer& block,
                                const RegionVisibility* regions) {
    // A block without a single region cannot be ruled out here; its points are then judged one by
    // one if the box is cut.
    if (const auto region = block.inheritedRegion(); regions && region && !regions->isShown(*region))
        return FilterResult::Outside;
    return inScanFrame.checkBox(block.getSVOBound());
}

} // namespace

// Goes from coarse to fine and stops at the first stage that can answer, so blocks are visited
// only when both the project's bounds and a scan are cut and a finer level is wanted.
bool PointCloudProject::getIntersection(const VqSpatialFilter& filter, Level level,
                                        const std::vector<ScanContainerID>& visible, int viewIndex) const {
    if (const auto answer = verdict(checkUncropped(*this, filter, m_boundingBox), Level::Project, level))
        return *answer;
    if (const auto answer = verdict(checkScans(*this, filter), Level::Scan, level))
        return *answer;
    return std::ranges::any_of(visible, [&](const ScanContainerID& entry) {
        const VoxelContainer* block = findContainer(entry);
        // Blocks with nothing in memory for this view cannot touch the volume.
        const std::uint32_t available = entry.recordOrEmpty(viewIndex).m_availablePoints;
        return block && available > 0 && touchesBlock(filter, *block, available, level);
    });
}

bool PointCloudProject::getIntersectionWithSelection(const VqSelectFilter& filter, Level level,
                                                     const std::vector<ScanContainerID>& visible, int viewIndex) const {
    const bool lightWeight = m_lightWeight;
    const RegionVisibility regions(lightWeight ? nullptr : m_world);
    // Remembers the scan of the previous entry, so the filter is transformed once for a run of
    // blocks from one scan instead of once for each block.
    const VoxelTreeRunTime* scan = nullptr;
    VqSharedPtr<VqSelectFilter> inScanFrame;
    // Captures the filter by reference and so uses the one for the scan being visited. Points are
    // compared in the scan's frame, which spares transforming each of them.
    const auto isSelected = [&](const PlacedBlock& block, const auto& point) {
        return block.isShown(point, regions) &&
               inScanFrame->checkPoint(block.scanPosition(point)) != FilterResult::Outside;
    };

    return std::ranges::any_of(visible, [&](const ScanContainerID& entry) {
        const VoxelContainer* block = findContainer(entry);
        // Uses the delivered count, not the available one, so points that the host was never
        // handed cannot be picked.
        const std::uint32_t delivered = entry.recordOrEmpty(viewIndex).m_deliveredPoints;
        if (!block || delivered == 0)
            return false;
        // The remembered scan starts out null, so the filter is made at the first block that has a
        // tree.
        if (block->getTree() != scan) {
            scan = block->getTree();
            inScanFrame = filter.inScanFrame(scan->getTransform());
        }
        const FilterResult result = intersectWithVoxel(*inScanFrame, *block, lightWeight ? nullptr : &regions);
        // Only a cut block at point level needs its points tested. One wholly inside is accepted
        // as it is, and at coarser levels a cut block is enough.
        if (result == FilterResult::Intersects && level == Level::Point)
            return anyOfFirstPoints(*block, delivered, isSelected);
        return result != FilterResult::Outside;
    });
}

} // namespace Calvenor::Vistrane::Engine
