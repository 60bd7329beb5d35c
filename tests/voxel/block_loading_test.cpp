/*
 * Loads the blocks of small generated scans in many ways and compares what they hold with the
 * records the builder wrote. A test first adjusts `points`, then builds the file from them,
 * patches its bytes if needed, and only then opens it or adds it to a host. Levels are cumulative:
 * a finer one appends to what a block already holds, and releasePoints() empties the block and
 * returns the bytes it had reserved, which the memory tests rely on. Expected values come from
 * `points` and `built`, so these have to stay in step with the file unless a test means them to
 * differ.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/voxel/scan_transformation.h>

#include <support/host.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace Calvenor::Vistrane::Engine {
namespace {

class BlockLoading : public ScanTest {};

/// Runs for terrestrial and for LiDAR scans.
class EitherKind : public ScanTest, public testing::WithParamInterface<bool> {
protected:
    // Each kind gets one side value: time stamps for LiDAR, segments for terrestrial scans.
    void buildWithSideValues() { build({.lidar = GetParam(), .segments = !GetParam(), .timeStamps = GetParam()}); }

    // Calls the loader of the block's kind directly instead of going through loadLevel(). These
    // loaders bring no side values and don't apply delete flags.
    void loadAsStored(VoxelContainer& target, int level, VqMemoryMapFile* file) {
        GetParam() ? target.loadLidarLODInternalNoSelection(level, file)
                   : target.loadTerrestialLODInternalNoSelection(level, file);
    }

    support::Host host;
};
INSTANTIATE_TEST_SUITE_P(BlockLoading, EitherKind, testing::Bool());

TEST_P(EitherKind, LevelByLevelGivesTheBuildersPointsWithTheirSideValues) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].deleted = i % 50 == 0;
        points[i].spareBits = 0x7FFF;
    }
    buildWithSideValues();
    VoxelTreeRunTime& loaded = host.addScan(path);
    for (VoxelContainer* each : loaded.getVoxelContainerList()) {
        for (int level = 0; level < each->getLevelCount(); ++level) {
            // Before its own load, a level counts as complete only if it adds nothing. If levels 3
            // and 4 both end at 500 points, level 4 is complete as soon as level 3 is loaded.
            // Level 0 never is, because the block is still empty.
            EXPECT_EQ(each->isComplete(level),
                      level > 0 && each->getCumulativeCount(level) == each->getLoadedPointCount());
            ASSERT_TRUE(each->loadLevel(level, nullptr, true));
            expectPointsOfLevel(*each, level);
            EXPECT_TRUE(each->isComplete(level));
        }
        for (int i = 0; i < each->getPointCount(); ++i) {
            if (GetParam())
                ASSERT_EQ(each->getTimeStamps()[i], source(each->getIndex(), i).timeStamp);
            else
                ASSERT_EQ(each->getSegmentIds()[i], source(each->getIndex(), i).segment);
        }
    }
    EXPECT_TRUE(loaded.getHasPeristentDeletedPts());
    // This figure covers the points alone, at 20 or 12 bytes each. What releasePoints() returns
    // below includes the side values: 8 more bytes for a time stamp make 28, and 2 more for a
    // 16-bit segment make 14.
    EXPECT_EQ(loaded.getAllocatedMemory(), points.size() * (GetParam() ? 20 : 12));

    VoxelContainer& first = *loaded.getVoxelContainerAt(0);
    EXPECT_EQ(first.releasePoints(), first.getPointCount() * (GetParam() ? 28u : 14u)) << "no spare capacity";
    EXPECT_EQ(first.getLastLoadLevel(), -1);
    // A level beyond the finest one loads the whole block instead of failing.
    ASSERT_TRUE(first.loadLevel(32, nullptr, true));
    expectPointsOfLevel(first, finestLevel);
}

TEST_P(EitherKind, APartlyLoadedBlockHoldsRoomForAtMostEightTimesItsPointsAndAWholeOneForExactlyThem) {
    buildWithSideValues();
    VoxelTreeRunTime& loaded = host.addScan(path);
    const std::uint64_t bytesPerPoint = GetParam() ? 28 : 14;
    for (VoxelContainer* each : loaded.getVoxelContainerList()) {
        ASSERT_GT(each->getPointCount(), 100) << "a block too small to tell room for some from room for all";
        // Every round starts from an empty block, because the one before ended with
        // releasePoints(). The room measured is therefore the result of this sequence of levels
        // alone.
        for (int last = 0; last <= finestLevel; ++last) {
            for (int level = 0; level <= last; ++level)
                ASSERT_TRUE(each->loadLevel(level, nullptr, true));
            const std::uint64_t count = each->getLoadedPointCount();
            const std::uint64_t room = each->releasePoints();
            // With 100 terrestrial points loaded, the block may reserve at most 8 * 100 * 14 =
            // 11,200 bytes, however many points it has in the file.
            EXPECT_LE(room, 8 * count * bytesPerPoint) << "block " << each->getIndex() << " to level " << last;
            if (count == static_cast<std::uint64_t>(each->getPointCount())) {
                EXPECT_EQ(room, count * bytesPerPoint);
            }
        }
    }
}

TEST_P(EitherKind, ABlockThatHoldsAnEighthOfItsPointsHoldsRoomForAllOfThemSoThatFinerLevelsCopyNone) {
    buildWithSideValues();
    VoxelTreeRunTime& loaded = host.addScan(path);
    const std::uint64_t bytesPerPoint = GetParam() ? 28 : 14;
    int partlyLoadedWithRoomForAll = 0;
    for (VoxelContainer* each : loaded.getVoxelContainerList()) {
        const std::uint64_t total = each->getPointCount();
        for (int last = 0; last < each->getLevelCount(); ++last) {
            for (int level = 0; level <= last; ++level)
                ASSERT_TRUE(each->loadLevel(level, nullptr, true));
            const std::uint64_t count = each->getLoadedPointCount();
            const std::uint64_t room = each->releasePoints();
            // Of 4,000 points, 500 are enough: 8 * 500 reaches 4,000, so room for all 4,000 must
            // be there already and later levels needn't move the first 500.
            if (8 * count >= total) {
                EXPECT_EQ(room, total * bytesPerPoint) << "block " << each->getIndex() << " to level " << last;
                // Adds 1 for a block that is past an eighth but not whole. Without such a case the
                // check above would only have seen complete blocks and shown nothing about early
                // reservation.
                partlyLoadedWithRoomForAll += count < total;
            }
        }
    }
    EXPECT_GT(partlyLoadedWithRoomForAll, 0) << "no block was loaded to between an eighth and all of its points";
}

TEST_P(EitherKind, AFailedReadLeavesTheBlockAsItWas) {
    buildWithSideValues();
    VoxelContainer& last = *host.addScan(path).getVoxelContainerAt(2);
    // Gives the block something to lose: a failed load must keep these points and their level.
    ASSERT_TRUE(last.loadLevel(1, nullptr, true));
    // Opened before the file is cut and removed, so the loads below fail both through a handle
    // that exists already and when the block has to open the file by itself.
    VqMemoryMapFile file(built.path);
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    const auto expectNoChange = [&] {
        EXPECT_FALSE(last.loadLevel(finestLevel, &file, true));
        EXPECT_FALSE(last.loadLevel(finestLevel, nullptr, true));
        EXPECT_EQ(last.getLoadedLevel(), 1);
        expectPointsOfLevel(last, 1);
    };

    const support::BuiltChunk sideValues = built.chunks[GetParam() ? 13 : 7];
    // Takes away just the last byte of the side values. The load must then fail as a whole and not
    // add points that lack theirs.
    std::filesystem::resize_file(path, sideValues.offset + sideValues.size - 1);
    expectNoChange();
    // Leaves 1000 bytes of this block's records, so a read can begin but comes up short.
    std::filesystem::resize_file(path, built.blocks[2].leafOffset + 1000);
    loadAsStored(last, finestLevel, &file);
    expectNoChange();
    std::filesystem::remove(path);
    loadAsStored(last, finestLevel, nullptr);
    expectNoChange();

    // A failed raw read returns false and leaves the size of the caller's list alone.
    std::vector<VoxelLeafNode> records(3);
    EXPECT_FALSE(last.loadRawPoints(10, nullptr, records));
    EXPECT_EQ(records.size(), 3u);
    // This call has no status to return: after a failure the list still has its full length but
    // holds default records, so its size doesn't tell whether the read worked.
    EXPECT_THAT(last.loadLODPointToPointList(finestLevel, &file),
                testing::AllOf(testing::SizeIs(last.getPointCount()), testing::Each(VoxelLeafNode())));
}

TEST_P(EitherKind, RawDataThatTheCallerReadLoadsTheSamePoints) {
    build({.lidar = GetParam()});
    open();
    const std::string file = support::readFile(path);
    for (const int level : {0, 2, finestLevel}) {
        std::uint64_t offset = 0;
        int size = 0;
        block(1).getLODInternalLoadInfo(level, offset, size);
        const std::uint32_t before = block(1).getLoadedPointCount();
        // Data that is 16 bytes short is refused as a whole, so the count stays as it was and the
        // complete data can be passed next.
        block(1).loadLODInternalFromRawData(level, file.data() + offset, size - 16);
        EXPECT_EQ(block(1).getLoadedPointCount(), before);
        block(1).loadLODInternalFromRawData(level, file.data() + offset, size);
        expectPointsOfLevel(block(1), level);
        block(1).getLODInternalLoadInfo(level, offset, size);
        // Nothing is left to read for a level that is loaded, so offset and size are both 0.
        EXPECT_EQ(offset + size, 0u);
    }
}

TEST_P(EitherKind, OnlyThePreviewLoaderLeavesIntensityAndDeleteFlagsAsStored) {
    for (support::ScanPoint& point : points)
        point.deleted = true;
    build({.lidar = GetParam(), .hasIntensity = false});
    open();
    block(0).loadLevel(2, nullptr, true);
    // The file has no intensity and flags every point as deleted. loadLevel() fills in an
    // intensity of 1 and turns the flag into the filtered state.
    block(0).visitPoints([](auto loaded) {
        for (const auto& point : loaded)
            EXPECT_TRUE(point.getIntensity() == 1 && point.isFiltered());
    });

    loadAsStored(block(1), 2, nullptr);
    // The file is written already, so this changes only what is expected: the points must come out
    // as not deleted although their records say otherwise.
    for (support::ScanPoint& point : points)
        point.deleted = false;
    expectPointsOfLevel(block(1), 2);
    EXPECT_EQ(block(1).getLoadedLevel(), 2);
    // The direct loader raises the loaded level to 2 but doesn't record a last load level, and it
    // reports no persistent deletions either.
    EXPECT_EQ(block(1).getLastLoadLevel(), 0);
    EXPECT_FALSE(block(1).getHasPeristentDeletedPts());
}

TEST_P(EitherKind, PointsLoadedIntoFreedRoomHaveNoneOfTheStateOfThoseBefore) {
    build({.lidar = GetParam()});
    open();
    // In both rounds loadLevel() fills the block and every point is then marked, so that each of
    // the two loaders gets to reuse memory with old state in it.
    for (const bool asStored : {false, true}) {
        ASSERT_TRUE(block(1).loadLevel(finestLevel, nullptr, true));
        block(1).visitPoints([](auto loaded) {
            for (auto& point : loaded) {
                point.setLayerInfo(5);
                point.setInTempSelection(true);
                point.setFiltered(true);
                point.setClipped(true);
            }
        });
        block(1).releasePoints();
        if (asStored)
            loadAsStored(block(1), finestLevel, nullptr);
        else
            ASSERT_TRUE(block(1).loadLevel(finestLevel, nullptr, true));
        expectPointsOfLevel(block(1), finestLevel);
        block(1).visitPoints([&](auto loaded) {
            for (const auto& point : loaded)
                ASSERT_FALSE(point.getInTempSelection() || point.isClipped()) << "as stored: " << asStored;
        });
        block(1).releasePoints();
    }
}

TEST_P(EitherKind, EachPointFollowsItsOwnRecordHoweverTheLevelsAreLoaded) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        // 7 and 5 share no factor, so any 35 points in a row contain each class both with and
        // without the delete flag.
        points[i].deleted = i % 7 == 0;
        points[i].lidarClass = static_cast<std::uint8_t>(i % 5);
    }
    build({.lidar = GetParam()});
    // Coordinates beyond a terrestrial point's 12 bits: one in the first level, one in a stretch appended after others.
    // Word 0 of a record holds x, y and z in fields of 18 bits from bit 0 on; bit 13 of y and bit 16 of z are set.
    constexpr int coordinateField = 18;
    constexpr std::uint32_t largestTerrestrialCoordinate = 4095;
    const support::BuiltBlock& middle = built.blocks[1];
    // The second patched record is the second one of level 2, so that level has to add at least
    // two. If level 1 ends at 40 points, the record is number 41 and level 2 must end at 42 or
    // more.
    ASSERT_LT(middle.pointsUpToLevel[1] + 1, middle.pointsUpToLevel[2]);
    const std::string file = support::readFile(path);
    for (const std::uint64_t record : {std::uint64_t{0}, std::uint64_t{middle.pointsUpToLevel[1] + 1}}) {
        const std::uint64_t offset = middle.leafOffset + record * sizeof(VoxelLeafNode);
        std::uint64_t position = 0;
        // Copied out because the offset needn't be aligned for a 64-bit read.
        std::memcpy(&position, file.data() + offset, sizeof(position));
        // The added bits raise y to at least 8,192 and z to at least 65,536. Both exceed 4,095, so
        // a terrestrial point has to clamp them, while a LiDAR point keeps them.
        patch(offset,
              position | std::uint64_t{1} << (coordinateField + 13) | std::uint64_t{1} << (2 * coordinateField + 16));
    }
    // Set before the first load, since the class decides during loading whether a point is
    // filtered.
    open().setClassificationsDeleted({3});
    EXPECT_EQ(scan->isClassificationDeleted(3), GetParam()) << "only a LiDAR scan lists classes";
    const std::vector<VoxelLeafNode> records = block(1).loadLODPointToPointList(finestLevel, nullptr);

    // The same records arrive in one piece, in three pieces, and in pieces that skip level 0.
    // Point i must match record i each time, so a stretch appended at a wrong position shows up.
    const std::vector<std::vector<int>> loadOrders = {{finestLevel}, {0, 1, finestLevel}, {1, 2, finestLevel}};
    for (const std::vector<int>& levels : loadOrders) {
        block(1).releasePoints();
        for (const int level : levels)
            ASSERT_TRUE(block(1).loadLevel(level, nullptr, true));
        block(1).visitPoints([&](auto loaded) {
            ASSERT_EQ(loaded.size(), records.size());
            for (std::size_t i = 0; i < loaded.size(); ++i) {
                const VoxelLeafNode& record = records[i];
                const auto held = [&](std::uint32_t raw) {
                    return static_cast<float>(GetParam() ? raw : std::min(raw, largestTerrestrialCoordinate));
                };
                ASSERT_EQ(loaded[i].getRawCoord(),
                          VqVector3f(held(record.rawX()), held(record.rawY()), held(record.rawZ())))
                    << "record " << i << " of load order " << testing::PrintToString(levels);
                // Either reason is enough to filter a point. For terrestrial scans the class never
                // adds one, as their list of deleted classes stays empty.
                ASSERT_EQ(loaded[i].isFiltered(),
                          record.getDeleteFlag() || scan->isClassificationDeleted(record.getLidarClassification()));
                ASSERT_EQ(loaded[i].getLidarClassification(), GetParam() ? record.getLidarClassification() : 0);
                ASSERT_EQ(loaded[i].getRGBA(), record.getRGBA());
                ASSERT_EQ(loaded[i].getNormalIndex(), record.getNormal());
                ASSERT_EQ(loaded[i].getLayerInfo(), 0);
                ASSERT_FALSE(loaded[i].getInTempSelection() || loaded[i].isClipped());
            }
        });
    }
}

TEST_F(BlockLoading, EachLevelHasOnePointInEveryOccupiedNode) {
    // Copies of one point share a node on every level, so they must not raise the count of a
    // coarse level, yet the total at the end has to include them.
    points.insert(points.end(), 20, points.front());
    // Small blocks make the builder split the scan into blocks of different widths, which the
    // check on `widths` confirms.
    build({.maxBlockPoints = 200});
    std::set<double> widths;
    for (VoxelContainer* each : open().getVoxelContainerList()) {
        widths.insert(std::round(each->getSVOBound().getSize().x * 1000));
        const auto nodesOf = [&](int recordLevel, int nodeLevel) {
            // Raw coordinates count millimetres, so a node's width is the block's width in
            // millimetres halved once per level. For a block of 4,096 mm, level 3 has nodes of 512
            // mm, and a raw x of 1,300 falls into node 2.
            const auto width =
                static_cast<std::uint32_t>(std::lround(each->getSVOBound().getSize().x * 1000)) >> nodeLevel;
            std::set<std::array<std::uint32_t, 3>> nodes;
            for (const VoxelLeafNode& leaf : each->loadLODPointToPointList(recordLevel, nullptr))
                nodes.insert({leaf.rawX() / width, leaf.rawY() / width, leaf.rawZ() / width});
            return nodes;
        };
        for (int level = 0; level < 5; ++level) {
            // Equal sets mean that a coarse level misses no node that the full block occupies. The
            // count on the next line then rules out two points in one node.
            EXPECT_EQ(nodesOf(level, level), nodesOf(finestLevel, level));
            EXPECT_EQ(nodesOf(level, level).size(), each->getCumulativeCount(level));
        }
    }
    EXPECT_GT(widths.size(), 1u);
    EXPECT_EQ(scan->getTotalAmountOfPoints(), points.size());
}

TEST_F(BlockLoading, AppendsFromLevelOneOnAndKeepsWhatEditingWrote) {
    build();
    open();
    // A level below 0 still loads the first points, which the next line needs.
    ASSERT_TRUE(block(0).loadLevel(-5, nullptr, true));
    // Serves as a mark: if a later load wrote point 0 again instead of appending, the 9 would be
    // gone.
    block(0).points<VoxelTerrestialPoint>()[0].setLayerInfo(9);
    block(0).loadTerrestialLODInternal(1, nullptr, true);
    EXPECT_EQ(block(0).getFirstNewPoint(), 0u);
    block(0).loadTerrestialLODInternal(2, nullptr, true);
    // Level 2 starts right behind the points of level 1, so only the stretch from there on is new.
    EXPECT_EQ(block(0).getFirstNewPoint(), built.blocks[0].pointsUpToLevel[1]);
    // Asking for a coarser level than the one loaded drops nothing.
    block(0).loadTerrestialLODInternal(1, nullptr, true);
    EXPECT_EQ(block(0).getLoadedLevel(), 2);
    EXPECT_EQ(block(0).points<VoxelTerrestialPoint>()[0].getLayerInfo(), 9);
    EXPECT_THAT(std::vector(block(0).getSegmentIds().begin(), block(0).getSegmentIds().end()),
                testing::AllOf(testing::SizeIs(block(0).getLoadedPointCount()), testing::Each(65535)));
}

TEST_F(BlockLoading, PointsOfAFileWithoutSegmentsShowNoneAndTakeNoRoomForThem) {
    build();
    open();
    for (VoxelContainer* each : scan->getVoxelContainerList()) {
        for (int level = 0; level < each->getLevelCount(); ++level) {
            ASSERT_TRUE(each->loadLevel(level, nullptr, true));
            EXPECT_THAT(std::vector(each->getSegmentIds().begin(), each->getSegmentIds().end()),
                        testing::AllOf(testing::SizeIs(each->getLoadedPointCount()), testing::Each(65535)));
        }
        // The ids read above took no memory of the block's own: the bytes released are those of
        // the points alone.
        EXPECT_EQ(each->releasePoints(), each->getPointCount() * sizeof(VoxelTerrestialPoint));
        EXPECT_TRUE(each->getSegmentIds().empty());
    }
}

TEST_F(BlockLoading, PointsLoadedWithoutTheirSegmentsHaveNoneWhenAFinerLevelBringsTheRest) {
    build({.segments = true});
    support::Host host;
    VoxelTreeRunTime& loaded = host.addScan(path);
    const std::string file = support::readFile(path);
    const std::vector<std::function<void(VoxelContainer&)>> loadersWithoutSideValues = {
        [&](VoxelContainer& target) {
            std::uint64_t offset = 0;
            int size = 0;
            target.getLODInternalLoadInfo(1, offset, size);
            target.loadLODInternalFromRawData(1, file.data() + offset, size);
        },
        [](VoxelContainer& target) { target.loadTerrestialLODInternalNoSelection(1, nullptr); },
    };
    // Each loader gets a block of its own, so that neither finds points from the other.
    for (int loader = 0; loader < static_cast<int>(loadersWithoutSideValues.size()); ++loader) {
        VoxelContainer& target = *loaded.getVoxelContainerAt(loader);
        loadersWithoutSideValues[loader](target);
        ASSERT_TRUE(target.getSegmentIds().empty());
        ASSERT_TRUE(target.loadLevel(finestLevel, nullptr, true));
        const std::span<const std::uint16_t> segments = target.getSegmentIds();
        const std::uint32_t withoutSegments = built.blocks[loader].pointsUpToLevel[1];
        ASSERT_EQ(segments.size(), built.blocks[loader].pointIndices.size());
        ASSERT_LT(withoutSegments, segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i)
            ASSERT_EQ(segments[i], i < withoutSegments ? VoxelContainer::noSegment : source(loader, i).segment)
                << "point " << i << " after loader " << loader;
    }
}

TEST_F(BlockLoading, AnOffsetTooLargeForATerrestrialPointDoesNotDeleteIt) {
    build();
    // Replaces the whole first word, so x and z become 0 and y becomes 0x3D000, or 249,856. Its
    // low 12 bits are all 0: cutting the value off would give 0, whereas clamping gives the 4,095
    // expected below.
    patch(built.blocks[0].leafOffset, std::uint64_t{0x3D000} << 18);
    open();
    block(0).loadLevel(0, nullptr, true);
    const VoxelTerrestialPoint point = block(0).points<VoxelTerrestialPoint>()[0];
    EXPECT_EQ(point.getRawCoord(), VqVector3f(0, 4095, 0));
    EXPECT_EQ(point.getLayerInfo(), 0);
}

TEST_F(BlockLoading, SegmentModeRecoloursFromTheFirstPoint) {
    build({.segments = true});
    support::Host host;
    VoxelContainer& first = *host.addScan(path).getVoxelContainerAt(0);
    VqMemoryMapFile file(built.path);
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    first.loadLevel(2, &file, true);
    first.points<VoxelTerrestialPoint>()[3].setClipped(true);

    host.project().setIgnoreClip(true);
    // The mode changes between two loads. The finer load must therefore recolour the points of
    // level 2 as well and not just those it appends.
    host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments);
    first.loadLevel(finestLevel, &file, true);
    const auto loaded = first.points<VoxelTerrestialPoint>();
    ASSERT_EQ(loaded.size(), built.blocks[0].pointIndices.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // The colour index depends on the segment alone: segment 4 gives (4 + 1) * 3 = 15.
        const VqVector3f color = PointRegionManager::getDefaultRegionColorForIndex((source(0, i).segment + 1) * 3);
        ASSERT_EQ(VqVector4f(loaded[i].getRGBA()), VqVector4f(color, 255));
    }
    // Point 3 was marked before the second load, so recolouring must change its colour and nothing
    // else.
    EXPECT_TRUE(loaded[3].isClipped());
}

TEST_F(BlockLoading, LidarPointsAreReprojectedThroughTheWorldFrame) {
    const VqVector3d origin(193853, 258755, 123);
    build({.lidar = true, .translation = origin, .rotation = {0, 0, 30}, .coordinateSystem = "EPSG:2993"});
    support::Host host;
    host.setFrames(origin);
    VoxelTreeRunTime loaded(&host);
    ASSERT_EQ(loaded.loadFromMedium(built.path), VqCode::Success);
    // Read before the position is cleared, because the expected points start from where the file
    // places the scan.
    const VqTransform toWorld = loaded.getTransform();
    loaded.setPosition({});
    loaded.updateAll();
    ASSERT_EQ(loaded.setTargetCoordinateSystem(L"EPSG:3740", false), VqCode::Success);

    VqSpatialReference reference;
    ASSERT_EQ(reference.setCoordinateSystem("EPSG:2993", "EPSG:3740", false), VqCode::Success);
    VoxelContainer& last = *loaded.getVoxelContainerAt(2);
    // Two loads instead of one, so that points appended later are reprojected as well and those of
    // the first load aren't reprojected twice.
    last.loadLevel(1, nullptr, true);
    last.loadLevel(2, nullptr, true);
    const auto found = last.points<VoxelLidarPoint>();
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The order counts: into the source system's world coordinates, then to the target system,
        // and last relative to the origin of the host's frame.
        VqVector3d expected = toWorld * source(2, i).position;
        reference.transform(expected);
        expected -= origin;
        // The two systems are 4,600 km apart, where floats that count millimetres are 0.5 m apart.
        ASSERT_THAT(VoxelTreeRawPointConverter::rawPointToWorldCoord(&last, found[i]), support::IsNear(expected, 0.5));
        VqVector3d transformed;
        VqScanTransformation(loaded).transformPoint(source(2, i).position, transformed);
        // This path works in doubles from start to end, so it can be held to a millionth instead
        // of half a metre.
        ASSERT_THAT(transformed, support::IsNear(expected, 1e-6));
        ASSERT_TRUE(last.getVantrelTransformedSVOBound().contains(expected));
        ASSERT_TRUE(loaded.getTransformedBounds().expand(1e-3).contains(expected));
    }
    EXPECT_TRUE(last.getVantrelTransformedSVOBound().contains(last.getTransformedCenter()));
}

class BlockLoadingThreads : public ScanTest {};

TEST_F(BlockLoadingThreads, AReleaseBetweenTheReadAndTheLockLeavesNoEmptyPrefix) {
    build();
    open();
    block(0).loadLevel(1, nullptr, true);
    // Holding the block's buffer lock lets the loader read from the file but stops it before it
    // can store the points.
    std::unique_lock buffer(block(0).getBufferMutex());
    std::jthread loader([&] { block(0).loadLevel(finestLevel, nullptr, true); });
    // The value is 0 after level 1 and changes once the loader has settled where to append. From
    // then on it counts on the points of level 1 being there.
    while (block(0).getFirstNewPoint() == 0)
        std::this_thread::yield();
    // Takes those points away while the loader waits for the lock. It must notice this and load
    // the block from its first point, or the start of the block would be left empty.
    block(0).releasePoints();
    buffer.unlock();
    // The comparison may only begin once the loader is done with the block.
    loader.join();
    expectPointsOfLevel(block(0), finestLevel);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
