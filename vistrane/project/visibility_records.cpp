/*
 * Fills the record of a point found under a pixel, either in one call or with the three indices
 * set separately through setIdInfo.
 */
#include <vistrane/project/visibility_records.h>

namespace Calvenor::Vistrane::Engine {

void IntersectionPixelInformation::set(int x, int y, bool hit, double depth, int scan, int container, int point,
                                       const VqVector3d& position, const VqVector3d& normal, const VqVector4ub& color) {
    set(x, y, hit, depth, position, normal, color);
    // The shorter overload leaves the indices alone, so they are set here; otherwise a reused
    // record would keep those of an earlier point.
    setIdInfo(scan, container, point);
}

void IntersectionPixelInformation::set(int x, int y, bool hit, double depth, const VqVector3d& position,
                                       const VqVector3d& normal, const VqVector4ub& color) {
    m_x = x;
    m_y = y;
    m_hit = hit;
    m_depth = depth;
    m_position = position;
    m_normal = normal;
    m_color = color;
}

void IntersectionPixelInformation::setIdInfo(int scan, int container, int point) {
    m_scanIndex = scan;
    m_containerIndex = container;
    m_pointIndex = point;
}

} // namespace Calvenor::Vistrane::Engine
