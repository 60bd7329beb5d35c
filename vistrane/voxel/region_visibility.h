#pragma once

#include <vistrane/voxel/region_word.h>

#include <bitset>
#include <cstdint>

namespace Calvenor::Vistrane::Engine {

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

private:
    std::bitset<layerValueCount> m_hidden;
    std::bitset<layerValueCount> m_countsAsUnassigned;
};

} // namespace Calvenor::Vistrane::Engine
