/*
 * Builds point octrees from small clouds and checks the temporary files that come out, then feeds
 * such files to the writer of a scan file. create numbers the points through their segment and
 * time stamp, the creator reorders records in place, and expectSoundFiles walks the stored node
 * words from the root to show that leaves, records and side files agree. Those checks read records
 * and summary, so create has to succeed before them. The writer test uses the same fixture and
 * consumes files that create left.
 */
#include <vistrane/platform/text/string.h>
#include <vistrane/voxel/rebuild/octree_creator.h>
#include <vistrane/voxel/rebuild/scan_writer.h>

#include <support/file_bytes.h>
#include <support/scan_builder.h>
#include <support/scratch_folder.h>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace Calvenor::Vistrane::ImportExport;
using namespace support;
using namespace testing;

namespace {

using Point = BasicOctreeImportPoint;
using Creator = VoxelOctreeCreator<Point>;

struct OctreeCreator : Test {
    /// A point's time stamp and segment tell its place in `positions`.
    bool create(const std::vector<VqVector3d>& positions, const VqBox& box, Creator::Cancel cancel = {}) {
        records.clear();
        for (std::uint16_t index = 0; const VqVector3d& position : positions) {
            records.push_back({.position = position, .segment = index, .timeStamp = static_cast<double>(index)});
            ++index;
        }
        Creator creator(records, L"a_12", folderName, box, millimetreLeafSize, millimetreLeafSize, std::move(cancel));
        return creator.build() && creator.writeTempFiles(summary);
    }

    std::vector<int> keptPoints() const {
        std::vector<int> kept;
        for (const Point& point : records)
            kept.push_back(point.segment);
        return kept;
    }

    /// A cell of a level of the box's millimetre grid, by its number along each axis.
    struct GridCell {
        std::size_t level;
        std::array<std::uint64_t, 3> place;
    };

    /// Follows the stored node words down from `word`, and counts how often each record is a leaf whose cell holds
    /// its stored millimetres, or lies in a cell of a millimetre that holds them. `width` is the box's in millimetres.
    void checkSubtree(const std::string& file, const std::array<std::uint64_t, 3>& width, const GridCell& cell,
                      std::size_t levelStart, std::size_t word, std::vector<int>& reached) const {
        // A node word holds an index in bits 0 to 18, a mask of its octants in bits 19 to 26 and
        // the leaf mark in bit 27. For a leaf the index is its record's; for an inner node it is
        // the place of its first child within the next level.
        const auto bits = valueAt<std::uint32_t>(file, 4 * (levelStart + word));
        std::size_t index = bits & 0x7FFFF;
        if (bits >> 27) {
            // The 16-byte leaf records end the file, so they are counted back from its end: with
            // 501 records, number 500 starts 16 bytes before it.
            const auto stored = valueAt<std::uint64_t>(file, file.size() - 16 * (records.size() - index));
            bool holds = true;
            for (int axis = 0; axis < 3; ++axis) {
                std::size_t level = 0; // the coarser of the leaf's and the first of a millimetre
                while (level < cell.level && width[axis] > std::uint64_t{1} << level)
                    ++level;
                const std::uint64_t millimetres = stored >> (18 * axis) & 0x3FFFF;
                // Whole-number arithmetic gives the cell that holds the point: in a box 8192 mm
                // wide, 5000 mm at level 3 gives 40000 / 8192 = 4. A leaf below the first level of
                // a millimetre has its place shifted back up to it, because smaller cells say
                // nothing about the stored position.
                holds = holds && (millimetres << level) / width[axis] == cell.place[axis] >> (cell.level - level);
            }
            // A leaf in a wrong cell adds 0 and a record named by two leaves gets 2, so the later
            // demand for exactly 1 finds both. An index past the last record throws.
            reached.at(index) += holds;
            return;
        }
        // The words stand level by level, so the next level starts after the inner nodes and
        // leaves of this one.
        const std::size_t nextStart = levelStart + summary.innerNodes[cell.level] + summary.leafNodes[cell.level];
        for (int octant = 0; octant < 8; ++octant) {
            GridCell child{cell.level + 1, {}};
            for (int axis = 0; axis < 3; ++axis)
                child.place[axis] = 2 * cell.place[axis] + (octant >> axis & 1);
            // Children that exist stand side by side, so the index moves on only for an octant
            // whose bit is set.
            if (bits >> (19 + octant) & 1)
                checkSubtree(file, width, child, nextStart, index++, reached);
        }
    }

    void expectSoundFiles(const VqBox& box) const {
        const std::string nodes = readFile(folder / "a_12.temp07");
        const std::string segments = readFile(folder / "a_12.temp06");
        const std::string timeStamps = readFile(folder / "a_12.temp013");
        ASSERT_EQ(nodes.size(), summary.nodeDataSize);
        ASSERT_EQ(records.size(), summary.pointCount);
        std::vector<int> reached(records.size());
        const VqVector3d size = box.getSize() * 1000;
        checkSubtree(nodes,
                     {std::uint64_t(std::llround(size.x)), std::uint64_t(std::llround(size.y)),
                      std::uint64_t(std::llround(size.z))},
                     {}, 0, 0, reached);
        EXPECT_THAT(reached, Each(1));
        for (std::size_t index = 0; index < records.size(); ++index) {
            const auto leaf = valueAt<std::uint64_t>(nodes, nodes.size() - 16 * (records.size() - index));
            // Comparing one axis with the record at the same index shows that the leaf records,
            // the segments and the time stamps share one order.
            EXPECT_EQ(leaf >> 18 & 0x3FFFF, std::llround((records[index].position.y - box.getMin().y) * 1000));
            EXPECT_EQ(valueAt<std::uint16_t>(segments, 2 * index), records[index].segment);
            EXPECT_EQ(valueAt<double>(timeStamps, 8 * index), records[index].segment);
        }
    }

    const ScratchFolder folder;
    const std::wstring folderName = toWide(folder.path().native()) + L'/';
    const VqBox metre{{0, 0, 0}, {1, 1, 1}};
    std::vector<Point> records;
    OctreeIntermediateNode<Point> summary;
};

TEST_F(OctreeCreator, PutsEachPointInALeafOfItsOwnAndRepeatsItself) {
    const VqBox box({100, -8, 0}, {108.192, 0.192, 8.192});
    std::vector<VqVector3d> positions;
    for (const ScanPoint& point : randomPoints(500, box))
        positions.push_back(point.position);
    // This point lies 5 mm from the first in x. Cells of 4 mm, which is 8192 mm halved 11 times,
    // part them at the latest, so the tree must go deep.
    positions.push_back(positions.front() + VqVector3d(0.005, 0, 0));

    ASSERT_TRUE(create(positions, box));
    EXPECT_EQ(summary.pointCount, 501u);
    EXPECT_GT(summary.levelCount, 9u);
    expectSoundFiles(box);

    const std::string first = readFile(folder / "a_12.temp07");
    ASSERT_TRUE(create(positions, box));
    EXPECT_TRUE(readFile(folder / "a_12.temp07") == first);
}

TEST_F(OctreeCreator, ShufflesTheSameWayEverywhere) {
    for (std::uint16_t index = 0; index < 10; ++index)
        records.push_back({.segment = index});
    Creator::shufflePoints(records);
    // The literal order pins the shuffle itself; std::shuffle, for one, may order the same input
    // differently in another standard library.
    EXPECT_THAT(keptPoints(), ElementsAre(8, 7, 9, 6, 0, 4, 2, 1, 3, 5));
}

TEST_F(OctreeCreator, SortsPointsOnTheMillimetreGridOfTheirCell) {
    // A row of every millimetre lies on the sides of cells at every level, where a sum of doubles may fall either way.
    const VqBox cell({-0.512, -2.048, 3.072}, {0, -1.536, 3.584});
    std::vector<VqVector3d> row;
    for (int millimetre = 0; millimetre < 512; ++millimetre)
        row.push_back(cell.getMin() + VqVector3d(millimetre, millimetre, millimetre) * 0.001);
    ASSERT_TRUE(create(row, cell));
    // 512 mm halved nine times is 1 mm, and the root counts as a level, which makes ten.
    EXPECT_EQ(summary.levelCount, 10u);
    expectSoundFiles(cell);
}

TEST_F(OctreeCreator, OnePointIsOneLeaf) {
    ASSERT_TRUE(create({{0.3, 0.3, 0.3}}, metre));
    EXPECT_EQ(summary.levelCount, 1u);
    EXPECT_EQ(summary.nodeDataSize, 20u);
    EXPECT_EQ(valueAt<std::uint32_t>(readFile(folder / "a_12.temp07"), 0), 1u << 27);
}

TEST_F(OctreeCreator, KeepsEveryPointAndDealsOutThoseAtOnePosition) {
    // Cells of 1/1024 m are the first of the leaf size. Nine points at one position take two levels below them.
    std::vector<VqVector3d> positions{{0, 0, 0}, {0.001, 0.001, 0.001}, {0.002, 0, 0}, {0.0025, 0, 0}};
    positions.insert(positions.end(), 9, {0.5, 0.5, 0.5});
    ASSERT_TRUE(create(positions, metre));
    std::vector<int> every(positions.size());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_THAT(keptPoints(), UnorderedElementsAreArray(every));
    // Levels 0 to 10 split by position. The nine points then go to eight octants at level 11,
    // where two of them still share one, and part at level 12.
    EXPECT_EQ(summary.levelCount, 13u);
    expectSoundFiles(metre);
}

TEST_F(OctreeCreator, NeverMergesPointsThatLieApart) {
    const VqBox slab({0, 0, 0}, {0.004, 4, 4});
    // All three have x = 0 in a side of 4 mm, whose cells are under a millimetre from level 3 on,
    // while y must go on to level 8: with cells of 15.625 mm, 200 mm falls in cell 12 and 210 mm
    // in cell 13.
    ASSERT_TRUE(create({{0, 0.1, 0}, {0, 0.2, 0}, {0, 0.21, 0}}, slab));
    EXPECT_THAT(keptPoints(), UnorderedElementsAre(0, 1, 2));
    expectSoundFiles(slab);

    ASSERT_TRUE(create({{2, 0, 0}, {3, 0, 0}}, metre)) << "two points beyond the same side are dealt out";
    EXPECT_THAT(keptPoints(), UnorderedElementsAre(0, 1));
}

TEST_F(OctreeCreator, WritesNothingWhenItCannotFinish) {
    const std::vector<VqVector3d> twins{{0, 0, 0}, {0, 0, 0}};
    for (const double extent : {HUGE_VAL, std::numeric_limits<double>::quiet_NaN(), -1.0, 1e7})
        EXPECT_FALSE(create(twins, VqBox({0, 0, 0}, {extent, extent, extent}))) << extent;
    EXPECT_FALSE(create({}, metre));
    EXPECT_FALSE(create(twins, metre, [] { return true; }));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

using ScanWriter = OctreeCreator;

TEST_F(ScanWriter, AppendsOnlyToTheLastChunkAndOnlyWholeTempFiles) {
    ASSERT_TRUE(create({{0.1, 0.1, 0.1}, {0.9, 0.9, 0.9}}, metre));
    OctreeLeafSaveData record;
    summary.describeIn(record);
    const BlockTempFiles files(folderName, L"a_12");
    VqMemoryMapFile file(folderName + L"new.scan");
    ASSERT_TRUE(file.createFileHandle(true));
    VqSWriter<Point> writer(file);
    ASSERT_TRUE(writer.writeHeader({}) && writer.writeVoxelBlockRecords({}) && writer.beginNodeData());

    LidarClassFlags seen{};
    EXPECT_TRUE(writer.appendNodeDataFromTempFile(record, files, &seen));
    EXPECT_EQ(seen, LidarClassFlags{true});
    EXPECT_FALSE(writer.appendNodeDataFromTempFile(record, files)) << "the file is gone";

    ASSERT_TRUE(writer.beginTimeStamps(2));
    EXPECT_FALSE(writer.appendNodeData({}, {}));
    // The record now claims three points while the file holds time stamps for two. The append is
    // refused before the file is used up, so it must still be there.
    ++record.pointCount;
    EXPECT_FALSE(writer.appendTimeStampsFromTempFile(record, files));
    EXPECT_TRUE(std::filesystem::exists(folder / "a_12.temp013"));

    ASSERT_TRUE(writer.writeOtherInfoChunk({.hasLidarClassification = false}) && writer.writeChunkTable());
    const auto header = std::make_unique<OctreeFileHeader>();
    ASSERT_TRUE(ScanFile::readHeader(file, *header));
    // Each chunk starts where the one before ends. The node data takes 44 bytes: three words for
    // the root and two leaves, and two records of 16. The time stamp chunk has just the 4 bytes
    // written when it was begun, as the append was refused.
    EXPECT_THAT(header->chunkTable(),
                ElementsAre(FieldsAre(ChunkId::BlockRecords, 0, 98'605, 8), FieldsAre(ChunkId::NodeData, 0, 98'613, 44),
                            FieldsAre(ChunkId::TimeStamps, 0, 98'657, 4),
                            FieldsAre(ChunkId::OtherInfo, 0, 98'661, 134)));

    while (writer.getChunks().size() <= OctreeFileHeader::maxChunks)
        writer.writeImageChunk({}, ChunkId::FirstImage);
    EXPECT_FALSE(writer.writeChunkTable());
}

} // namespace
