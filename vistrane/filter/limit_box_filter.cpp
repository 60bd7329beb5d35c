/*
 * Tests points and boxes against the limit box, which wins over the planes if both are filled.
 */
#include <vistrane/filter/limit_box_filter.h>

#include <vistrane/filter/multi_plane_filter.h>

namespace Calvenor::Vistrane::Data {

FilterResult VqLimitBoxFilter::checkPoint(const VqVector3d& point) const {
    if (box)
        return insideIf(box->contains(point));
    return planes ? planes->checkPoint(point) : FilterResult::Inside;
}

FilterResult VqLimitBoxFilter::checkBound(const VqBox& bounds) const {
    if (!box)
        return planes ? planes->checkBox(bounds) : FilterResult::Inside;
    if (!box->intersectWith(bounds))
        return FilterResult::Outside;
    // The boxes meet here. On each axis, a limit of 0 to 10 gives Intersects for 8 to 12 and
    // Inside for 2 to 5.
    return box->contains(bounds) ? FilterResult::Inside : FilterResult::Intersects;
}

} // namespace Calvenor::Vistrane::Data
