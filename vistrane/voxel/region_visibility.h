#pragma once

#include <vistrane/voxel/region_word.h>

#include <bitset>
#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class PointRegionManager;
class VoxelContainer;
class VoxelTreeRunTime;
class VqEngineState;

/// Which regions show their points, looked up once so that a loop over points need not ask the region manager.
///
/// The deleted region never shows. A removed user region follows the unassigned one, and a value that names no
/// region shows.
class RegionVisibility {
public:
    /// Without an engine state only the deleted region is hidden.
    explicit RegionVisibility(const VqEngineState* state);

    bool isShown(std::uint8_t region) const { return !m_hidden[region % layerValueCount]; }
    /// The same, as if the unassigned region were always visible.
    bool isShownWithUnassigned(std::uint8_t region) const {
        return isShown(region) || m_countsAsUnassigned[region % layerValueCount];
    }

    // Single questions, which need no table. A null region manager hides nothing but the deleted region.

    static bool isRegionVisible(std::uint8_t region, const PointRegionManager* regions);
    /// False when the scan is hidden, wholly clipped, or wholly in a hidden region.
    static bool isScanVisible(const VoxelTreeRunTime* scan, const PointRegionManager* regions, bool ignoreRegions);
    /// False when the block is wholly clipped or wholly in a hidden region. Its points may still be hidden one by one.
    static bool isVoxelRegionVisible(const VoxelContainer& block, const PointRegionManager* regions);
    /// True when the block is not clipped at all and is wholly in one region, which is shown.
    static bool isWholeVoxelVisible(const VoxelContainer& block, const PointRegionManager* regions);

private:
    std::bitset<layerValueCount> m_hidden;
    std::bitset<layerValueCount> m_countsAsUnassigned;
};

} // namespace Calvenor::Vistrane::Engine
