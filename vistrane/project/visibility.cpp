/*
 * Decides what is shown by combining clip flags, regions, the limit box and the scans' spatial
 * filters. RegionVisibility answers from flags and regions alone; VqPointVisibilityCheck starts
 * from those answers and then tests bounds against the limit box and the filters, reporting
 * through `partly` whether points still need testing. The visible extents use the flags and
 * regions only. In light weight mode regions are ignored throughout the project-based checks.
 */
#include <vistrane/project/visibility.h>

#include <vistrane/edit/region_manager.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {
namespace {

// A limit box that is given but not built is treated like none.
bool isBuilt(const VqLimitBoxFilter* limitBox) {
    return limitBox && limitBox->built;
}

/// Clears `partly` when all of `bounds` is inside.
bool reachesInto(const VqLimitBoxFilter& limitBox, const VqBox& bounds, bool& partly) {
    const FilterResult result = limitBox.checkBound(bounds);
    // Written for a box outside as well, where it becomes true although the caller then rejects
    // the box.
    partly = result != FilterResult::Inside;
    return result != FilterResult::Outside;
}

} // namespace

bool RegionVisibility::isRegionVisible(std::uint8_t region, const PointRegionManager* regions) {
    if (region == deletedRegion)
        return false;
    // Without a manager, or for a value that has no layer, the region counts as visible.
    const alLayer* layer = regions ? regions->getLayerByValue(region) : nullptr;
    if (!layer)
        return true;
    // Points of a removed layer follow the setting for unassigned points.
    return layer->isLayerRemoved() ? regions->getUnassignedRegionVisible() : layer->getLayerVisible();
}

bool RegionVisibility::isScanVisible(const VoxelTreeRunTime* scan, const PointRegionManager* regions,
                                     bool ignoreRegions) {
    if (!scan || !scan->isVisible() || scan->isClipFlag(ClipFlag::Clipped))
        return false;
    // A scan without a single region passes here, and its blocks decide for themselves.
    const auto region = scan->validRegion();
    return ignoreRegions || !region || isRegionVisible(*region, regions);
}

bool RegionVisibility::isVoxelRegionVisible(const VoxelContainer& block, const PointRegionManager* regions) {
    const auto region = block.inheritedRegion();
    return !block.isClipFlag(ClipFlag::Clipped) && (!region || isRegionVisible(*region, regions));
}

// Stricter than isVoxelRegionVisible: the block must be marked as not clipped and must have a
// single region. A block of mixed regions can be visible there and still fail here.
bool RegionVisibility::isWholeVoxelVisible(const VoxelContainer& block, const PointRegionManager* regions) {
    const auto region = block.inheritedRegion();
    return block.isClipFlag(ClipFlag::NotClipped) && region && isRegionVisible(*region, regions);
}

bool VqPointVisibilityCheck::isScanVisible(const PointCloudProject* project, const PointRegionManager* regions,
                                           const VoxelTreeRunTime* scan, const VqLimitBoxFilter* limitBox,
                                           bool& partly) {
    // Set first so that it holds on each early return and when no limit box is built.
    partly = true;
    if (!project)
        return true;
    if (!RegionVisibility::isScanVisible(scan, regions, project->getLightWeight()))
        return false;
    if (isBuilt(limitBox) && !reachesInto(*limitBox, scan->getTransformedBounds(), partly))
        return false;
    // The filters belong to the scan and take its untransformed box, while the limit box above
    // takes the transformed one.
    return scan->testVoxelOnFilters(scan->getBoundingBox()) != FilterResult::Outside;
}

bool VqPointVisibilityCheck::isVoxelVisible(const PointCloudProject* project, const PointRegionManager* regions,
                                            const VoxelContainer* block, const VqLimitBoxFilter* limitBox,
                                            bool& partly) {
    partly = true;
    if (!project)
        return true;
    // Light weight mode skips the whole region check, and with it the block's clip flag.
    if (!block || (!project->getLightWeight() && !RegionVisibility::isVoxelRegionVisible(*block, regions)))
        return false;
    // Lowered only after the region check, so a block rejected above leaves it true. From here on
    // only a limit box that cuts the block raises it again.
    partly = false;
    if (isBuilt(limitBox) && !reachesInto(*limitBox, block->getVantrelTransformedSVOBound(), partly))
        return false;
    // A block without a tree has no filters to fail and is visible.
    return !block->getTree() || block->getTree()->testVoxelOnFilters(block->getSVOBound()) != FilterResult::Outside;
}

VqBox PointCloudProject::getVisibleVoxelExtents() const {
    const PointRegionManager* regions = regionManager();
    VqBox extents;
    for (const VoxelTreeRunTime* scan : m_scans) {
        if (!RegionVisibility::isScanVisible(scan, regions, m_lightWeight))
            continue;
        const VqBox scanBounds = scan->getTransformedBounds();
        // Blocks are clipped to their scan's bounds below, so a scan already covered cannot
        // enlarge the result and its blocks need no visit.
        if (extents.contains(scanBounds))
            continue;
        for (const VoxelContainer* block : scan->getVoxelContainerList()) {
            // The intersection keeps a block's box from reaching beyond the bounds of its scan.
            if (m_lightWeight || RegionVisibility::isVoxelRegionVisible(*block, regions))
                extents.updateBounds(scanBounds.getIntersection(block->getVantrelTransformedSVOBound()));
        }
    }
    return extents;
}

} // namespace Calvenor::Vistrane::Engine
