/*
 * Holds spatial filters against separately stated point tests. Small factory functions pair each
 * filter with such a test in a Region, and a parameterised fixture runs the same checks on every
 * pair: agreement on points, sound answers for boxes, and behaviour under affine maps. The tests
 * after the fixture look at single cases with known numbers, then at triangle selection volumes,
 * whose intersection answers are compared with a brute-force search for a shared vertex.
 */
#include <support/filter_checks.h>

#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>
#include <vistrane/platform/filters/multi_plane_spatial_filter.h>
#include <vistrane/platform/filters/planar_slab_filter.h>
#include <vistrane/platform/filters/polygon_filter.h>
#include <vistrane/platform/filters/select_filter.h>
#include <vistrane/platform/filters/selection_volume.h>

#include <string>

namespace {

using namespace Calvenor::Vistrane::Data;
using namespace support;
using enum FilterResult;
using Volume = alTriangleSelectionVolume;

struct Region {
    VqSharedPtr<VqSpatialFilter> filter;
    PointTest closedForm;
};

// The closed form maps a point back into the edge coordinates of the box, where the skewed box
// becomes the unit cube. The three edges are not perpendicular, so comparing dot products with the
// edge lengths would not do. The filter under test is built from the box that another filter
// reports, which covers getBox() as well.
Region skewedBox() {
    const VqVector3d base(-3, -2, -2), u(0.5, 5, 0), v(5, 1, 1), w(0, -1, 4);
    const VqTransform toUnit = VqTransform(VqRotationMatrix::createFromVectors(u, v, w), base).getInverse();
    return {makeShared<VqBoxSpatialFilter>(VqBoxSpatialFilter(base, u, v, w).getBox()), [=](const VqVector3d& p) {
                return VqBox({}, {1, 1, 1}).contains(toUnit * p);
            }};
}

Region slab() {
    // The normal (2, -1, 2) has length 3, hence the division. The 4 is the full thickness, so the
    // slab reaches 2 to either side of the plane.
    return {makeShared<VqPlanarSlabSpatialFilter>(XoGePlane(2, -1, 2, 1.5), 4),
            [](const VqVector3d& p) { return std::abs(2 * p.x - p.y + 2 * p.z + 1.5) / 3 < 2; }};
}

Region planeSet() {
    auto filter = makeShared<VqMultiPlaneSpatialFilter>();
    // A point is kept when it lies behind or on every plane: (1, 1, 0, -2) means x + y - 2 <= 0,
    // and (0, 0, -1, -3) means z >= -3. One plane is added alone and two together, so both ways of
    // adding must accumulate.
    filter->addPlane({1, 1, 0, -2});
    filter->addPlanes({{0, 0, -1, -3}, {-1, 2, 1, -5}});
    return {filter, [](const VqVector3d& p) { return p.x + p.y <= 2 && p.z >= -3 && 2 * p.y + p.z - p.x <= 5; }};
}

Region cylinder() {
    const VqVector3d origin(0.5, 0, -1), axis(2, 4, 4);
    // The axis has length sqrt(4 + 16 + 16) = 6, so the cross product divided by 6 is the distance
    // from the axis line. Nothing limits the region along the axis.
    return {makeShared<VqCylinderSpatialFilter>(VqCylinder(2.5, origin, axis)),
            [=](const VqVector3d& p) { return (p - origin).cross(axis).length() / 6 <= 2.5; }};
}

Region cylinderWithoutAxis() {
    // With a zero axis there is no line to measure from, and the region is the ball of radius 3
    // around the origin.
    return {makeShared<VqCylinderSpatialFilter>(VqCylinder(3, {}, {})),
            [](const VqVector3d& p) { return p.length() <= 3; }};
}

Region polygon(const Lasso& lasso) {
    return {makeShared<VqPolygonSpatialFilter>(VqBuffer<VqVector2d>(lasso.outline), lasso.view, lasso.projection),
            [=](const VqVector3d& p) { return lasso.contains(p); }};
}

Region polygonSeenFromAfar() {
    return polygon({});
}

Region polygonWithTheEyeAmongThePoints() {
    Lasso lasso;
    // The eye sits at (3, -2, 1), among the tested points, so some of them can lie beside or
    // behind it. A perspective division alone could fold those back into the outline.
    lasso.view = VqTransform::lookAt({3, -2, 1}, {}, {0, 0, 1});
    lasso.projection.setPerspective(50, 1, 1, 6);
    return polygon(lasso);
}

struct Kind {
    const char* name;
    Region (*make)();
};

class LibraryFilter : public testing::TestWithParam<Kind> {
protected:
    // Built anew for each test from the factory in its parameter, so no test sees a filter that
    // another one has changed.
    const Region region = GetParam().make();
};

INSTANTIATE_TEST_SUITE_P(EveryKind, LibraryFilter,
                         testing::Values(Kind{"Box", skewedBox}, Kind{"Slab", slab}, Kind{"PlaneSet", planeSet},
                                         Kind{"Cylinder", cylinder}, Kind{"Ball", cylinderWithoutAxis},
                                         Kind{"Polygon", polygonSeenFromAfar},
                                         Kind{"PolygonFromWithin", polygonWithTheEyeAmongThePoints}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LibraryFilter, HoldsThePointsOfItsClosedFormAndSortsBoxesSoundly) {
    expectSameRegion(pointTestOf(*region.filter), region.closedForm);
    expectSoundBoxes(*region.filter);
}

TEST_P(LibraryFilter, FollowsAnyAffineMap) {
    expectFollows(*region.filter, Random(2).pose(5e6));
    // The scaling differs per axis and mirrors y, so lengths, angles and handedness all change
    // before the pose is applied.
    expectFollows(*region.filter, Random(3).pose(10) * VqTransform(VqRotationMatrix::scaling({3.28, -2, 2.5})));
}

TEST(LibraryFilters, ReportTheirSizeAfterAChangeOfUnit) {
    const VqTransform toFeet(VqRotationMatrix::scaling({3, 3, 3}));
    VqCylinderSpatialFilter cylinder(VqCylinder(2, {1, 0, 0}, {0, 0, 1}));
    VqPlanarSlabSpatialFilter slab(XoGePlane(0, 0, 1, -1), 2);
    cylinder.transformBy(toFeet);
    slab.transformBy(toFeet);
    // The radius goes from 2 to 6 and the origin from x = 1 to x = 3, while the axis must compare
    // equal to the unit vector it was before.
    EXPECT_EQ(cylinder.getCylinder(), VqCylinder(6, {3, 0, 0}, {0, 0, 1}));
    EXPECT_DOUBLE_EQ(slab.getThickness(), 6);
    // The plane z = 1 moves to z = 3, so z = 4 is at distance 1. This holds only if the normal
    // keeps unit length after the scaling.
    EXPECT_DOUBLE_EQ(slab.getPlane().signedDistanceTo({0, 0, 4}), 1);
}

TEST(LibraryFilters, ABoxHoldsItsSurfaceEvenWhenThatIsAllItHas) {
    // The limits shrink from a solid box to a rectangle, a line segment and a single point. Each
    // of them must still hold its own corners.
    for (const VqVector3d& max : {VqVector3d(0.7, 2, 3), {0.7, 2, 0.1}, {0.1, 2, 0.1}, {0.1, 0.1, 0.1}}) {
        const VqBox box({0.1, 0.1, 0.1}, max);
        const VqBoxSpatialFilter filter(box);
        for (int i = 0; i < VqBox::cornerCount; ++i) {
            EXPECT_EQ(filter.checkPoint(box.getCorner(i)), Inside);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                VqVector3d beyond = box.getCorner(i);
                // Bit number `axis` of the corner's index tells whether that coordinate is the
                // maximum, so the step leads outward. Corner 5 (binary 101) is at maximum x and z
                // and at minimum y.
                beyond[axis] += (i >> axis & 1) ? 1e-6 : -1e-6;
                EXPECT_EQ(filter.checkPoint(beyond), Outside);
            }
        }
    }
    // A default box is empty: it holds not even the origin and meets no box around it.
    EXPECT_EQ(VqBoxSpatialFilter(VqBox()).checkPoint({}), Outside);
    EXPECT_EQ(VqBoxSpatialFilter(VqBox()).checkBox(VqBox({}, 1.0)), Outside);
}

TEST(SelectFilter, AnswersInAScansFrameAsItDoesInTheWorld) {
    const Region region = cylinder();
    const VqSelectFilter world(*region.filter);
    const VqTransform scanToWorld = Random().pose(1);
    const auto local = world.inScanFrame(scanToWorld);
    // A local point p must get the answer of its world position, scanToWorld * p. The check of
    // `world` that follows shows that deriving the local filter left the original as it was.
    expectSameRegion([&](const VqVector3d& p) { return local->checkPoint(p) == Inside; },
                     [&](const VqVector3d& p) { return region.closedForm(scanToWorld * p); });
    expectSameRegion([&](const VqVector3d& p) { return world.checkPoint(p) == Inside; }, region.closedForm);
}

/// A bounded region is not empty just if one of the points where three of its planes meet belongs to it.
bool someVertexIsInAll(std::span<const HalfSpace> sides) {
    for (std::size_t i = 0; i < sides.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            for (std::size_t k = 0; k < j; ++k) {
                const HalfSpace &a = sides[i], &b = sides[j], &c = sides[k];
                const auto normals = VqRotationMatrix::fromRows(a.normal, b.normal, c.normal);
                const VqVector3d offsets(a.normal.dot(a.origin), b.normal.dot(b.origin), c.normal.dot(c.origin));
                // Each vertex x solves n·x = n·origin for three planes at once. A determinant near
                // zero means that two normals are parallel or all three lie in one plane, so there
                // is no single meeting point. The 1e-9 slack lets a vertex count as lying on its
                // own planes despite rounding.
                if (std::abs(normals.determinant()) > 1e-9 && allContain(sides, normals.getInverse() * offsets, 1e-9))
                    return true;
            }
    return false;
}

Volume wedge() {
    return Volume::fromCorners({{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}, {{{0, 0, 2}, {4, 0, 2}, {0, 4, 2}}});
}

TEST(TriangleVolume, MeetsExactlyTheBoxesVolumesAndSlabsThatShareAPointWithIt) {
    Random random;
    const auto append = [](std::vector<HalfSpace>& sides, const Volume& volume) {
        // Each plane is moved outward by the volume's own tolerance, so that the reference
        // describes the region the volume really accepts.
        for (const XoGePlane& plane : volume.planes)
            sides.push_back(HalfSpace::behind(plane).grownBy(Volume::tolerance));
    };
    std::array<int, 3> hits{};
    constexpr int rounds = 120;
    for (int i = 0; i < rounds; ++i) {
        Volume volume = wedge(), other = wedge();
        if (i % 4) // The others have faces that are parallel to the box's.
            volume.transformBy(random.pose(1));
        // In every eighth round both volumes keep their original orientation, so their faces are
        // parallel to each other as well as to the box's.
        other.transformBy(i % 8 ? random.pose(3) : VqTransform::translation(random.vector(-4, 4)));
        const VqBox box = random.box(3, 4);
        const HalfSpace middle{random.vector(-6, 6), random.direction()};

        // Two half spaces facing opposite ways, each grown by 0.5, leave the slab of points within
        // 0.5 of the plane. Adding the volume's planes makes the region bounded, as the vertex
        // search needs.
        std::vector<HalfSpace> withBox, withOther, withSlab = {middle.grownBy(0.5), middle.opposite().grownBy(0.5)};
        for (int side = 0; side < VqBox::sideCount; ++side)
            withBox.push_back(HalfSpace::behind(box.getSide(side)));
        append(withOther, other);
        for (auto* sides : {&withBox, &withOther, &withSlab})
            append(*sides, volume);

        // With its corners zeroed, the volume has to answer from its planes.
        volume.nearCorners = volume.farCorners = {};
        const std::array answers = {volume.intersects(box), volume.intersects(other),
                                    volume.intersectWith(middle.plane(), 0.5)};
        ASSERT_EQ(answers,
                  (std::array{someVertexIsInAll(withBox), someVertexIsInAll(withOther), someVertexIsInAll(withSlab)}))
            << i;
        for (std::size_t kind = 0; kind < hits.size(); ++kind)
            hits[kind] += answers[kind];
    }
    // Each kind must both meet and miss more than ten times in 120 rounds, or the comparison would
    // prove little.
    for (const int count : hits)
        EXPECT_TRUE(count > 10 && count < rounds - 10) << count;
}

TEST(TriangleVolume, MeetsAHugeBoxAndATinyOneFarFromTheOrigin) {
    Random random;
    for (int i = 0; i < 100; ++i) {
        const VqTransform pose = random.pose(5e6);
        Volume volume = wedge();
        volume.transformBy(pose);
        // The point is a corner of the wedge, carried far away by the pose, so the tiny box
        // touches the volume only at its tip.
        ASSERT_TRUE(volume.intersects(VqBox(pose * VqVector3d(4, 0, 2), 1e-3)));
        ASSERT_TRUE(volume.intersects(VqBox({}, 1e12)));
        // The width of this box overflows to infinity, so the answer must not depend on a finite
        // maximum minus minimum.
        ASSERT_TRUE(volume.intersects(VqBox({}, DBL_MAX)));
    }
}

TEST(TriangleVolume, ReachesATenthOfAMillimetreBeyondItsPlanes) {
    EXPECT_TRUE(wedge().contains({1, -0.0001, 1}));
    EXPECT_FALSE(wedge().contains({1, -0.00011, 1}));
}

TEST(TriangleVolume, HoldsNothingWithoutAreaOrDepth) {
    // The points lie on the line y = 3x, but their binary values are rounded, so a computed area
    // need not be exactly zero.
    const Volume::Triangle line = {{{0, 0, 0}, {0.1, 0.3, 0}, {0.3, 0.9, 0}}};
    const Volume::Triangle farLine = {{{0, 0, 1}, {0.1, 0.3, 1}, {0.3, 0.9, 1}}};
    Volume loadedWithoutNormals;
    // Every point has signed distance 0 to an all-zero plane. Taken at face value, such planes
    // would accept the whole space.
    loadedWithoutNormals.planes.fill(XoGePlane(0, 0, 0, 0));
    for (const Volume& volume : {Volume::fromCorners(line, farLine), Volume::fromCorners({}, {}),
                                 Volume::fromCorners(wedge().nearCorners, wedge().nearCorners),
                                 Volume::sweep(line, farLine, VqBox({}, 5.0)), loadedWithoutNormals}) {
        EXPECT_FALSE(volume.contains({}));
        // This point is on the line y = 3x and between the depths 0 and 1, so only the missing
        // width keeps it out.
        EXPECT_FALSE(volume.contains({10, 30, 0.5}));
        EXPECT_FALSE(volume.intersects(VqBox({}, 100.0)));
        EXPECT_FALSE(volume.intersects(wedge()));
    }
}

TEST(TriangleVolume, IsSweptThroughTheDepthOfTheBoundsWithAMargin) {
    const auto depthsFor = [](double from, double to) {
        const Volume volume =
            Volume::sweep({{{0, 0, -1}, {0, 1, -1}, {1, 0, -1}}}, {{{0, 0, -101}, {0, 101, -101}, {101, 0, -101}}},
                          VqBox({-1, -1, -to}, VqVector3d(1, 1, -from)));
        return VqVector2f(VqVector2d(-volume.nearCorners[1].z, -volume.farCorners[2].z));
    };
    // Bounds at depths 21 to 41 give a volume from 20 to 43, a little beyond both ends.
    EXPECT_EQ(depthsFor(21, 41), VqVector2f(20, 43));
    // Bounds that reach past both triangles are cut: the near side stays at the near triangle's
    // depth of 1, and the far side stops at 106, 5 beyond the far triangle.
    EXPECT_EQ(depthsFor(-5, 500), VqVector2f(1, 106));
}

} // namespace
