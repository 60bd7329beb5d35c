/*
 * Checks the scan file at the level of its chunks: appending scan information and a preview,
 * rewriting the class list in place, finding entries, computing checksums and describing a file
 * without loading it. Most tests build a file, damage it with patch or resize_file, or make a
 * write fail, and then compare the result and often the file's bytes or size. The rule behind the
 * write tests is that a refused or failed write leaves the file as it was.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/state/scan_record.h>
#include <vistrane/voxel/bytes/checksum.h>

namespace Calvenor::Vistrane::Engine {
namespace {

class ScanChunks : public ScanTest {
protected:
    using Checksums = std::vector<std::pair<int, std::uint32_t>>;

    // The texts take 7 and 4 bytes in the file, since the u-umlaut needs two in UTF-8. With five
    // doubles of 8 bytes that makes the 11 + 40 used below.
    ScanChunks() {
        info.texts[0] = L"Z\u00FCrich";
        info.texts[8] = L"last";
        info.values = {1, 2, 3, 4, 0.5};
    }

    VoxelTreeRunTime tool{nullptr};
    ScanInfo info;
    const unsigned char image[4] = {9, 8, 7, 6};
};

TEST_F(ScanChunks, TheFirstScanInformationIsTheOneThatIsRead) {
    build();
    ScanInfo read;
    EXPECT_EQ(tool.getScanInfo(built.path, read), VqCode::Failure);
    const std::uint64_t oldSize = std::filesystem::file_size(path);
    ASSERT_TRUE(tool.writeScanInfo(built.path, info));
    // The 36 bytes are nine 4-byte lengths, one before each text. The chunk's recorded size leaves
    // them out and says 51, though the chunk fills 87 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), oldSize + 36 + 11 + 40);
    ASSERT_TRUE(tool.writeScanInfo(built.path, ScanInfo()));

    ASSERT_EQ(tool.getScanInfo(built.path, read), VqCode::Success);
    EXPECT_EQ(read, info);
    EXPECT_EQ(tool.findChunk(ChunkId::ScanInfo), (OctreeFileChunk{ChunkId::ScanInfo, 0, oldSize, 11 + 40}));

    // Skips the first length and its 7 bytes to reach the length of the second text, which is
    // empty. A negative length also reads as empty, so the result is unchanged.
    patch(oldSize + 4 + 7, -5);
    ASSERT_EQ(tool.getScanInfo(built.path, read), VqCode::Success);
    EXPECT_EQ(read, info);
    // This length runs past the end of the file. Reading fails and the caller's record keeps its
    // earlier content.
    patch(oldSize + 4 + 7, 1 << 30);
    EXPECT_EQ(tool.getScanInfo(built.path, read), VqCode::Failure);
    EXPECT_EQ(read, info);
}

TEST_F(ScanChunks, APreviewComesBackWholeOrNotAtAll) {
    build();
    std::uint32_t size = 77;
    EXPECT_EQ(tool.getPreviewImage(built.path, size), nullptr);
    // Without a preview chunk the size is left alone, whereas a chunk that is cut short, as below,
    // sets it to 0.
    EXPECT_EQ(size, 77u);
    EXPECT_FALSE(tool.writePreviewImage(built.path, 0, image));
    ASSERT_TRUE(tool.writePreviewImage(built.path, sizeof image, image));
    const unsigned char* read = tool.getPreviewImage(built.path, size);
    EXPECT_THAT(std::vector(read, read + size), testing::ElementsAreArray(image));

    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    EXPECT_EQ(tool.getPreviewImage(built.path, size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(ScanChunks, NothingIsAppendedToAForeignFileOrAFullTable) {
    // A table with 4096 entries is full; 5000 shows that a count beyond the limit is refused as
    // well, not just an exact match.
    const std::pair<std::uint64_t, std::uint32_t> cases[] = {
        {0, 0}, {At::majorVersion, 4}, {At::chunkCount, 4096}, {At::chunkCount, 5000}};
    for (const auto& [offset, value] : cases) {
        // Built anew for each case, so that the patches do not add up.
        build();
        patch(offset, value);
        const std::string before = support::readFile(path);
        EXPECT_FALSE(tool.writeScanInfo(built.path, info));
        EXPECT_FALSE(tool.writePreviewImage(built.path, sizeof image, image));
        EXPECT_TRUE(support::readFile(path) == before);
    }
}

TEST_F(ScanChunks, AFailedAppendIsReportedAndLeavesTheScanAsItWas) {
    build();
    const std::uint64_t oldSize = std::filesystem::file_size(path);
    // Moves the failure one write further each time, until the append finishes before reaching it.
    // That covers a break at every write without knowing how many there are.
    for (int step = 0;; ++step) {
        const FailingWrite failure(step);
        const bool written = tool.writeScanInfo(built.path, info);
        // Exactly one of the two must hold. An append that failed without the planted failure
        // would stop the test here.
        ASSERT_NE(written, failure.happened());
        EXPECT_EQ(open().findChunk(ChunkId::ScanInfo).has_value(), written);
        if (written)
            break;
        EXPECT_EQ(std::filesystem::file_size(path), oldSize);
    }
}

TEST_F(ScanChunks, TheClassListIsRewrittenInPlaceAndOnlyWhereItBelongs) {
    build({.lidar = true});
    // The list is the last 256 bytes of the chunk, one per class, and the 4 bytes before it hold
    // its length.
    const std::uint64_t list = built.chunks[11].offset + built.chunks[11].size - 256;
    VoxelTreeNode record;
    record.deletedClasses = {2};
    ASSERT_TRUE(open().loadDeletedClassification(record));
    const auto expectRefused = [&] {
        const std::string before = support::readFile(path);
        EXPECT_FALSE(scan->writeLidarClassificationList());
        EXPECT_TRUE(support::readFile(path) == before);
    };
    {
        const FailingWrite failure(0);
        expectRefused();
    }
    // Patched while the scan is open, so the refusal shows that the length is checked in the file
    // when writing.
    patch(list - 4, 8);
    expectRefused();
    patch(list - 4, 256);

    std::string expected = support::readFile(path);
    // Class 2 was deleted above, so its byte alone goes from 1 to 0. The old value is checked too,
    // or a byte that was already 0 would prove nothing.
    ASSERT_EQ(std::exchange(expected[list + 2], 0), 1);
    ASSERT_TRUE(scan->writeLidarClassificationList());
    EXPECT_TRUE(support::readFile(path) == expected);

    // One byte less in the table and the list would no longer end where the chunk ends. The scan
    // is opened again to take in the changed entry.
    patch(built.chunks[11].slotOffset + At::slotSize, built.chunks[11].size - 1);
    open();
    expectRefused();
}

TEST_F(ScanChunks, ADerivedScanFindsAnEntryInAFileOfAnyVersion) {
    // Makes the two helpers callable from the test, which a derived class may do with members it
    // can access.
    struct Derived : VoxelTreeRunTime {
        using VoxelTreeRunTime::checkVqSFileHeader;
        using VoxelTreeRunTime::getOtherInfoChunkOffset;
    };
    build({.rangeImageHeight = 30});
    patch(At::majorVersion, 9);
    VqMemoryMapFile file(built.path);
    const auto header = std::make_unique<OctreeFileHeader>();
    ASSERT_EQ(Derived::checkVqSFileHeader(file, *header), VqCode::Success);

    const OctreeFileChunk chunk = findChunk(header->chunkTable(), ChunkId::OtherInfo).value();
    std::int64_t position = 0;
    // No entry 302 exists, so the search must report that instead of giving a position.
    EXPECT_FALSE(Derived::getOtherInfoChunkOffset(file, chunk, 302, position));
    ASSERT_TRUE(Derived::getOtherInfoChunkOffset(file, chunk, 202, position));
    EXPECT_EQ(file.readInt(position), 30);
}

TEST_F(ScanChunks, TheFingerprintCoversTheHeaderAndEachChunksRecordedBytes) {
    build({.umbrellaOctree = false, .otherInfo = false, .opaqueChunks = {{4, {}}, {8, {'a', 'b', 'c'}}}});
    ASSERT_TRUE(tool.writeScanInfo(built.path, info));
    // Read after the append, because a new chunk also changes the table in the header, which the
    // first checksum covers.
    const std::string file = support::readFile(path);
    const auto checksumOf = [&](std::uint64_t offset, std::uint64_t size) {
        VqChecksum checksum;
        checksum.writeBytes(file.data() + offset, size);
        return checksum.value();
    };
    // Listed in the order of the table, with -1 standing for the header. The two literal values
    // tie the checksum itself to fixed numbers, as the others are computed with the same class;
    // 0xFFFFFFFF is its value over no bytes.
    Checksums expected{{-1, checksumOf(0, At::headerEnd)},
                       {2, checksumOf(built.chunks[2].offset, built.chunks[2].size)},
                       {1, checksumOf(built.chunks[1].offset, built.chunks[1].size)},
                       {4, 0xFFFFFFFF},
                       {8, 0x9B73448C},
                       {10, checksumOf(file.size() - 87, 51)}};
    Checksums found;
    EXPECT_TRUE(VoxelTreeRunTime::checkPointCloudFile(built.path, found));
    EXPECT_EQ(found, expected);

    // Leaves 50 of the last chunk's 51 recorded bytes. That chunk gets no checksum, but those
    // before it are still returned.
    std::filesystem::resize_file(path, file.size() - 37);
    expected.pop_back();
    EXPECT_FALSE(VoxelTreeRunTime::checkPointCloudFile(built.path, found));
    EXPECT_EQ(found, expected);

    // Added to the offset, this size wraps round to just below it, so a plain check of offset plus
    // size against the file's length would pass.
    patch(built.chunks[2].slotOffset + At::slotSize, UINT64_MAX);
    EXPECT_FALSE(VoxelTreeRunTime::checkPointCloudFile(built.path, found));
    patch(At::majorVersion, 4);
    EXPECT_FALSE(VoxelTreeRunTime::checkPointCloudFile(built.path, found));
    EXPECT_TRUE(found.empty());
}

TEST_F(ScanChunks, AFileIsDescribedWithoutLoadingIt) {
    build({.lidar = true,
           .segments = true,
           .translation = {1, 2, 3},
           .maxIntensity = 900,
           .rangeImageWidth = 40,
           .rangeImageHeight = 30});
    VoxelTreeNode record;
    ASSERT_EQ(tool.getVoxelTreeInformation(built.path, record), VqCode::Success);
    EXPECT_EQ(tool.getAmountOfVoxelContainers(), 0);
    EXPECT_EQ(record.path, built.path);
    EXPECT_EQ(record.pointCount, points.size());
    EXPECT_EQ(record.position, VqVector3d(1, 2, 3));
    EXPECT_EQ(std::tuple(record.maxIntensity, record.rangeImageWidth, record.rangeImageHeight),
              std::tuple(900, 40, 30));
    EXPECT_TRUE(record.isLidarData && record.hasInformation && record.visible);
    EXPECT_THAT(record.lidarClasses, testing::ElementsAre(1, 2, 3, 4, 5, 6));

    bool structured = false;
    EXPECT_EQ(VoxelTreeRunTime::isStructuredScan(built.path, structured), VqCode::Success);
    EXPECT_TRUE(structured);
    // Reads the file at each call, since the next build replaces it.
    const auto header = [&] { return support::valueAt<OctreeFileHeader>(support::readFile(path), 0); };
    EXPECT_TRUE(VoxelTreeRunTime::isStructuredScan(header()));

    build({.otherInfo = false});
    EXPECT_EQ(tool.getVoxelTreeInformation(built.path, record), VqCode::Success);
    // The record is reused: without the other-information chunk, the 900 from the first file
    // stays.
    EXPECT_EQ(record.maxIntensity, 900);
    EXPECT_EQ(VoxelTreeRunTime::isStructuredScan(built.path, structured), VqCode::NotAScanFile);
    EXPECT_FALSE(VoxelTreeRunTime::isStructuredScan(header()));
}

TEST(PointCountText, UsesAUnitAboveItsThreshold) {
    // A unit starts only above its threshold, so exactly 1000 stays plain and a million is still
    // in K. K shows one decimal, M and B two, rounded: 2.345678 becomes 2.35.
    const std::pair<std::uint64_t, const wchar_t*> cases[] = {{1000, L"1000"},
                                                              {1500, L"1.5K"},
                                                              {1'000'000, L"1000.0K"},
                                                              {2'345'678, L"2.35M"},
                                                              {1'000'000'000, L"1000.00M"},
                                                              {7'200'000'000, L"7.20B"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(VoxelTreeRunTime::formatAmountPoints(count), text);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
