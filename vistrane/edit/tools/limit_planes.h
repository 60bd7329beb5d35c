#pragma once

#include <vistrane/filter/multi_plane_filter.h>

#include <array>
#include <optional>
#include <vector>

// A limit box as six planes with outward normals. Planes 0 and 1, 2 and 3, 4 and 5 are opposite faces.

namespace Calvenor::Vistrane::Engine {

class alLimitBox;

/// Bits 0, 1 and 2 of a corner's number choose the second face of the first, second and third pair.
using LimitCorners = std::array<VqVector3d, 8>;

/// The sides of a `VqBox` or a `VqOrientedBoundingBox`, in its own order.
template <class Box>
std::vector<XoGePlane> sidesOf(const Box& box) {
    std::vector<XoGePlane> sides(VqBox::sideCount);
    for (int side = 0; side < VqBox::sideCount; ++side)
        sides[side] = box.getSide(side);
    return sides;
}

/// Empty for a box without faces. A face whose corners lie in a line, as those across a box of no thickness do, takes
/// the box's axis as its normal, so that the planes of a box however thin read back.
std::vector<XoGePlane> facePlanesOf(const alLimitBox& box);
/// Nothing unless there are six planes that meet in eight corners.
std::optional<LimitCorners> cornersOf(const MultiPlaneFilter& limits);
std::vector<XoGePlane> facePlanesThrough(const LimitCorners& corners);
/// The origin when the planes form no box.
VqVector3d centerOf(const MultiPlaneFilter& limits);

} // namespace Calvenor::Vistrane::Engine
