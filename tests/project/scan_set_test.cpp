/*
 * Covers which scans a project holds and what follows from a change: bounds, limit box, dirty
 * flags, frames and filters. The fixture places three unit cubes along x, giving bounds from 0 to
 * 21, and clears the dirty flags, so a flag found set later comes from the test itself. Ownership
 * runs through the tests: a scan that is accepted belongs to the project, one that is refused or
 * removed to the caller. The last test covers the order of the project's views.
 */
#include <tests/project/fixtures.h>
#include <vistrane/scene/limit_box.h>

namespace {

// The project deletes the scans it holds, so a copy of it would delete them a second time.
static_assert(!std::is_copy_constructible_v<PointCloudProject> && !std::is_copy_constructible_v<PointCloudRequests>);

/// Three scans of the unit cube, at x = 0, 10 and 20.
struct ScanSet : Test {
    ScanSet() {
        for (const char* id : {"a", "b", "c"}) {
            const VqVector3d translation(10.0 * project.getAmountOfScans(), 0, 0);
            host.addScan(gridPoints({}, {2, 2, 2}, 1), {.translation = translation, .id = id});
        }
        host.setWorldDirty(false);
        project.setIsProjectDirty(false);
    }

    Host host;
    PointCloudProject& project = *host.getPointCloudProject();
};

TEST_F(ScanSet, RefusesNullAndASecondScanWithTheSameId) {
    const auto twin = looseScan(host, "twin", {.id = "b"});
    EXPECT_FALSE(project.addScan(twin.get()));
    EXPECT_FALSE(project.addScan(nullptr));
    EXPECT_EQ(project.getAmountOfScans(), 3);
    EXPECT_FALSE(host.getWorldDirty() || project.getIsProjectDirty());
    // Padding around an id doesn't matter in the lookup, but its case does.
    EXPECT_EQ(project.getScanById(padded(L"b")), project.getScanAt(1));
    EXPECT_EQ(project.getScanById(padded(L"B")), nullptr);
}

TEST_F(ScanSet, AddingRefitsBoundsAndLimitBoxAndKeepsTheBoxsName) {
    host.getActiveLimitBox()->setNodeName(L"Mine");
    // Asks for the box once before the add, so that an answer kept from then would show below. The
    // refitted box reaches 0.01 beyond the bounds, 21.01 for 21.
    host.getLimitBoxInGlobalCoordinates();
    host.addScan(gridPoints({}, {2, 2, 2}, 1), {.translation = {0, 5, 0}});

    EXPECT_EQ(project.getBoundingBox(), VqBox({0, 0, 0}, {21, 6, 1}));
    EXPECT_THAT(host.getLimitBoxInGlobalCoordinates()->box->getMax(), IsNear(VqVector3d(21.01, 6.01, 1.01), 1e-6));
    EXPECT_EQ(host.getActiveLimitBox()->getNodeName(), L"Mine");
    EXPECT_TRUE(host.getWorldDirty() && project.getIsProjectDirty());
}

TEST_F(ScanSet, RemovingHandsTheScanBackAndOnlyTheIdFormUpdatesTheBounds) {
    EXPECT_FALSE(project.removeScan(3) || project.removeScan(-1) || project.removeScan(L"z"));
    EXPECT_FALSE(host.getWorldDirty());

    // Both pointers are fetched before a removal shifts the indices, and they take over the scans
    // because removal doesn't delete them.
    const std::unique_ptr<VoxelTreeRunTime> last(project.getScanAt(2)), first(project.getScanAt(0));
    ASSERT_TRUE(project.removeScan(2));
    // Scan 2 spanned 20 to 21 and is gone, but the index form leaves the bounds as they were. The
    // id form recomputes them, so both removals show at once.
    EXPECT_EQ(project.getBoundingBox().getMax().x, 21);
    EXPECT_TRUE(host.getWorldDirty());
    EXPECT_FALSE(project.getIsProjectDirty());

    ASSERT_TRUE(project.removeScan(padded(L"a")));
    EXPECT_EQ(project.getBoundingBox(), VqBox({10, 0, 0}, {11, 1, 1}));
    EXPECT_TRUE(project.getIsProjectDirty());
}

TEST_F(ScanSet, InsertingChecksItsArgumentsAndGivesNeitherFramesNorFilters) {
    project.setGeoReference({100, 0, 0});
    project.addSpatialFilter(boxFilter(oneBlock));
    auto scan = looseScan(host, "loose");
    EXPECT_FALSE(project.insertScan(-1, scan.get()) || project.insertScan(4, scan.get()));
    EXPECT_FALSE(project.insertScan(0, host.getActiveLimitBox()) || project.insertScan(0, nullptr));
    EXPECT_FALSE(project.insertScan(0, project.getScanAt(2))) << "it would be deleted twice";

    ASSERT_TRUE(project.insertScan(1, scan.release()));
    // The geo reference and the filter were set beforehand, yet neither reaches an inserted scan,
    // unlike one given to addScan.
    EXPECT_EQ(project.getScanAt(1)->getPosition(), VqVector3d());
    EXPECT_EQ(project.getScanAt(1)->getAmountOfSpatialFilters(), 0u);
    EXPECT_GT(project.getBoundingBox().getMax().x, 3);
}

TEST_F(ScanSet, IsolatingHidesTheOthersAndLeavesTheBoundsUntilAsked) {
    const auto shown = [&] {
        return std::array{project.getScanAt(0)->isVisible(), project.getScanAt(1)->isVisible(),
                          project.getScanAt(2)->isVisible()};
    };
    // 7 and -1 fit no scan and are passed over, while 2 and 0 still count.
    const int indices[] = {2, 7, 0, -1};
    EXPECT_FALSE(project.isolateScan(3) || project.isolateScans(nullptr, 1) || project.isolateScans(indices, 0));
    EXPECT_THAT(shown(), Each(true));
    ASSERT_TRUE(project.isolateScans(indices, 4));
    EXPECT_THAT(shown(), ElementsAre(true, false, true));
    ASSERT_TRUE(project.isolateScan(1));
    EXPECT_THAT(shown(), ElementsAre(false, true, false));

    EXPECT_EQ(project.getBoundingBox().getSize().x, 21);
    // Hiding scans changes no bounds until this call. Afterwards they cover the visible scan, 10
    // to 11, whereas the full bounds keep the hidden ones.
    project.updateProjectBounds();
    EXPECT_EQ(project.getBoundingBox(), VqBox({10, 0, 0}, {11, 1, 1}));
    EXPECT_EQ(project.getFullBoundingBox().getSize().x, 21);
}

TEST_F(ScanSet, FramesPlaceEarlierAndLaterScansAlike) {
    // The reference is subtracted before scaling: x = 20 gives (20 - 10) * 2 = 20 and 21 gives 22,
    // while the first scan starts at (0 - 10) * 2 = -20. The shift of 7 along z comes last.
    host.setFrames({10, 0, 0}, VqTransform(VqRotationMatrix::scaling({2, 2, 2}), {0, 0, 7}));
    const VoxelTreeRunTime& later = host.addScan(gridPoints({}, {2, 2, 2}, 1), {.translation = {20, 0, 0}});
    EXPECT_EQ(later.getTransformedBounds(), VqBox({20, 0, 7}, {22, 2, 9}));
    EXPECT_EQ(project.getScanAt(2)->getTransformedBounds(), later.getTransformedBounds());
    EXPECT_EQ(project.getBoundingBox().getMin(), VqVector3d(-20, 0, 7));

    host.setFrames({});
    EXPECT_EQ(project.getBoundingBox(), VqBox({0, 0, 0}, {21, 1, 1}));
}

TEST_F(ScanSet, AScanWithoutBlocksAddsNothing) {
    const double finest = project.computeMinVoxelFinestBoundLength();
    EXPECT_EQ(finest, project.getScanAt(0)->computeMinVoxelFinestBoundLength());
    // A scan with no blocks has no size to offer; it must neither lower the minimum nor stretch
    // the bounds.
    ASSERT_TRUE(project.addScan(new VoxelTreeRunTime(&host)));
    EXPECT_EQ(project.getFullBoundingBox(), VqBox({0, 0, 0}, {21, 1, 1}));
    EXPECT_EQ(project.computeMinVoxelFinestBoundLength(), finest);
}

TEST_F(ScanSet, UnloadingKeepsOnlyViewsFiltersAndSettings) {
    project.setGeoReference({1, 2, 3});
    project.setCoordinateSystemChanged(true);
    project.addSpatialFilter(boxFilter(oneBlock));
    project.addDebugBound({});
    project.addDebugQuad({});
    project.addDebugTriangle({});
    project.addDebugPoint({});
    // The unit is global state outside the project, and unloading sets it back to metres.
    VqUnitService::setUnitType(VqUnitType::Foot);

    EXPECT_TRUE(project.unloadProject());
    EXPECT_THAT(project.getAllScans(), IsEmpty());
    EXPECT_TRUE(project.getBoundingBox().isEmpty() && project.getFullBoundingBox().isEmpty());
    EXPECT_EQ(project.getGeoReference(), VqVector3d());
    EXPECT_FALSE(project.getCoordinateSystemChanged());
    EXPECT_EQ(VqUnitService::getUnitType(), VqUnitType::Meter);
    EXPECT_TRUE(project.getDebugBounds().empty() && project.getDebugQuads().empty() &&
                project.getDebugTriangles().empty() && project.getDebugPoints().empty());
    EXPECT_THAT(project.getViews(), SizeIs(1));
    // The filter outlived the unload, as the project hands it to the next scan added.
    EXPECT_EQ(host.addScan(gridPoints({}, {2, 2, 2}, 1)).getAmountOfSpatialFilters(), 1u);
}

TEST(Views, KeepTheirOrderExceptWhenAddedAgain) {
    BareState state;
    PointCloudProject& project = *state.getPointCloudProject();
    FixedView a(1), b(1), c(1), d(1);
    // Adding a again moves it to the end. All views are built alike, so the project tells them
    // apart by identity.
    for (FixedView* view : {&a, &b, &c, &a})
        project.addView(*view);
    EXPECT_THAT(project.getViews(), ElementsAre(&b, &c, &a));
    project.updateView(3, d);
    project.updateView(-1, d);
    project.removeView(d);
    EXPECT_EQ(project.getViewIndex(d), -1);
    // d takes the place of c, giving b, d, a until b is removed.
    project.updateView(1, d);
    project.removeView(b);
    EXPECT_THAT(project.getViews(), ElementsAre(&d, &a));
    EXPECT_EQ(project.getViewIndex(a), 1);
}

} // namespace
