#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// How much of a scan or a block is clipped away.
enum class ClipFlag : std::uint32_t {
    Clipped = 0, ///< No point is shown.
    NotClipped = 1,
    PartlyClipped = 2, ///< The points carry their own clipped bits.
};

/// What is left when both clips apply.
constexpr ClipFlag combineClipFlags(ClipFlag a, ClipFlag b) {
    if (a == ClipFlag::Clipped || b == ClipFlag::Clipped)
        return ClipFlag::Clipped;
    if (a == ClipFlag::PartlyClipped || b == ClipFlag::PartlyClipped)
        return ClipFlag::PartlyClipped;
    return ClipFlag::NotClipped;
}

} // namespace Calvenor::Vistrane::Engine
