#pragma once

#include <vistrane/edit/tools/point_select.h>

namespace Calvenor::Vistrane::Engine {

/// False only when the two tools certainly share no point. A commit relies on this to spare locked regions.
bool mayOverlap(const alPointSelect& a, const alPointSelect& b);

/// Whether `tool` is of a kind whose `intersects` takes any other: the multi-plane, octree and multi-point tools.
bool decidesIntersectionItself(const alPointSelect* tool);

} // namespace Calvenor::Vistrane::Engine
