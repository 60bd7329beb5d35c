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

    /// Follows the stored node words down from `word`, and counts how often each record is a leaf whose cell holds it,
    /// or lies in a cell of the leaf size that holds it.
    void checkSubtree(const std::string& file, std::size_t level, std::size_t levelStart, std::size_t word,
                      const VqBox& box, VqBox smallest, std::vector<int>& reached) const {
        const VqVector3d size = box.getSize();
        if (smallest.isEmpty() && std::max({size.x, size.y, size.z}) <= millimetreLeafSize)
            smallest = box;
        const auto bits = valueAt<std::uint32_t>(file, 4 * (levelStart + word));
        std::size_t index = bits & 0x7FFFF;
        if (bits >> 27) {
            reached.at(index) += (smallest.isEmpty() ? box : smallest).contains(records.at(index).position);
            return;
        }
        const std::size_t nextStart = levelStart + summary.innerNodes[level] + summary.leafNodes[level];
        for (int octant = 0; octant < 8; ++octant) {
            VqBox half(box.getCenter(), 0.0);
            half.updateBounds(box.getCorner(octant));
            if (bits >> (19 + octant) & 1)
                checkSubtree(file, level + 1, nextStart, index++, half, smallest, reached);
        }
    }

    void expectSoundFiles(const VqBox& box) const {
        const std::string nodes = readFile(folder / "a_12.temp07");
        const std::string segments = readFile(folder / "a_12.temp06");
        const std::string timeStamps = readFile(folder / "a_12.temp013");
        ASSERT_EQ(nodes.size(), summary.nodeDataSize);
        ASSERT_EQ(records.size(), summary.pointCount);
        std::vector<int> reached(records.size());
        checkSubtree(nodes, 0, 0, 0, box, {}, reached);
        EXPECT_THAT(reached, Each(1));
        for (std::size_t index = 0; index < records.size(); ++index) {
            const auto leaf = valueAt<std::uint64_t>(nodes, nodes.size() - 16 * (records.size() - index));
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
    EXPECT_THAT(keptPoints(), ElementsAre(8, 7, 9, 6, 0, 4, 2, 1, 3, 5));
}

TEST_F(OctreeCreator, OnePointIsOneLeaf) {
    ASSERT_TRUE(create({{0.3, 0.3, 0.3}}, metre));
    EXPECT_EQ(summary.levelCount, 1u);
    EXPECT_EQ(summary.nodeDataSize, 20u);
    EXPECT_EQ(valueAt<std::uint32_t>(readFile(folder / "a_12.temp07"), 0), 1u << 27);
}

TEST_F(OctreeCreator, KeepsEveryPointAndDealsOutThoseAtOnePosition) {
    // Cells of 1/2048 m are the first of the leaf size. Nine points at one position take two levels below them.
    std::vector<VqVector3d> positions{{0, 0, 0}, {0.001, 0.001, 0.001}, {0.002, 0, 0}, {0.0025, 0, 0}};
    positions.insert(positions.end(), 9, {0.5, 0.5, 0.5});
    ASSERT_TRUE(create(positions, metre));
    std::vector<int> every(positions.size());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_THAT(keptPoints(), UnorderedElementsAreArray(every));
    EXPECT_EQ(summary.levelCount, 14u);
    expectSoundFiles(metre);
}

TEST_F(OctreeCreator, NeverMergesPointsThatLieApart) {
    const VqBox slab({0, 0, 0}, {0.004, 4, 4});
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
    ++record.pointCount;
    EXPECT_FALSE(writer.appendTimeStampsFromTempFile(record, files));
    EXPECT_TRUE(std::filesystem::exists(folder / "a_12.temp013"));

    ASSERT_TRUE(writer.writeOtherInfoChunk({.hasLidarClassification = false}) && writer.writeChunkTable());
    const auto header = std::make_unique<OctreeFileHeader>();
    ASSERT_TRUE(ScanFile::readHeader(file, *header));
    EXPECT_THAT(header->chunkTable(),
                ElementsAre(FieldsAre(ChunkId::BlockRecords, 0, 98'605, 8), FieldsAre(ChunkId::NodeData, 0, 98'613, 44),
                            FieldsAre(ChunkId::TimeStamps, 0, 98'657, 4),
                            FieldsAre(ChunkId::OtherInfo, 0, 98'661, 134)));

    while (writer.getChunks().size() <= OctreeFileHeader::maxChunks)
        writer.writeImageChunk({}, ChunkId::FirstImage);
    EXPECT_FALSE(writer.writeChunkTable());
}

} // namespace
