/*
 * Asks which regions, blocks and scans are to be shown, given layers, clip flags, a limit box and
 * spatial filters. The fixture holds one scan of four blocks in a row along x. The tests change
 * its state step by step and write the answers as short strings or pairs, so each expectation
 * builds on the changes before it.
 */
#include <tests/project/fixtures.h>
#include <vistrane/project/visibility.h>
#include <vistrane/scene/limit_box.h>

namespace {

struct Visibility : Test {
    Host host;
    PointRegionManager* regions = host.editing().getPointRegionManager();
    VoxelTreeRunTime& scan = host.addScan(randomPoints(400, fourBlocks));
    VoxelContainer& block = *scan.getVoxelContainerAt(0);
};

TEST_F(Visibility, OfARegionFollowsItsLayerOrTheUnassignedOneOnceRemoved) {
    addRegion(host, true);
    addRegion(host, false);
    addRegion(host, true).setLayerRemoved(true);
    addRegion(host, false).setLayerRemoved(true);
    const auto shown = [&](const PointRegionManager* manager) {
        std::string flags;
        // Region 2 is hidden by its own layer, while 3 and 4 have lost theirs and follow the
        // unassigned region, whatever they showed before. Region 5 has no layer and stays shown
        // even when the unassigned region is hidden.
        for (const std::uint8_t region : {0, 1, 2, 3, 4, 5, 61})
            flags += RegionVisibility::isRegionVisible(region, manager) ? 'x' : '-';
        return flags;
    };
    EXPECT_EQ(shown(regions), "xx-xxx-");
    regions->setUnassignedRegionVisible(false);
    EXPECT_EQ(shown(regions), "-x---x-");
    EXPECT_EQ(shown(nullptr), "xxxxxx-");
}

TEST_F(Visibility, OfAWholeBlockNeedsOneShownRegionAndNoClipping) {
    const auto partAndWhole = [&] {
        return std::pair(RegionVisibility::isVoxelRegionVisible(block, regions),
                         RegionVisibility::isWholeVoxelVisible(block, regions));
    };
    block.setRegionIndex(deletedRegion);
    EXPECT_THAT(partAndWhole(), Pair(true, true)) << "the scan's region holds";
    scan.setRegionFlagInvalid();
    EXPECT_THAT(partAndWhole(), Pair(false, false));
    // With neither region valid, the points may belong to several regions: some part may show, but
    // the block cannot count as wholly visible.
    block.setRegionFlagInvalid();
    EXPECT_THAT(partAndWhole(), Pair(true, false));
    block.setRegionIndex(0);
    block.setInternalClipFlag(ClipFlag::PartlyClipped);
    EXPECT_THAT(partAndWhole(), Pair(true, false));
    block.setInternalClipFlag(ClipFlag::Clipped);
    EXPECT_THAT(partAndWhole(), Pair(false, false));
}

TEST_F(Visibility, CombinesRegionsLimitBoxAndFilters) {
    // The scan, then its blocks: wholly in, partly in, or out.
    const auto verdicts = [&](const VqLimitBoxFilter* limitBox) {
        // Takes partly by reference because the call beside it sets the value, and the order in
        // which arguments are evaluated is not fixed. A copy could be made too early.
        const auto letter = [](bool visible, const bool& partly) { return !visible ? '-' : partly ? 'p' : 'w'; };
        bool partly = false;
        std::string letters(
            1,
            letter(VqPointVisibilityCheck::isScanVisible(&host.project(), regions, &scan, limitBox, partly), partly));
        for (const VoxelContainer* each : scan.getVoxelContainerList())
            letters += letter(VqPointVisibilityCheck::isVoxelVisible(&host.project(), regions, each, limitBox, partly),
                              partly);
        return letters;
    };
    const auto limitedTo = [&](double minX, double maxX) {
        host.getActiveLimitBox()->fromBounds(VqBox({minX, -1, -1}, {maxX, 5, 5}));
        // The filter must be rebuilt from the changed box before it is read.
        host.resetLimitBoxFilter();
        return host.getLimitBoxInGlobalCoordinates();
    };
    EXPECT_EQ(verdicts(nullptr), "pwwww");
    EXPECT_EQ(verdicts(limitedTo(-1, 20)), "wwwww");
    // The first block ends at 4.096 and is wholly in; the second, up to 8.192, is cut at 6.
    EXPECT_EQ(verdicts(limitedTo(-1, 6)), "pwp--");
    EXPECT_EQ(verdicts(limitedTo(30, 40)), "-----");

    host.project().addSpatialFilter(boxFilter(VqBox({14, 2, 2}, 1.0)));
    // The filter covers only a part of the last block, yet the block does not count as partly in;
    // only the scan does.
    EXPECT_EQ(verdicts(nullptr), "p---w");
    scan.setRegionIndex(deletedRegion);
    EXPECT_EQ(verdicts(nullptr), "-----");
    EXPECT_TRUE(host.project().getVisibleVoxelExtents().isEmpty());
    // A light-weight project disregards the scan's deleted region, and its extents are those of
    // the whole scan instead of the one block left.
    host.project().setLightWeight(true);
    EXPECT_EQ(verdicts(nullptr), "p---w");
    EXPECT_EQ(host.project().getVisibleVoxelExtents(), scan.getTransformedBounds());
    // A block has to pass both filters, and this one lies beyond the scan.
    host.project().addSpatialFilter(boxFilter(VqBox({100, 2, 2}, 1.0)));
    EXPECT_EQ(verdicts(nullptr), "-----");
}

} // namespace
