#pragma once

#include <vistrane/filter/limit_box_filter.h>
#include <vistrane/voxel/region_visibility.h>

namespace Calvenor::Vistrane::Engine {

class PointCloudProject;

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
