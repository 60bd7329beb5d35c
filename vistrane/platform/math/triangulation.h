#pragma once

#include <vistrane/platform/math/vector.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Foundation::VqMeshUtilities {

/// Cuts a polygon into counter-clockwise triangles, three consecutive points each, which replace what `points` held.
/// The polygon may be concave, of either winding, and may cross itself: what it encloses an odd number of times is
/// inside. False, with no points, for fewer than three vertices or one that is not finite.
bool getTesselationPoints(std::span<const VqVector2d> vertices, std::vector<VqVector2d>& points);

} // namespace Calvenor::Vistrane::Foundation::VqMeshUtilities
