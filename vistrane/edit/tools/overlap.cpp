#include <vistrane/edit/tools/overlap.h>

#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Setting volumes directly, or transforming them, leaves the bounding box behind.
bool boundsHoldVolumes(const ScreenSelect& tool) {
    const VqBox bounds = VqBox(tool.getBoundingBox()).expand(alTriangleSelectionVolume::tolerance);
    const auto holds = [&](const VqVector3d& corner) { return bounds.contains(corner); };
    return !bounds.isEmpty() && std::ranges::all_of(tool.getVolumes(), [&](const alTriangleSelectionVolume& volume) {
        return std::ranges::all_of(volume.nearCorners, holds) && std::ranges::all_of(volume.farCorners, holds);
    });
}

/// Only pairs with a rectangle or a lasso in them can be told apart.
bool mayMeet(const ScreenSelect& screen, const alPointSelect& other) {
    if (dynamic_cast<const ScreenSelect*>(&other) || dynamic_cast<const alPlaneSelect*>(&other))
        return screen.intersects(&other);
    if (decidesIntersectionItself(&other) && boundsHoldVolumes(screen))
        return other.intersects(VqBox(screen.getBoundingBox()).expand(2 * alTriangleSelectionVolume::tolerance));
    return true;
}

} // namespace

bool mayOverlap(const alPointSelect& a, const alPointSelect& b) {
    if (const auto* group = dynamic_cast<const MultiPointSelect*>(&a))
        return std::ranges::any_of(group->getAllSelections(),
                                   [&](const alPointSelect* child) { return mayOverlap(*child, b); });
    if (dynamic_cast<const MultiPointSelect*>(&b))
        return mayOverlap(b, a);
    if (const auto* screen = dynamic_cast<const ScreenSelect*>(&a))
        return mayMeet(*screen, b);
    if (const auto* screen = dynamic_cast<const ScreenSelect*>(&b))
        return mayMeet(*screen, a);
    return true;
}

bool decidesIntersectionItself(const alPointSelect* tool) {
    return dynamic_cast<const MultiPlaneSelect*>(tool) || dynamic_cast<const OctreeSelect*>(tool) ||
           dynamic_cast<const MultiPointSelect*>(tool);
}

} // namespace Calvenor::Vistrane::Engine
