/*
 * Checks that the factory turns spatial filters and selection tools into volumes covering the same
 * region as their source. Library filters go through volumeOf, which also checks the kind of
 * volume made, while tools go through the overload that hands out a bare pointer. The regions are
 * compared with plain geometry or with the tool itself, at points and for boxes. Difficult input
 * gets its own tests: flat boxes, mirrored views, doubled vertices, repeated offsets, and tools
 * that have no plane or volume yet. The last test covers kinds that the factory refuses.
 */
#include <support/filter_checks.h>

#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>
#include <vistrane/platform/filters/planar_slab_filter.h>
#include <vistrane/platform/filters/polygon_filter.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using enum FilterResult;
using Factory = GeometryVolumeFilterFactory;
// Passed in with each request and expected back on the volumes made, to show that the type is
// carried over.
constexpr GeoVolumeType removing = GeoVolumeType::Remove;

template <typename Expected>
VqSharedPtr<Expected> volumeOf(const VqSpatialFilter& filter) {
    VqSharedPtr<GeometryVolumeFilter> volume;
    EXPECT_EQ(Factory::generateGeoVolFilter(filter, VqBox({}, 5.0), removing, volume), VqCode::Success);
    EXPECT_EQ(volume->getGeoVolType(), removing);
    // The cast gives null if the factory made another kind of volume, so callers that dereference
    // the result depend on the right kind.
    return dynamicPointerCast<Expected>(volume);
}

TEST(VolumeFactory, TurnsABoxOfEitherHandednessIntoARectangle) {
    const VqTransform pose = Random().pose(1), toBox = pose.getInverse();
    const VqVector3d base = pose * VqVector3d(-3, -2, -2);
    // Edges are directions, so they are turned with the pose but not shifted. Only the base point
    // takes the full transform.
    const VqVector3d u = pose.rotateOnly({6, 0, 0}), v = pose.rotateOnly({0, 4, 0}), w = pose.rotateOnly({0, 0, 5});
    // Swapping u and v describes the same box with the opposite handedness. Planes derived from
    // the order of the edges would face the wrong way for one of the two.
    for (const VqBoxSpatialFilter& box : {VqBoxSpatialFilter(base, u, v, w), VqBoxSpatialFilter(base, v, u, w)}) {
        const auto volume = volumeOf<RectangleSelectFilter>(box);
        expectSameRegion(pointTestOf(*volume), [&](const VqVector3d& p) {
            // The edges of 6, 4 and 5 starting from (-3, -2, -2) end at (3, 2, 3).
            return VqBox({-3, -2, -2}, {3, 2, 3}).contains(toBox * p);
        });
        expectSoundBoxes(*volume);
    }
}

TEST(VolumeFactory, KeepsAFlatBoxToItsOwnExtent) {
    const VqVector3d base(5e5, 4e6, 100);
    // The bits of `extents` choose which axes have a length: 0 gives a single point, 3 a flat 3 by
    // 4 rectangle, and 7 the full box.
    for (int extents = 0; extents < VqBox::cornerCount; ++extents) {
        SCOPED_TRACE(extents);
        const VqBox box(base, base + VqBox({}, {3, 4, 5}).getCorner(extents));
        const auto volume = volumeOf<RectangleSelectFilter>(VqBoxSpatialFilter(box));
        EXPECT_EQ(volume->checkPoint(box.getCenter()), Inside);
        for (int corner = 0; corner < VqBox::cornerCount; ++corner) {
            EXPECT_EQ(volume->checkPoint(box.getCorner(corner)), Inside);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                VqVector3d beyond = box.getCorner(corner);
                // Steps outwards along one axis at a time: a set bit means the corner is at the
                // maximum. Corner 5 has bits 101, so x and z move up and y moves down. On a flat
                // axis this shows that the volume has not been thickened by as much as 0.001.
                beyond[axis] += (corner >> axis & 1) ? 0.001 : -0.001;
                EXPECT_EQ(volume->checkPoint(beyond), Outside);
            }
        }
    }
    // A default box is empty, unlike the single-point box of the loop, so its volume must not hold
    // even the origin.
    EXPECT_EQ(volumeOf<RectangleSelectFilter>(VqBoxSpatialFilter(VqBox()))->checkPoint({}), Outside);
}

TEST(VolumeFactory, TurnsAConcavePolygonOfEitherWindingIntoAFence) {
    Lasso plain, reversed, mirrored, orthographic, upsideDown, withCollinearVertices;
    // The same outline run the other way round, which must not turn the fence inside out.
    std::ranges::reverse(reversed.outline);
    // Mirroring one axis of the view reverses the winding without touching the outline.
    mirrored.view = mirrored.view * VqTransform(VqRotationMatrix::scaling({1, 1, -1}));
    orthographic.projection.setOrthographic(-7, 7, -6, 6, -50, 50);
    // Bottom and top change places, which flips the picture and thereby the winding as well.
    upsideDown.projection.setOrthographic(-7, 7, 6, -6, -50, 50);
    // In effect a triangle: two extra vertices lie on the lower edge, one corner is given twice,
    // and (0, 0) is the middle of the slanting edge. The doubled corner makes an edge of no
    // length, from which no plane can be derived.
    withCollinearVertices.outline = {{-0.5, -0.5}, {0, -0.5}, {0.25, -0.5}, {0.5, -0.5},
                                     {0.5, -0.5},  {0, 0},    {-0.5, 0.5}};
    for (const Lasso& lasso : {plain, reversed, mirrored, orthographic, upsideDown, withCollinearVertices}) {
        const auto fence = volumeOf<FenceSelectFilter>(
            VqPolygonSpatialFilter(VqBuffer<VqVector2d>(lasso.outline), lasso.view, lasso.projection));
        expectSameRegion(pointTestOf(*fence), [&](const VqVector3d& p) { return lasso.contains(p); });
    }
}

TEST(VolumeFactory, HalvesASlabsWidthAndCopiesAPlaneSet) {
    const VqPlanarSlabSpatialFilter slab(XoGePlane(1, 2, 3, 1), 2);
    // The slab states its full width of 2, while the plane filter keeps the distance to each side,
    // which is 1.
    EXPECT_EQ(volumeOf<PlaneSelectFilter>(slab)->getPlaneThickness(), 1);
    expectSameRegion(pointTestOf(*volumeOf<PlaneSelectFilter>(slab)), pointTestOf(slab));

    VqMultiPlaneSpatialFilter planes;
    planes.addPlanes({{1, 2, 3, 1}, {-1, 0, 0, 1}});
    expectSameRegion(pointTestOf(*volumeOf<MultiPlaneFilter>(planes)), pointTestOf(planes));
}

TEST(VolumeFactory, TakesTheVolumeOfEachKindOfTool) {
    const VqBox box({1, 1, 1}, 2.0);
    // The volumes of an already converted box supply the rectangle and lasso tools, so both should
    // cover exactly that box.
    const auto halves = volumeOf<RectangleSelectFilter>(VqBoxSpatialFilter(box))->volumes();
    std::vector<XoGePlane> faces;
    for (int side = 0; side < VqBox::sideCount; ++side)
        faces.push_back(box.getSide(side));
    VqOctreeStructureVec::Builder cells(box.getMin(), 8, 1);
    // One point marks the octree cell around it, and the cell is expected to cover the same region
    // as the box.
    cells.addPoint(box.getCenter());

    alRectanglePointSelect rectangle;
    rectangle.setRectangleVolumes(halves);
    alLassoPointSelect lasso;
    lasso.setVolumes(halves);
    MultiPlaneSelect planeSet;
    planeSet.setPlanes(faces);
    OctreeSelect octree;
    octree.setFilter(cells.build());
    alPlaneSelect slab;
    // The plane lies at z = 1 and the thickness counts to each side, so the slab reaches from -1
    // to 3.
    slab.setPlaneInfo(XoGePlane(0, 0, 1, -1), 2);
    const alRectanglePointSelect withoutVolumes;

    const PointTest inBox = [&](const VqVector3d& p) { return box.contains(p); };
    // Pairs each tool with its expected region. The null test marks the tool without volumes,
    // whose result must hold nothing.
    const std::pair<const alPointSelect*, PointTest> cases[] = {
        {&rectangle, inBox},
        {&lasso, inBox},
        {&planeSet, inBox},
        {&octree, inBox},
        {&slab, [](const VqVector3d& p) { return std::abs(p.z - 1) < 2; }},
        {&withoutVolumes, nullptr}};
    for (const auto& [tool, region] : cases) {
        // Set to null for each tool, because the caller owns what the factory puts here and has to
        // hand it back below.
        GeometryVolumeFilter* volume = nullptr;
        ASSERT_EQ(Factory::generateGeoVolFilter(*tool, removing, volume), VqCode::Success);
        EXPECT_EQ(volume->getGeoVolType(), removing);
        if (region)
            expectSameRegion(pointTestOf(*volume), region);
        else
            EXPECT_EQ(volume->checkBox(box), Outside);
        // Takes the pointer by reference and clears it, so no dangling pointer is left behind.
        EXPECT_EQ(Factory::destroyGeoVolFilter(volume), VqCode::Success);
        EXPECT_EQ(volume, nullptr);
    }
}

/// The tool's own volume and the factory's answer alike at every point of a grid over `region`, and for boxes of
/// several sizes in it; the tool holds some of the grid, and `expectedShare` of it when that is given.
void expectSameAsTool(const alPointSelect& tool, const VqBox& region, std::optional<double> expectedShare = {}) {
    GeometryVolumeFilter* made = nullptr;
    ASSERT_EQ(Factory::generateGeoVolFilter(tool, removing, made), VqCode::Success);
    // Takes ownership at once, since the assertions in the loops may leave the function early.
    const OwnedFilter<GeometryVolumeFilter> volume(made);

    // Both ends are included, so the grid has 41 points along an axis and 68,921 in all.
    constexpr int steps = 40;
    const VqVector3d step = (region.getMax() - region.getMin()) / steps;
    int held = 0, points = 0;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; j <= steps; ++j) {
            for (int k = 0; k <= steps; ++k) {
                const VqVector3d p = region.getMin() + VqVector3d(i * step.x, j * step.y, k * step.z);
                // The skip flag leaves the tool's common checks out, so that its volume alone is
                // compared.
                const FilterResult answer = tool.checkPoint(p, nullptr, true);
                ASSERT_EQ(volume->checkPoint(p), answer) << "at " << p.x << ' ' << p.y << ' ' << p.z;
                held += answer == Inside;
                ++points;
            }
        }
    }
    // Agreement would prove little if both sides answered Outside throughout, so some points must
    // be held. With no share given, some must also be missed.
    EXPECT_GT(held, 0);
    // The tolerance allows no miscount, as a single point would change the share by about
    // 0.000015.
    if (expectedShare)
        EXPECT_NEAR(static_cast<double>(held) / points, *expectedShare, 1e-12);
    else
        EXPECT_LT(held, points);

    Random random;
    for (int i = 0; i < 300; ++i) {
        const VqBox box(random.pointIn(region), random.real(0.01, 2));
        ASSERT_EQ(volume->checkBox(box), tool.checkVoxelContainer(box, nullptr)) << "box " << i;
    }
}

TEST(VolumeFactory, AnOctreeToolsVolumeStandsWhereTheToolDoesAfterAnOffset) {
    const VqBox cube({-1, -1, -1}, {1, 1, 1});
    VqOctreeStructureVec::Builder cells(cube.getMin(), 2, 4);
    Random random;
    for (int i = 0; i < 40; ++i)
        cells.addCell(random.pointIn(cube), random.integer(1, 4));

    const VqTransform alongX = VqTransform::translation({10, 0, 0});
    const VqTransform turned(VqRotationMatrix(VqVector3d(20, -35, 50)), {3, -2, 1});
    // No offset, a shift, a turn with a shift, and two offsets in a row.
    const std::vector<VqTransform> cases[] = {{}, {alongX}, {turned}, {turned, alongX}};
    for (const std::vector<VqTransform>& offsets : cases) {
        SCOPED_TRACE(offsets.size());
        OctreeSelect tool;
        tool.setFilter(cells.build());
        VqBox region = VqBox(cube).expand(0.5);
        for (const VqTransform& offset : offsets) {
            ASSERT_TRUE(tool.updateSelectionVolumesByOffset(offset));
            // Starts from the original cube each time instead of adding up. After `turned` and
            // then `alongX` the region is the cube moved by 10 along x, so the tool must hold
            // points there, with the latest offset replacing the earlier one.
            region = VqBox(cube).expand(0.5).getTransformed(offset);
        }
        expectSameAsTool(tool, region);
    }
}

TEST(VolumeFactory, APlaneToolWithoutAPlaneAndItsVolumeHoldEverything) {
    // Without a plane the tool limits nothing. A share of 1.0 requires all grid points to be held,
    // both in a huge region and in a small one.
    const alPlaneSelect withoutPlane;
    alPlaneSelect withPlane;
    withPlane.setPlaneInfo(XoGePlane(0, 0, 1, -1), 2);
    expectSameAsTool(withoutPlane, VqBox({-1e6, -1e6, -1e6}, {1e6, 1e6, 1e6}), 1.0);
    expectSameAsTool(withoutPlane, VqBox({}, 5.0), 1.0);
    // The contrast: a tool with a plane holds just a part of the same region.
    expectSameAsTool(withPlane, VqBox({}, 5.0));
}

TEST(VolumeFactory, RefusesOtherKindsAndClearsTheResult) {
    VqSharedPtr<GeometryVolumeFilter> shared = makeShared<MultiPlaneFilter>();
    // Borrows the object that `shared` owns, so the pointer is not null before the call.
    GeometryVolumeFilter* raw = shared.get();
    EXPECT_EQ(Factory::generateGeoVolFilter(alSphereSelect(), removing, raw), VqCode::Failure);
    // A refusal clears the pointer but must not destroy the old object, which `shared` still owns.
    EXPECT_EQ(raw, nullptr);
    // Destroying null is accepted and counts as success.
    EXPECT_EQ(Factory::destroyGeoVolFilter(raw), VqCode::Success);
    EXPECT_EQ(Factory::generateGeoVolFilter(VqCylinderSpatialFilter(VqCylinder()), {}, removing, shared),
              VqCode::Failure);
    // The overload with a shared pointer also drops its earlier content, so a caller cannot
    // mistake an old volume for a new one.
    EXPECT_FALSE(shared);
}

} // namespace
