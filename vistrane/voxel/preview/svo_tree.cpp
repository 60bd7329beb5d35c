// A sparse voxel octree as a scene node, its octants, and the host's lists of leaves.

#include <vistrane/voxel/preview/svo_tree.h>

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/text/uuid.h>
#include <vistrane/voxel/preview/svo_walk.h>

#include <algorithm>
#include <compare>

namespace Calvenor::Vistrane::Engine {
namespace {

bool isOctant(int id) {
    return id >= 0 && id < svoOctantCount;
}

} // namespace

// Corner `id` of the lower half box is the octant's minimum, and the same corner of the upper half
// box is its maximum. For a box from 0 to 8 on each axis, id 5 (upper x and z) gives (4, 0, 4) to
// (8, 4, 8).
VqBox boundsForId(const VqBox& box, int id) {
    if (!isOctant(id))
        return {};
    const VqVector3d center = box.getCenter();
    return {VqBox(box.getMin(), center).getCorner(id), VqBox(center, box.getMax()).getCorner(id)};
}

float alSvoTree::g_nodeIndexQuadScale = 0.25f;

alSvoTree::alSvoTree() : m_id(VqUUID().toLegacyString()) {
    const auto bright = [] { return VqMath::random(0.5f, 1.0f); };
    setNodeClassName(L"alVoxelTree");
    setNodeColor({bright(), bright(), bright(), 1.0f});
    setSelectionType(wholeNodeSelection);
}

alSvoTree::~alSvoTree() = default;

// The transform must be built first, as both steps below use it. They start from the untransformed
// boxes, so repeated calls do not add up.
void alSvoTree::updateAll() {
    buildTransform();
    m_transformedBounds = m_bounds.getTransformed(m_transform);
    for (const auto& leaf : m_renderLeaves)
        leaf->m_transformedCell = leaf->m_cell.getTransformed(m_transform);
}

// In a box from 0 to 8, the point (4, 1, 7) gives 1 | 0 | 4 = 5.
int alSvoTree::childIdForPoint(const VqBox& box, const VqVector3f& point) {
    const VqVector3f center(box.getCenter());
    return (point.x >= center.x ? 1 : 0) | (point.y >= center.y ? 2 : 0) | (point.z >= center.z ? 4 : 0);
}

// An octant's centre lies halfway between its parent's centre and the corner they share: with a
// box from 0 to 8, id 5 gives ((8, 0, 8) + (4, 4, 4)) / 2 = (6, 2, 6).
void alSvoTree::getChildCenter(const VqVector3f& min, const VqVector3f& max, const VqVector3f& center, int id,
                               VqVector3f& out) {
    if (isOctant(id))
        out = (VqVector3f(id & 1 ? max.x : min.x, id & 2 ? max.y : min.y, id & 4 ? max.z : min.z) + center) * 0.5f;
}

// The arrays are packed, so an index counts the children taken and is not an octant id. A null
// slice gives no children.
alSVOChild alSvoTree::getChildren(alRunTimeSlice* slice, std::uint16_t childOffset, const alSVOChildInfo& info, int,
                                  const VqVector3f& min, const VqVector3f& max, const VqVector3f& center) const {
    alSVOChild children;
    const auto take = [&](int octant, int, const alSVOStorageNode& node) {
        const int index = children.m_count++;
        getChildCenter(min, max, center, octant, children.m_centers[index]);
        children.m_colors[index] = node.getColor();
        children.m_normals[index] = node.getNormal();
        children.m_childInfos[index] = alSVOChildInfo(node);
        children.m_isLeaf |= node.isLeaf();
    };
    if (slice)
        forEachStoredChild(*slice, childOffset, info.getChildBits(), getFlags(), take);
    return children;
}

int alSvoTree::rootNodeFrustumTest(const XoGePlane* planes, const VqVector3f& center, float radius, float& distance,
                                   std::uint8_t flags) {
    enum Verdict { Outside, Cut, Inside };
    constexpr std::uint8_t distanceOnly = 0x02;
    constexpr std::uint8_t knownInside = 0x04;
    constexpr int planeCount = 6;
    const auto distanceFrom = [&](int plane) {
        // NOLINTNEXTLINE(bugprone-pointer-arithmetic-on-polymorphic-object): an array of exactly this class
        return static_cast<float>(planes[plane].signedDistanceTo(XoGePoint3d(center.x, center.y, center.z)));
    };

    // Returns before `distance` is written, so the caller's value stays.
    if (flags & knownInside)
        return Inside;
    distance = distanceFrom(0);
    if (flags & distanceOnly)
        return Inside;

    // Starting at `radius` caps the value, so it falls below only when one of planes 1 to 5 is
    // nearer than that. With radius 2, a smallest distance of 1 means cut, and -3 means outside.
    float nearest = radius;
    for (int plane = 1; plane < planeCount; ++plane)
        nearest = std::min(nearest, distanceFrom(plane));
    if (distance < -radius || nearest < -radius)
        return Outside;
    return nearest < radius ? Cut : Inside;
}

void alSvoTree::clearVisibleLeafs() {
    m_visibleLeaves.clear();
    m_visibilityListSorted = false;
}

void alSvoTree::sortVisibilityList() {
    // Unlike `>`, this is an order even when a priority is NaN.
    const auto higher = [](float a, float b) { return std::is_gt(std::weak_order(a, b)); };
    // The sort is not stable, so leaves of equal priority may change places.
    std::ranges::sort(m_visibleLeaves, higher, &alVisibleLeafInfo::m_priority);
    m_visibilityListSorted = true;
}

} // namespace Calvenor::Vistrane::Engine
