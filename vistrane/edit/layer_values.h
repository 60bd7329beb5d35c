#pragma once

#include <vistrane/voxel/region_word.h>

namespace Calvenor::Vistrane::Engine {

inline constexpr int DEFAULT_LAYER = unassignedRegion;
inline constexpr int DELETION_LAYER = deletedRegion;
/// Carried by the tools of the temporary selection, never by a point.
inline constexpr int SELECTION_LAYER = temporarySelectionRegion;
/// Names no region.
inline constexpr int MAX_LAYERS = 64;

/// Whether points may carry `value` for a user region. The next value would mark them as deleted.
constexpr bool isUserRegionValue(int value) {
    return value > DEFAULT_LAYER && value < DELETION_LAYER;
}

/// Whether `value` is the unassigned region, a user region or the deletion region.
constexpr bool isPointLayerValue(int value) {
    return value >= DEFAULT_LAYER && value <= DELETION_LAYER;
}

} // namespace Calvenor::Vistrane::Engine
