/*
 * Builds one intact scan file per test, then overwrites single fields or cuts the file short and
 * runs the readers over the result. Damaged counts, offsets and sizes go through `tryEverything`,
 * which inspects and loads the file; damaged coordinates go through `tryInProject`, which also
 * renders, picks and filters. A refused file is a fine outcome, but one that loads must stay
 * within what it really holds. `original` keeps the intact bytes, from which each patched field is
 * put back before the next is tried.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/state/scan_record.h>

#include <support/host.h>

#include <cfloat>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

// Whatever a file's bytes, every operation gives a verdict. The sanitizers judge the rest.

class DamagedScan : public ScanTest {
protected:
    DamagedScan() {
        points = support::randomPoints(24, VqBox({0, 0, 0}, {8, 4, 4}));
        std::vector<std::uint8_t> scanInfo(9 * 4 + 5 * 8);
        build({.lidar = true, .segments = true, .timeStamps = true, .opaqueChunks = {{5, {1, 2, 3}}, {10, scanInfo}}});
        original = support::readFile(path);
    }

    /// Runs everything that reads a scan file, and returns whether it loaded.
    bool tryEverything() {
        const std::uint64_t fileSize = std::filesystem::file_size(path);
        VoxelTreeRunTime inspector(nullptr);
        ScanInfo info;
        VoxelTreeNode record;
        std::uint32_t previewSize = 0;
        bool structured = false;
        inspector.getScanInfo(built.path, info);
        inspector.getVoxelTreeInformation(built.path, record);
        inspector.getPreviewImage(built.path, previewSize);
        EXPECT_LE(previewSize, fileSize);
        VoxelTreeRunTime::isStructuredScan(built.path, structured);

        VoxelTreeRunTime loaded(&host);
        const VqCode verdict = loaded.loadFromMedium(built.path);
        EXPECT_THAT(verdict, testing::AnyOf(VqCode::Success, VqCode::FileContentUnusable, VqCode::NotAScanFile));
        // The points claimed must be backed by bytes in the file, so a count blown up by damage
        // cannot pass as a successful load.
        EXPECT_LE(loaded.getTotalAmountOfPoints() * sizeof(VoxelLeafNode), fileSize);
        for (VoxelContainer* each : loaded.getVoxelContainerList())
            for (const int level : {1, 2, 32})
                EXPECT_TRUE(each->loadLevel(level, nullptr, true)) << "a block that opened has all its data";
        return isLoadable(verdict);
    }

    // Tries each value at the offset in turn, then restores the field from `original`, so that
    // damage does not pile up from one field to the next.
    template <class T>
    void tryValuesAt(std::uint64_t offset, std::initializer_list<T> values) {
        for (const T value : values) {
            SCOPED_TRACE(testing::Message() << offset << " = " << value);
            patch(offset, value);
            tryEverything();
        }
        patch(offset, support::valueAt<T>(original, offset));
    }

    // Besides none and one too many, tries the largest signed value and one just below the
    // unsigned limit: UINT32_MAX - 7 wraps to 0 in 32 bits once 8 is added, and reads as -8 when
    // signed.
    void damageCount(std::uint64_t offset) {
        tryValuesAt<std::uint32_t>(
            offset, {0, support::valueAt<std::uint32_t>(original, offset) + 1, INT32_MAX, UINT32_MAX - 7});
    }

    // Serves offsets and sizes too. The file size less one is plausible alone but runs past the
    // end when added to an offset above 1; 1 << 63 doubled, or UINT64_MAX - 3 plus 4, wraps to 0.
    void damageLongCount(std::uint64_t offset) {
        tryValuesAt<std::uint64_t>(offset, {0, original.size() - 1, 1ull << 40, 1ull << 63, UINT64_MAX - 3});
    }

    /// Takes the file through a project, from culling to picking, and out again.
    void tryInProject() {
        auto loaded = std::make_unique<VoxelTreeRunTime>(&host);
        if (!isLoadable(loaded->loadFromMedium(built.path)))
            return;
        PointCloudProject& project = host.project();
        ASSERT_TRUE(project.addScan(loaded.get()));
        loaded->getOrientedBoundingBox();
        host.lookAt({4, -10, 8}, {4, 2, 2});
        host.runFrame();
        host.loadEverything();

        std::vector<IntersectionPixelInformation> hits;
        VqVector3d closest;
        // What is hit does not matter here, only that picking copes with the damaged geometry.
        project.getIntersection(host.view(), 0, 0, 200, 150, host.visible(), &hits, true);
        project.findClosestPoint(host.view(), host.visible(), {}, &closest);

        VqBoxSpatialFilter filter(VqBox({}, 3.0));
        unsigned count = 0;
        loaded->beginPointDataTraversal({}, &filter);
        EXPECT_EQ(loaded->getPointCountTraversal(count, finestLevel), VqCode::Success);
        EXPECT_LE(count, points.size());
        // The project was given a plain pointer, and `loaded` is destroyed on return, so the scan
        // has to leave first. It also keeps index 0 right for the next try.
        ASSERT_TRUE(project.removeScan(0));
    }

    // NaN fails every ordered comparison, DBL_MAX overflows to infinity when doubled, 1e30 is
    // finite but fits no 64-bit integer, and 0.0 can flatten a scale or a box.
    void damageNumber(std::uint64_t offset) {
        for (const double value : {double{NAN}, -double{INFINITY}, DBL_MAX, 1e30, 0.0}) {
            SCOPED_TRACE(testing::Message() << offset << " = " << value);
            patch(offset, value);
            tryInProject();
        }
        patch(offset, support::valueAt<double>(original, offset));
    }

    support::Host host;
    std::string original;
};

TEST_F(DamagedScan, CutShortAnywhere) {
    const std::uint64_t endOfPoints = built.chunks[1].offset + built.chunks[1].size;
    // Each cut shortens the file left by the one before, so nothing is restored. As 37 is odd, the
    // cuts fall at every alignment within a field. The first round is the uncut file, and the last
    // ones reach into the header. Loading has to succeed as long as chunk 1 is whole, even when
    // later bytes are gone.
    for (std::uint64_t size = original.size(); size > At::headerEnd - 100; size -= 37) {
        std::filesystem::resize_file(path, size);
        EXPECT_EQ(tryEverything(), size >= endOfPoints) << size;
    }
}

TEST_F(DamagedScan, InTheChunkTable) {
    damageCount(At::chunkCount);
    for (const auto& [id, chunk] : built.chunks) {
        damageLongCount(chunk.slotOffset + At::slotOffset);
        damageLongCount(chunk.slotOffset + At::slotSize);
    }
}

TEST_F(DamagedScan, InTheBlockRecords) {
    damageLongCount(built.chunks[2].offset);
    const std::uint64_t record = built.blocks[0].recordOffset;
    damageCount(record + At::levelCount);
    damageCount(record + At::pointCount);
    // The node counts are 32-bit values, one per level, so level 31 lies 124 bytes into its array.
    for (const int level : {0, 1, 2, 3, 31}) {
        damageCount(record + At::innerNodes + 4 * level);
        damageCount(record + At::leafNodes + 4 * level);
    }
}

TEST_F(DamagedScan, InThePlacement) {
    for (const std::uint64_t vector : {At::translation, At::rotation, At::scale})
        damageNumber(vector);
}

TEST_F(DamagedScan, InTheBoxes) {
    const std::uint64_t record = built.blocks[0].recordOffset;
    for (const std::uint64_t box : {At::svoBounds, At::bounds, record + At::cell, record + At::pointBounds}) {
        // Only one corner changes at a time, so a minimum of DBL_MAX comes to lie above an intact
        // maximum.
        damageNumber(box);
        damageNumber(box + At::boxMaximum);
    }
}

TEST_F(DamagedScan, InTheOtherChunks) {
    for (const std::uint32_t id : {6, 7, 10, 11, 13})
        damageCount(built.chunks[id].offset);
    damageCount(built.chunks[10].offset + 8 * 4);

    const std::uint64_t umbrella = built.chunks[3].offset;
    for (const std::uint64_t field : {0ul, 4ul, 8ul, At::umbrellaNodes + At::block, At::umbrellaNodes + At::firstChild})
        damageCount(umbrella + field);

    const std::uint64_t firstEntry = built.chunks[11].offset + 4;
    // This word stays at 999 while the next one is damaged, since `damageCount` restores only the
    // field it was given.
    patch(firstEntry, 999);
    damageCount(firstEntry + 4);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
