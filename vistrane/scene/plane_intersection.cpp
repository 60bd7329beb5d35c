/*
 * Has the geometry kernel intersect the line and the plane, and converts the result back. The
 * kernel writes to a local point, so `hit` changes only on success.
 */
#include <vistrane/scene/plane_intersection.h>

#include <vistrane/geometry/line.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/kernel_conversions.h>

namespace Calvenor::Vistrane::Engine {

bool intersectLineWithPlane(const VqVector3d& origin, const VqVector3d& direction, const XoGePlane& plane,
                            VqVector3d& hit) {
    XoGePoint3d point;
    if (!plane.intersectWith(XoGeLine3d(toXoGePoint(origin), toXoGeVector(direction)), point))
        return false;
    hit = toVqVector(point);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
