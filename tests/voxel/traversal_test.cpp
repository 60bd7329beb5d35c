/*
 * Checks that walking over a scan in batches gives the builder's points, complete and in file
 * order. The fixture's walk begins a traversal, fetches until a batch comes back empty and ends
 * it, while expected works out the same list from the built blocks and expectPositions compares
 * the two. The cases vary batch size, level, filter, editing state and coordinate system, then
 * make calls fail and let a second thread load and release blocks meanwhile.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/access/point_cloud_data.h>
#include <vistrane/platform/filters/box_filter.h>

#include <support/host.h>

#include <climits>
#include <mutex>
#include <thread>

namespace Calvenor::Vistrane::Engine {
namespace {

class Traversal : public ScanTest {
protected:
    using Positions = std::vector<VqVector3d>;

    /// Appends one batch to `data` and returns its size.
    unsigned nextBatch(VoxelTreeRunTime& tree, unsigned size, int level = finestLevel, VqCode code = VqCode::Success) {
        unsigned count = 0;
        // The traversal may put an object into a null pointer, so ownership leaves data for the
        // call and reset takes back whatever the pointer holds afterwards, on failure too.
        VqIPointCloudData* held = data.release();
        EXPECT_EQ(tree.getPointDataTraversal(held, size, count, level), code);
        data.reset(held);
        EXPECT_LE(count, size);
        return count;
    }

    // An empty batch is the sign of the end, so batchSize must be above 0 or the loop stops at
    // once. The result is read through data, so even a traversal without points has to leave an
    // object there.
    Positions walk(VoxelTreeRunTime& tree, unsigned batchSize, int level = finestLevel,
                   VqSpatialFilter* filter = nullptr) {
        data.reset();
        tree.beginPointDataTraversal(attributes, filter);
        while (nextBatch(tree, batchSize, level) > 0)
            continue;
        tree.endPointDataTraversal();
        return positions();
    }

    Positions positions() const { return {data->GetPoints().begin(), data->GetPoints().end()}; }

    static unsigned countOf(VoxelTreeRunTime& tree, int level = finestLevel, VqSpatialFilter* filter = nullptr) {
        // Starts at a value other than 0, so that an expected 0 proves that the call wrote its
        // answer.
        unsigned count = 77;
        tree.beginPointDataTraversal({}, filter);
        EXPECT_EQ(tree.getPointCountTraversal(count, level), VqCode::Success);
        return count;
    }

    /// The builder's points of a level that `keep` accepts, in file order.
    template <class Keep>
    std::vector<support::ScanPoint> expected(int level, Keep keep) const {
        // The records of the coarser levels come first in a block, so a level is a prefix of its
        // records. If pointsUpToLevel begins 3, 10, level 1 takes records 0 to 9.
        std::vector<support::ScanPoint> kept;
        for (int index = 0; index < static_cast<int>(built.blocks.size()); ++index)
            for (std::size_t record = 0; record < built.blocks[index].pointsUpToLevel[level]; ++record)
                if (keep(index, source(index, record)))
                    kept.push_back(source(index, record));
        return kept;
    }
    std::vector<support::ScanPoint> expected(int level = finestLevel) const {
        return expected(level, [](int, const support::ScanPoint&) { return true; });
    }

    static void expectPositions(const Positions& found, const std::vector<support::ScanPoint>& wanted,
                                const VqVector3d& offset = {}) {
        // The sizes must agree first, because the loop uses the same index for both lists.
        ASSERT_EQ(found.size(), wanted.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            ASSERT_THAT(found[i], support::IsNear(wanted[i].position + offset, 1e-9));
    }

    RequireType attributes;
    std::unique_ptr<VqIPointCloudData> data;
};

TEST_F(Traversal, BatchesOfAnySizeJoinToTheSameList) {
    attributes.setIfReqSegment(true);
    attributes.setIfReqLidarClassification(true);
    support::Host host;
    for (const bool lidar : {false, true}) {
        build({.lidar = lidar, .segments = !lidar, .translation = {10, 20, 30}});
        VoxelTreeRunTime tree(&host);
        ASSERT_EQ(tree.loadFromMedium(built.path), VqCode::Success);
        const auto wanted = expected();
        // A batch of this size ends exactly where the first block does, 1 and 7 stop inside
        // blocks, and UINT_MAX takes all points in one call.
        const auto firstBlock = static_cast<unsigned>(built.blocks[0].pointIndices.size());
        for (const unsigned batchSize : {1u, 7u, firstBlock, 600u, UINT_MAX}) {
            SCOPED_TRACE(batchSize);
            expectPositions(walk(tree, batchSize), wanted, {10, 20, 30});
            for (std::size_t i = 0; i < wanted.size(); ++i)
                ASSERT_EQ(lidar ? data->GetLidarClassifications()[i] : data->GetSegmentInfo()[i],
                          lidar ? wanted[i].lidarClass : wanted[i].segment);
            EXPECT_EQ(tree.getAllocatedMemory(), 0u);
        }
        EXPECT_EQ(countOf(tree), points.size());
    }
}

TEST_F(Traversal, GivesTheLevelAskedForWhateverIsLoadedAndHoldsOneBlockAtATime) {
    build();
    open();
    // One block is already loaded deeper than the walks below ask for, so points of its finer
    // levels would show up as extra ones.
    block(1).loadLevel(finestLevel, nullptr, true);
    expectPositions(walk(*scan, 50, 2), expected(2));
    expectPositions(walk(*scan, 50, 0), expected(1));

    scan->beginPointDataTraversal({}, nullptr);
    EXPECT_EQ(nextBatch(*scan, 0), 0u);
    // One point more than block 0 holds brings the traversal into block 1. The memory must then be
    // that of block 1 alone, which shows that block 0 was given up.
    EXPECT_EQ(nextBatch(*scan, block(0).getPointCount() + 1), block(0).getPointCount() + 1u);
    EXPECT_EQ(scan->getAllocatedMemory(), block(1).getPointCount() * sizeof(VoxelTerrestialPoint));
    scan->endPointDataTraversal();
    EXPECT_EQ(scan->getAllocatedMemory(), 0u);
}

TEST_F(Traversal, LeavesOutWhatIsDeletedClippedHiddenOrOutsideTheFilter) {
    for (support::ScanPoint& point : points)
        point.deleted = point.segment == 0;
    build({.translation = {0, 0, 100}});
    open();
    // The box is in moved coordinates: with the scan raised by 100, z from 99 to 105 means -1 to 5
    // for the builder. The move leaves x alone, so the test on x below uses the same limit.
    VqBoxSpatialFilter filter(VqBox({-1, -1, 99}, {6.0005, 5, 105}));
    const auto inside = expected(finestLevel, [](int, const auto& p) { return !p.deleted && p.position.x < 6.0005; });
    expectPositions(walk(*scan, 40, finestLevel, &filter), inside, {0, 0, 100});
    EXPECT_EQ(countOf(*scan, finestLevel, &filter), inside.size());

    scan->setRegionFlagInvalid();
    scan->initializeVoxelLayerCache(VqUUID());
    // Each block loses points in another way: block 0 by clipping, block 1 by its region and block
    // 2 point by point. There segment 0 was deleted at build time and segment 1 goes to the
    // deleted region, so only segments above 1 remain.
    block(0).setExternalClipFlag(ClipFlag::Clipped);
    block(1).setRegionIndex(deletedRegion);
    block(2).setRegionFlagInvalid();
    for (int record = 0; record < block(2).getPointCount(); ++record)
        block(2).setPointLayerInfo(record, source(2, record).segment == 1 ? deletedRegion : 3);
    expectPositions(walk(*scan, 40),
                    expected(finestLevel, [](int index, const auto& p) { return index == 2 && p.segment > 1; }),
                    {0, 0, 100});

    scan->setVisible(false);
    EXPECT_EQ(countOf(*scan), 0u);
    scan->setRegionIndex(deletedRegion);
    EXPECT_THAT(walk(*scan, 40), testing::IsEmpty());
}

TEST_F(Traversal, AFilterMeetsAReprojectedScanWhereItsPointsAre) {
    build({.lidar = true, .translation = {193853, 258755, 123}, .coordinateSystem = "EPSG:2993"});
    VqBoxSpatialFilter before(open().getTransformedBounds().expand(10));
    ASSERT_EQ(scan->setTargetCoordinateSystem(L"EPSG:3740", false), VqCode::Success);
    // Once a target system is set, a filter is compared with reprojected positions. The box around
    // the new bounds therefore finds every point, and the one taken before finds none.
    VqBoxSpatialFilter after(scan->toTargetSystem(scan->getTransformedBounds()).expand(10));
    EXPECT_EQ(countOf(*scan, finestLevel, &after), points.size());
    EXPECT_EQ(countOf(*scan, finestLevel, &before), 0u);
}

TEST_F(Traversal, ARefusedObjectOrAFailedReadLosesNoPoint) {
    build();
    open().beginPointDataTraversal({}, nullptr);
    data = std::make_unique<DataHandleBase>();
    nextBatch(*scan, 10, finestLevel, VqCode::Failure);
    data.reset();
    nextBatch(*scan, 10);

    const std::string whole = support::readFile(path);
    // Cuts the file where the leaf data of block 2 begins, so the large batch fails on the way. It
    // must report 0 points and keep its place, or the final comparison would find points missing
    // or doubled.
    std::filesystem::resize_file(path, built.blocks[2].leafOffset);
    EXPECT_EQ(nextBatch(*scan, UINT_MAX, finestLevel, VqCode::Failure), 0u);
    support::writeFile(path, whole);
    nextBatch(*scan, UINT_MAX);
    expectPositions(positions(), expected());
}

class TraversalThreads : public Traversal {};

TEST_F(TraversalThreads, AWorkerThatLoadsAndReleasesChangesNothing) {
    build();
    open();
    // The jthread asks its worker to stop and joins it when the test body ends, so the worker runs
    // during the whole walk and is gone before the fixture is torn down.
    const std::jthread worker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            for (VoxelContainer* each : scan->getVoxelContainerList()) {
                each->loadLevel(2, nullptr, true);
                const std::scoped_lock lock(each->getBufferMutex());
                each->releasePoints();
            }
        }
    });
    expectPositions(walk(*scan, 3), expected());
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
