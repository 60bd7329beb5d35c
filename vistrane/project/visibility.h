#pragma once

// Whether a region, a scan or a block is shown. A null region manager hides nothing but the deleted points.

#include <vistrane/filter/limit_box_filter.h>

#include <array>
#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class PointCloudProject;
class PointRegionManager;
class VoxelContainer;
class VoxelTreeRunTime;

class RegionVisibility {
public:
    /// The deletion region is never shown; a removed region follows the unassigned one; an unknown one is shown.
    static bool isRegionVisible(std::uint8_t region, const PointRegionManager* regions);
    /// False when the scan is hidden, wholly clipped, or wholly in a hidden region.
    static bool isScanVisible(const VoxelTreeRunTime* scan, const PointRegionManager* regions, bool ignoreRegions);
    /// False when the block is wholly clipped or wholly in a hidden region. Its points may still be hidden one by one.
    static bool isVoxelRegionVisible(const VoxelContainer& block, const PointRegionManager* regions);
    /// True when the block is not clipped at all and is wholly in one region, which is shown.
    static bool isWholeVoxelVisible(const VoxelContainer& block, const PointRegionManager* regions);
};

/// Regions, limit box and spatial filters together. `partly` is false when no point need be tested against the limit
/// box; a scan reports true without a built limit box, a block false. Without a project everything is visible.
class VqPointVisibilityCheck {
public:
    static bool isScanVisible(const PointCloudProject* project, const PointRegionManager* regions,
                              const VoxelTreeRunTime* scan, const VqLimitBoxFilter* limitBox, bool& partly);
    static bool isVoxelVisible(const PointCloudProject* project, const PointRegionManager* regions,
                               const VoxelContainer* block, const VqLimitBoxFilter* limitBox, bool& partly);
};

} // namespace Calvenor::Vistrane::Engine
