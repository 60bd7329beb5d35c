/*
 * Takes points and box corners through the view and the projection to clip coordinates, then
 * compares them with a polygon on the screen. A point is tested exactly. A box is judged by the
 * rectangle around its projected corners, so it may get `Intersects` where its true outline misses
 * the polygon. The polygon's bounds, set once on construction, serve as a quick test and mark a
 * polygon that holds nothing.
 */
#include <vistrane/platform/filters/polygon_filter.h>

#include <algorithm>
#include <array>

namespace Calvenor::Vistrane::Data {
namespace {

bool isBetweenNearAndFar(const VqVector4d& clip) {
    return clip.w > 0 && clip.z >= -clip.w && clip.z <= clip.w;
}

VqVector2d onScreen(const VqVector4d& clip) {
    return {clip.x / clip.w, clip.y / clip.w};
}

bool segmentTouches(const VqVector2d& a, const VqVector2d& b, const VqBox2D& rectangle) {
    VqBox2D bounds(a, a);
    bounds.updateBounds(b);
    if (!bounds.intersectWith(rectangle))
        return false;
    const VqVector2d edge = b - a;
    const VqVector2d half = rectangle.getSize() * 0.5;
    // Compares the rectangle's centre distance from the line with the rectangle's reach across it,
    // both multiplied by the edge's length. For an edge from (0, 0) to (4, 4) and a rectangle of
    // half size 1 around (3, 1), both are 8: the corner (2, 2) touches.
    return std::abs(edge.cross(rectangle.getCenter() - a)) <= std::abs(edge.x) * half.y + std::abs(edge.y) * half.x;
}

} // namespace

VqPolygonSpatialFilter::VqPolygonSpatialFilter(const VqBuffer<VqVector2d>& vertices, const VqTransform& view,
                                               const VqProjection& projection)
    : m_vertices(vertices), m_view(view), m_projection(projection) {
    // Too few vertices leave the bounds empty, and the other methods rely on this to reject
    // everything before they use the vertices.
    if (vertices.size() >= 3)
        for (const VqVector2d& vertex : vertices)
            m_screenBounds.updateBounds(vertex);
}

bool VqPolygonSpatialFilter::polygonContains(const VqVector2d& point) const {
    if (!m_screenBounds.contains(point))
        return false;
    bool inside = false;
    VqVector2d a = m_vertices[m_vertices.size() - 1];
    for (const VqVector2d& b : m_vertices) {
        // Counts the edges crossed by a ray towards positive x; an odd number means inside, for
        // either winding. Since the comparison is strict on both ends, a vertex level with the
        // point is not counted twice where the outline passes through it. In the unit square,
        // (0.5, 0.5) crosses only the right edge.
        if ((a.y > point.y) != (b.y > point.y) && ((b - a).cross(point - a) > 0) == (b.y > a.y))
            inside = !inside;
        a = b;
    }
    return inside;
}

bool VqPolygonSpatialFilter::outlineTouches(const VqBox2D& rectangle) const {
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        if (segmentTouches(m_vertices[i], m_vertices[(i + 1) % m_vertices.size()], rectangle))
            return true;
    return false;
}

/// Whether one plane of the frustum around the polygon's bounds has all the corners on its outer side.
bool VqPolygonSpatialFilter::isBesideTheView(std::span<const VqVector4d> clipCorners) const {
    const VqVector2d& min = m_screenBounds.getMin();
    const VqVector2d& max = m_screenBounds.getMax();
    // A positive product means outside. The first plane, for example, says x < min.x * w. Nothing
    // is divided by w, so the test also holds for corners behind the eye.
    const VqVector4d planes[] = {{-1, 0, 0, min.x}, {1, 0, 0, -max.x}, {0, -1, 0, min.y},
                                 {0, 1, 0, -max.y}, {0, 0, -1, -1},    {0, 0, 1, -1}};
    return std::ranges::any_of(planes, [&](const VqVector4d& plane) {
        return std::ranges::all_of(clipCorners, [&](const VqVector4d& corner) { return plane.dot(corner) > 0; });
    });
}

FilterResult VqPolygonSpatialFilter::checkBox(const VqBox& box) const {
    if (box.isEmpty() || m_screenBounds.isEmpty())
        return FilterResult::Outside;

    std::array<VqVector4d, VqBox::cornerCount> corners;
    for (int i = 0; i < VqBox::cornerCount; ++i)
        corners[i] = m_projection.toClip(m_view * box.getCorner(i));
    if (isBesideTheView(corners))
        return FilterResult::Outside;

    VqBox2D shadow;
    for (const VqVector4d& corner : corners) {
        if (corner.w <= 0) // The box reaches behind the eye, so its shadow has no bounds.
            return FilterResult::Intersects;
        shadow.updateBounds(onScreen(corner));
    }
    if (outlineTouches(shadow))
        return FilterResult::Intersects;
    // The outline stays clear of the rectangle, which is therefore wholly inside the polygon or
    // wholly outside. Its centre speaks for all of it.
    if (!polygonContains(shadow.getCenter()))
        return FilterResult::Outside;
    return std::ranges::all_of(corners, isBetweenNearAndFar) ? FilterResult::Inside : FilterResult::Intersects;
}

FilterResult VqPolygonSpatialFilter::checkPoint(const VqVector3d& point) const {
    const VqVector4d clip = m_projection.toClip(m_view * point);
    return insideIf(isBetweenNearAndFar(clip) && polygonContains(onScreen(clip)));
}

VqSpatialFilter& VqPolygonSpatialFilter::transformBy(const VqTransform& transform) {
    // Moved points are first taken back to where the camera used to see them, so the polygon and
    // projection stay as they are.
    m_view = m_view * transform.getInverse();
    return *this;
}

VqSharedPtr<VqSpatialFilter> VqPolygonSpatialFilter::clone() const {
    return makeShared<VqPolygonSpatialFilter>(*this);
}

} // namespace Calvenor::Vistrane::Data
