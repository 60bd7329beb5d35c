/*
 * Checks how the segments of a scan are stored, found and fetched. The fixture knows the points it
 * put into the scans; pointsOf picks the expected ones from them by brute force, and holds
 * compares these with the result of a factory option or a direct query. Some tests then move,
 * unload or damage a scan, so the order of steps inside them matters.
 */
#include <support/file_bytes.h>
#include <tests/access/query_fixture.h>
#include <vistrane/access/point_cloud_data.h>
#include <vistrane/access/segment_utility.h>

#include <climits>
#include <random>

namespace access_test {
namespace {

using Verdict = PointCloudSegmentFilter::SegmentFilterResult;

class Segments : public Queries {
protected:
    // Records in a block are counted level by level, so a record number below the cumulative count
    // of a level belongs to that level or a coarser one. The default takes in the whole segment.
    std::vector<Expected> pointsOf(int segment, int level = finestLevel) const {
        return pointsWhere(
            [=](const Expected& p) { return p.segment == segment && p.record < p.block->getCumulativeCount(level); });
    }

    Points fetchSegment(int segment, unsigned bits = 0) const {
        DataFactorySegmentOption option;
        option.setOption(scans[0], DENSITY_POINT_PERCENTAGE, {.percentage = 100}, segment, false, nullptr, nullptr,
                         requiring(bits), noLimit, FROM_DISK);
        // The announced count is the total of the scan, an upper bound and not the size of the
        // result.
        EXPECT_EQ(countOf(option), scans[0]->getTotalAmountOfPoints());
        return fetch(option);
    }

    static GenericPointCloudData asData(const PointSetResult& result) {
        GenericPointCloudData data;
        data.appendPoints(result.points);
        data.appendNormals(result.normals);
        return data;
    }
};

TEST_F(Segments, ARecordRoundTripsThroughEightyBytes) {
    const auto path = host.folder() / "record";
    VqMemoryMapFile file(path.wstring());
    ASSERT_TRUE(file.createFileHandle(true));
    const SegmentInfo info{VqBox2D({1, 2}, {3, 4.5}), VqBox({0.1, 0.2, 0.3}, {4, 5, 6}), 9};
    ASSERT_TRUE(SegmentInfo::serialize(info, file));
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.size(), SegmentInfo::getSerializedSize());
    // The four floats of the image box fill bytes 0 to 15, so its upper y is at 12. The six
    // doubles of the box run from 24 to 71, and the flag takes the last eight bytes, 72 to 79.
    EXPECT_EQ(valueAt<float>(bytes, 12), 4.5f);
    EXPECT_EQ(valueAt<double>(bytes, 24), 0.1);
    EXPECT_EQ(valueAt<std::uint64_t>(bytes, 72), 9);

    // Writing left the pointer behind the record. The second read below starts at byte 80, the end
    // of the file, and has to yield an empty box.
    file.setFilePointer(0);
    const SegmentInfo read = SegmentInfo::deserialize(file);
    EXPECT_TRUE(read.imageBox == info.imageBox && read.box == info.box && read.flag == 9);
    EXPECT_TRUE(SegmentInfo::deserialize(file).box.isEmpty());
}

TEST_F(Segments, AQueryGivesExactlyTheSegment) {
    addTwoScans();
    EXPECT_TRUE(holds(*fetchSegment(2, allBits), pointsOf(2), allBits & ~2));
    EXPECT_TRUE(holds(*fetchSegment(7), pointsOf(7), 0));
    for (const int missing : {-1, -2, 1000, INT_MAX})
        EXPECT_TRUE(fetchSegment(missing)->GetPoints().empty());
}

TEST_F(Segments, AnOptionFindsItsSegmentAfterTheScanHasMoved) {
    VoxelTreeRunTime& scan = add(randomPoints(100, VqBox({0, 0, 0}, {2, 2, 2})), {.segments = true});
    const int segment = everyPoint[0].segment;
    DataFactorySegmentOption option;
    option.setOption(&scan, DENSITY_POINT_PRECISION, {}, segment, false, nullptr, nullptr, {}, noLimit, FROM_DISK);

    // The option was set up before this move, so a transform remembered from that time would give
    // wrong positions. The expected points also date from before and are shifted by hand.
    scan.setTransform({1, 1, 1}, {}, {50, 0, 0});
    auto expected = pointsOf(segment);
    for (Expected& point : expected)
        point.position.x += 50;
    EXPECT_TRUE(holds(*fetch(option), expected, 0));
}

TEST_F(Segments, TheFilterKnowsABoxOnlyFromASoundRecord) {
    addTwoScans();
    PointCloudSegmentFilter filter(0, scans[0]);
    SegmentInfo info;
    ASSERT_TRUE(filter.getSegmentInfoFromIO(info));
    EXPECT_EQ(info.box, filter.getSegmentBoundingBox());
    for (const Expected& point : pointsOf(0))
        EXPECT_TRUE(info.box.contains(point.position));
    const VoxelContainer* farBlock = pointsOf(7).front().block;
    EXPECT_EQ(filter.checkVoxel(farBlock), Verdict::Outside);
    EXPECT_EQ(PointCloudSegmentFilter(0, scans[1]).checkVoxel(farBlock), Verdict::Intersects);
    // A filter reports -1 when it found no segment, so that id may not match points that carry -1
    // themselves.
    EXPECT_FALSE(PointCloudSegmentFilter(-1, scans[0]).checkPoint(-1));

    const auto isRefused = [&](int id) {
        PointCloudSegmentFilter other(id, scans[0]);
        SegmentInfo untouched;
        return !other.isBoxKnown() && !other.getSegmentInfoFromIO(untouched) && untouched.box.isEmpty();
    };
    EXPECT_TRUE(isRefused(-1) && isRefused(-7) && isRefused(20));
    // Id 20 was refused above as past the count. With the count overwritten by 1000 it is in
    // range, so the refusal has to come from the size of the chunk instead.
    patchFile(scans[0]->getFileName(), host.layoutOf(*scans[0]).chunks.at(6).offset, std::uint32_t{1000});
    EXPECT_TRUE(isRefused(20)) << "the count promises more than the chunk holds";
    removeFile(*scans[0]);
    EXPECT_TRUE(isRefused(0));
}

TEST_F(Segments, TheSearchTakesTheMostFrequentLoadedSegmentAndTheLowestOfEquals) {
    const auto at = [](double x, std::uint16_t segment) {
        return ScanPoint{.position = {x, 1, 1}, .segment = segment};
    };
    for (const bool lidar : {false, true}) {
        // The search reaches a fifth of 4.096 m.
        VoxelTreeRunTime& scan = add({at(0.5, 7), at(0.6, 4), at(2.9, 1), at(3.0, 5), at(3.1, 5)},
                                     {.lidar = lidar, .segments = true, .translation = {10, 0, 0}});
        const auto segmentAt = [&](double x) {
            int id = -9;
            const VqCode code = SegmentIdCalc::calculateSegmentIdFromWorldCoord(&scan, {10 + x, 1, 1}, id);
            EXPECT_EQ(static_cast<int>(code), id != -9);
            return id;
        };
        EXPECT_EQ(segmentAt(0.5), -9);
        host.loadEverything();
        // With a reach of 4.096 / 5 = 0.8192, 0.5 sees one point each of 7 and 4 and takes the
        // lower id. 2.9 sees 5 twice and 1 once. 2.1 reaches up to 2.9192, so it meets 1 but not
        // the 5 at 3.0. 1.7 covers 0.8808 to 2.5192, where nothing lies.
        EXPECT_EQ(segmentAt(0.5), 4);
        EXPECT_EQ(segmentAt(2.9), 5);
        EXPECT_EQ(segmentAt(2.1), 1);
        EXPECT_EQ(segmentAt(1.7), -9);
        EXPECT_EQ(PointCloudSegmentFilter(VqVector3d(13, 1, 1), &scan).getSegmentId(), 5);
        scan.clearCache();
        EXPECT_EQ(segmentAt(0.5), -9);
    }
}

TEST_F(Segments, AScanThatDoesNotKnowWhereItsIdsLieHasNone) {
    host.project().setLightWeight(true);
    add(randomPoints(300, VqBox({0, 0, 0}, {2, 2, 2})), {.segments = true});
    host.loadEverything();
    EXPECT_EQ(fetch(query(64))->HasSegmentInfo(), Has::None);
    EXPECT_TRUE(fetchSegment(0)->GetPoints().empty());
    EXPECT_TRUE(SegmentUtility::getSegmentFromId(scans[0], 0).empty());
    EXPECT_EQ(PointCloudSegmentFilter(VqVector3d(1, 1, 1), scans[0]).getSegmentId(), -1);
}

TEST_F(Segments, DirectQueriesGiveWholeSegmentsOrTheLoadedLevels) {
    addTwoScans();
    auto expected = pointsOf(2);
    EXPECT_TRUE(holds(asData({VqBuffer<VqVector3d>(SegmentUtility::getSegmentFromId(scans[0], 2)), {}}), expected, 0));

    // The expected normals are in world space, but this query returns them in the scan's own
    // space, so they are turned back.
    for (Expected& point : expected)
        point.normal = scans[0]->getTransform().getInverse().rotateOnly(point.normal).normalized();
    PointSetResult whole, loaded;
    ASSERT_TRUE(SegmentUtility::getPointsInSegment(scans[0], 2, FROM_DISK, requiring(1), whole));
    EXPECT_TRUE(holds(asData(whole), expected, 1)) << "normals as stored";

    ASSERT_TRUE(SegmentUtility::getPointsInSegment(scans[0], 2, FROM_MEMORY_ONLY, {}, loaded));
    EXPECT_TRUE(loaded.points.empty());
    for (VoxelContainer* block : scans[0]->getVoxelContainerList())
        block->loadLevel(1, nullptr, true);
    // MEMORY_FIRST is content with what is loaded and does not add finer levels from disk.
    ASSERT_TRUE(SegmentUtility::getPointsInSegment(scans[0], 2, MEMORY_FIRST, {}, loaded));
    EXPECT_TRUE(holds(asData(loaded), pointsOf(2, 1), 0));
}

TEST_F(Segments, AnAmountChoosesALevelAndThenRepeatableDraws) {
    addTwoScans();
    std::vector<int> blocks;
    ASSERT_TRUE(SegmentUtility::calculateIntersectedVoxels(scans[0], 2, blocks));
    EXPECT_LT(blocks.size(), scans[0]->getAmountOfVoxelContainers());
    int atLevelOne = 0;
    for (const int index : blocks)
        atLevelOne += scans[0]->getVoxelContainerAt(index)->getCumulativeCount(1);
    // A level suffices when its blocks hold more than twice the amount. With 101 points at level 1
    // the amount becomes 51: asking for 50 needs more than 100, which level 1 has, while 51 needs
    // more than 102 and leads to level 2. Rounding down would give 50 and miss this edge.
    const int amount = (atLevelOne + 1) / 2;
    EXPECT_EQ(SegmentUtility::calculateDesiredLOD(scans[0], blocks, amount - 1), 1);
    EXPECT_EQ(SegmentUtility::calculateDesiredLOD(scans[0], blocks, amount), 2);
    EXPECT_EQ(SegmentUtility::calculateDesiredLOD(scans[0], blocks, INT_MAX), 31);
    EXPECT_EQ(SegmentUtility::calculateDesiredLOD(scans[0], {}, 5), 0);

    const auto atLevel = pointsOf(2, 2);
    PointSetResult result;
    ASSERT_TRUE(SegmentUtility::getPointsInSegment(scans[0], 2, FROM_MEMORY_ONLY, amount, requiring(1), result));
    EXPECT_TRUE(holds(asData(result), atLevel, 1));

    const auto drawn = [&](int wanted) {
        VqIPointCloudData* data = nullptr;
        EXPECT_TRUE(SegmentUtility::getPointsInSegment(scans[0], 2, wanted, requiring(1), data));
        EXPECT_EQ(data->HasNormal(), Has::All);
        return Points(data);
    };
    ASSERT_GE(atLevel.size(), amount);
    // The draws can be foretold because the standard fixes the output of mt19937 for a seed, and a
    // plain remainder is used instead of a distribution, whose results may differ between
    // libraries. Points are drawn with repetition.
    std::mt19937 generator(1);
    std::vector<Expected> draws;
    for (int draw = 0; draw < amount; ++draw)
        draws.push_back(atLevel[generator() % atLevel.size()]);
    EXPECT_TRUE(holds(*drawn(amount), draws, 1));
    EXPECT_TRUE(holds(*drawn(100'000), pointsOf(2), 1));
    EXPECT_TRUE(drawn(0)->GetPoints().empty());
}

TEST_F(Segments, DirectQueriesThatCannotReadGiveNothing) {
    addTwoScans();
    cutFile(*scans[0], host.layoutOf(*scans[0]).chunks.at(7).offset + 1000);
    // The cast gives both entries one type, which a braced list in a range-based loop needs.
    for (const VoxelTreeRunTime* scan : {scans[0], static_cast<const VoxelTreeRunTime*>(nullptr)}) {
        PointSetResult result;
        VqIPointCloudData* data = nullptr;
        EXPECT_TRUE(SegmentUtility::getSegmentFromId(scan, 2).empty());
        EXPECT_FALSE(SegmentUtility::getPointsInSegment(scan, 2, FROM_DISK, {}, result));
        EXPECT_FALSE(SegmentUtility::getPointsInSegment(scan, 2, 50, {}, result));
        EXPECT_FALSE(SegmentUtility::getPointsInSegment(scan, 2, 50, {}, data));
        EXPECT_TRUE(result.points.empty() && !data);
    }
}

} // namespace
} // namespace access_test
