#pragma once

// How a stored position and a stored normal become what the host receives: `BlockPlacement` places and turns them.

#include <vistrane/project/placed_block.h>

namespace Calvenor::Vistrane::Engine {

/// Stands in for the normals of a scan that has none.
inline constexpr VqVector3d upwardNormal{0, 0, 1};

} // namespace Calvenor::Vistrane::Engine
