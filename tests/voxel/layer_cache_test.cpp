/*
 * Checks that layer edits kept per block outlive both the loaded points and the scan, by way of a
 * cache file. The fixture edits three blocks and keeps the expected layers in `edited`; a test
 * saves, opens the scan again from the file, and compares what the points load with that copy.
 * `checksum` ties the steps together: a save fills it, and a load returns the same value, or 0
 * when it took nothing. The later tests damage the file, fail writes or allocations, and save from
 * a second thread, and expect layers that are right or wholly absent.
 */
#include <support/failing_allocation.h>
#include <tests/voxel/scan_fixture.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/bytes/compression.h>

#include <thread>

#include <sys/stat.h>

namespace Calvenor::Vistrane::Engine {
namespace {

class LayerCache : public ScanTest {
protected:
    using Layers = std::vector<std::vector<int>>;
    // An entry starts after the eight-byte tag, with a header of four 64-bit fields: point count,
    // packed mask size, mask length in 32-bit words, and packed layer size.
    static constexpr std::uint64_t firstEntry = 8, entryHeaderSize = 32;

    // Each block has every third point edited, starting at its own index: block 1 edits points 1,
    // 4, 7, and point 4 gets layer 5. The values run from 1 to 61, so a 0 read back means that the
    // point has no edit.
    LayerCache() {
        build();
        open().initializeVoxelLayerCache(VqUUID());
        for (int index = 0; index < 3; ++index) {
            edited.emplace_back(block(index).getPointCount());
            for (int point = index; point < block(index).getPointCount(); point += 3) {
                edited[index][point] = 1 + point % 61;
                block(index).setPointLayerInfo(point, edited[index][point]);
            }
        }
    }

    // Writes the result into `checksum`, which several tests set to 0 first to prove that a save
    // which writes nothing still reports it.
    bool save() { return scan->saveVoxelLayerCache(cachePath.wstring(), checksum); }
    unsigned reopen() { return open().loadVoxelLayerCache(cachePath.wstring(), VqUUID()); }

    /// The layers with which the points load, a level at a time.
    Layers loadedLayers() {
        // Dropping the loaded points first makes the layers come from the layer caches and not
        // from points still in memory.
        scan->clearCache();
        Layers layers;
        for (VoxelContainer* each : scan->getVoxelContainerList()) {
            each->loadLevel(2, nullptr, true);
            each->loadLevel(finestLevel, nullptr, true);
            layers.emplace_back();
            for (const auto& point : each->points<VoxelTerrestialPoint>()) {
                // The selection flag must stay clear, so that a stray high bit in a stored layer
                // byte shows up here.
                EXPECT_FALSE(point.getInTempSelection());
                layers.back().push_back(point.getLayerInfo());
            }
        }
        return layers;
    }

    Layers editedWithout(std::initializer_list<int> blocks) const {
        Layers layers = edited;
        for (const int index : blocks)
            std::ranges::fill(layers[index], 0);
        return layers;
    }

    /// Replaces the file with one entry, for the first block.
    void writeEntry(const std::string& mask, const std::string& layers) {
        // Packed data can be longer than a short input, hence the 100 spare bytes; the result is
        // then cut to the size reported.
        const auto deflated = [](const std::string& bytes) {
            std::string out(bytes.size() + 100, '\0');
            std::uint64_t size = 0;
            compressBuffer(bytes.data(), bytes.size(), out.data(), &size);
            return out.substr(0, size);
        };
        support::writeFile(cachePath,
                           "CVVLC100" + std::string(entryHeaderSize, '\0') + deflated(mask) + deflated(layers));
        // The header was written as zeros and is filled in here with the true sizes of both
        // streams, so an entry can disagree with the block only in what it unpacks to.
        support::patchFile(
            cachePath, firstEntry,
            std::array{edited[0].size(), deflated(mask).size(), mask.size() / 4, deflated(layers).size()});
    }

    const std::filesystem::path cachePath = folder / "site.llt";
    Layers edited;
    unsigned checksum = 1;
};

TEST_F(LayerCache, EditsOutliveThePointsAndTheTree) {
    EXPECT_EQ(loadedLayers(), edited);
    std::vector<float> progress;
    ASSERT_TRUE(
        scan->saveVoxelLayerCache(cachePath.wstring(), checksum, [&](float done) { progress.push_back(done); }));
    // One report before the first of the three blocks and one after each.
    EXPECT_THAT(progress, testing::ElementsAre(0, 1 / 3.0f, 2 / 3.0f, 1));
    // Saving does not make the blocks clean, which is why the tests of a clean save open the scan
    // again first.
    EXPECT_TRUE(block(0).isLayerCacheDirty());
    EXPECT_EQ(loadedLayers(), edited);

    const std::string file = support::readFile(cachePath);
    VqChecksum ofFile;
    ofFile.writeBytes(file.data(), file.size());
    EXPECT_EQ(checksum, ofFile.value());
    EXPECT_EQ(reopen(), checksum);
    EXPECT_FALSE(block(0).isLoadedPointRegionFlagValid(0)) << "it stays packed until it is needed";
    EXPECT_EQ(loadedLayers(), edited);
    EXPECT_TRUE(block(0).isLoadedPointRegionFlagValid(0));
    EXPECT_FALSE(block(0).isLoadedPointRegionFlagValid(1));
}

TEST_F(LayerCache, ACleanSaveWritesNothingAndAnEditKeepsTheUntouchedBlocks) {
    ASSERT_TRUE(save());
    const unsigned saved = reopen();
    const auto inode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(cachePath.c_str(), &status), 0);
        return status.st_ino;
    };
    const ino_t written = inode();
    checksum = 0;
    EXPECT_TRUE(save());
    EXPECT_EQ(checksum, saved);
    EXPECT_EQ(inode(), written) << "a file written again is another file";

    // The assignment inside the call keeps `edited` in step with the block. Blocks 0 and 2 are not
    // touched after the load, so their entries must carry over into the new file.
    block(1).setPointLayerInfo(0, edited[1][0] = 42);
    ASSERT_TRUE(save());
    reopen();
    EXPECT_EQ(loadedLayers(), edited);
}

// A clean save leaves the file alone only where it still holds what the caches hold: the host may have removed it, or
// another scan may have saved its caches under that name since.
TEST_F(LayerCache, ACleanSaveWritesTheFileAgainWhereItNoLongerHoldsTheCaches) {
    // Ends by opening the scan from the file just written, so the next case starts with clean
    // caches again.
    const auto expectWrittenAgain = [&](const char* what) {
        SCOPED_TRACE(what);
        checksum = 0;
        ASSERT_TRUE(save());
        ASSERT_TRUE(std::filesystem::exists(cachePath));
        const std::string file = support::readFile(cachePath);
        VqChecksum ofFile;
        ofFile.writeBytes(file.data(), file.size());
        EXPECT_EQ(checksum, ofFile.value());
        EXPECT_EQ(reopen(), checksum);
        EXPECT_EQ(loadedLayers(), edited);
    };
    ASSERT_TRUE(save());
    reopen();
    std::filesystem::remove(cachePath);
    expectWrittenAgain("after the file was removed");

    const std::string ours = support::readFile(cachePath);
    // This scan has no edits, so its file differs from ours, which the checksum comparison below
    // makes sure of.
    VoxelTreeRunTime other(nullptr);
    ASSERT_EQ(other.loadFromMedium(built.path), VqCode::Success);
    other.initializeVoxelLayerCache(VqUUID());
    unsigned otherChecksum = 0;
    ASSERT_TRUE(other.saveVoxelLayerCache(cachePath.wstring(), otherChecksum));
    ASSERT_NE(otherChecksum, checksum);
    expectWrittenAgain("after another scan saved its caches there");

    support::writeFile(cachePath, ours.substr(0, ours.size() - 1) + char(ours.back() ^ 1));
    expectWrittenAgain("after a byte of the file changed");
    // All the expected bytes are still there at the front, so comparing only that much would miss
    // the change.
    support::writeFile(cachePath, ours + "more");
    expectWrittenAgain("after the file grew");
}

TEST_F(LayerCache, ACleanSaveToAnotherPathWritesTheFileThere) {
    ASSERT_TRUE(save());
    const unsigned saved = reopen();
    const std::filesystem::path copy = folder / "copy.llt";
    checksum = 0;
    ASSERT_TRUE(scan->saveVoxelLayerCache(copy.wstring(), checksum));
    ASSERT_TRUE(std::filesystem::exists(copy));
    const std::string file = support::readFile(copy);
    VqChecksum ofFile;
    ofFile.writeBytes(file.data(), file.size());
    EXPECT_EQ(checksum, ofFile.value());
    EXPECT_EQ(open().loadVoxelLayerCache(copy.wstring(), VqUUID()), checksum);
    EXPECT_EQ(loadedLayers(), edited);

    std::filesystem::remove(cachePath);
    EXPECT_TRUE(scan->saveVoxelLayerCache(cachePath.wstring(), checksum));
    EXPECT_TRUE(std::filesystem::exists(cachePath)) << "the checksum kept is that of the copy";
    EXPECT_EQ(checksum, saved);
}

TEST_F(LayerCache, InvalidatingForgetsExactlyWhatItNames) {
    scan->invalidateCachedLayer(4);
    // The range and the edit after it reach past the last point: the range must stop at the end,
    // and the edit must have no effect.
    block(2).invalidatePointLayerCache(10, 1'000'000);
    block(2).setPointLayerInfo(1'000'000, 3);
    for (std::vector<int>& layers : edited)
        std::ranges::replace(layers, 4, 0);
    std::fill(edited[2].begin() + 10, edited[2].end(), 0);
    EXPECT_EQ(loadedLayers(), edited);
    // Points 0, 3 and 6 were edited with layers 1, 4 and 7. Forgetting layer 4 clears the bit of
    // point 3 and leaves the other two.
    EXPECT_THAT(block(0).getLayerCache().validBits(0, 7), testing::ElementsAre(1, 0, 0, 0, 0, 0, 1));
}

TEST_F(LayerCache, AFailedSaveKeepsTheOldFile) {
    support::writeFile(cachePath, "the old file");
    const auto expectFailure = [&](bool saved) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(checksum, 0u);
        EXPECT_EQ(support::readFile(cachePath), "the old file");
        // Two entries in the folder, as before the save, show that no partly written file is left
        // behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
    };
    // Fails write 0, then write 1, and so on, until a save finishes without reaching the failing
    // one. That last save succeeds, and its file is what is opened below.
    for (int step = 0;; ++step) {
        const FailingWrite failure(step);
        const bool saved = save();
        if (!failure.happened())
            break;
        expectFailure(saved);
    }
    EXPECT_EQ(reopen(), checksum);
    EXPECT_EQ(loadedLayers(), edited);

    support::writeFile(cachePath, "the old file");
    // Here no write is made to fail: a block without a layer cache is enough to refuse the save.
    block(2).clearLayerCache();
    expectFailure(save());
}

TEST_F(LayerCache, AMissingOrForeignFileGivesFreshCaches) {
    EXPECT_EQ(reopen(), 0u);
    ASSERT_TRUE(save());
    // Changes the last character of the tag, from `CVVLC100` to `CVVLC101`, so the file is no
    // longer recognised.
    support::patchFile(cachePath, 7, '1');
    EXPECT_EQ(reopen(), 0u);
    block(0).setPointLayerInfo(5, 7);
    EXPECT_EQ(loadedLayers()[0][5], 7);
}

TEST_F(LayerCache, AnEntryForAnotherPointCountIsNotApplied) {
    ASSERT_TRUE(save());
    // Block 1 now has one point fewer than its entry says. Only that entry is dropped: the load
    // still returns the checksum, and the other blocks keep their layers.
    points.erase(points.begin() + built.blocks[1].pointIndices[0]);
    build();
    edited[1].pop_back();
    EXPECT_EQ(reopen(), checksum);
    EXPECT_EQ(loadedLayers(), editedWithout({1}));
}

TEST_F(LayerCache, DamageNeverGivesAPointAWrongLayer) {
    ASSERT_TRUE(save());
    const std::string file = support::readFile(cachePath);
    // A block must come back whole or with no layers at all, never mixed. At least one block must
    // have lost its layers, and the scan must still accept edits and save afterwards.
    const auto expectLostOrRight = [&] {
        reopen();
        const Layers layers = loadedLayers();
        for (int index = 0; index < 3; ++index) {
            EXPECT_THAT(layers[index], testing::AnyOf(edited[index], testing::Each(0)));
            block(index).setPointLayerInfo(1, 1);
        }
        EXPECT_NE(layers, edited);
        EXPECT_TRUE(save());
    };

    for (std::uint64_t field = firstEntry; field < firstEntry + entryHeaderSize; field += 8) {
        const auto stored = support::valueAt<std::uint64_t>(file, field);
        // Tries nothing, a near miss, a value whose low 32 bits are all zero, and the largest
        // value, at which sums and roundings overflow.
        for (const std::uint64_t value : {0ul, stored - 1, 1ul << 33, UINT64_MAX}) {
            SCOPED_TRACE(testing::Message() << field << " = " << value);
            support::writeFile(cachePath, file);
            support::patchFile(cachePath, field, value);
            expectLostOrRight();
        }
    }
    for (std::size_t size = 0; size < file.size(); size += 29) {
        support::writeFile(cachePath, file.substr(0, size));
        expectLostOrRight();
    }
    support::writeFile(cachePath, file);
    support::patchFile(cachePath, file.size() - 10, 0);
    expectLostOrRight();
}

TEST_F(LayerCache, StoredBytesMustHaveTheExactLengthAndGiveOnlySevenBits) {
    // The mask has one bit per point, in whole 32-bit words: 100 points need 4 words, or 16 bytes.
    const std::size_t count = edited[0].size(), maskSize = (count + 31) / 32 * 4;
    const std::tuple<std::size_t, std::size_t, int> cases[] = {
        {maskSize, count, 5}, {maskSize - 4, count, 0}, {maskSize, count - 1, 0}, {maskSize, count + 1, 0}};
    for (const auto& [maskBytes, layerBytes, expected] : cases) {
        // The mask marks every point as edited. The byte 0x85 is 128 + 5, so its low seven bits
        // give layer 5, and the high bit must not reach the point.
        writeEntry(std::string(maskBytes, '\xFF'), std::string(layerBytes, '\x85'));
        reopen();
        EXPECT_THAT(loadedLayers()[0], testing::Each(expected));
    }
}

// Memory that runs out at one allocation of a load, or for good from one on, lets the load take every entry of the file
// or leaves every cache as it was: an entry that could not be expanded for want of memory is not a damaged one.
TEST_F(LayerCache, ALoadThatRunsOutOfMemoryTakesEveryEntryOrNone) {
    using Extent = support::FailingAllocation::Extent;
    ASSERT_TRUE(save());
    const unsigned saved = checksum;
    Layers before = editedWithout({0, 1, 2});
    // The file holds no 50 for point 1 in any block, so a load that replaced even one cache before
    // failing would be seen.
    for (auto& layers : before)
        layers[1] = 50;
    for (const Extent extent : {Extent::Once, Extent::FromThenOn}) {
        long failing = 0;
        for (bool failed = true; failed; ++failing) {
            SCOPED_TRACE(testing::Message()
                         << (extent == Extent::Once ? "allocation " : "from allocation ") << failing);
            open().initializeVoxelLayerCache(VqUUID());
            for (int index = 0; index < 3; ++index)
                block(index).setPointLayerInfo(1, 50);
            unsigned loaded = 1;
            {
                // The fault lasts for the load alone; the checks after this scope need memory
                // themselves.
                const support::FailingAllocation fault(failing, extent);
                loaded = scan->loadVoxelLayerCache(cachePath.wstring(), VqUUID());
                failed = fault.hasFailed();
            }
            if (loaded == saved) {
                EXPECT_EQ(loadedLayers(), edited);
            } else {
                EXPECT_EQ(loaded, 0u);
                EXPECT_EQ(loadedLayers(), before);
            }
        }
        // The count ends one above the number of allocations that failed, so at least six must
        // have been hit; otherwise the loop would prove little.
        EXPECT_GT(failing, 6);
    }
}

class LayerCacheThreads : public LayerCache {};

TEST_F(LayerCacheThreads, SavingBesideEditsAndLoadsLosesNothing) {
    // The thread is stopped and joined when this goes out of scope, also when an assertion below
    // returns early. Only this thread touches `checksum`, and only the test's own thread touches
    // `edited`.
    std::jthread saver([&](std::stop_token stop) {
        while (!stop.stop_requested())
            EXPECT_TRUE(save());
    });
    for (int point = 0; point < 100; ++point) {
        block(0).setPointLayerInfo(point, edited[0][point] = 9);
        ASSERT_EQ(loadedLayers(), edited);
    }
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
