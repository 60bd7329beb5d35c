#include <vistrane/edit/tools/overlap.h>

#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <vector>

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

/// For two tools that are not groups.
bool mayMeetEither(const alPointSelect& a, const alPointSelect& b) {
    if (const auto* screen = dynamic_cast<const ScreenSelect*>(&a))
        return mayMeet(*screen, b);
    if (const auto* screen = dynamic_cast<const ScreenSelect*>(&b))
        return mayMeet(*screen, a);
    return true;
}

/// Whether `asks` is true for `tool` or, if it is a group, for one of the tools in it or in the groups nested in it,
/// asked in order and without recursion.
template <class Asks>
bool anyMember(const alPointSelect& tool, const Asks& asks) {
    std::vector<const alPointSelect*> pending{&tool}; // The next tool is at the back.
    while (!pending.empty()) {
        const alPointSelect* next = pending.back();
        pending.pop_back();
        if (const auto* group = dynamic_cast<const MultiPointSelect*>(next))
            std::ranges::copy(group->getAllSelections() | std::views::reverse, std::back_inserter(pending));
        else if (asks(*next))
            return true;
    }
    return false;
}

} // namespace

bool mayOverlap(const alPointSelect& a, const alPointSelect& b) {
    const auto isGroup = [](const alPointSelect& tool) { return dynamic_cast<const MultiPointSelect*>(&tool); };
    if (isGroup(b))
        return anyMember(a, [&](const alPointSelect& c) {
            return anyMember(b, [&](const alPointSelect& d) { return mayMeetEither(d, c); });
        });
    if (isGroup(a))
        return anyMember(a, [&](const alPointSelect& c) { return mayMeetEither(c, b); });
    return mayMeetEither(a, b);
}

bool decidesIntersectionItself(const alPointSelect* tool) {
    return dynamic_cast<const MultiPlaneSelect*>(tool) || dynamic_cast<const OctreeSelect*>(tool) ||
           dynamic_cast<const MultiPointSelect*>(tool);
}

} // namespace Calvenor::Vistrane::Engine
