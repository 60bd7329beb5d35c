#pragma once

#include <vistrane/platform/math/vector.h>

#include <vector>

namespace support {

using namespace Calvenor::Vistrane::Foundation;

/// The corners of a polygon, in either direction.
using Outline = std::vector<VqVector2d>;

/// By the even-odd rule, and independently of the engine's triangulation.
inline bool encloses(const Outline& outline, const VqVector2d& point) {
    bool inside = false;
    VqVector2d from = outline.back();
    for (const VqVector2d& to : outline) {
        if ((from.y > point.y) != (to.y > point.y))
            inside ^= point.x < from.x + (point.y - from.y) / (to.y - from.y) * (to.x - from.x);
        from = to;
    }
    return inside;
}

} // namespace support
