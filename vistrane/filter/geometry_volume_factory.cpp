/*
 * Rebuilds the regions of selection tools and library filters as geometry volumes with a given
 * role. Each generate call goes to a `convert`, which finds the concrete type by `dynamic_cast`
 * and builds the matching filter; a null result becomes the failure code. Boxes and polygons are
 * first cut into prisms by `volumesOf` and then share the path of rectangle and lasso tools. A
 * volume handed out as a raw pointer belongs to the caller until a destroy call deletes it.
 */
#include <vistrane/filter/geometry_volume_factory.h>

#include <vistrane/edit/tools/movable_octree.h>
#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/filter/octree_select_filter.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/filters/planar_slab_filter.h>
#include <vistrane/platform/filters/polygon_filter.h>
#include <vistrane/platform/math/triangulation.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

using Volume = alTriangleSelectionVolume;
using NewFilter = std::unique_ptr<GeometryVolumeFilter>;

/// A plane tool without a plane selects all that passes its common tests, and so does a slab this wide. It is finite,
/// so that a clip node saved with it reads back, and round, so that it does with any number of digits.
constexpr double unboundedHalfWidth = 1e300;

NewFilter makeRectangle(std::span<const Volume> volumes, GeoVolumeType type) {
    // The constructor takes a bare pointer without a count, so a span that is too short must not
    // reach it. A default filter stands in, and as that constructor is given no role, the role is
    // set afterwards.
    if (volumes.size() >= RectangleSelectFilter::volumeCount)
        return std::make_unique<RectangleSelectFilter>(volumes.data(), type);
    auto nothing = std::make_unique<RectangleSelectFilter>();
    nothing->setGeoVolType(type);
    return nothing;
}

NewFilter makeFence(std::span<const Volume> volumes, GeoVolumeType type) {
    return std::make_unique<FenceSelectFilter>(volumes.data(), static_cast<int>(volumes.size()), type);
}

/// Splits the face of the first two sides along its diagonal and sweeps each half along the third.
std::vector<Volume> volumesOf(const VqBoxSpatialFilter& box) {
    if (box.isEmpty())
        return {};
    const VqVector3d& base = box.getBase();
    const auto [u, v, w] = box.getSolidSides();
    const auto prism = [depth = w](const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        return Volume::fromCorners({a, b, c}, {a + depth, b + depth, c + depth});
    };
    // Both halves share the diagonal and wind the same way. With the base at 0, u = (2,0,0), v =
    // (0,1,0) and w = (0,0,3), they are (0,0,0), (2,0,0), (2,1,0) and (0,0,0), (2,1,0), (0,1,0),
    // each repeated at z = 3.
    return {prism(base, base + u, base + u + v), prism(base, base + u + v, base + v)};
}

VqVector3d unproject(const VqProjection& screenToWorld, const VqVector2f& point, double depth) {
    // Dividing by a weight nearer to zero than this would give huge or infinite coordinates, so
    // such a point becomes a default vector.
    constexpr double leastWeight = 1e-8;
    const VqVector4d world = screenToWorld * VqVector4d(point.x, point.y, depth, 1);
    return std::abs(world.w) >= leastWeight ? world.xyz() / world.w : VqVector3d();
}

/// The triangle's corners on the near plane (`depth` -1) or the far plane (1).
Volume::Triangle unproject(const VqProjection& screenToWorld, std::span<const VqVector2d> corners, double depth) {
    Volume::Triangle triangle;
    for (std::size_t i = 0; i < triangle.size(); ++i)
        triangle[i] = unproject(screenToWorld, VqVector2f(corners[i]), depth);
    return triangle;
}

/// Judged in the world, since a view or a projection that mirrors reverses the winding on the screen.
bool runsClockwise(const Volume::Triangle& triangle, const VqVector3d& eye) {
    const auto& [a, b, c] = triangle;
    // The sign tells whether the normal faces the eye. For (0,0,0), (1,0,0), (0,1,0) the normal is
    // (0,0,1); an eye at (0,0,1) gives 1, so the triangle is not clockwise. A triangle without
    // area gives 0 and is not clockwise either.
    return (b - a).cross(c - a).dot(eye - a) < 0;
}

std::vector<Volume> volumesOf(const VqPolygonSpatialFilter& polygon, const VqBox& bounds) {
    const VqProjection screenToWorld = (polygon.getProjectionMatrix() * polygon.getViewMatrix()).getInverse();
    std::vector<VqVector2d> points;
    VqMeshUtilities::getTesselationPoints(polygon.getPolygonVertices(), points);

    std::vector<Volume> volumes;
    // Three points in a row make a triangle, and one or two left over are ignored: 7 points give
    // the triangles that start at 0 and 3.
    for (std::size_t first = 0; first + 3 <= points.size(); first += 3) {
        const auto corners = std::span(points).subspan(first, 3);
        Volume::Triangle onNearPlane = unproject(screenToWorld, corners, -1);
        Volume::Triangle onFarPlane = unproject(screenToWorld, corners, 1);
        // `sweep` gets its triangles clockwise as seen from the near plane. Both ends are reversed
        // together, so that corner i of one still belongs to corner i of the other.
        if (!runsClockwise(onFarPlane, onNearPlane[0])) {
            std::ranges::reverse(onNearPlane);
            std::ranges::reverse(onFarPlane);
        }
        volumes.push_back(Volume::sweep(onNearPlane, onFarPlane, bounds));
    }
    return volumes;
}

NewFilter convert(const alPointSelect& tool, GeoVolumeType type) {
    if (const auto* rectangle = dynamic_cast<const alRectanglePointSelect*>(&tool))
        return makeRectangle(rectangle->getVolumes(), type);
    if (const auto* lasso = dynamic_cast<const alLassoPointSelect*>(&tool))
        return makeFence(lasso->getVolumes(), type);
    if (const auto* slab = dynamic_cast<const alPlaneSelect*>(&tool))
        return std::make_unique<PlaneSelectFilter>(slab->getPlane(),
                                                   slab->hasVolume() ? slab->getDistance() : unboundedHalfWidth, type);
    if (const auto* planeSet = dynamic_cast<const MultiPlaneSelect*>(&tool))
        return std::make_unique<MultiPlaneFilter>(planeSet->getPlanes(), type);
    if (const auto* octree = dynamic_cast<const OctreeSelect*>(&tool)) {
        // The role goes in with the cells, while the tool's transform is handed over beside them
        // and not applied here.
        OctreeSelectFilter cells(type);
        cells.setFilter(octree->getFilter());
        return std::make_unique<MovableOctree>(cells, octree->getOctreeTransform());
    }
    return nullptr;
}

NewFilter convert(const VqSpatialFilter& filter, const VqBox& bounds, GeoVolumeType type) {
    if (const auto* planeSet = dynamic_cast<const VqMultiPlaneSpatialFilter*>(&filter))
        return std::make_unique<MultiPlaneFilter>(*planeSet, type);
    if (const auto* box = dynamic_cast<const VqBoxSpatialFilter*>(&filter))
        return makeRectangle(volumesOf(*box), type);
    // The filter takes half the width, so a thickness of 4 is passed on as 2. The plane tool's
    // distance goes in undivided.
    if (const auto* slab = dynamic_cast<const VqPlanarSlabSpatialFilter*>(&filter))
        return std::make_unique<PlaneSelectFilter>(slab->getPlane(), slab->getThickness() / 2, type);
    if (const auto* polygon = dynamic_cast<const VqPolygonSpatialFilter*>(&filter))
        return makeFence(volumesOf(*polygon, bounds), type);
    return nullptr;
}

} // namespace

VqCode GeometryVolumeFilterFactory::generateGeoVolFilter(const alPointSelect& tool, GeoVolumeType type,
                                                         GeometryVolumeFilter*& out) {
    // After `release` nothing here owns the volume. The old value of `out` is overwritten without
    // being read or deleted.
    out = convert(tool, type).release();
    return out ? VqCode::Success : VqCode::Failure;
}

VqCode GeometryVolumeFilterFactory::generateGeoVolFilter(const VqSpatialFilter& filter, const VqBox& bounds,
                                                         GeoVolumeType type, VqSharedPtr<GeometryVolumeFilter>& out) {
    out = convert(filter, bounds, type);
    return out ? VqCode::Success : VqCode::Failure;
}

VqCode GeometryVolumeFilterFactory::destroyGeoVolFilter(GeometryVolumeFilter*& filter) {
    // The pointer is cleared before the delete, and deleting null does nothing, so a second call
    // with the same variable has no effect.
    delete std::exchange(filter, nullptr);
    return VqCode::Success;
}

// A `MultiPlaneFilter*` variable cannot bind to a `GeometryVolumeFilter*&`, so it needs a function
// of its own.
VqCode GeometryVolumeFilterFactory::destroyMultiPlaneFuilter(MultiPlaneFilter*& filter) {
    delete std::exchange(filter, nullptr);
    return VqCode::Success;
}

} // namespace Calvenor::Vistrane::Engine
