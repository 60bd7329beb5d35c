#pragma once

// What a preview draws and dumps of a block. For source files only.

#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <span>

namespace Calvenor::Vistrane::Engine {

/// The points of the chosen level, as far as they are loaded.
template <LoadedPoint Point>
std::span<const Point> chosenPoints(const VoxelRunTimeLod& choice) {
    const std::span<const Point> loaded = choice.container->points<Point>();
    return loaded.first(std::min<std::size_t>(loaded.size(), choice.container->getCumulativeCount(choice.level)));
}

/// The corner from which a block's raw coordinates count.
inline VqVector3f originOf(const VoxelRunTimeLod& choice) {
    return VqVector3f(choice.container->getSVOBound().getMin());
}

} // namespace Calvenor::Vistrane::Engine
