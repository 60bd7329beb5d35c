/*
 * Checks how filters answer for points, boxes and whole scans, both alone and combined in a list.
 * Filters with fixed answers are wrapped and listed to show how answers combine, how the skip flag
 * travels, and who owns a member after copying or removal. The wrapper is then tested around real
 * box and polygon filters, whose answers must come through unchanged. The remaining tests cover a
 * filter on point normals, the ranking of clip flags and the limit box, with expected results
 * computed from plain geometry where there is a region to compare.
 */
#include <support/filter_checks.h>
#include <support/matchers.h>

#include <vistrane/filter/attribute_filter.h>
#include <vistrane/filter/limit_box_filter.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/filters/polygon_filter.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/clip_flag.h>
#include <vistrane/voxel/file/node_records.h>

namespace {

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using enum FilterResult;

/// A host's own kind of filter, with one answer for everything.
class Constant : public VqSpatialFilter {
public:
    explicit Constant(FilterResult answer) : m_answer(answer) {}

    FilterResult checkBox(const VqBox&) const override { return m_answer; }
    // May answer Intersects even for a point, which lets a test see whether a wrapper alters the
    // answer.
    FilterResult checkPoint(const VqVector3d&) const override { return m_answer; }
    // Ignores the transform, as the answer does not depend on place.
    VqSpatialFilter& transformBy(const VqTransform&) override { return *this; }
    VqSharedPtr<VqSpatialFilter> clone() const override { return makeShared<Constant>(*this); }

private:
    FilterResult m_answer;
};

/// Rejects every point by its common checks.
class RejectsUnlessSkipped : public PointCloudSpatialFilter {
public:
    // The wrapped filter says Inside, so an Outside can only come from the override below.
    RejectsUnlessSkipped() : PointCloudSpatialFilter(Constant(Inside)) {}

    FilterResult checkPoint(const VqVector3d&, const VoxelContainer*, bool skip) const override {
        return insideIf(skip);
    }
    // Keeps the derived type. A copy made as the base class would lose the override and accept
    // every point.
    EngineSpatialFilter* copy() const override { return new RejectsUnlessSkipped(*this); }
};

EngineMultiSpatialFilter listOf(const std::vector<FilterResult>& answers) {
    EngineMultiSpatialFilter list;
    for (const FilterResult answer : answers)
        list.addFilter(PointCloudSpatialFilter(Constant(answer)));
    return list;
}

TEST(FilterList, HoldsWhatEveryMemberHolds) {
    // An empty list restricts nothing and holds everything. Otherwise one Outside decides, and
    // failing that one Intersects.
    const std::pair<std::vector<FilterResult>, FilterResult> cases[] = {{{}, Inside},
                                                                        {{Inside, Inside}, Inside},
                                                                        {{Intersects, Inside}, Intersects},
                                                                        {{Intersects, Outside, Inside}, Outside}};
    for (const auto& [members, expected] : cases) {
        const EngineMultiSpatialFilter list = listOf(members);
        EXPECT_EQ(list.checkScan({}, nullptr), expected);
        EXPECT_EQ(list.checkVoxelContainer({}, nullptr), expected);
        // For a point there is no partial answer: {Intersects, Inside} gives Intersects for a box
        // but Inside for a point.
        EXPECT_EQ(list.checkPoint({}, nullptr, false), insideIf(expected != Outside));
    }
}

TEST(FilterList, PassesOnTheSkipFlagWhichPointListsNeverSet) {
    EngineMultiSpatialFilter list;
    list.addFilter(RejectsUnlessSkipped());
    EXPECT_EQ(list.checkPoint({}, nullptr, true), Inside);
    const VqVector3d points[2];
    FilterResult results[] = {Intersects, Intersects};
    // Checks one of the two points. The first is tested without skipping and rejected, and the
    // second result must keep its old value, which shows that the count is respected.
    list.checkPointList(points, 1, results, nullptr);
    EXPECT_THAT(results, testing::ElementsAre(Outside, Intersects));
}

TEST(FilterList, CopiesKeepIdsAndOutliveTheirSourceAndThemselves) {
    // Starts with a member that rejects everything, so a leftover after the assignment would show
    // in the last check.
    EngineMultiSpatialFilter target = listOf({Outside});
    VqUUID listId, memberId;
    {
        EngineMultiSpatialFilter source = listOf({Inside, Intersects});
        source.setOperationFlag(FilterListOperation{7});
        listId = source.getId();
        memberId = source.getBackFilter()->getId();
        EXPECT_NE(target.getId(), listId);
        // The source is destroyed right after this, so the target needs members of its own.
        target = source;
    }
    const EngineMultiSpatialFilter& itself = target;
    const EngineSpatialFilter* member = target.getBackFilter();
    // Assigning a list to itself must keep the very same member object. Clearing first and copying
    // afterwards would destroy what is to be copied.
    target = itself;
    EXPECT_EQ(target.getBackFilter(), member);
    EXPECT_EQ(target.getId(), listId);
    EXPECT_EQ(member->getId(), memberId);
    EXPECT_EQ(target.getOperationFlag(), FilterListOperation{7});
    EXPECT_EQ(OwnedFilter<>(target.copy())->checkScan({}, nullptr), Intersects);
}

TEST(FilterList, HandsARemovedMemberToTheCaller) {
    EngineMultiSpatialFilter list = listOf({Outside, Inside});
    // The list is not a member of itself, so nothing is removed and the size stays 2.
    list.removeFilter(&list);
    EXPECT_EQ(list.getSize(), 2u);
    // Takes ownership before the removal, because removeFilter detaches the member without
    // destroying it. The last line still uses it after the list is empty.
    const OwnedFilter<> first(*list.iterBegin());
    list.removeFilter(first.get());
    EXPECT_EQ(list.checkScan({}, nullptr), Inside);
    list.popBackFilter();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(first->checkScan({}, nullptr), Outside);
}

TEST(WrappedFilter, MovesACopyUnderANewId) {
    const VqSharedPtr<VqSpatialFilter> box = makeShared<VqBoxSpatialFilter>(VqBox({}, 1.0));
    const PointCloudSpatialFilter wrapper(box);
    const VqTransform shift = VqTransform::translation({10, 0, 0});
    // Moves the shared box after wrapping it. The wrapper must still hold the origin, so it needs
    // a copy of its own; had it shared the box, the origin would now be outside and the moved
    // filter would stand at 20 instead of 10.
    box->transformBy(shift);
    const OwnedFilter<> moved(wrapper.getTransformed(shift));
    EXPECT_EQ(wrapper.checkPoint({}, nullptr, false), Inside);
    EXPECT_EQ(moved->checkPoint({}, nullptr, false), Outside);
    EXPECT_EQ(moved->checkPoint({10, 0, 0}, nullptr, false), Inside);
    EXPECT_NE(moved->getId(), wrapper.getId());
    EXPECT_FALSE(wrapper.isCheckPointListOptimized());
}

TEST(WrappedFilterThreads, FillsAPointListWithTheLibraryFiltersOwnAnswers) {
    const Lasso lasso;
    const PointCloudSpatialFilter polygon(
        VqPolygonSpatialFilter(VqBuffer<VqVector2d>(lasso.outline), lasso.view, lasso.projection));
    EXPECT_TRUE(polygon.isCheckPointListOptimized());
    Random random;
    std::vector<VqVector3d> points(5000);
    // Results start as Intersects, a value that is never expected here, so a slot left unfilled is
    // noticed.
    std::vector<FilterResult> expected, results(points.size(), Intersects);
    // Assigns the random point and tests it in one expression, so `points` is filled by the same
    // loop.
    for (VqVector3d& point : points)
        expected.push_back(insideIf(lasso.contains(point = random.vector(-5, 5))));
    polygon.checkPointList(points.data(), points.size(), results.data(), nullptr);
    EXPECT_EQ(results, expected);

    // Overwrites an Inside or Outside with Intersects: the wrapper passes on the raw answer
    // instead of reducing it to two values.
    PointCloudSpatialFilter(Constant(Intersects)).checkPointList(points.data(), 1, results.data(), nullptr);
    EXPECT_EQ(results[0], Intersects);
}

TEST(NormalFilter, ShowsThePredicateTheTurnedUnitNormal) {
    // Static, so that the lambda can write to it without a capture.
    static VqVector3d seen;
    NormalFilter filter([](double x, double y, double z) {
        seen = {x, y, z};
        return z > 0.9;
    });
    VoxelLeafNode point;
    // The point stores an index into a table of normals, not the vector itself, hence the
    // tolerance below.
    point.setNormal(NormalUtils::indexForNormal(VqVector3d(1, 0, 0)));
    constexpr double tableError = 0.03, quarterTurn = std::numbers::pi / 2;

    // Turning about x leaves an x normal in place, the scale of 5 must be divided out and the
    // shift must not count. The predicate therefore sees (1, 0, 0) and rejects it, as z is 0.
    filter.setTransform(
        VqTransform(VqRotationMatrix::rotX(quarterTurn) * VqRotationMatrix::scaling({5, 5, 5}), {7, 8, 9}));
    const OwnedFilter<IAttributeFilter> clone(filter.clone());
    EXPECT_EQ(clone->checkPoint(point), IAttributeFilter::FilterResult::Reject);
    EXPECT_THAT(seen, IsNear(VqVector3d(1, 0, 0), tableError));

    // x turns to y first, and then the filter's own transform turns y to z.
    const OwnedFilter<IAttributeFilter> moved(clone->transformFilter(VqTransform(VqRotationMatrix::rotZ(quarterTurn))));
    EXPECT_EQ(moved->checkPoint(point), IAttributeFilter::FilterResult::Pass);
    EXPECT_THAT(seen, IsNear(VqVector3d(0, 0, 1), tableError));

    // Scaling by zero leaves a normal without length. The predicate must get exact zeros, not the
    // result of a division by zero.
    filter.setTransform(VqTransform(VqRotationMatrix::scaling({})));
    filter.checkPoint(point);
    EXPECT_EQ(seen, VqVector3d());
}

TEST(ClipFlags, WhollyClippedWinsOverPartlyAndThatOverNot) {
    constexpr ClipFlag weakestFirst[] = {ClipFlag::NotClipped, ClipFlag::PartlyClipped, ClipFlag::Clipped};
    // Tries all nine pairs, so both orders are covered: partly with not, and not with partly, both
    // give partly.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(combineClipFlags(weakestFirst[a], weakestFirst[b]), weakestFirst[std::max(a, b)]);
}

TEST(LimitBoxFilter, TestsAnAlignedBoxOrSixPlanesAndHidesNothingUnbuilt) {
    const VqBox box({-3, -2, -2}, {2, 3, 4});
    const VqTransform turn(VqRotationMatrix::rotZ(std::numbers::pi / 4));
    // The members are the built flag, the planes and the box. One filter has just the box and the
    // other just the planes, so each way of testing is exercised alone.
    VqLimitBoxFilter aligned{true, nullptr, std::make_shared<VqBox>(box)};
    VqLimitBoxFilter turned{true, std::make_shared<MultiPlaneFilter>(), nullptr};
    for (int side = 0; side < VqBox::sideCount; ++side)
        turned.planes->AddPlane(transformedPlane(box.getSide(side), turn));

    for (const auto& [limit, toBox] : {std::pair{&aligned, VqTransform()}, {&turned, turn.getInverse()}}) {
        // Taken before the reset and used after it, so resetting one filter must not empty what
        // its copy holds.
        const VqLimitBoxFilter copy = *limit;
        limit->reset();
        EXPECT_FALSE(limit->built);
        // The point lies far outside the box, yet an unbuilt filter lets it through, so nothing is
        // hidden before the limits are known.
        EXPECT_EQ(limit->checkPoint({100, 0, 0}), Inside);
        EXPECT_EQ(limit->checkBound(VqBox({100, 0, 0}, 1.0)), Inside);

        // Brings the point back into the box's own frame, so one upright box serves as the
        // reference for both filters.
        const PointTest inBox = [&, toBox = toBox](const VqVector3d& p) { return box.contains(toBox * p); };
        expectSameRegion([&](const VqVector3d& p) { return copy.checkPoint(p) == Inside; }, inBox);
        expectSoundBoxes([&](const VqBox& bounds) { return copy.checkBound(bounds); }, inBox);
    }
}

} // namespace
