/*
 * Checks which blocks of the scans are listed for drawing and at which level of detail. Culling
 * asks each registered view for a level, leaves out blocks that are hidden, deleted or filtered,
 * and writes one record per view into every entry. A limit on loaded points, or a desired count,
 * then lowers levels over the whole list. Most tests use a view with a fixed level, so that
 * expected numbers follow from the block's cumulative counts.
 */
#include <tests/project/fixtures.h>

#include <climits>
#include <set>

namespace {

std::vector<int> blocksOf(const std::vector<ScanContainerID>& visible) {
    std::vector<int> blocks;
    for (const ScanContainerID& entry : visible)
        blocks.push_back(entry.m_containerIndex);
    return blocks;
}

TEST(Culling, DropsNoBlockWithAVisiblePoint) {
    MovedScans host(Graphics::Without, 1000);
    Random random;
    std::size_t fewestListed = SIZE_MAX;
    for (int round = 0; round < 40; ++round) {
        // Rounds 3, 7, 11 and so on are orthographic, 10 of the 40. The second argument below
        // alternates between 0 and 10, so these odd rounds get 10.
        host.camera().setOrtho(round % 4 == 3);
        host.lookAround(random, round % 2 * 10);
        std::set<std::pair<int, int>> listed;
        for (const ScanContainerID& entry : host.cull())
            listed.emplace(entry.m_scanIndex, entry.m_containerIndex);
        fewestListed = std::min(fewestListed, listed.size());
        // The check goes one way: a point on screen needs its block listed, but a listed block may
        // have no point on screen.
        for (const KnownPoint& point : host.points)
            ASSERT_TRUE(!host.onScreen(point.position) || listed.contains({point.scan, point.block})) << round;
    }
    // Without this a cull that lists every block would pass. At least one round must list fewer
    // than the first scan alone has.
    EXPECT_LT(fewestListed, host.project().getScanAt(0)->getVoxelContainerList().size());
}

TEST(Culling, RecordsEachViewsLevelAndWhatIsLoadedOfIt) {
    HostWithFixedView host;
    VoxelContainer& block = *host.addScan(randomPoints(3000, oneBlock)).getVoxelContainerAt(0);
    // Extreme levels: none, the largest int, and 256, whose lowest byte is 0. The last view throws
    // when asked.
    FixedView coarse(2), blind(0), unbounded(INT_MAX), wrapsAByte(256), failing(9);
    failing.throws = true;
    host.fixed.level = 4;
    for (FixedView* view : {&coarse, &blind, &unbounded, &wrapsAByte, &failing})
        host.project().addView(*view);
    // Caps the loaded count in the records: a view that wants level 4 has count(3) loaded and
    // count(4) wanted.
    block.loadLevel(3, nullptr, true);

    const auto count = [&](int level) { return block.getCumulativeCount(level); };
    ASSERT_THAT(host.cull(), SizeIs(1));
    // Records follow the order in which the views were registered, the host's own first. Levels
    // above 31 are held at 31, which wants all 3000 points, and the view that throws is recorded
    // at level 1.
    EXPECT_THAT(host.visible()[0].m_lodRecords,
                ElementsAre(FieldsAre(4, count(3), 0, count(4)), FieldsAre(2, count(2), 0, count(2)),
                            FieldsAre(0, count(0), 0, count(0)), FieldsAre(31, count(3), 0, 3000),
                            FieldsAre(31, count(3), 0, 3000), FieldsAre(1, count(1), 0, count(1))));
}

TEST(Culling, ListsNothingWithoutAViewThatSeesOrAMethodThatWorks) {
    HostWithFixedView host;
    host.addScan(randomPoints(100, oneBlock));
    host.project().setCullMethod(PointCloudProject::POINTCLOUD_CULL_METHOD::Occluders);
    EXPECT_THAT(host.cull(), IsEmpty());
    host.project().setCullMethod(PointCloudProject::POINTCLOUD_CULL_METHOD::Frustum);
    EXPECT_THAT(host.cull(), SizeIs(1));
    // A view that throws does not make a block visible by itself. In the test above the block was
    // listed because other views saw it.
    host.fixed.throws = true;
    EXPECT_THAT(host.cull(), IsEmpty());
    host.project().removeView(host.fixed);
    EXPECT_THAT(host.cull(), IsEmpty());
}

TEST(Culling, AddsALevelForEachHalvingOfTheCellThatThePointsLeaveEmpty) {
    // The limits are inclusive and follow from halving 4.096: an extent of 2.048 adds one level,
    // 1.024 adds two, and 2.049 none. Points that coincide, with an extent of 0, add nothing, and
    // 255 + 2 is held at 31.
    const struct {
        double extent;
        int viewLevel;
        int expected;
    } cases[] = {{2.049, 3, 3}, {2.048, 3, 4}, {1.025, 3, 4}, {1.024, 3, 5}, {0, 3, 3}, {1.024, 255, 31}};
    for (const auto& [extent, viewLevel, expected] : cases) {
        HostWithFixedView host;
        host.fixed.level = viewLevel;
        host.addScan(gridPoints({}, {2, 2, 2}, extent));
        EXPECT_EQ(host.cull().at(0).m_lodRecords[0].m_lod, expected) << extent;
    }
}

TEST(Culling, SkipsWhatIsHiddenDeletedOrInAHiddenRegionAndStampsTheRest) {
    HostWithFixedView host;
    VoxelTreeRunTime& scan = host.addScan(randomPoints(400, fourBlocks));
    addRegion(host, false);
    // Lets the regions of the single blocks decide, which are set next.
    scan.setRegionFlagInvalid();
    scan.getVoxelContainerAt(0)->setRegionIndex(deletedRegion);
    scan.getVoxelContainerAt(1)->setRegionIndex(1);
    // No region 9 exists, and a block that names it is still listed.
    scan.getVoxelContainerAt(2)->setRegionIndex(9);
    EXPECT_THAT(blocksOf(host.cull()), ElementsAre(2, 3));
    EXPECT_EQ(scan.getVoxelContainerAt(1)->getLastUse(), 0);
    EXPECT_GT(scan.getVoxelContainerAt(3)->getLastUse(), 0);
    // Positions count from 0 among the listed blocks, so the second of the two has 1.
    EXPECT_EQ(scan.getVoxelContainerAt(3)->getListPosition(), 1);

    // A region set for the whole scan replaces those of its blocks: with 0 even the deleted block
    // is listed, and with the hidden region 1 none is.
    scan.setRegionIndex(0);
    EXPECT_THAT(host.cull(), SizeIs(4));
    scan.setRegionIndex(1);
    EXPECT_THAT(host.cull(), IsEmpty());
    // In this mode regions are ignored, but a hidden scan stays hidden.
    host.project().setLightWeight(true);
    EXPECT_THAT(host.cull(), SizeIs(4));
    scan.setVisible(false);
    EXPECT_THAT(host.cull(), IsEmpty());
}

TEST(Culling, OfSingleBlocksAsksTheFiltersAndTheBarePassAsksNothing) {
    HostWithFixedView host;
    PointCloudProject& project = host.project();
    VoxelTreeRunTime& scan = host.addScan(randomPoints(400, fourBlocks));
    project.addSpatialFilter(boxFilter(VqBox({-1, -1, -1}, {10, 5, 5})));
    scan.getVoxelContainerAt(0)->setInternalClipFlag(ClipFlag::Clipped);

    std::vector<ScanContainerID> visible;
    // The bare pass lists all four blocks at their full level, although one is clipped and another
    // lies outside the filter.
    project.getVisibleNodes(0, visible);
    EXPECT_THAT(blocksOf(visible), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(visible[1].m_lodRecords[0].m_lod, scan.getVoxelContainerAt(1)->getLevelCount());

    visible.clear();
    // There is one scan, so index 1 adds nothing, nor do 1 and -1 in the call below.
    project.getVisibleNodes(1, visible);
    EXPECT_EQ(project.getVisibleNodesFromScans({{.m_scanIndex = 1}, {.m_scanIndex = -1}}, visible), 0);
    // Runs one past each end of the blocks 0 to 3. Block 0 is dropped for its clip flag and block
    // 3 by the filter; -1 and 4 add nothing.
    for (int block = -1; block <= 4; ++block)
        project.calcLodForVoxelContainer(0, block, visible);
    EXPECT_THAT(visible,
                ElementsAre(FieldsAre(0, 1, _, FilterResult::Inside), FieldsAre(0, 2, _, FilterResult::Intersects)));
}

/// One block, whose entry a test repeats to stand for a project of any size.
struct LoadLimit : Test {
    std::vector<ScanContainerID> repeated(std::size_t times) { return {times, host.cull().at(0)}; }

    // The order of the members matters: the project and the block are references into the host.
    HostWithFixedView host;
    PointCloudProject& project = *host.getPointCloudProject();
    const VoxelContainer& block = *host.addScan(randomPoints(60'000, oneBlock)).getVoxelContainerAt(0);
};

TEST_F(LoadLimit, LowersAllLevelsOfAViewTogetherUntilItIsKept) {
    FixedView modest(2);
    project.addView(modest);
    project.setMaxPointsLoad(1);
    // The cull appends the block itself to these 99 entries, which makes 100. The limit counts in
    // millions, so each entry may keep 1,000,000 / 100 = 10,000 points.
    std::vector<ScanContainerID> visible = repeated(99);
    project.doFrustumCullingAndLODDetermination(visible);

    const int level = visible[0].m_lodRecords[0].m_lod;
    EXPECT_LE(block.getCumulativeCount(level), 10'000u);
    EXPECT_GT(block.getCumulativeCount(level + 1), 10'000u);
    EXPECT_THAT(visible, Each(visible[0]));
    EXPECT_EQ(visible[0].m_lodRecords[0].m_wantedPoints, block.getCumulativeCount(level));
    // The limit applies to each view separately, so one that already fits keeps its level.
    EXPECT_EQ(visible[0].m_lodRecords[1].m_lod, 2);

    // For a cull 0 means no limit: all 100 x 60,000 points stay.
    project.setMaxPointsLoad(0);
    visible = repeated(99);
    project.doFrustumCullingAndLODDetermination(visible);
    EXPECT_EQ(project.getTotalPointCount(host.fixed, visible), 6'000'000u);
    EXPECT_EQ(project.reducePointCloudLoad(6'000'000, FixedView(1), visible), 6'000'000) << "not a registered view";
    // Called directly, the reduction takes the 0 literally and goes down to the lowest level. It
    // returns the points that remain.
    EXPECT_EQ(project.reducePointCloudLoad(6'000'000, host.fixed, visible), 100 * block.getCumulativeCount(0));
}

TEST_F(LoadLimit, HoldsBeyondThirtyTwoBits) {
    host.fixed.level = block.getLevelCount();
    std::vector<ScanContainerID> visible = repeated(71'583); // 12,704 points more than 2^32.
    // The total is held at the largest value of its type; wrapped round it would be 12,704.
    EXPECT_EQ(project.getTotalPointCount(host.fixed, visible), UINT_MAX);

    project.setMaxPointsLoad(4295); // 32,704 points more than 2^32.
    // The limit of 4,295,000,000 is above the true total of 4,294,980,000, so no level drops. The
    // result is an int and is held at its largest value.
    EXPECT_EQ(project.reducePointCloudLoad(UINT_MAX, host.fixed, visible), INT_MAX);
    EXPECT_EQ(visible[0].m_lodRecords[0].m_wantedPoints, 60'000u);

    // Now the limit, 4,294,000,000, is below the total, and levels must drop.
    project.setMaxPointsLoad(4294);
    project.doFrustumCullingAndLODDetermination(visible);
    EXPECT_LT(visible[0].m_lodRecords[0].m_wantedPoints, 60'000u);
}

TEST_F(LoadLimit, ADesiredCountIsApproachedFromAbove) {
    host.fixed.level = 8;
    for (const int level : {2, 3, 4, 5}) {
        std::vector<ScanContainerID> visible;
        // The wish is exactly the count of one level, so the search may stop there or one level
        // above, but not below.
        project.doFrustumCullingAndLODDetermination(visible, static_cast<int>(block.getCumulativeCount(level)));
        EXPECT_THAT(visible.at(0).m_lodRecords[0].m_lod, AnyOf(level, level + 1));
    }
    // A wish of 0 counts as none, and one beyond the 60,000 points of the block asks for no
    // reduction; both leave the view's level of 8.
    for (const int desired : {0, 1'000'000}) {
        std::vector<ScanContainerID> visible;
        project.doFrustumCullingAndLODDetermination(visible, desired);
        EXPECT_EQ(visible.at(0).m_lodRecords[0].m_lod, 8);
    }
}

} // namespace
