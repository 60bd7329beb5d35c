#pragma once

// How a block's levels are chosen and written into its records. For the project's own source files.

#include <vistrane/project/visibility_records.h>
#include <vistrane/scene/view.h>
#include <vistrane/voxel/voxel_container.h>

#include <algorithm>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Gives `records` one entry for each view, with that view's level for `box`, and answers whether any view sees it.
/// A view that throws gets level 1 and does not count as seeing.
bool computeViewLods(std::span<alView* const> views, const VqBox& box, const VqGenericTransformation& toGlobal,
                     std::vector<LodRecord>& records);

/// The same for a block, with the points of each level filled in. A block whose points fill only a small part of its
/// cell gets more levels, since its first ones hold next to nothing.
bool computeContainerLod(std::span<alView* const> views, const VoxelContainer& block,
                         const VqGenericTransformation& toGlobal, std::vector<LodRecord>& records);

/// How many points of `level` are in memory now.
inline std::uint32_t availablePoints(const VoxelContainer& block, int level) {
    const int loaded = block.getLoadedLevel();
    return level <= loaded || loaded >= 1 ? block.getCumulativeCount(std::min(level, loaded)) : 0;
}

/// Sets the level, held within 0 to `LodRecord::maxLevel`, and the wanted and available counts that follow from it.
inline void setLevel(LodRecord& record, const VoxelContainer& block, int level) {
    record.m_lod = static_cast<std::uint8_t>(std::clamp(level, 0, LodRecord::maxLevel));
    record.m_wantedPoints = block.getCumulativeCount(record.m_lod);
    record.m_availablePoints = availablePoints(block, record.m_lod);
}

/// What a list entry says of a block that is not wholly clipped.
inline FilterResult filterResultFor(ClipFlag flag) {
    return flag == ClipFlag::NotClipped ? FilterResult::Inside : FilterResult::Intersects;
}

} // namespace Calvenor::Vistrane::Engine
