/*
 * Checks a scan through its runtime tree: which blocks and points count as visible, where a
 * transform puts them, how spatial filters combine, how intensities fit into a byte and when a
 * target coordinate system is accepted. The fixture writes the scan file, except in the filter
 * test, which needs only a bare tree. The two visibility tests that use regions put the tree in a
 * host, whose region manager holds them. There, region numbers given to blocks or points hide
 * nothing until the region flag is invalidated.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/filters/spatial_filter.h>

#include <support/host.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

using testing::ElementsAre;
using testing::Pair;

class RuntimeTree : public ScanTest {
protected:
    /// Block and level, seen from above over x from 0 to `right`, with 100 pixels to a cell's width.
    static std::vector<std::pair<int, int>> visibleNodes(VoxelTreeRunTime& tree, float threshold,
                                                         double right = 16.384) {
        VqProjection projection;
        projection.setOrthographic(0, right, 0, 4, -100, 100);
        // Rounded, not truncated: 4.096 has no exact binary form, and a quotient just under 4
        // would give 399 pixels instead of 400.
        const int width = static_cast<int>(std::lround(right / 4.096 * 100));
        std::vector<std::pair<int, int>> nodes;
        for (const VoxelRunTimeLod& node : tree.getVisibleNodes(projection, {}, width, 100, threshold))
            nodes.emplace_back(node.container->getIndex(), node.level);
        return nodes;
    }

    static alLayer& addRegion(support::Host& host) {
        PointRegionManager& regions = *host.editing().getPointRegionManager();
        auto* region = new alLayer;
        // The index is taken before the layer joins the manager, so the first region of a new host
        // gets 1 and the next 2. The tests write these numbers into blocks and points.
        region->setLayerIndex(regions.getNumUserRegions() + 1);
        regions.addLayer(region);
        return *region;
    }
};

// Gives the same preset answer for a box or a point anywhere, so that a test sees only how the
// tree combines answers. A clone answers alike but is a separate object, which matters when
// filters are removed.
class FixedAnswer : public VqSpatialFilter {
public:
    explicit FixedAnswer(FilterResult answer) : m_answer(answer) {}
    FilterResult checkBox(const VqBox&) const override { return m_answer; }
    FilterResult checkPoint(const VqVector3d&) const override { return m_answer; }
    VqSpatialFilter& transformBy(const VqTransform&) override { return *this; }
    VqSharedPtr<VqSpatialFilter> clone() const override { return makeShared<FixedAnswer>(m_answer); }

private:
    FilterResult m_answer;
};

TEST_F(RuntimeTree, VisibleNodesGetTheLevelThatTheirSizeOnScreenNeeds) {
    build();
    open();
    EXPECT_THAT(visibleNodes(*scan, 101), ElementsAre(Pair(0, 0), Pair(1, 0), Pair(2, 0)));
    // Cells halve with each level: 100, 50, 25, then 12.5 pixels. Level 2 is still above 24, so
    // level 3 is taken. Block 1 starts at x = 4.096 and counts although it only touches the edge
    // of the view.
    EXPECT_THAT(visibleNodes(*scan, 24, 4.096), ElementsAre(Pair(0, 3), Pair(1, 3)));
    // No size gets down to a negative threshold, so the level ends at levelCount, one past the
    // finest.
    EXPECT_THAT(visibleNodes(*scan, -1, 2), ElementsAre(Pair(0, built.blocks[0].levelCount)));
}

TEST_F(RuntimeTree, VisibleNodesLeaveOutClippedDeletedAndHiddenBlocks) {
    build();
    support::Host host;
    VoxelTreeRunTime& tree = host.addScan(path);
    alLayer& region = addRegion(host);
    region.setLayerVisible(false);
    // One flag saying Clipped is enough to drop the block, though the other says only
    // PartlyClipped.
    tree.getVoxelContainerAt(0)->setInternalClipFlag(ClipFlag::Clipped);
    tree.getVoxelContainerAt(0)->setExternalClipFlag(ClipFlag::PartlyClipped);
    tree.getVoxelContainerAt(1)->setRegionIndex(deletedRegion);
    tree.getVoxelContainerAt(2)->setRegionIndex(1);
    EXPECT_THAT(visibleNodes(tree, 101), ElementsAre(Pair(1, 0), Pair(2, 0)));
    tree.setRegionFlagInvalid();
    EXPECT_THAT(visibleNodes(tree, 101), ElementsAre());
    // Removal outweighs hiding: block 2 returns although its region is still set invisible, and
    // without a second invalidation.
    region.setLayerRemoved(true);
    EXPECT_THAT(visibleNodes(tree, 101), ElementsAre(Pair(2, 0)));
}

TEST_F(RuntimeTree, VisiblePointsAreThoseThatNoBitOrUserRegionHides) {
    points = support::gridPoints({}, {8, 1, 1}, 0.5);
    build();
    support::Host host;
    VoxelTreeRunTime& tree = host.addScan(path);
    host.loadEverything();
    addRegion(host).setLayerVisible(false);
    addRegion(host);
    addRegion(host).setLayerRemoved(true);
    host.editing().getPointRegionManager()->setUnassignedRegionVisible(false);

    VoxelContainer& only = *tree.getVoxelContainerAt(0);
    const auto loaded = only.points<VoxelTerrestialPoint>();
    loaded[0].setFiltered(true);
    loaded[1].setClipped(true);
    // Layer 1 is hidden, 2 is visible, 3 is removed and 40 has no region. Point 7 keeps the layer
    // it was loaded with.
    for (const auto& [index, layer] : {std::pair(2, 61), {3, 1}, {4, 2}, {5, 3}, {6, 40}})
        loaded[index].setLayerInfo(layer);
    // The filtered and clipped bits work at once, while the layers do not count yet.
    EXPECT_THAT(only.getVisibleNodeIndices(), ElementsAre(2, 3, 4, 5, 6, 7));
    tree.setRegionFlagInvalid();
    only.setRegionFlagInvalid();
    EXPECT_THAT(only.getVisibleNodeIndices(), ElementsAre(4, 5, 6, 7));
}

TEST_F(RuntimeTree, PlacingMovesTheBlocksAndRemembersTheFirstBounds) {
    build();
    const VqBox first = open().getTransformedBounds();
    scan->setTransform({2, 2, 2}, {}, {100, 0, 0});
    EXPECT_EQ(scan->getScanOriginalWorldBounds(), first);
    EXPECT_EQ(scan->getTransformedBounds().getMin(), first.getMin() * 2 + VqVector3d(100, 0, 0));
    EXPECT_NEAR(block(1).getTransformedNodeRadius(), 8.192, 1e-9);
    // Undoing the placement gives (109.192 - 100) / 2 = 4.596. Less the block's start at 4.096
    // that is 0.5, or 500 raw steps of a thousandth.
    EXPECT_THAT(VoxelTreeRawPointConverter::worldCoordToRawPoint(&block(1), {109.192, 2, 0}),
                support::IsNear(VqVector3d(500, 1000, 0), 1e-6));
    // Stays in the scan's own units: the scale of 2 does not enter.
    EXPECT_DOUBLE_EQ(block(0).getFinestBoundLength(), 4.096 / (1 << (built.blocks[0].levelCount - 1)));

    scan->setRegionFlagInvalid();
    block(2).setRegionIndex(deletedRegion);
    // Blocks 0 and 1 remain and end at x = 8.192, which is placed at 2 * 8.192 + 100 = 116.384.
    EXPECT_THAT(scan->getOrientedBoundingBox().getBounds().getMax(),
                support::IsNear(VqVector3d(116.384, 8.192, 8.192), 1e-6));
    scan->setRegionIndex(deletedRegion);
    EXPECT_TRUE(scan->getOrientedBoundingBox().isEmpty());
}

TEST_F(RuntimeTree, FiltersCombineAsTheirIntersection) {
    VoxelTreeRunTime tree(nullptr);
    const auto expectAnswer = [&](FilterResult answer) {
        EXPECT_EQ(tree.testVoxelOnFilters(VqBox({}, 1.0)), answer);
        EXPECT_EQ(tree.testPointOnFilters({}), answer);
    };
    const auto outside = FixedAnswer(FilterResult::Outside).clone();
    expectAnswer(FilterResult::Inside);
    tree.addSpatialFilter(FixedAnswer(FilterResult::Intersects).clone());
    tree.addSpatialFilter(outside);
    tree.addSpatialFilter(FixedAnswer(FilterResult::Inside).clone());
    // Filters are matched by object, not by answer, so removing a clone changes nothing.
    tree.removeSpatialFilter(outside->clone());
    expectAnswer(FilterResult::Outside);
    tree.removeSpatialFilter(outside);
    expectAnswer(FilterResult::Intersects);
}

TEST_F(RuntimeTree, IntensitiesMapToAByteAndBack) {
    build({.minIntensity = 10, .maxIntensity = 520});
    open();
    // The range spans 510, so 211 gives 201 / 510 * 255 = 100.5 and ends as 100. NAN and 1e30 need
    // handling before the cast, as converting either to an integer is undefined.
    for (const auto& [intensity, byte] : {std::pair(-5.0f, 0), {NAN, 0}, {211, 100}, {520, 255}, {1e30f, 255}})
        EXPECT_EQ(scan->getNormalizedIntensity(intensity), byte);
    EXPECT_EQ(scan->getOriginalIntensity(255), 520);
    EXPECT_EQ(scan->getOriginalIntensity(256), 0);
    build({.minIntensity = 10, .maxIntensity = 10});
    // An empty range would divide by zero; 255 is returned instead, even for a value below the
    // minimum.
    EXPECT_EQ(open().getNormalizedIntensity(3), 255);
}

TEST_F(RuntimeTree, OnlyALidarScanTakesATargetSystemAndOnlyAKnownOne) {
    build();
    // The empty name is reported before the kind of scan is looked at.
    EXPECT_EQ(open().setTargetCoordinateSystem(L"", true), VqCode::EmptyCoordinateSystem);
    EXPECT_EQ(scan->setTargetCoordinateSystem(L"EPSG:2993", true), VqCode::NotLidarData);
    build({.lidar = true});
    EXPECT_NE(open().setTargetCoordinateSystem(L"no such system", true), VqCode::Success);
    EXPECT_EQ(scan->getVantrelTransformation(), nullptr);
    EXPECT_EQ(scan->setTargetCoordinateSystem(L"EPSG:2993", true), VqCode::Success);
    EXPECT_EQ(scan->getOriginalCoordinateSystem(), L"EPSG:2993");
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
