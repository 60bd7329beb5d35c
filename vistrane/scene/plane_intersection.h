#pragma once

#include <vistrane/platform/math/vector.h>

class XoGePlane;

namespace Calvenor::Vistrane::Engine {

/// Where the unbounded line through `origin` meets the plane. False, leaving `hit` alone, when they are parallel.
bool intersectLineWithPlane(const VqVector3d& origin, const VqVector3d& direction, const XoGePlane& plane,
                            VqVector3d& hit);

} // namespace Calvenor::Vistrane::Engine
