/*
 * Checks how a voxel tree file is loaded, refused, walked, patched and written back. Most tests
 * build a file and a loaded tree through the shared fixture, overwrite bytes at offsets that the
 * builder reports, reload, and compare the tree with the builder's own node list. The writing
 * tests go the other way: they change normals in loaded slices, make chosen writes fail, and
 * compare the whole file with a byte string computed separately. A patch shows in the tree only
 * after a reload, or when a slice is next read from the file.
 */
#include <tests/voxel/svo_fixture.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/state/scan_record.h>

#include <zlib.h>

#include <bit>
#include <functional>
#include <latch>
#include <thread>

namespace svo_test {
namespace {

using Bytes = std::array<std::uint8_t, 13>;
// A four-byte count stands before the entries. The tests patch a 64-bit record offset 4 bytes into
// an entry and a 64-bit size 12 bytes into it.
constexpr std::uint64_t directoryEntries = BuiltSvo::directoryOffset + 4;
constexpr std::uint64_t imageEntry = directoryEntries + 40;
// Only has to exceed the leaf counts of the trees it is used with, which are built from 150 and 12
// paths.
constexpr int everyLeaf = 1000;

TEST(SvoNode, PacksItsFieldsAsTheFileDoes) {
    alSVOStorageNode node;
    EXPECT_FALSE(node.isValid());
    node.setNormal(0);
    // The bits that stay set show where the normal lies: read low byte first, the first four bytes
    // are 0xFF0003FF, so the normal takes the 14 bits from 10 to 23.
    EXPECT_THAT(std::bit_cast<Bytes>(node), ElementsAre(255, 3, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255));

    node.enable();
    EXPECT_EQ(node.getSliceId(), 0xFFFFFF);
    node.setSliceId(258);
    node.setOffsetInSlice(0x0304);
    node.setNormal(1);
    // Normal 1 becomes 1 << 10, hence the 4 in the second byte. The slice id is stored high byte
    // first, 258 as 0, 1, 2, but the slot low byte first, 0x0304 as 4, 3.
    EXPECT_THAT(std::bit_cast<Bytes>(node), ElementsAre(0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 3));
    EXPECT_EQ(alSVOChildInfo(node), alSVOChildInfo(0, 0x0304, 258));
    EXPECT_EQ(alSVOChildInfo(), alSVOChildInfo(0, 0xFFFF, 0xFFFFFF));
}

TEST(SvoFile, GivesItsHeaderAndRecordsToTheTree) {
    // The first text is split because "c" is a hex digit and would otherwise be swallowed by the
    // escape before it. The second has a zero byte inside, and the tree is expected to end the
    // text there. The rotation of 400 degrees must come back as it is, not wrapped to 40.
    Svo svo({.position = {1, 2, 3},
             .rotation = {0, 0, 400},
             .scale = {2, 2, 2},
             .otherFlags = 0x100,
             .texts = {"Br\xC3\xBC"
                       "cke",
                       std::string("ab\0cd", 5), "", "serial", "vendor", "model", "sw", "fw", "hw"},
             .previewImage = std::string(500, 'p'),
             .extension = "skipped"});
    alSvoTree& tree = svo.tree;
    EXPECT_THAT(std::tuple(tree.getVersion(), tree.getFlags(), tree.isStructured(), tree.isScanOriginKnown(),
                           tree.getScanOrigin(), tree.getPointCloudProvider(), tree.getMinReflection(),
                           tree.getMaxReflection(), tree.getNumLeafVoxels(), tree.getLeafDepth()),
                FieldsAre(4, 0x100, true, true, VqVector3d(1, 2, 3), 7, -0.5, 0.75, svo.leaves().size(), 4));
    EXPECT_THAT(
        (std::array{tree.getScanName(), tree.getScanDescription(), tree.getScanGuid(), tree.getSensorSerialNumber(),
                    tree.getSensorVendor(), tree.getSensorModel(), tree.getSensorSoftwareVersion(),
                    tree.getSensorFirmwareVersion(), tree.getSensorHardwareVersion()}),
        ElementsAre(L"Br\u00FCcke", L"ab", L"", L"serial", L"vendor", L"model", L"sw", L"fw", L"hw"));
    EXPECT_THAT((std::array{tree.getScanStartTime(), tree.getScanEndTime(), tree.getTemperature(),
                            tree.getRelativeHumidity(), tree.getAtmosphericPressure()}),
                ElementsAre(10, 20, 30, 40, 50));
    int size = 0;
    const char* image = tree.getPreviewImage(size);
    EXPECT_EQ(std::string(image, size), std::string(500, 'p'));
    // Loading reads the header, the records and the slice table, but keeps no slice in memory;
    // slices are loaded on demand.
    EXPECT_EQ(tree.getNumLoadedSlices(), 0);

    alSvoTree other;
    VoxelTreeNode info;
    // A failed query must leave the caller's structure as it was, so the path is still empty. The
    // successful one below fills it but gives the asking tree no slices.
    EXPECT_FALSE(other.getVoxelTreeInformation(svo.built.path + L".missing", info));
    EXPECT_EQ(info.path, L"");
    ASSERT_TRUE(other.getVoxelTreeInformation(svo.built.path, info));
    EXPECT_THAT(std::tuple(info.path, info.id, info.pointCount, info.position, info.rotation, info.scale, info.hasRGB,
                           info.hasNormals, info.hasIntensity, info.normalizeIntensity),
                FieldsAre(svo.built.path, other.getId(), svo.leaves().size(), VqVector3d(1, 2, 3),
                          VqVector3d(0, 0, 400), VqVector3d(2, 2, 2), true, false, true, true));
    EXPECT_EQ(other.getNumSlices(), 0);
}

TEST(SvoFile, ASecondFileReplacesTheFirstButNotAPlacementFromTheProject) {
    Svo svo({.slotsPerSlice = 300, .position = {1, 2, 3}, .texts = {"first"}, .previewImage = "image"});
    svo.tree.loadSlice(1);
    svo.tree.setLoadedFromProject(true);
    // The new file takes the place of the old one under the same path. It has one leaf, no image
    // and a default placement, so whatever survives the reload comes from the tree and not from
    // the file.
    svo.built = buildSvo(svo.file, {{1, 2}}, {.bounds = VqBox({}, 1.0), .texts = {"second"}});
    patchFile(svo.file, directoryEntries + 4, std::int64_t{100}); // A record inside the header is ignored.
    ASSERT_TRUE(svo.reload());

    EXPECT_EQ(svo.tree.getPosition(), VqVector3d(1, 2, 3));
    EXPECT_EQ(svo.tree.getBoundingBox(), VqBox({}, 1.0));
    EXPECT_EQ(std::pair(svo.tree.getNumSlices(), svo.tree.getNumLoadedSlices()), std::pair(1, 0));
    // Neither "first" nor "second": the old name is dropped, and the new record cannot be reached
    // through the patched offset.
    EXPECT_EQ(svo.tree.getScanName(), L"");
    int size = -1;
    EXPECT_EQ(svo.tree.getPreviewImage(size), nullptr);
    // Without an image the size argument is not written, so a caller has to test the pointer
    // before using the size.
    EXPECT_EQ(size, -1);
}

TEST(SvoFile, ARefusedVersionCanStillBeAskedFor) {
    Svo svo;
    // The version follows the magic at byte 5. The tree keeps the number it read although it
    // refuses the file, so a caller can report it.
    patchFile(svo.file, 5, 3);
    EXPECT_FALSE(svo.reload());
    EXPECT_EQ(std::pair(svo.tree.getVersion(), svo.tree.getNumSlices()), std::pair(3, 0));
}

TEST(SvoFile, SingleRecordsAreReadFromAnyPosition) {
    const ScratchFolder folder;
    // Byte 0 is padding, bytes 1 to 3 are the three flags and the image starts at byte 4. The 7
    // shows that a value other than 0 counts as true.
    writeFile(folder / "records", std::string("x\0\7\1image", 9));
    VqMemoryMapFile file(VqFileSystem::fromNative(folder / "records"));
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    alSvoTree tree;
    std::int64_t position = 1, negative = -1;
    tree.readVoxelTreeInformation(file, position);
    EXPECT_THAT(std::tuple(tree.hasRGB(), tree.hasNormals(), tree.hasIntensity()), FieldsAre(false, true, true));

    std::array<char, 6> image{};
    EXPECT_TRUE(alSvoTree::readPreviewImage(file, position, 5, image.data()));
    EXPECT_STREQ(image.data(), "image");
    // Reading the flags moved the position from 1 to 4, while reading the image leaves it alone.
    // That is why the calls below can reuse it; six bytes from 4 would end at 10, past the nine
    // that the file has.
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(alSvoTree::readPreviewImage(file, position, 6, image.data()));
    EXPECT_FALSE(alSvoTree::readPreviewImage(file, position, 0, image.data()));
    EXPECT_FALSE(alSvoTree::readPreviewImage(file, position, 5, nullptr));
    EXPECT_FALSE(alSvoTree::readPreviewImage(file, negative, 5, image.data()));
}

TEST(SvoFile, DamagedCountsAndSizesFailTheLoad) {
    Svo svo({.compressed = true, .slotsPerSlice = 600, .previewImage = "image"});
    const std::string sound = readFile(svo.file);
    const std::uint64_t count = svo.built.sliceCountOffset, table = count + 4;
    const auto put = [&](std::uint64_t offset, auto value) {
        // The write is deferred until the case runs, when the parameters of this call are gone, so
        // offset and value are captured by copy.
        return [=, &svo] { patchFile(svo.file, offset, value); };
    };
    const auto cut = [&](std::uint64_t size) { return [=, &svo] { std::filesystem::resize_file(svo.file, size); }; };
    const auto shortStream = [&] {
        // A valid stream that unpacks to a single 13-byte node, far less than a slice needs. Only
        // a check of the unpacked length can notice it.
        std::array<Bytef, 64> stream{};
        uLongf size = stream.size();
        compress(stream.data(), &size, Bytes{}.data(), 13);
        patchFile(svo.file, svo.built.sliceOffsets[0], stream);
    };
    // Table entries are 16 bytes apart, with the offset first and the stored size 8 bytes in, so
    // table + 16 and table + 24 belong to the second slice. UINT64_MAX - 7 is chosen to overflow:
    // adding 8 gives 0, which would pass a range check that adds before it compares.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"magic", put(4, 'X')},
        {"directory count", put(BuiltSvo::directoryOffset, INT32_MAX)},
        {"record offset", put(directoryEntries + 4, INT64_MAX)},
        {"string length", put(BuiltSvo::scanRecordOffset, INT32_MAX)},
        {"image size", put(imageEntry + 12, std::int64_t{1} << 40)},
        {"negative image size", put(imageEntry + 12, std::int64_t{-1})},
        {"extension length", put(BuiltSvo::extensionOffset, UINT64_MAX - 7)},
        {"no slices", put(count, 0)},
        {"negative slice count", put(count, -1)},
        {"slice count", put(count, INT32_MAX)},
        {"slice offset", put(table + 16, UINT64_MAX - 7)},
        {"stored size", put(table + 24, INT32_MAX)},
        {"negative stored size", put(table + 24, -1)},
        {"stream cut short", put(table + 8, 20)},
        {"stream of too few bytes", shortStream},
        {"plain slices that are not there", put(BuiltSvo::flagsOffset, 0)},
        {"ends in the header", cut(100)},
        {"ends in the information", cut(5000)},
        {"ends in the table", cut(table + 10)},
        {"ends in the last slice", cut(sound.size() - 1)},
    };
    for (const auto& [name, damage] : cases) {
        // Each case starts from the undamaged bytes and a successful load, so the zero slices
        // expected below prove that a failed load also drops what the tree held before.
        writeFile(svo.file, sound);
        ASSERT_TRUE(svo.reload());
        damage();
        EXPECT_FALSE(svo.reload()) << name;
        EXPECT_EQ(svo.tree.getNumSlices(), 0) << name;
    }
    // The tree is now empty after a failed load, and the queries must cope with having no root.
    svo.tree.preLoadNodes(1, 0);
    EXPECT_EQ(svo.tree.getNumRenderLeafNodes(), 0);
    EXPECT_FALSE(svo.tree.getRandomPoint().m_node.isValid());
    EXPECT_FALSE(svo.tree.calculateNormalsVoxelBased(1));
}

TEST(SvoFile, EveryWalkSkipsADamagedBranchAndKeepsTheRest) {
    // Builds the last five bytes of a node: three for the slice, high byte first, and two for the
    // slot, low byte first. Slot 60,000 is 0xEA60 and becomes 0x60, 0xEA.
    const auto link = [](std::uint8_t slice, std::uint16_t slot) {
        return std::array<std::uint8_t, 5>{0, 0, slice, std::uint8_t(slot), std::uint8_t(slot >> 8)};
    };
    // A missing slice, slots past the end, empty slots, and a cycle through the root's children.
    for (const auto& damage : {link(200, 0), link(0, 65'535), link(0, 60'000), link(0, 1)}) {
        Svo svo({.compact = true}, randomSvoLeaves(150, 3));
        // Node 0 is the root, so this is its first child. Everything below it is lost, and the
        // other branches must still be found in full.
        const BuiltSvoNode& broken = svo.built.nodes[1];
        patchFile(svo.file, svo.built.offsetOf(broken) + 8, damage);
        ASSERT_TRUE(svo.reload());
        const auto rest = svo.where([&](const auto& node) { return node.leaf && !broken.cell.contains(node.cell); });

        EXPECT_EQ(numbersOf(svo.tree.getPointsOfDepth(-1)), rest);
        EXPECT_EQ(numbersOf(svo.tree.getSpecifiledNumOfPoints(everyLeaf)), rest);
        EXPECT_EQ(sorted(numbersOf(svo.tree.getNeigbours(VqBox({}, 100.0)))), rest);
        // The way to this point ends at the damaged link, but the nodes above the link can still
        // take the normal, so the call succeeds.
        EXPECT_TRUE(svo.tree.insertNormalIntoTree({1, 0, 0}, VqVector3f(broken.cell.getCenter())));
        svo.tree.preLoadNodes(0, 100);
        EXPECT_EQ(svo.tree.getNumRenderLeafNodes(), rest.size());

        svo.tree.preLoadNodes(0, 0);
        int levels = 0;
        // A further cut is appended to the render leaves already there. The root therefore has the
        // index rest.size(), and its four levels are the depths 0 to 3 that the intact branches
        // still reach.
        svo.tree.loadNodesFromMedium(int(rest.size()), 100, levels, false);
        EXPECT_EQ(svo.tree.getRenderLeafNodeAt(int(rest.size()))->getLevelCounts().size(), 4);
        EXPECT_FALSE(svo.tree.calculateNormalsVoxelBased(1));
        // The pass must not set its flag, 0x02, when part of the tree could not be visited.
        EXPECT_EQ(valueAt<std::uint32_t>(readFile(svo.file), BuiltSvo::flagsOffset), 0x08);
    }
}

TEST(SvoFile, ATreeThatIsAllCycleOrEndlesslyDeepStillEnds) {
    Svo svo({}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
    // The root is the first node of the first slice. Copied over its eight children, it makes each
    // of them claim those same children as its own, so no path arrives at a leaf.
    const auto root = valueAt<Bytes>(readFile(svo.file), svo.built.sliceOffsets[0]);
    for (int child = 1; child <= 8; ++child)
        patchFile(svo.file, svo.built.offsetOf(svo.built.nodes[child]), root);
    ASSERT_TRUE(svo.reload());
    EXPECT_THAT(svo.tree.getPointsOfDepth(-1), IsEmpty());
    EXPECT_FALSE(svo.tree.getRandomPoint().m_node.isValid());
    svo.tree.preLoadNodes(0, 0);
    int levels = 0;
    // Eight points take the place of the root's single one, a gain of 7. The level limit ends the
    // descent, not the 1000 levels asked for.
    EXPECT_EQ(svo.tree.loadNodesFromMedium(0, 1000, levels, false), 7);
    EXPECT_EQ(levels, alSVORenderLeafNode::maxLevels);

    EXPECT_THAT(Svo({}, {SvoPath(500)}).tree.getPointsOfDepth(-1), IsEmpty());
}

TEST(SvoSlices, AreCountedOnceAndHoldNothingAfterAFailedRead) {
    Svo svo({.slotsPerSlice = 600});
    alRunTimeSlice* slice = svo.tree.loadSlice(1);
    ASSERT_EQ(slice, svo.tree.loadSlice(1));
    EXPECT_EQ(svo.tree.getNumLoadedSlices(), 1);
    EXPECT_EQ(svo.tree.loadSlice(svo.tree.getNumSlices()), nullptr);
    // A loaded slice takes 65,535 slots of 13 bytes, 851,955 in all, however few the builder
    // filled. The second call has nothing left to release.
    EXPECT_EQ(slice->unload(), 851'955);
    EXPECT_EQ(slice->unload(), 0);

    // Cuts the file inside slice 1, so the read starts and then fails. The memory obtained for it
    // must be given back.
    std::filesystem::resize_file(svo.file, svo.built.sliceOffsets[1] + 100);
    EXPECT_EQ(svo.tree.loadSlice(1), nullptr);
    EXPECT_EQ(slice->getAllocatedSizeInBytes(), 0);
}

TEST(SvoSliceThreads, BothWaysOfLoadingShareOneLock) {
    Svo svo({.compressed = true, .slotsPerSlice = 300});
    VqMemoryMapFile file(svo.built.path);
    ASSERT_TRUE(file.createFileHandleOnlyRead());
    // Both threads wait here until the other is ready, then ask for the same slices in the same
    // order, which makes them meet often.
    std::latch start(2);
    const auto loadAll = [&](bool throughFile) {
        start.arrive_and_wait();
        for (int id = 0; id < svo.tree.getNumSlices(); ++id)
            EXPECT_NE(throughFile ? svo.tree.loadSlice(&file, id) : svo.tree.loadSlice(id), nullptr);
    };
    std::thread other(loadAll, true);
    loadAll(false);
    other.join();
    // A slice that both threads had loaded would be counted twice and push the count above the
    // number of slices.
    EXPECT_EQ(svo.tree.getNumLoadedSlices(), svo.tree.getNumSlices());
}

const VqVector3f insertedNormal(0, 1, 0);

/// Blends a normal into the way to the last leaf, and returns the file as it should be once that is written.
std::string insertNormal(Svo& svo) {
    const VqVector3d position = svo.built.nodes.back().cell.getCenter();
    svo.tree.insertNormalIntoTree(insertedNormal, VqVector3f(position));
    // Inserting changes slices in memory only, so the file still holds the old normals that the
    // loop below patches.
    std::string expected = readFile(svo.file);
    // The position is the centre of a leaf, so the cells containing it are that leaf and its
    // ancestors up to the root.
    for (const int number : svo.where([&](const BuiltSvoNode& node) { return node.cell.contains(position); })) {
        const BuiltSvoNode& node = svo.built.nodes[number];
        const int blended = NormalUtils::indexForNormal(NormalUtils::normalForIndex(node.normal) + insertedNormal);
        // Flips just the bits in which the two indices differ. Going from 5 to 6 gives 5 ^ 6 = 3,
        // and 3 << 10 touches bits 10 and 11 alone, leaving the rest of the descriptor as it was.
        const std::uint32_t changedBits = (node.normal ^ blended) << 10;
        const auto descriptor = valueAt<std::uint32_t>(expected, svo.built.offsetOf(node)) ^ changedBits;
        std::memcpy(&expected[svo.built.offsetOf(node)], &descriptor, sizeof descriptor);
    }
    return expected;
}

TEST(SvoWriting, WrittenSlicesChangeOnlyTheBlendedNormalsAndReadBack) {
    Svo svo({.slotsPerSlice = 400});
    EXPECT_FALSE(svo.tree.writeSliceToDisk(0)) << "not loaded";
    const std::string expected = insertNormal(svo);
    // Without a visible change the comparison after writing would prove nothing.
    ASSERT_TRUE(readFile(svo.file) != expected);
    const alSVOStorageNode root = svo.tree.getSlice(0)->getNodeAt(0);
    {
        const FailingWrite failure(0);
        EXPECT_FALSE(svo.tree.writeSliceToDisk(0));
    }
    ASSERT_LT(svo.tree.getNumLoadedSlices(), svo.tree.getNumSlices());
    // The count returned includes slices that are not loaded and need no writing, as the assertion
    // above makes sure there are some.
    EXPECT_EQ(svo.tree.writeSlicesToDisk(), svo.tree.getNumSlices());
    EXPECT_TRUE(readFile(svo.file) == expected);

    ASSERT_TRUE(svo.reload());
    alSVOStorageNode& stored = *svo.tree.loadSlice(0)->getNodeAtAsPointer(0);
    EXPECT_EQ(stored, root);
    // The reference points into the loaded slice, so it also sees the insertion that follows.
    // Index 0 stands for no normal, and the new one is then stored as it is instead of being
    // blended.
    stored.setNormal(0);
    svo.tree.insertNormalIntoTree(insertedNormal, {});
    EXPECT_EQ(stored.getNormal(), NormalUtils::indexForNormal(insertedNormal)) << "nothing to blend with";
}

TEST(SvoWriting, ACompressedFileIsNeverTouched) {
    Svo svo({.compressed = true});
    const std::string before = readFile(svo.file);
    svo.tree.insertNormalIntoTree(insertedNormal, {});
    EXPECT_FALSE(svo.tree.writeSliceToDisk(0));
    svo.tree.writeSlicesToDisk();
    EXPECT_FALSE(svo.tree.calculateNormalsVoxelBased(1));
    EXPECT_EQ(svo.tree.getFlags(), 0x40);
    EXPECT_TRUE(readFile(svo.file) == before);
}

TEST(SvoWriting, TheNormalPassKeepsEarlierChangesAndSetsItsFlagOnlyWhenAllIsWritten) {
    Svo svo({.slotsPerSlice = 50, .position = {100, 0, 0}}, randomSvoLeaves(12, 3));
    std::string expected = insertNormal(svo);
    int step = 0;
    for (;; ++step) {
        // Lets one more write succeed in each round, so the pass is interrupted at every write it
        // makes before it finally completes. The flag must stay clear, in the tree and in the
        // file, until then.
        const FailingWrite failure(step);
        const bool done = svo.tree.calculateNormalsVoxelBased(everyLeaf);
        ASSERT_EQ(done, !failure.happened());
        ASSERT_EQ(svo.tree.getFlags(), done ? 0x02 : 0);
        ASSERT_EQ(readFile(svo.file)[BuiltSvo::flagsOffset], done ? 0x02 : 0);
        if (done)
            break;
    }
    // Each slice takes at least one write and the flag takes another.
    EXPECT_GT(step, svo.tree.getNumSlices());
    EXPECT_EQ(svo.tree.getNumLoadedSlices(), 0);
    // The changes inserted before the loop must have survived all failed rounds; apart from them
    // only the flag may differ from the built file.
    expected[BuiltSvo::flagsOffset] = 0x02;
    EXPECT_TRUE(readFile(svo.file) == expected);
}

} // namespace
} // namespace svo_test
