/*
 * Runs whole queries over generated scans and compares the answers, point by point and in order,
 * with expectations worked out from the data the scans were built of. Most tests fill an option
 * and go through the factory. Others drive a data handle directly, to step between counting,
 * reserving and appending or to watch which blocks are read. The later tests cut, replace or
 * remove scan files and expect an error code with the caller's result left untouched.
 */
#include <tests/access/query_fixture.h>
#include <vistrane/access/query/density_handles.h>
#include <vistrane/access/segment_utility.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/edit/operation_tree.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/filter/octree_select_filter.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>
#include <vistrane/platform/filters/polygon_filter.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace access_test {
namespace {

const VqVector3d middle(2.5, 2.5, 1);
const VqBox someBox({-0.3, 0.4, -5}, {3.1, 4.7, 5});

bool inBox(const Expected& point) {
    return someBox.contains(point.position);
}

bool inBall(const Expected& point) {
    return point.position.distanceTo(middle) <= 1.8;
}

// The filter is static because options and handles are given its address, which has to stay valid
// for as long as they are used.
const PointCloudSpatialFilter& boxFilter() {
    static const PointCloudSpatialFilter filter{VqBoxSpatialFilter(someBox)};
    return filter;
}

/// Notes which blocks are read.
struct WatchedLoader : PointCloudLoadOperator {
    // The set is mutable because the override is const. Being a multiset, it shows a block that is
    // read twice as two entries, so comparing it with a set of single entries also proves that
    // nothing was read again.
    VqCode loadRawPoints(const VoxelContainer* block, int count, VqMemoryMapFile* file,
                         std::vector<VoxelLeafNode>& out) const override {
        blocks.insert(block);
        return PointCloudLoadOperator::loadRawPoints(block, count, file, out);
    }
    mutable std::multiset<const VoxelContainer*> blocks;
};

TEST_F(Queries, EveryKindOfSpatialFilterGivesThePointsItHolds) {
    addTwoScans();
    const auto expectFiltered = [&](const char* name, const EngineSpatialFilter& filter, const Condition& condition) {
        SCOPED_TRACE(name);
        const auto expected = pointsWhere(condition);
        // At least 51 points must pass and at least 51 must fail, otherwise a filter that accepts
        // or rejects everything could go unnoticed.
        ASSERT_THAT(expected.size(), testing::AllOf(testing::Gt(50), testing::Lt(everyPoint.size() - 50)));
        auto option = query(allBits);
        option.spatialFilter = &filter;
        EXPECT_TRUE(holds(*fetch(option), expected, allBits));
        EXPECT_EQ(countOf(option), expected.size());
    };

    const PointCloudSpatialFilter ball{SphereSpatialFilter(middle, 1.8)};
    expectFiltered("box", boxFilter(), inBox);
    expectFiltered("sphere", ball, inBall);
    // The condition ignores z, so the cylinder is expected to reach without end along its axis.
    expectFiltered("cylinder", PointCloudSpatialFilter(VqCylinderSpatialFilter(VqCylinder(1.2, middle, {0, 0, 1}))),
                   [](const Expected& p) { return std::hypot(p.position.x - 2.5, p.position.y - 2.5) <= 1.2; });

    // The three points span the plane z = 1, and 0.3 to either side keeps heights between 0.7 and
    // 1.3.
    const VqVector3d level[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    expectFiltered("slab", PointCloudSpatialFilter(PlaneSelectFilter(level, 0.3, GeoVolumeType::Add)),
                   [](const Expected& p) { return std::abs(p.position.z - 1) < 0.3; });

    VqProjection fromAbove;
    fromAbove.setOrthographic(-10, 10, -10, 10, -10, 10);
    // The projection maps -10 to 10 onto -1 to 1, so the corner at 0.5 lies at 5 in the world. The
    // point (2, 2) lands on (0.2, 0.2), whose sum 0.4 is below 0.5, and is kept.
    const PointCloudSpatialFilter triangle{VqPolygonSpatialFilter({{0, 0}, {0.5, 0}, {0, 0.5}}, {}, fromAbove)};
    ASSERT_TRUE(triangle.isCheckPointListOptimized());
    expectFiltered("polygon", triangle, [](const Expected& p) {
        return p.position.x >= 0 && p.position.y >= 0 && p.position.x + p.position.y <= 5;
    });

    // One level of subdivision splits the cube of edge 8 into cells of edge 4. Cell (0, 0, 0)
    // therefore reaches from -1.5 to 2.5 on each axis.
    VqOctreeStructureVec::Builder cells({-1.5, -1.5, -1.5}, 8, 1);
    cells.addCell({0, 0, 0}, 1);
    OctreeSelectFilter octree;
    octree.setFilter(cells.build());
    expectFiltered("octree", PointCloudSpatialFilter(octree), [](const Expected& p) {
        return VqBox({-1.5, -1.5, -1.5}, {2.5, 2.5, 2.5}).contains(p.position);
    });

    EngineMultiSpatialFilter list;
    list.addFilter(boxFilter());
    list.addFilter(ball);
    expectFiltered("list", list, [](const Expected& p) { return inBox(p) && inBall(p); });

    OperationTree tree;
    tree.setRootNode(boxFilter());
    tree.addNode(ball, OperationTree::OperationFlag::Subtraction);
    expectFiltered("tree", tree, [](const Expected& p) { return inBox(p) && !inBall(p); });

    alSphereSelect tool(&host, 0, {{middle, 1.8}});
    for (VoxelTreeRunTime* scan : host.project().getAllScans())
        tool.addTree(scan);
    expectFiltered("tool", tool, inBall);

    // The plane filter has no planes and must take nothing away, which leaves the sphere alone to
    // decide.
    const PointClipNode clip({makeShared<SphereSpatialFilter>(middle, 1.8)}, {makeShared<MultiPlaneFilter>()}, true,
                             scans.data(), scans.size(), {});
    expectFiltered("clip node", clip, inBall);
}

TEST_F(Queries, EachRequestBitWorksAloneFromEitherSourceOnAnyNumberOfThreads) {
    addTwoScans();
    // Memory-only queries deliver just what is loaded, so without this the second source would
    // have nothing to match the full expectation.
    host.loadEverything();
    auto expected = pointsWhere(inBox);
    for (const PointSourceType source : {FROM_DISK, FROM_MEMORY_ONLY}) {
        for (const unsigned bits : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, allBits}) {
            auto option = query(bits);
            option.spatialFilter = &boxFilter();
            option.source = source;
            EXPECT_TRUE(holds(*fetch(option), expected, bits)) << "bits " << bits << ", source " << source;
            option.sequential = true;
            EXPECT_TRUE(holds(*fetch(option), expected, bits)) << "bits " << bits << ", source " << source;
        }
        // Primitive classes come back as 0 from memory. The expectation is changed only after the
        // disk pass, so FROM_DISK has to stay first in the list.
        for (Expected& point : expected)
            point.primitiveClass = 0;
    }
}

TEST_F(Queries, AttributeFilterSeesTheNormalsThatAreDelivered) {
    addTwoScans();
    const NormalFilter eastward([](double x, double, double) { return x > 0.5; });
    const PointCloudSegmentFilter third(3, scans[0]);
    auto option = query(allBits);
    option.attributeFilter = &eastward;
    EXPECT_TRUE(holds(*fetch(option), pointsWhere([](const Expected& p) { return p.normal.x > 0.5; }), allBits));

    option.spatialFilter = &boxFilter();
    option.segmentFilter = &third;
    const auto expected = pointsWhere([](const Expected& p) { return p.normal.x > 0.5 && inBox(p) && p.segment == 3; });
    ASSERT_FALSE(expected.empty());
    // Only the first scan has segments, so it alone contributes here. It is not a LiDAR scan,
    // hence the buffer of LiDAR classes stays empty although it was requested.
    EXPECT_TRUE(holds(*fetch(option), expected, allBits & ~2));
}

TEST_F(Queries, AttributeFilterSeesTheStandInOfAScanWithoutNormals) {
    add(randomPoints(100, VqBox({0, 0, 0}, {2, 2, 2})), {.hasNormals = false, .rotation = {90, 0, 0}});
    const NormalFilter upward([](double, double, double z) { return z == 1; });
    auto option = query();
    option.attributeFilter = &upward;
    EXPECT_TRUE(holds(*fetch(option), everyPoint, 0)) << "whatever the records' normal bits hold";
}

TEST_F(Queries, AnswersSayWhichContributingScansHaveAnAttribute) {
    add(randomPoints(200, VqBox({0, 0, 0}, {2, 2, 2})), {.lidar = true, .segments = true, .timeStamps = true});
    add(randomPoints(200, VqBox({10, 0, 0}, {12, 2, 2})),
        {.hasRGB = false, .hasNormals = false, .hasIntensity = false, .rotation = {20, 0, 0}});
    // Six answers collapse into a set, so a set of one element means that all six agree. The
    // primitive class is left out because it answers All even where the others say None.
    const auto answers = [](const Points& data) {
        return std::set{data->HasNormal(),    data->HasLidarClassification(), data->HasColor(),
                        data->HasIntensity(), data->HasSegmentInfo(),         data->HasTimeStamp()};
    };
    auto option = query(allBits);
    EXPECT_TRUE(holds(*fetch(option), everyPoint, allBits));
    EXPECT_EQ(answers(fetch(option)), std::set{Has::Some});
    EXPECT_EQ(answers(fetch(query())), std::set{Has::None});

    // The boxes reach 4 to either side: -3 to 5 holds just the first scan, 7 to 15 just the
    // second, and 46 to 54 no point at all. A scan outside the box must not turn the answer into
    // Some.
    for (const auto& [x, answer] : {std::pair(1.0, Has::All), {11.0, Has::None}, {50.0, Has::None}}) {
        const PointCloudSpatialFilter around{VqBoxSpatialFilter(VqBox({x, 1, 1}, 4.0))};
        option.spatialFilter = &around;
        const auto data = fetch(option);
        EXPECT_EQ(answers(data), std::set{answer});
        EXPECT_EQ(data->HasPrimitiveClassification(), Has::All);
        const auto expected = pointsWhere([x = x](const Expected& p) { return std::abs(p.position.x - x) < 4; });
        EXPECT_TRUE(holds(*data, expected, answer == Has::All ? allBits : 4));
    }

    host.loadEverything();
    option = query(1);
    option.source = FROM_MEMORY_ONLY;
    // Index 399 is the last of 400 points and belongs to the scan without normals. From memory it
    // gets a default vector, not the (0, 0, 1) that a query from disk delivers.
    EXPECT_EQ(fetch(option)->GetNormals()[399], VqVector3d());
}

TEST_F(Queries, FiltersTestAReprojectedScanWhereItIsStored) {
    VoxelTreeRunTime& scan =
        add(randomPoints(100, VqBox({0, 0, 0}, {8, 8, 2})),
            {.lidar = true, .translation = {193853, 258755, 123}, .coordinateSystem = "EPSG:2993"});
    ASSERT_EQ(scan.setTargetCoordinateSystem(L"EPSG:3740", true), VqCode::Success);
    // The box is centred on the scan's translation, in the system it is stored in. The expected
    // positions were recorded before the target system was set, so the delivered ones must be
    // unprojected as well.
    const PointCloudSpatialFilter stored{VqBoxSpatialFilter(VqBox({193853, 258755, 123}, 100.0))};
    auto option = query();
    option.spatialFilter = &stored;
    EXPECT_TRUE(holds(*fetch(option), everyPoint, 0));
}

TEST_F(Queries, MemoryGivesWhatIsLoadedAndLoadsNothing) {
    addTwoScans();
    host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments); // In this mode any load rereads the block.
    for (const VoxelTreeRunTime* scan : scans) {
        for (VoxelContainer* block : scan->getVoxelContainerList()) {
            const int turn = block->getIndex() % 5; // Levels 0, 1 and 2, released, never loaded.
            if (turn < 4)
                block->loadLevel(turn, nullptr, true);
            if (turn == 3)
                block->releasePoints();
        }
    }
    const std::uint64_t loadedBytes = scans[0]->getAllocatedMemory();
    // The loaded points of a block are the first of its records, so a record is expected only if
    // its number is below the loaded count. Blocks at level 0 contribute nothing.
    const auto expected = pointsWhere([](const Expected& p) {
        return inBox(p) && p.block->getLoadedLevel() > 0 && p.record < p.block->getLoadedPointCount();
    });
    ASSERT_GT(expected.size(), 50);
    constexpr unsigned bits = 1 | 2 | 32 | 64;
    auto option = query(bits);
    option.spatialFilter = &boxFilter();
    option.source = FROM_MEMORY_ONLY;
    EXPECT_TRUE(holds(*fetch(option), expected, bits));
    EXPECT_EQ(scans[0]->getAllocatedMemory(), loadedBytes);
}

TEST_F(Queries, BlocksReleasedAfterTheReservationLeaveNoGap) {
    addTwoScans();
    host.loadEverything();
    const PointCloudLoadOperator loader;
    constexpr unsigned bits = allBits & ~4;
    GenericAmountLimitationDataHandle handle(scans, nullptr, noLimit, &boxFilter(), nullptr, requiring(bits),
                                             FROM_MEMORY_ONLY, nullptr, loader);
    EnginePointCloudData data;
    // The steps build on one another: the handle selects points, is given the output, reserves
    // room and then appends. Releasing blocks after the reservation leaves more room than points,
    // and the surplus must not show up as empty entries.
    ASSERT_EQ(handle.implementGetPoints(), VqCode::Success);
    handle.setQueryOutputPosition(data);
    ASSERT_EQ(handle.reserveCurQueryLength(), VqCode::Success);
    for (VoxelContainer* block : scans[0]->getVoxelContainerList())
        if (block->getIndex() % 2 == 0)
            block->releasePoints();
    ASSERT_EQ(handle.appendSurvivedRefinedPoints(true), VqCode::Success);
    // The condition reads the load state when it is evaluated, so it has to run after the release.
    EXPECT_TRUE(
        holds(data, pointsWhere([](const Expected& p) { return inBox(p) && p.block->getLoadedLevel() > 0; }), bits));
}

using QueriesOnThreads = Queries;

TEST_F(QueriesOnThreads, MemoryQueriesBesideStreamingAndReleaseGiveOnlyTruePoints) {
    addTwoScans();
    const auto churn = [&](std::stop_token stop) {
        for (int round = 0; !stop.stop_requested(); ++round) {
            for (VoxelContainer* block : scans[round % 2]->getVoxelContainerList()) {
                {
                    const std::scoped_lock lock(block->getBufferMutex());
                    block->releasePoints();
                }
                // Rounds alternate between the two scans while the level runs from 1 to 5. As 2
                // and 5 share no factor, each scan has been through all five levels after ten
                // rounds.
                block->loadLevel(1 + round % 5, nullptr, true);
            }
        }
    };
    // Colour and time stamp are requested so that each delivered point can be matched to its
    // candidate by more than its position.
    auto option = query(8 | 32);
    option.spatialFilter = &boxFilter();
    option.source = FROM_MEMORY_ONLY;
    const auto candidates = pointsWhere(inBox);
    const auto queryRepeatedly = [&] {
        // Only answers with points count towards the eight, since a query may find everything
        // released at that moment.
        for (int filled = 0; filled < 8;) {
            const auto data = fetch(option);
            auto next = candidates.begin();
            for (std::size_t i = 0; i < data->GetPoints().size(); ++i, ++next) {
                // The search goes on behind the last match. If the first point matches candidate
                // 10, the second is sought from 11 on, so a repeated or reordered point fails as
                // surely as a wrong one.
                next = std::find_if(next, candidates.end(), [&](const Expected& p) {
                    return p.timeStamp == data->GetTimeStamp()[i] && p.color == data->GetColors()[i] &&
                           p.position.distanceTo(data->GetPoints()[i]) < 1e-6;
                });
                ASSERT_NE(next, candidates.end());
            }
            filled += !data->GetPoints().empty();
        }
    };
    // Threads are joined in reverse order of declaration. The second query thread is waited for
    // first, and only then is the churn told to stop, so it runs for as long as either query loop
    // does.
    const std::jthread streaming(churn);
    const std::jthread secondHost(queryRepeatedly);
    queryRepeatedly();
}

TEST_F(Queries, AShortOrMissingFileGivesACodeAndNoPoints) {
    addTwoScans();
    host.loadEverything();
    const BuiltScan& layout = host.layoutOf(*scans[0]);
    auto fromMemory = query(8);
    fromMemory.source = FROM_MEMORY_ONLY;
    auto filtered = query();
    filtered.spatialFilter = &boxFilter();
    // The value 7 is a marker: a count that fails must leave it as it is.
    std::uint64_t count = 7;

    for (const auto& [chunk, bits] : {std::pair(13u, 32u), {7u, 64u}}) {
        // Each cut works on the file as the previous one left it, and resize_file would pad with
        // zeros if asked for more than is there. The cuts therefore have to go from the back of
        // the file to the front.
        cutFile(*scans[0], layout.chunks.at(chunk).offset + 100);
        EXPECT_EQ(refusal(query(bits)), VqCode::FileContentUnusable);
    }
    cutFile(*scans[0], layout.blocks[1].leafOffset + 8);
    EXPECT_EQ(refusal(query()), VqCode::FileContentUnusable);
    EXPECT_EQ(refusal(filtered), VqCode::FileContentUnusable);
    EXPECT_FALSE(Factory::getPointDataCount(filtered, count));

    removeFile(*scans[0]);
    EXPECT_EQ(refusal(query()), VqCode::FileNotAccessible);
    EXPECT_EQ(refusal(filtered), VqCode::FileNotAccessible);
    EXPECT_FALSE(Factory::getPointDataCount(filtered, count));
    EXPECT_EQ(count, 7);

    EXPECT_TRUE(holds(*fetch(fromMemory), everyPoint, 8));
    // Colours were served from memory without the file, but time stamps are read from it even for
    // a memory-only query.
    fromMemory.require = requiring(32);
    EXPECT_EQ(refusal(fromMemory), VqCode::FileNotAccessible);
}

TEST_F(Queries, AFileThatWasReplacedSinceTheLoadGivesACodeAndNoPoints) {
    addTwoScans();
    host.loadEverything();
    // The new file is complete in itself, so reading it would not fail for want of bytes. It has
    // to be recognised as different from the one whose blocks are loaded.
    buildScan(scans[0]->getFileName(), randomPoints(9000, VqBox({0, 0, 0}, {9, 9, 9})), {.segments = true});

    auto filtered = query();
    filtered.spatialFilter = &boxFilter();
    auto timesFromMemory = query(32);
    timesFromMemory.source = FROM_MEMORY_ONLY;
    for (const auto& option : {query(), filtered, timesFromMemory})
        EXPECT_EQ(refusal(option), VqCode::FileContentUnusable);
    std::uint64_t count = 0;
    EXPECT_FALSE(Factory::getPointDataCount(filtered, count));

    std::optional<int> segment;
    std::vector<VoxelLeafNode> records;
    PointSetResult points;
    EXPECT_EQ(SegmentIdCalc::findSegmentAt(*scans[0], everyPoint[0].position, segment), VqCode::FileContentUnusable);
    EXPECT_EQ(PointCloudLoadOperator().loadRawPoints(everyPoint[0].block, 1, nullptr, records),
              VqCode::FileContentUnusable);
    EXPECT_FALSE(PointCloudSegmentFilter(0, scans[0]).isBoxKnown());
    EXPECT_FALSE(SegmentUtility::getPointsInSegment(scans[0], 0, FROM_DISK, {}, points));
}

TEST_F(Queries, OnlyIntersectingBlocksAreReadForACountAndNotAgainForPositions) {
    addTwoScans();
    std::multiset<const VoxelContainer*> intersecting, surviving;
    for (const VoxelTreeRunTime* scan : scans) {
        for (const VoxelContainer* block : scan->getVoxelContainerList()) {
            const FilterResult result = boxFilter().checkVoxelContainer(block->getTransformedSVOBound(), block);
            if (result == FilterResult::Intersects)
                intersecting.insert(block);
            if (result != FilterResult::Outside)
                surviving.insert(block);
        }
    }
    // Some blocks must lie wholly inside the box, or the test could not show that their points are
    // counted without being read.
    ASSERT_LT(intersecting.size(), surviving.size());

    const WatchedLoader loader;
    GenericAmountLimitationDataHandle handle(scans, nullptr, noLimit, &boxFilter(), nullptr, {}, FROM_DISK, nullptr,
                                             loader);
    EXPECT_EQ(handle.implementGetPointCount(false), pointsWhere(inBox).size());
    // The first count has used up what there was to count, so the second gives 0 and, as the next
    // check shows, reads no block again.
    EXPECT_EQ(handle.implementGetPointCount(false), 0);
    EXPECT_EQ(std::exchange(loader.blocks, {}), intersecting);

    EnginePointCloudData data;
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, false), VqCode::Success);
    // Each surviving block is read once for the positions, and exchange empties the record so that
    // the next fetch is judged alone.
    EXPECT_EQ(std::exchange(loader.blocks, {}), surviving);
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, false), VqCode::Success);
    EXPECT_LT(loader.blocks.size(), surviving.size());
    EXPECT_TRUE(holds(data, pointsWhere(inBox), 0));
}

TEST_F(Queries, PreparedFilesAreUsedInPlaceOfTheScansPaths) {
    addTwoScans();
    std::unique_ptr<VqMemoryMapFile> file;
    ASSERT_TRUE(VqDataAccessUtilities::checkScanFile(file, scans[0]));
    removeFile(*scans[0]);
    // Entries follow the order of the scans. The null entry makes the second scan fall back on its
    // own path, while the first can only be read through the file opened before its removal.
    const PreparedFiles files{file.get(), nullptr};
    const PointCloudLoadOperator loader;
    GenericAmountPercentageDataHandle handle(scans, &files, 100, &boxFilter(), nullptr, noLimit, requiring(allBits),
                                             FROM_DISK, nullptr, loader);
    EnginePointCloudData data;
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, true), VqCode::Success);
    EXPECT_TRUE(holds(data, pointsWhere(inBox), allBits));

    handle.clearTempMember();
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, true), VqCode::Success);
    EXPECT_TRUE(data.GetPoints().empty());
}

TEST_F(Queries, AScanFileIsKeptOpenUntilAnotherIsAskedFor) {
    addTwoScans();
    std::unique_ptr<VqMemoryMapFile> file;
    EXPECT_FALSE(VqDataAccessUtilities::checkScanFile(file, nullptr));
    ASSERT_TRUE(VqDataAccessUtilities::checkScanFile(file, scans[0]));
    removeFile(*scans[0]);
    // The file is already open for this scan, so it is kept and the missing path does not matter.
    EXPECT_TRUE(VqDataAccessUtilities::checkScanFile(file, scans[0]));
    ASSERT_TRUE(VqDataAccessUtilities::checkScanFile(file, scans[1]));
    EXPECT_EQ(file->getFileName(), scans[1]->getFileName());
    // Asking for another scan gives up the open file. As the first scan's path is gone, the call
    // fails and leaves the pointer null.
    EXPECT_FALSE(VqDataAccessUtilities::checkScanFile(file, scans[0]));
    EXPECT_EQ(file, nullptr);

    std::vector<VoxelLeafNode> records;
    const PointCloudLoadOperator loader;
    EXPECT_EQ(loader.loadRawPoints(scans[1]->getVoxelContainerAt(0), 2, nullptr, records), VqCode::Success);
    EXPECT_EQ(loader.loadRawPoints(scans[0]->getVoxelContainerAt(0), 1, nullptr, records), VqCode::FileNotAccessible);
    // The failed load neither clears nor extends the two records read before it.
    EXPECT_EQ(records.size(), 2);
}

} // namespace
} // namespace access_test
