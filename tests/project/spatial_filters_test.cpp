/*
 * Puts box filters on a project and checks that its scans get copies in their own coordinates,
 * that those copies follow the filters and scans as either come and go, and that filters turn into
 * clip flags. The fixture adds three scans first and the filter second. Its tests then change the
 * project and count the copies through the scan pointers, which stay usable after removeScan. The
 * last test builds its own host, because it also needs culling with a fixed view.
 */
#include <tests/project/fixtures.h>

namespace {

/// Three scans at x = 0, 100 and 200, and a filter around the global point (101, 1, 1).
struct SpatialFilters : Test {
    SpatialFilters() {
        for (const double x : {0, 100, 200})
            scans.push_back(&host.addScan(randomPoints(50, oneBlock), {.translation = {x, 0, 0}}));
        id = project.addSpatialFilter(boxFilter(VqBox({101, 1, 1}, 0.5)));
    }

    std::vector<std::uint64_t> copiesHeld() const {
        std::vector<std::uint64_t> counts;
        for (const VoxelTreeRunTime* scan : scans)
            counts.push_back(scan->getAmountOfSpatialFilters());
        return counts;
    }

    Host host;
    PointCloudProject& project = *host.getPointCloudProject();
    std::vector<VoxelTreeRunTime*> scans;
    VqUUID id;
};

TEST_F(SpatialFilters, ReachEarlierAndLaterScansInTheirOwnFrames) {
    // This scan arrives after the filter. Its local (1, -1, 1) turns by 90 degrees about z into
    // (1, 1, 1) and moves by 100 to (101, 1, 1), inside the box, while local (1, 1, 1) lands on
    // (99, 1, 1), outside.
    const VoxelTreeRunTime& turned =
        host.addScan(randomPoints(50, oneBlock), {.translation = {100, 0, 0}, .rotation = {0, 0, 90}});
    EXPECT_EQ(scans[0]->testPointOnFilters({101, 1, 1}), FilterResult::Inside);
    EXPECT_EQ(scans[0]->testPointOnFilters({1, 1, 1}), FilterResult::Outside);
    EXPECT_EQ(scans[1]->testPointOnFilters({1, 1, 1}), FilterResult::Inside);
    EXPECT_EQ(turned.testPointOnFilters({1, -1, 1}), FilterResult::Inside);
    EXPECT_EQ(turned.testPointOnFilters({1, 1, 1}), FilterResult::Outside);
}

TEST_F(SpatialFilters, AreRemovedOnceAndLeaveAScansOwnFiltersAlone) {
    // Each scan now holds two project copies and the last also one of its own, so removing id
    // leaves 1, 1, 2 and clearing the project leaves 0, 0, 1.
    project.addSpatialFilter(boxFilter(oneBlock));
    scans[2]->addSpatialFilter(boxFilter(oneBlock));
    EXPECT_EQ(project.removeSpatialFilter(project.addSpatialFilter(nullptr)), VqCode::Failure);
    EXPECT_EQ(project.removeSpatialFilter(id), VqCode::Success);
    EXPECT_EQ(project.removeSpatialFilter(id), VqCode::Failure);
    EXPECT_THAT(copiesHeld(), ElementsAre(1, 1, 2));
    project.clearSpatialFilters();
    EXPECT_THAT(copiesHeld(), ElementsAre(0, 0, 1));
    EXPECT_THAT(project.getSpatialFilters(), IsEmpty());
}

TEST_F(SpatialFilters, FindTheirCopiesAfterTheScansAreReordered) {
    // The order goes from 0, 1, 2 to 1, 2, 0, and then the loose scan comes in front, so no scan
    // keeps its old index.
    project.removeScan(0);
    project.insertScan(2, scans[0]);
    project.insertScan(0, looseScan(host, "without a copy").release());

    // The project's own filter moves against the new origin: 101 - 50 = 51.
    project.setGeoReference({50, 0, 0});
    EXPECT_EQ(project.getSpatialFilters().at(id)->checkPoint({51, 1, 1}), FilterResult::Inside);
    EXPECT_EQ(project.getSpatialFilters().at(id)->checkPoint({101, 1, 1}), FilterResult::Outside);
    project.removeSpatialFilter(id);
    EXPECT_THAT(copiesHeld(), Each(0));
}

TEST_F(SpatialFilters, LeaveNoStaleCopyInAScanThatComesBack) {
    project.removeScan(0);
    project.addScan(scans[0]);
    EXPECT_THAT(copiesHeld(), Each(1));

    // The second call removes what was scan 2, since indices move up. Both scans are therefore
    // away when the filter goes, and must lose their copies all the same.
    project.removeScan(0);
    project.removeScan(0);
    project.removeSpatialFilter(id);
    project.insertScan(0, scans[1]);
    project.addScan(scans[2]);
    EXPECT_THAT(copiesHeld(), Each(0));
}

TEST(CropFilters, BecomeClipFlagsThatCullingObeys) {
    using enum ClipFlag;
    HostWithFixedView host;
    PointCloudProject& project = host.project();
    VoxelTreeRunTime& cut = host.addScan(randomPoints(400, fourBlocks));
    VoxelTreeRunTime& away = host.addScan(randomPoints(400, fourBlocks), {.translation = {100, 0, 0}});
    const auto flagsOf = [](const VoxelTreeRunTime& scan) {
        std::vector flags{scan.getClipFlag()};
        for (const VoxelContainer* block : scan.getVoxelContainerList())
            flags.push_back(block->getClipFlag());
        return flags;
    };
    // This flag belongs to the block and not to the filters, so it outlasts clearSpatialFilters
    // below.
    cut.getVoxelContainerAt(0)->setInternalClipFlag(Clipped);

    // With blocks 4.096 long, the box up to x = 10 holds the second block (to 8.192), cuts the
    // third (to 12.288) and misses the fourth.
    project.addSpatialFilter(boxFilter(VqBox({-1, -1, -1}, {10, 5, 5})));
    project.doCropFilterInScanAndVoxelLevel();
    EXPECT_THAT(flagsOf(cut), ElementsAre(PartlyClipped, Clipped, NotClipped, PartlyClipped, Clipped));
    EXPECT_THAT(flagsOf(away), Each(Clipped));
    EXPECT_THAT(host.cull(),
                ElementsAre(FieldsAre(0, 1, _, FilterResult::Inside), FieldsAre(0, 2, _, FilterResult::Intersects)));
    const VqBox extents = project.getVisibleVoxelExtents();
    // Blocks count whole here: the extents run to the end of the third block at 12.288, not to the
    // filter's edge at 10.
    EXPECT_DOUBLE_EQ(extents.getMin().x, 4.096);
    EXPECT_DOUBLE_EQ(extents.getMax().x, 3 * 4.096);
    EXPECT_EQ(extents.getMax().z, cut.getTransformedBounds().getMax().z) << "the cells reach farther than the scan";

    project.clearSpatialFilters();
    project.doCropFilterInScanAndVoxelLevel();
    EXPECT_THAT(flagsOf(cut), ElementsAre(NotClipped, Clipped, NotClipped, NotClipped, NotClipped));
    EXPECT_THAT(flagsOf(away), Each(NotClipped));
}

} // namespace
