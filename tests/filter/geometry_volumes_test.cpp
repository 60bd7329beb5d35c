/*
 * Checks geometry volume filters against closed-form descriptions of their regions. A Kind pairs a
 * factory with a predicate worked out separately, and three parameterised suites put the kinds
 * through shared checks of points, boxes, memory, motion, host forms and saving. The octree sits
 * out the motion and host suite, and the sphere and octree the saving one. The plain tests after
 * them pin what differs between the classes: empty filters, surfaces, tiny boxes, scaling and bad
 * indices.
 */
#include <support/filter_checks.h>
#include <support/saved_state.h>

#include <vistrane/filter/cylinder_spatial_filter.h>
#include <vistrane/filter/host_volumes.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/filter/octree_select_filter.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/filter/sphere_spatial_filter.h>
#include <vistrane/geometry/allocation.h>
#include <vistrane/state/clip_elements.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace {

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using enum FilterResult;
using Volume = alTriangleSelectionVolume;
using SharedVolume = VqSharedPtr<GeometryVolumeFilter>;
constexpr GeoVolumeType removing = GeoVolumeType::Remove;

/// A triangle of the plane z = -3, seen from (0, 0, -9) and followed up to z = 3.
Volume pyramid(const VqVector2d& a, const VqVector2d& b, const VqVector2d& c) {
    // The eye is 6 away from the near plane z = -3 and 12 away from the far plane z = 3, so the
    // far corners are the near ones doubled: (2, 2) becomes (4, 4).
    return Volume::fromCorners({{{a.x, a.y, -3}, {b.x, b.y, -3}, {c.x, c.y, -3}}},
                               {{{2 * a.x, 2 * a.y, 3}, {2 * b.x, 2 * b.y, 3}, {2 * c.x, 2 * c.y, 3}}});
}

// The halves meet along the diagonal x = y: the first holds y <= x, the second y >= x. Together
// they fill a square of half width 2 at z = -3.
std::vector<Volume> halvesOfASquare() {
    return {pyramid({-2, -2}, {2, -2}, {2, 2}), pyramid({-2, -2}, {2, 2}, {-2, 2})};
}

// The half width grows with the distance from the eye at z = -9: 2 at z = -3, 3 at z = 0 and 4 at
// z = 3.
bool isBehindTheSquare(const VqVector3d& p) {
    return std::abs(p.z) <= 3 && std::max(std::abs(p.x), std::abs(p.y)) <= (p.z + 9) / 3;
}

// Plain function pointers keep a Kind copyable as a test parameter, so its lambdas cannot capture.
// Each closedForm is derived by hand from the numbers in its make; change both together.
struct Kind {
    const char* name;
    SharedVolume (*make)();
    bool (*closedForm)(const VqVector3d&);
};

const Kind cylinder = {"Cylinder",
                       []() -> SharedVolume {
                           // The axis is deliberately not of unit length. The closed form measures
                           // from the line through (1, 0, 0) along (0, 1, 1), so the length of the
                           // axis must not affect the radius.
                           const float origin[] = {1, 0, 0}, axis[] = {0, 3, 3};
                           return makeShared<CylinderSpatialFilter>(origin, axis, 2.5);
                       },
                       [](const VqVector3d& p) { return std::hypot(p.x - 1, (p.y - p.z) / std::sqrt(2)) <= 2.5; }};
const Kind sphere = {"Sphere",
                     []() -> SharedVolume { return makeShared<SphereSpatialFilter>(VqVector3d(1, 0, -1), 3); },
                     [](const VqVector3d& p) {
                         return p.distanceTo({1, 0, -1}) <= 3;
                     }};
// The vector of halves dies at the end of the return statement, so the filter cannot go on reading
// the pointer it is given.
const Kind rectangle = {
    "Rectangle", []() -> SharedVolume { return makeShared<RectangleSelectFilter>(halvesOfASquare().data(), removing); },
    isBehindTheSquare};
const Kind fence = {"Fence",
                    []() -> SharedVolume {
                        // The first triangle is the half y <= x, the second the quarter y >= |x|.
                        // The third has its corners on one line and must add nothing. What stays
                        // out is the quarter on the left: (-2, 1, 0) fails because 2 > 1.
                        const Volume threeQuarters[] = {pyramid({-2, -2}, {2, -2}, {2, 2}),
                                                        pyramid({0, 0}, {2, 2}, {-2, 2}),
                                                        pyramid({0, 0}, {1, 1}, {2, 2})};
                        return makeShared<FenceSelectFilter>(threeQuarters, 3, removing);
                    },
                    [](const VqVector3d& p) { return isBehindTheSquare(p) && -p.x <= std::abs(p.y); }};
const Kind slab = {"Slab",
                   []() -> SharedVolume {
                       // These points span the plane x + y + z = 1, whose normal has length √3,
                       // hence the √3 in the closed form. The thickness of 2 counts to each side,
                       // so the slab is 4 deep, and its faces are excluded.
                       const VqVector3d points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                       return makeShared<PlaneSelectFilter>(points, 2, removing);
                   },
                   [](const VqVector3d& p) { return std::abs(p.x + p.y + p.z - 1) < 2 * std::sqrt(3); }};
const Kind planeSet = {
    "PlaneSet",
    []() -> SharedVolume {
        // A plane keeps the side where its equation is not positive: x + y - 2 <= 0, and -2z - 3
        // <= 0, which is z >= -1.5. The normals are not of unit length.
        return makeShared<MultiPlaneFilter>(std::vector<XoGePlane>{{1, 1, 0, -2}, {0, 0, -2, -3}}, removing);
    },
    [](const VqVector3d& p) { return p.x + p.y <= 2 && p.z >= -1.5; }};
const Kind octree = {"Octree",
                     []() -> SharedVolume {
                         // The root cube runs from -4 to 4. A cell is named by a point in it and a
                         // level, each level halving the side: level 1 around (1, 1, 1) is 0 to 4,
                         // level 2 around (-1, -1, -1) is -2 to 0.
                         VqOctreeStructureVec::Builder cells({-4, -4, -4}, 8, 3);
                         cells.addCell({1, 1, 1}, 1);
                         cells.addCell({-1, -1, -1}, 2);
                         auto filter = makeShared<OctreeSelectFilter>();
                         filter->setFilter(cells.build());
                         return filter;
                     },
                     [](const VqVector3d& p) {
                         return VqBox({2, 2, 2}, 2.0).contains(p) || VqBox({-1, -1, -1}, 1.0).contains(p);
                     }};

class EveryVolume : public testing::TestWithParam<Kind> {
protected:
    // Some factories pass no role to their constructor, so it is set here for all kinds. The
    // member is already made when this body runs.
    EveryVolume() { volume->setGeoVolType(removing); }

    // GoogleTest builds a new fixture for each test, so a test may move or reload its volume
    // without affecting others. Only the pointer is const.
    const SharedVolume volume = GetParam().make();
};
// Separate fixture types let a suite leave out kinds. The octree is missing here because its cells
// stay put under a transform and an empty one gives no host form.
class MovableVolume : public EveryVolume {};
// Sphere and octree are missing because saving them adds no element that could be read back.
class SavedVolume : public EveryVolume {};

// GoogleTest puts this into the test's name, so it must be unique within a suite and made of
// letters and digits.
std::string nameOf(const testing::TestParamInfo<Kind>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryVolume,
                         testing::Values(cylinder, sphere, rectangle, fence, slab, planeSet, octree), nameOf);
INSTANTIATE_TEST_SUITE_P(Kinds, MovableVolume, testing::Values(cylinder, sphere, rectangle, fence, slab, planeSet),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Kinds, SavedVolume, testing::Values(cylinder, rectangle, fence, slab, planeSet), nameOf);

TEST_P(EveryVolume, HoldsThePointsOfItsClosedFormAndSortsBoxesSoundly) {
    // The checks run on the clone, so they also show that cloning keeps the role and the region.
    const SharedVolume copy = volume->cloneVolume();
    EXPECT_TRUE(copy->isGeoVolType(removing));
    expectSameRegion(pointTestOf(*copy), GetParam().closedForm);
    expectSoundBoxes(*copy);
}

TEST_P(EveryVolume, TestsWithoutAllocating) {
    // Static because the hook is a plain function pointer, and its lambda could not capture a
    // local counter.
    static int allocations = 0;
    const XoGeMemoryHooks hooks = XoGeMemoryHooks::table;
    XoGeMemoryHooks::table.allocate = XoGeMemoryHooks::table.allocateArray = [](std::size_t size) {
        ++allocations;
        return std::malloc(size);
    };
    const SharedVolume copy = volume->cloneVolume();
    // Takes the count and sets it back to zero. A positive count from cloning proves that the
    // hooks are in effect; without it, the zero expected after the tests would mean nothing.
    const int whileCloning = std::exchange(allocations, 0);
    Random random;
    for (int i = 0; i < 200; ++i) {
        copy->checkPoint(random.vector(-5, 5));
        copy->checkBox(random.box(5, 2));
    }
    // The table is shared by the whole process, so it is restored before the results are judged.
    XoGeMemoryHooks::table = hooks;
    EXPECT_GT(whileCloning, 0);
    EXPECT_EQ(allocations, 0);
}

TEST_P(MovableVolume, FollowsAMotionAndAMirror) {
    // The fixed seed gives the same pose in every run. The mirror that follows turns y into -y,
    // which no rotation can do.
    expectFollows(*volume, Random(2).pose(5e6));
    expectFollows(*volume, VqTransform(VqRotationMatrix::scaling({1, -1, 1})));
    // The volume itself must still be where it was made after both checks.
    expectSameRegion(pointTestOf(*volume), GetParam().closedForm);
}

TEST_P(MovableVolume, HasAHostFormWithTheSameRegionAndRole) {
    const VqSharedPtr<AVqSpatialFilter> host = volume->toAVqSpatialFilter();
    // Moves the volume after the conversion: a host form that still shared its geometry would move
    // along and fail below.
    volume->transformBy(VqTransform::translation({100, 100, 100}));
    const PointTest hostContains = [&](const VqVector3d& p) {
        // Starts as Intersects, so a call that writes no answer does not pass for Inside.
        FilterResult result = Intersects;
        host->checkPointList(&p.x, &p.y, &p.z, 1, &result);
        return result == Inside;
    };
    expectSameRegion(hostContains, GetParam().closedForm);
    expectSoundBoxes([&](const VqBox& box) { return host->checkBox(box.getMin().data(), box.getMax().data()); },
                     hostContains);

    // The moved filter at pose * p must agree with the unmoved one at p. The test has to free the
    // raw pointer it gets.
    const VqTransform pose = Random(2).pose(100);
    AVqSpatialFilter* moved = host->getTransformed(pose);
    expectSameRegion([&](const VqVector3d& p) { return moved->checkPoint((pose * p).data()) == Inside; }, hostContains);
    // A cast to a reference throws if the class is wrong, which fails the test instead of reading
    // through null.
    const auto& movedVolume = dynamic_cast<AVqGeometryVolumeFilter&>(*moved);
    EXPECT_EQ(movedVolume.getGeoVolType(), removing);
    EXPECT_EQ(movedVolume.hasTriangleSelectionVolumes(), volume->hasTriangleSelectionVolumes());
    EXPECT_EQ(movedVolume.getTriangleSelectionVolumes().size(), volume->getTriangleSelectionVolumes().size());
    moved->free();
}

template <typename Filter, typename Record>
void loadIfItsKind(GeometryVolumeFilter& volume, const VolumeRecord& record) {
    // Acts only on a volume of class Filter; std::get throws if the record is of another kind. The
    // null load comes second, so the callers' checks also show that it leaves the loaded state
    // alone.
    if (auto* filter = dynamic_cast<Filter*>(&volume)) {
        filter->onLoad(&std::get<Record>(record));
        filter->onLoad(static_cast<const Record*>(nullptr));
    }
}

void load(GeometryVolumeFilter& volume, const VolumeRecord& record) {
    loadIfItsKind<CylinderSpatialFilter, CylinderGeometryFilterNode>(volume, record);
    loadIfItsKind<RectangleSelectFilter, RectangleGeometryVolumeFilterNode>(volume, record);
    loadIfItsKind<FenceSelectFilter, LassoGeometryVolumeFilterNode>(volume, record);
    loadIfItsKind<PlaneSelectFilter, PlaneGeometryVolumeFilterNode>(volume, record);
    loadIfItsKind<MultiPlaneFilter, MultiPlaneFilterNode>(volume, record);
}

TEST_P(SavedVolume, ComesBackThroughTextInPlaceOfWhatTheFilterHeld) {
    CvqpGeometryVolumeFilter element;
    volume->onSave(&element);
    const std::string xml = toXml(element);
    EXPECT_EQ(xml.find("Position"), std::string::npos);
    const VolumeRecord record = readVolume(xml).value();

    // Spoils position and role first, so that the expected region and Remove can only come from
    // the record.
    volume->transformBy(VqTransform::translation({2, 2, 2}));
    volume->setGeoVolType(GeoVolumeType::Add);
    load(*volume, record);

    EXPECT_EQ(volume->getGeoVolType(), removing);
    expectSameRegion(pointTestOf(*volume), GetParam().closedForm);
    expectSoundBoxes(*volume);
}

TEST_P(SavedVolume, KeepsItsPointsAndBoxesAtMapCoordinates) {
    const VqTransform pose = Random(2).pose(5e6);
    volume->transformBy(pose);
    CvqpGeometryVolumeFilter element;
    volume->onSave(&element);
    // The new volume stands at its original place, so only the record can bring it to the pose.
    // Coordinates in the millions must keep enough digits as text for the surfaces to stay put.
    const SharedVolume loaded = GetParam().make();
    load(*loaded, readVolume(toXml(element)).value());

    expectSameRegion([&](const VqVector3d& p) { return loaded->checkPoint(pose * p) == Inside; },
                     GetParam().closedForm);
    expectSoundBoxes([&](const VqBox& box) { return loaded->checkBox(box.getTransformed(pose)); },
                     GetParam().closedForm);
}

TEST(GeometryVolumes, SaveIntoTheirOwnSlotWithTheirChildrenInOrder) {
    const std::tuple<Kind, int, std::wstring> cases[] = {
        {rectangle, 0, L"RectangleSelection GeometryVolumeType VolumeInfo"},
        {fence, 1, L"LassoSelection GeometryVolumeType VolumeInfo"},
        {slab, 2, L"PlaneSelection PlaneInfo GeometryVolumeType"},
        {planeSet, 3, L"MultiPlaneSelection PlaneList GeometryVolumeType"},
        {cylinder, 5, L"CylinderSelection CylinderInfo GeometryVolumeType"},
        {sphere, 6, L""},
        {octree, 6, L""}};
    for (const auto& [kind, slot, expected] : cases) {
        CvqpGeometryVolumeFilter element;
        kind.make()->onSave(&element);
        // Joins each selection's name and those of its children in order, so the comparison also
        // catches a swapped pair. Kinds that save nothing leave it empty, with slot 6.
        std::wstring names;
        for (const auto& selection : element.children()) {
            names += selection->name();
            for (const auto& child : selection->children())
                names += L' ' + child->name();
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(element.getFilterIndex(), slot);
    }
}

TEST(GeometryVolumes, WithoutGeometryHoldAllOrNothing) {
    // A union of no volumes holds nothing, while no planes set no limit. An octree filter without
    // cells also lets everything through.
    const std::pair<SharedVolume, FilterResult> cases[] = {{makeShared<RectangleSelectFilter>(), Outside},
                                                           {makeShared<FenceSelectFilter>(), Outside},
                                                           {makeShared<MultiPlaneFilter>(), Inside},
                                                           {makeShared<OctreeSelectFilter>(), Inside}};
    for (const auto& [volume, expected] : cases) {
        EXPECT_EQ(volume->checkPoint({}), expected);
        EXPECT_EQ(volume->checkBox(VqBox({}, 1.0)), expected);
    }
    EXPECT_EQ(PlaneSelectFilter().checkPoint({}), Outside);
    EXPECT_EQ(RectangleSelectFilter().toAVqSpatialFilter()->checkPoint(VqVector3d().data()), Outside);
    EXPECT_FALSE(OctreeSelectFilter().toAVqSpatialFilter());
}

TEST(GeometryVolumes, KeepTheirRulesForSurfaces) {
    // The point lies exactly on the surface: the sphere includes it at distance 2, the slab
    // excludes it at the same distance.
    EXPECT_EQ(SphereSpatialFilter(VqVector3d(), 2).checkPoint({0, 2, 0}), Inside);
    EXPECT_EQ(PlaneSelectFilter(XoGePlane(), 2, removing).checkPoint({0, 0, 2}), Outside);

    MultiPlaneFilter below;
    below.AddPlane(0, 0, 1, 0);
    // The boxes span z from 0 to 2 and from -2 to 0, so both touch the plane z = 0. The filter
    // ignores mere contact and sorts them fully; its host form answers Intersects for both.
    const VqBox onTop({0, 0, 1}, 1.0), underneath({0, 0, -1}, 1.0);
    EXPECT_EQ(below.checkPoint({}), Inside);
    EXPECT_EQ(below.checkBox(onTop), Outside);
    EXPECT_EQ(below.checkBox(underneath), Inside);
    for (const VqBox& box : {onTop, underneath})
        EXPECT_EQ(below.toAVqSpatialFilter()->checkBox(box.getMin().data(), box.getMax().data()), Intersects);
}

TEST(GeometryVolumes, TakeATinyBoxForAPointExceptTheSlab) {
    // The box has no width and is 2e-6 high, centred on the surface at z = 3. Taken for a point it
    // can only be Inside or Outside; the slab still sees it cross its face.
    const VqBox acrossTheSurface({0, 0, 3 - 1e-6}, VqVector3d(0, 0, 3 + 1e-6));
    EXPECT_EQ(SphereSpatialFilter(VqVector3d(), 3).checkBox(acrossTheSurface), Inside);
    EXPECT_EQ(rectangle.make()->checkBox(acrossTheSurface.getTranslated({0, 0, Volume::tolerance})), Inside);
    EXPECT_EQ(octree.make()->checkBox(acrossTheSurface.getTranslated({1, 1, 1})), Inside);
    EXPECT_EQ(PlaneSelectFilter(XoGePlane(), 3, removing).checkBox(acrossTheSurface), Intersects);
}

TEST(GeometryVolumes, KeepRadiusThicknessAndCellsUnderAScale) {
    const VqTransform twice(VqRotationMatrix::scaling({2, 2, 2}));
    SphereSpatialFilter ball(VqVector3d(1, 0, 0), 3);
    PlaneSelectFilter layer(XoGePlane(), 2, removing);
    ball.transformBy(twice);
    layer.transformBy(twice);
    EXPECT_EQ(ball.getCenter(), VqVector3d(2, 0, 0));
    EXPECT_EQ(ball.getRadius(), 3);
    EXPECT_EQ(layer.getPlaneThickness(), 2);
    // Scaling moves a sphere's centre but not its radius; the octree's cells do not change at all.
    expectSameRegion(pointTestOf(octree.make()->transformBy(twice)), octree.closedForm);
}

TEST(HostCylinder, MeetsABoxThatOnlyItsAxisCrosses) {
    const GVCircleSpatialFilter needle({}, {0.1, 0, 1}, 0.01);
    // At z = 1 the axis passes x = 0.1, far from every corner, so testing corners alone would miss
    // it. The second box starts at y = 0.5, well beyond the radius of 0.01.
    const double min[] = {-1, -1, -1}, max[] = {1, 1, 1}, beside[] = {-1, 0.5, -1};
    EXPECT_EQ(needle.checkBox(min, max), Intersects);
    EXPECT_EQ(needle.checkBox(beside, max), Outside);
}

TEST(ScreenRegions, OnlyARectangleHoldsABoxThatSpansTwoVolumes) {
    // The box lies within the square but across the diagonal, so neither half holds it alone.
    const VqBox onTheDiagonal({}, 1.0);
    EXPECT_EQ(rectangle.make()->checkBox(onTheDiagonal), Inside);
    EXPECT_EQ(FenceSelectFilter(halvesOfASquare().data(), 2, removing).checkBox(onTheDiagonal), Intersects);
}

TEST(ScreenRegions, TestTheVolumeThatReplacesAnother) {
    // Only the half y <= x is held at first. After the replacement the answers for the two points
    // must be the other way round, so nothing derived from the old volume may linger.
    FenceSelectFilter filter(halvesOfASquare().data(), 1, removing);
    filter.setTriangleSelectionVolume(0, halvesOfASquare()[1]);
    EXPECT_EQ(filter.checkPoint({-1, 1, 0}), Inside);
    EXPECT_EQ(filter.checkPoint({1, -1, 0}), Outside);
    EXPECT_THROW(filter.getTriangleSelectionVolume(-1), std::out_of_range);
}

TEST(ScreenRegions, AFenceLoadsNoMoreVolumesThanItsRecordHas) {
    LassoGeometryVolumeFilterNode record;
    record.volumes = halvesOfASquare();
    FenceSelectFilter filter;
    // The count is held between 0 and the two volumes present. One filter takes all the records,
    // so going from 2 to 1 to 0 also shows that a load replaces what was held.
    for (const auto& [claimed, loaded] : {std::pair{INT_MAX, 2}, {1, 1}, {0, 0}, {-5, 0}}) {
        record.volumeCount = claimed;
        filter.onLoad(&record);
        EXPECT_EQ(filter.getNumTriangleSelectionVolume(), loaded);
    }
}

TEST(PlaneSet, SavesAsALimitBoxAndGivesTheXYPlaneForABadIndex) {
    const MultiPlaneFilter filter(std::vector<XoGePlane>{{1, 0, 0, -2}, {0, 1, 0, 3}}, removing);
    CvqpLimitBoxList list;
    filter.onSave(&list);
    const auto planes = list.list<CvqpMultiPlaneFilter>().at(0)->slot<CvqpPlaneList>()->list<CvqpPlane>();
    // Stops the test here if the count is wrong, since planes[1] is read next.
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(std::tuple(planes[1]->Index, planes[1]->Y, planes[1]->D), std::tuple(1u, 1.0, 3.0));
    // One index before the first plane and one past the last.
    for (const int index : {-1, 2})
        EXPECT_TRUE(filter.getPlaneEq(index).isSamePlaneAs(XoGePlane()));
}

} // namespace
