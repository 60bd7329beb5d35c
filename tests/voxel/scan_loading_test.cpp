/*
 * Writes small scans to disk, damages the file or makes its reads fail, and checks the verdict and
 * what the tree then shows. A test first calls build(), which rewrites the file at path; patch()
 * must follow it, as a later build() undoes the damage. open() puts a fresh tree into scan, so
 * references from block() end with the next open(). Tests about segments take a tree with a Host
 * instead, because open() loads without an engine.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/platform/services/analytics.h>
#include <vistrane/state/scan_record.h>

#include <support/failing_allocation.h>
#include <support/host.h>

#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using testing::ElementsAre;

class ScanLoading : public ScanTest {
protected:
    /// The ids of the nodes that stand for blocks, by block.
    static void collectBlocks(const IOctreeNodeView& node, std::multimap<std::uint32_t, std::string>& found) {
        // Nodes without a block add nothing here, but the walk still goes on below them.
        if (node.hasVoxelContainer())
            found.emplace(node.getVoxelContainerIndex(), node.getNodeId());
        // A node has the octants 0 to 7. Asking for -1 and 8 as well checks that getChild answers
        // null just outside the range.
        for (int octant = -1; octant <= 8; ++octant) {
            if (const IOctreeNodeView* child = node.getChild(octant)) {
                // The walk goes down by getChild, so this is where the links back up are compared
                // with the links down.
                EXPECT_EQ(child->getParent(), &node);
                collectBlocks(*child, found);
            }
        }
    }

    // Opens the file anew and dereferences the octree, so it suits only files whose umbrella
    // octree loads. The multimap sorts by block index and keeps duplicates: a block named by two
    // nodes shows up twice instead of hiding the damage.
    std::vector<std::string> umbrellaBlockIds() {
        std::multimap<std::uint32_t, std::string> found;
        collectBlocks(*open().getOctree(), found);
        std::vector<std::string> ids;
        for (const auto& [index, id] : found)
            ids.push_back(std::to_string(index) + ":" + id);
        return ids;
    }

    // Gives the file offset of a node in chunk 3. Node 2, for example, starts 128 + 72 * 2 = 272
    // bytes into the chunk.
    std::uint64_t umbrellaNode(int index) const {
        return built.chunks.at(3).offset + At::umbrellaNodes + At::umbrellaNodeSize * index;
    }
};

TEST_F(ScanLoading, TakesWhatTheFileSaysAndNoPoint) {
    build({.lidar = true,
           .hasNormals = false,
           .timeStamps = true,
           .translation = {100, 200, 5},
           .rotation = {0, 0, 90},
           .id = "short-id",
           .coordinateSystem = " EPSG:2993 ",
           .minIntensity = 10,
           .maxIntensity = 520,
           .rangeImageWidth = 40,
           .rangeImageHeight = 30,
           .rangeImageAngles = {1, 2, 3, 4}});
    open();

    // The id keeps its full width of 38 characters: the 8 of "short-id" are followed by 30 zero
    // characters.
    EXPECT_EQ(scan->getId(), std::wstring(L"short-id") + std::wstring(30, L'\0'));
    // The node name and the texture path come from the file's own name, site.scan, and not from
    // its content.
    EXPECT_EQ(scan->getNodeName(), L"site");
    EXPECT_EQ(scan->getMirrorBallTextureFilePath(), (folder / "site.llt").wstring());
    // The blanks around the name in the header are gone.
    EXPECT_EQ(scan->getTargetCoordinateSystem(), L"EPSG:2993");
    EXPECT_TRUE(scan->isLidarData() && scan->hasRGB() && scan->hasIntensity() && scan->hasTimeStamp());
    EXPECT_FALSE(scan->hasNormals());
    EXPECT_TRUE(scan->isStructuredScan());
    // The factor 1.0 turns the sizes into doubles, since a braced list of doubles takes no
    // narrowing from integers.
    EXPECT_THAT(
        (std::array<double, 8>{scan->getMinIntensity(), scan->getMaxIntensity(), 1.0 * scan->getRangeImageWidth(),
                               1.0 * scan->getRangeImageHeight(), scan->getRangeImageHorizontalStartAngle(),
                               scan->getRangeImageHorizontalEndAngle(), scan->getRangeImageVerticalStartAngle(),
                               scan->getRangeImageVerticalEndAngle()}),
        ElementsAre(10, 520, 40, 30, 1, 2, 3, 4));
    EXPECT_EQ(scan->getTotalAmountOfPoints(), points.size());
    // The points are counted from the block records alone; no point takes memory until a level is
    // loaded.
    EXPECT_EQ(scan->getAllocatedMemory(), 0u);

    ASSERT_EQ(scan->getAmountOfVoxelContainers(), 3);
    EXPECT_EQ(scan->getVoxelContainerAt(-1), nullptr);
    EXPECT_EQ(scan->getVoxelContainerAt(3), nullptr);
    EXPECT_EQ(block(2).getSVOBound(), built.blocks[2].cell);
    // Cells are 4.096 wide, so block 2 is centred at (10.24, 2.048, 2.048). Turned by 90 degrees
    // about z that becomes (-2.048, 10.24, 2.048), and the translation (100, 200, 5) moves it
    // here.
    EXPECT_THAT(block(2).getTransformedCenter(), support::IsNear(VqVector3d(97.952, 210.24, 7.048), 1e-9));
    // The expected radius is the full edge of the cell, not half its diagonal, which would be
    // about 3.55.
    EXPECT_NEAR(block(2).getTransformedNodeRadius(), 4.096, 1e-9);
}

TEST_F(ScanLoading, JudgesTheVersion) {
    const std::tuple<std::uint32_t, std::uint32_t, VqCode> cases[] = {{3, 2, VqCode::Success},
                                                                      {3, 1, VqCode::OlderMinorVersion},
                                                                      {3, 0, VqCode::UnsupportedOlderVersion},
                                                                      {3, 3, VqCode::UnsupportedOlderVersion},
                                                                      {2, 2, VqCode::UnsupportedOlderVersion},
                                                                      {4, 0, VqCode::NewerMajorVersion}};
    build();
    // Every case writes both numbers, so the file need not be built again in between.
    for (const auto& [major, minor, verdict] : cases) {
        patch(At::majorVersion, major);
        patch(At::minorVersion, minor);
        // The load and the mere check of the format have to agree. The tree is new for each case,
        // so nothing from a loadable version lingers in the next one.
        EXPECT_EQ(open(verdict).checkFileFormat(built.path), verdict);
        EXPECT_EQ(scan->getTotalAmountOfPoints(), isLoadable(verdict) ? points.size() : 0);
        EXPECT_EQ(scan->getFileName().empty(), !isLoadable(verdict));
    }
}

TEST_F(ScanLoading, RefusesWhatIsNoScanFile) {
    build();
    // The count ends at byte 301, and the 98,304 bytes from there to the end of the header are
    // 4096 slots of 24 bytes. A count of 4096 is thus the last that fits.
    patch(At::chunkCount, 4096);
    open();
    patch(At::chunkCount, 4097);
    open(VqCode::FileContentUnusable);

    std::filesystem::resize_file(path, At::headerEnd + 1);
    // The count is still 4097 here: checkFileFormat does not judge it, unlike a load. One byte
    // after the header is enough for it, none is too few.
    EXPECT_EQ(scan->checkFileFormat(built.path), VqCode::Success);
    std::filesystem::resize_file(path, At::headerEnd);
    open(VqCode::NotAScanFile);
    // Restores both the length and the count, so that the next refusal is due to the changed byte
    // alone.
    build();
    patch(4, 'X');
    open(VqCode::NotAScanFile);
    // A missing file is a Failure and not a verdict on its content.
    std::filesystem::remove(path);
    open(VqCode::Failure);
}

// A header that fails to read may be a scan file all the same: every call that reads one says that the read failed,
// so that the host tries again, and keeps "not a scan file" for what is none.
TEST_F(ScanLoading, AHeaderThatFailsToReadIsAFailedReadAndNoVerdictOnTheFile) {
    build({.lidar = true});
    ScanInfo info;
    VoxelTreeNode record;
    bool structured = false;
    // Each call makes its own tree where it needs one, so an earlier failure cannot affect a later
    // call.
    const std::pair<const char*, std::function<VqCode(const std::wstring&)>> calls[] = {
        {"loadFromMedium", [](const std::wstring& path) { return VoxelTreeRunTime(nullptr).loadFromMedium(path); }},
        {"checkFileFormat", [](const std::wstring& path) { return VoxelTreeRunTime(nullptr).checkFileFormat(path); }},
        {"isStructuredScan",
         [&](const std::wstring& path) { return VoxelTreeRunTime::isStructuredScan(path, structured); }},
        {"getVoxelTreeInformation",
         [&](const std::wstring& path) { return VoxelTreeRunTime(nullptr).getVoxelTreeInformation(path, record); }},
        {"getScanInfo", [&](const std::wstring& path) { return VoxelTreeRunTime(nullptr).getScanInfo(path, info); }},
    };
    // Opening a pipe for reading normally waits for a writer, and there is none here. A call that
    // opened it that way would hang the test.
    const std::filesystem::path pipe = folder / "pipe.scan";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        for (const int step : {0, 1}) { // the open, then the read of the header
            const FailingRead failure(step);
            EXPECT_EQ(call(built.path), VqCode::FileNotAccessible) << "read " << step;
        }
        // With no failure injected, a folder and a pipe must get the verdict on the file, not the
        // one for a failed read.
        for (const std::filesystem::path& none : {folder.path(), pipe})
            EXPECT_EQ(call(none.wstring()), VqCode::NotAScanFile) << none;
    }
}

// Calls that look into a file without loading it take no read that fails for a chunk that is absent or damaged.
TEST_F(ScanLoading, LookingIntoAFileAnswersAFailedReadWhicheverReadFails) {
    build({.lidar = true, .segments = true});
    ScanInfo written;
    written.texts[0] = L"station 4";
    // Adds the information that getScanInfo is to find, so that this call has content to read
    // beyond the header.
    ASSERT_TRUE(VoxelTreeRunTime(nullptr).writeScanInfo(built.path, written));
    ScanInfo info;
    VoxelTreeNode record;
    bool structured = false;
    const std::pair<const char*, std::function<VqCode()>> calls[] = {
        {"isStructuredScan", [&] { return VoxelTreeRunTime::isStructuredScan(built.path, structured); }},
        {"getVoxelTreeInformation",
         [&] { return VoxelTreeRunTime(nullptr).getVoxelTreeInformation(built.path, record); }},
        {"getScanInfo", [&] { return VoxelTreeRunTime(nullptr).getScanInfo(built.path, info); }},
    };
    for (const auto& [name, call] : calls) {
        // A run without a failure shows that a later verdict comes from the failing read.
        ASSERT_EQ(call(), VqCode::Success) << name;
        int step = 0;
        // Fails read 0, then read 1 and so on. Once step exceeds the number of reads, nothing
        // fails and the loop ends; that last, complete run fills info and record for the checks
        // below.
        for (;; ++step) {
            const FailingRead failure(step);
            const VqCode verdict = call();
            if (!failure.happened())
                break;
            EXPECT_EQ(verdict, VqCode::FileNotAccessible) << name << ", read " << step;
        }
        // Without this the loop could end early and prove little: a step above 2 means that at
        // least the reads 0, 1 and 2 were made to fail.
        EXPECT_GT(step, 2) << name;
    }
    EXPECT_EQ(info, written);
    EXPECT_THAT(record.lidarClasses, testing::Not(testing::IsEmpty()));
}

TEST_F(ScanLoading, AScanWithoutBlocksOrOptionalChunksLoads) {
    points.clear();
    // An unknown coordinate system does not stop the load; its name is dropped, as the empty
    // string below shows.
    build({.umbrellaOctree = false, .otherInfo = false, .coordinateSystem = "no such system"});
    open();
    EXPECT_EQ(scan->getAmountOfVoxelContainers(), 0);
    EXPECT_EQ(scan->getOctree(), nullptr);
    EXPECT_EQ(scan->getNodeName(), L"site");
    // 255 is what holds when the file brings no other information.
    EXPECT_EQ(scan->getMaxIntensity(), 255);
    EXPECT_FALSE(scan->isLidarData());
    EXPECT_EQ(scan->getOriginalCoordinateSystem(), L"");
    // With no block to take a minimum over, the result is the largest double, which callers must
    // expect.
    EXPECT_EQ(scan->computeMinVoxelFinestBoundLength(), std::numeric_limits<double>::max());
}

TEST_F(ScanLoading, TheHeadersCoordinateSystemCannotNameAFile) {
    // This is a valid definition in PROJ's init file form, so the name below would resolve if the
    // library were allowed to follow it.
    support::writeFile(folder / "systems", "<a> +proj=utm +zone=10 +datum=WGS84 <>\n");
    // The descriptor stays open until the loop is done, because /dev/fd names the file through it.
    const int descriptor = ::open((folder / "systems").c_str(), O_RDONLY);
    const std::string fromFile = "+init=/dev/fd/" + std::to_string(descriptor) + ":a +type=crs";
    // The flag tells whether the name is kept. Names that PROJ can resolve by themselves stay as
    // written, while the path to a file and the bytes that are not UTF-8 leave an empty string.
    const std::pair<std::string, bool> cases[] = {
        {fromFile, false}, {"WGS 84 / UTM zone 10N", true}, {"+proj=utm +zone=10", true}, {"\xCD\xCD", false}};
    for (const auto& [name, taken] : cases) {
        build({.coordinateSystem = name});
        EXPECT_EQ(toUtf8(open().getOriginalCoordinateSystem()), taken ? name : "");
    }
    ::close(descriptor);
}

TEST_F(ScanLoading, ABlockThatDisagreesWithItselfOrItsDataIsUnusable) {
    build();
    const std::uint64_t record = built.blocks[2].recordOffset;
    const auto count = static_cast<std::int32_t>(built.blocks[2].pointIndices.size());
    // The table of inner nodes spans 236 - 108 = 128 bytes, or 32 entries of 4 bytes. Hence 33
    // levels are one too many, and 4 * 31 is the last entry. The final case cuts one byte off the
    // size of chunk 1 in its slot.
    const std::pair<std::uint64_t, std::int32_t> cases[] = {
        {record + At::levelCount, -1},
        {record + At::levelCount, 33},
        {record + At::pointCount, -1},
        {record + At::pointCount, count - 1},
        {record + At::innerNodes, count + 1},
        {record + At::innerNodes + 4 * 31, 1},
        {built.chunks[1].slotOffset + At::slotSize, static_cast<std::int32_t>(built.chunks[1].size - 1)}};
    for (const auto& [offset, value] : cases) {
        SCOPED_TRACE(testing::Message() << offset << " = " << value);
        // Undoes the previous case, so that one wrong value at a time is judged. The offsets taken
        // above still hold, as points and options are the same.
        build();
        patch(offset, value);
        EXPECT_EQ(open(VqCode::FileContentUnusable).getAmountOfVoxelContainers(), 0);
    }
}

/// All that a tree shows of the file it holds.
std::string describe(const VoxelTreeRunTime& tree) {
    // Two trees are compared through this text, so a property that is left out here goes unchecked
    // in the test below.
    std::ostringstream out;
    out << toUtf8(tree.getFileName()) << " id " << toUtf8(tree.getId()) << " node " << toUtf8(tree.getNodeName())
        << " relative " << toUtf8(tree.getRelativeFileName()) << " cache "
        << toUtf8(tree.getMirrorBallTextureFilePath()) << " system " << toUtf8(tree.getOriginalCoordinateSystem())
        << " at " << tree.getPosition().x << " flags " << tree.getOctreeFlags() << " chunks "
        << tree.getChunkTable().size() << " umbrella " << (tree.getOctree() != nullptr) << " points "
        << tree.getTotalAmountOfPoints() << " lidar " << tree.isLidarData() << " intensity " << tree.getMaxIntensity()
        << " classes";
    for (const unsigned short lidarClass : tree.getLidarClassificationTypes())
        out << ' ' << lidarClass;
    out << " time stamps " << tree.hasTimeStamp() << " segments " << tree.hasSegmentInfo() << ' '
        << tree.getAmountOfSegments() << " blocks";
    // The offsets show whether the blocks were connected to the side chunks, which the flags alone
    // would not tell.
    for (const VoxelContainer* block : tree.getVoxelContainerList())
        out << ' ' << block->getPointCount() << '/' << block->getFileOffsets().timeStamps << '/'
            << block->getFileOffsets().segmentIds;
    return out.str();
}

TEST_F(ScanLoading, AnOpenThatFailsAnywhereLeavesTheScanAsItWas) {
    support::Host host; // Segments are read only for an engine.
    build();
    const std::filesystem::path other = folder / "other.scan";
    // Differs from the first file in points, flags and coordinate system, so that a state taken
    // over halfway shows in the text.
    support::buildScan(
        other, support::randomPoints(300, VqBox({0, 0, 0}, {8, 8, 4}), 7),
        {.lidar = true, .segments = true, .timeStamps = true, .coordinateSystem = "EPSG:2993", .maxIntensity = 520});
    // A fresh tree that loads without trouble gives the text that a successful load must lead to.
    VoxelTreeRunTime reference(&host);
    ASSERT_EQ(reference.loadFromMedium(other.wstring()), VqCode::Success);
    const std::string opened = describe(reference);
    ASSERT_THAT(opened, testing::HasSubstr("time stamps 1 segments 1"));
    // An empty list of classes would put "time" right after "classes". Both checks make sure that
    // the optional parts are there to be lost.
    ASSERT_THAT(opened, testing::Not(testing::HasSubstr("classes time")));

    VoxelTreeRunTime tree(&host);
    ASSERT_EQ(tree.loadFromMedium(built.path), VqCode::Success);
    std::string before = describe(tree);
    // A read that fails is never taken for a chunk that is absent or short.
    int step = 0;
    // The same tree goes through all the failures, so traces of several failed loads would add up
    // and show.
    for (;; ++step) {
        SCOPED_TRACE(step);
        VqCode verdict{};
        {
            // The failure ends with this inner block, before the tree is described.
            const FailingRead failure(step);
            verdict = tree.loadFromMedium(other.wstring());
            if (!failure.happened())
                break;
        }
        EXPECT_EQ(verdict, VqCode::FileNotAccessible);
        EXPECT_EQ(describe(tree), before);
    }
    EXPECT_GT(step, 8);
    EXPECT_EQ(describe(tree), opened);

    // The coordinate system of the other file stays, as a file without one keeps the tree's.
    ASSERT_EQ(tree.loadFromMedium(built.path), VqCode::Success);
    // Taken again, since the text now contains the coordinate system left by the other file.
    before = describe(tree);
    for (long failing = 0;; ++failing) {
        SCOPED_TRACE(failing);
        VqCode verdict{};
        {
            // Must be gone before describe runs, which allocates memory itself.
            const support::FailingAllocation fault(failing);
            verdict = tree.loadFromMedium(other.wstring());
            if (!fault.hasFailed())
                break;
        }
        if (isLoadable(verdict)) { // Only the report of the load was lost.
            EXPECT_EQ(describe(tree), opened);
            // The load took effect, so the tree is put back to the first file; otherwise the next
            // round would compare with the wrong state.
            ASSERT_EQ(tree.loadFromMedium(built.path), VqCode::Success);
            continue;
        }
        // Lack of memory is a Failure, whereas a failed read is FileNotAccessible.
        EXPECT_EQ(verdict, VqCode::Failure);
        EXPECT_EQ(describe(tree), before);
    }
    EXPECT_EQ(describe(tree), opened);
}

TEST_F(ScanLoading, ACutBlockKeepsItsOwnAndLaterOffsets) {
    build();
    // Leaves block 1 with level 0 alone, while its other points remain in the file.
    patch(built.blocks[1].recordOffset + At::levelCount, 1);
    open();
    for (const int index : {1, 2})
        ASSERT_TRUE(block(index).loadLevel(finestLevel, nullptr, true));
    expectPointsOfLevel(block(1), 0);
    // Block 2 finds its points only if the full size of block 1 was counted; counting just the
    // kept level would shift every later block.
    expectPointsOfLevel(block(2), finestLevel);
}

TEST_F(ScanLoading, SideChunksThatAreTooShortCountAsAbsent) {
    // 0 shortens nothing and serves as the comparison. Chunks 6 and 7 both belong to the segments,
    // so losing either drops them; 13 holds the time stamps, which do not depend on them.
    for (const std::uint32_t shortened : {0, 6, 7, 13}) {
        SCOPED_TRACE(shortened);
        build({.segments = true, .timeStamps = true});
        if (shortened != 0)
            patch(built.chunks[shortened].slotOffset + At::slotSize, built.chunks[shortened].size - 1);
        support::Host host;
        VoxelTreeRunTime& loaded = host.addScan(path);
        const bool segments = shortened != 6 && shortened != 7;
        const BlockOffsets& offsets = loaded.getVoxelContainerAt(0)->getFileOffsets();
        EXPECT_EQ(loaded.hasSegmentInfo(), segments);
        EXPECT_EQ(loaded.getAmountOfSegments(), segments ? 10 : 0);
        // An offset of 0 stands for data that is absent.
        EXPECT_EQ(offsets.segmentIds != 0, segments);
        EXPECT_EQ(loaded.hasTimeStamp(), shortened != 13);
        EXPECT_EQ(offsets.timeStamps != 0, shortened != 13);
    }
}

TEST_F(ScanLoading, ALightWeightProjectLoadsNoSegments) {
    build({.segments = true});
    support::Host host;
    // Has to be set before the scan is added, because the load itself decides about the segments.
    host.project().setLightWeight(true);
    VoxelTreeRunTime& loaded = host.addScan(path);
    EXPECT_FALSE(loaded.hasSegmentInfo());
    EXPECT_EQ(loaded.getVoxelContainerAt(0)->getFileOffsets().segmentIds, 0u);

    // Fails the first read and then the second; neither may be remembered as "this file has no
    // segments".
    for (const int failing : {0, 1}) {
        const FailingRead failure(failing);
        loaded.checkSegmentInfo();
        EXPECT_FALSE(loaded.hasSegmentInfo());
    }
    loaded.checkSegmentInfo();
    EXPECT_TRUE(loaded.hasSegmentInfo()) << "a check whose reads failed decided nothing";
}

TEST_F(ScanLoading, OtherInformationSkipsUnknownKeysAndReadsKnownOnesByType) {
    // The count 4 is followed by key, size and value. Key 999 skips 12 bytes, and with them the
    // decoy width 77. Key 201 then gives the width 40 despite its size of -50, as a known key is
    // read by its type. Key 998 with -8 ends the walk, so 202 and its height 30 are not reached.
    const std::int32_t entries[] = {4, 999, 12, 201, 4, 77, 201, -50, 40, 998, -8, 202, 4, 30};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entries);
    build({.otherInfo = false, .opaqueChunks = {{11, {bytes, bytes + sizeof entries}}}});
    EXPECT_EQ(open().getRangeImageWidth(), 40);
    EXPECT_EQ(scan->getRangeImageHeight(), 0) << "a negative size ends the walk";
}

TEST_F(ScanLoading, TheUmbrellaOctreeNamesEachBlockByItsOctants) {
    build({.translation = {1, 0, 0}});
    // An id is the root's 0 followed by one octant digit per level. Along x the root spans four
    // cells, two for each child: block 2 is the first cell of child 1, hence 010.
    EXPECT_THAT(umbrellaBlockIds(), ElementsAre("0:000", "1:001", "2:010"));
    const IOctreeNodeView& last = *scan->getOctree()->getChild(1)->getChild(0);
    EXPECT_EQ(scan->getOctree()->getChildCount(), 2);
    EXPECT_EQ(last.getBoundingBox(), block(2).getSVOBound());
    EXPECT_EQ(last.getCoordinateSystemBoundingBox(), block(2).getTransformedSVOBound());
}

TEST_F(ScanLoading, ADamagedUmbrellaOctreeLinksEachNodeOnceAndNamesOnlyRealBlocks) {
    build();
    patch(umbrellaNode(2) + At::firstChild, 0);
    // Claims children in all eight octants, though the node had one. Block 2 moves to octant 2 and
    // becomes 012, while 001 keeps its single place.
    patch(umbrellaNode(2) + At::childMask, std::uint16_t{0xFF});
    // The blocks are 0 to 2, so 3 is one past the end. The node then stands for no block, and
    // 0:000 disappears from the list.
    patch(umbrellaNode(3) + At::block, 3);
    EXPECT_THAT(umbrellaBlockIds(), ElementsAre("1:001", "2:012"));

    patch(built.chunks[3].offset + 4, 1000);
    // The octree is given up as a whole, but the load still succeeds.
    EXPECT_EQ(open().getOctree(), nullptr);
}

TEST_F(ScanLoading, ReloadingTakesTheNewFileAndCanKeepThePlacement) {
    points[0].deleted = true;
    build();
    // Loading the points raises the memory and finds the deleted point; otherwise the zero and the
    // false after the reload would prove nothing.
    for (VoxelContainer* each : open().getVoxelContainerList())
        each->loadLevel(finestLevel, nullptr, true);
    ASSERT_TRUE(scan->getHasPeristentDeletedPts());
    scan->setTransform({1, 1, 1}, {}, {7, 0, 0});
    // From here on the placement set by hand outranks the one in the header.
    scan->setUseFileHeaderTransform(false);

    points = support::randomPoints(50, VqBox({0, 0, 0}, {1, 1, 1}));
    build({.translation = {100, 0, 0}});
    ASSERT_EQ(scan->reloadScan(), VqCode::Success);
    EXPECT_EQ(scan->getAmountOfVoxelContainers(), 1);
    EXPECT_EQ(scan->getTotalAmountOfPoints(), 50u);
    EXPECT_EQ(scan->getAllocatedMemory(), 0u);
    EXPECT_FALSE(scan->getHasPeristentDeletedPts());
    // The 7 set by hand remains, and not the 100 of the new header.
    EXPECT_EQ(scan->getOriginalTranslation(), VqVector3d(7, 0, 0));
    EXPECT_EQ(block(0).getTransformedSVOBound().getMin(), VqVector3d(7, 0, 0));
}

TEST_F(ScanLoading, IsReportedToAnalytics) {
    struct Sink : VqAnalyticsBase {
        MOCK_METHOD(void, recordScanLoad, (const VqString&, const VqBox&, std::uint64_t), (override));
    } sink;
    points = support::gridPoints({}, {2, 2, 2}, 1);
    build({.translation = {5, 0, 0}, .id = std::string(38, 'a')});
    // Eight points at distance 1 span (0, 0, 0) to (1, 1, 1), moved by 5 along x. The box reported
    // is thus that of the points and not of the larger cell. A second report would fail the test.
    EXPECT_CALL(sink, recordScanLoad(VqString(std::wstring(38, L'a')), VqBox({5, 0, 0}, {6, 1, 1}), 8));
    setAnalyticsInstance(&sink);
    open();
    // The instance is global and sink is local, so it must be taken out before sink is destroyed.
    setAnalyticsInstance(nullptr);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
