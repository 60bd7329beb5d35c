#include <support/failing_allocation.h>
#include <tests/voxel/deletion_fixture.h>
#include <vistrane/voxel/rebuild/flag_journal.h>

#include <filesystem>
#include <set>
#include <variant>

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using namespace testing;

namespace {

struct DeleteFlags : DeletionTest {
    /// The original file, with nothing changed but the top bit of the first word of each deleted point.
    std::string withFlags(const Where& isDeleted) const {
        std::string bytes = original;
        for (int index = 0; index < std::ssize(built.blocks); ++index)
            for (std::size_t record = 0; record < built.blocks[index].pointIndices.size(); ++record)
                if (isDeleted(source(index, record)))
                    bytes[built.blocks[index].leafOffset + 16 * record + 7] |= '\x80';
        return bytes;
    }

    /// After reopening, each block loads all of its own points, or none of those that show.
    void expectEveryUnflaggedPointLoads() {
        VoxelTreeRunTime& reopened = open(); // which plays back a pass that did not end
        const Points inFile = StoredScan(path).points;
        std::size_t shown = 0;
        for (VoxelContainer* each : reopened.getVoxelContainerList()) {
            ASSERT_TRUE(each->loadLevel(finestLevel, nullptr, true));
            shown += each->getVisibleNodeIndices().size();
        }
        EXPECT_EQ(shown, std::ranges::count(inFile, false, &ScanPoint::deleted));
    }

    /// What a pass shows of a block: its levels, and which of its loaded points are hidden.
    std::vector<std::pair<int, std::vector<bool>>> blockStates() const {
        std::vector<std::pair<int, std::vector<bool>>> states;
        for (VoxelContainer* each : scan->getVoxelContainerList()) {
            auto& [levels, filtered] = states.emplace_back(each->getLevelCount(), std::vector<bool>());
            each->visitPoints([&](auto loaded) {
                for (const auto& point : loaded)
                    filtered.push_back(point.isFiltered());
            });
        }
        return states;
    }

    /// Points of block 1, low ones and those of class 4, deleted in a LiDAR scan, so that a pass writes every kind of
    /// change: flags of several blocks, a cut and the class list.
    void deleteOfEveryKind() {
        buildAndOpen(true);
        deletePoints(isLow);
        deleteBlock(1);
        scan->setClassificationsDeleted({4});
    }
    static bool isDeletedOfEveryKind(const ScanPoint& point) {
        return blockOf(point) == 1 || isLow(point) || point.lidarClass == 4;
    }
    /// The file once those are flagged.
    std::string flaggedOfEveryKind() const {
        std::string expected = withFlags(isDeletedOfEveryKind);
        expected[built.blocks[1].recordOffset + At::levelCount] = 1;
        const BuiltChunk& otherInfo = built.chunks.at(11);
        expected[otherInfo.offset + otherInfo.size - lidarClassCount + 4] = 0;
        return expected;
    }

    std::filesystem::path journalPath() const { return path.native() + ".flags-journal"; }
    bool hasJournal() const { return std::filesystem::exists(journalPath()); }

    /// The number of steps that a pass of every kind takes, and what a kill leaves before one of them.
    int writesOfAPass() {
        deleteOfEveryKind();
        int writes = 0;
        const WriteHook counting([&] { return ++writes > 0; });
        EXPECT_TRUE(updateFlags());
        return writes;
    }
    std::pair<std::string, std::string> killedBefore(int step) {
        deleteOfEveryKind();
        EXPECT_TRUE(killedAtWrite(step, [&] { updateFlags(); }));
        std::pair<std::string, std::string> left{readFile(journalPath()), readFile(path)};
        std::filesystem::remove(journalPath());
        return left;
    }
    // The last four steps of a pass are its commit's: the flush of the scan, the mark that the journal is done and
    // its flush, and the journal's removal. The four before them are the last entry, the header that seals the ones
    // before it, their flush, and the write that the entry tells of.
    /// The journal and the scan once the scan holds all of the pass, before the commit.
    std::pair<std::string, std::string> killedBeforeTheCommit() { return killedBefore(writesOfAPass() - 4); }
    std::string journalBeforeTheLastEntry() { return killedBefore(writesOfAPass() - 8).first; }
};

TEST_F(DeleteFlags, ChangeOneBitOfEachDeletedPointAndComeOffAfterReopening) {
    for (const bool lidar : {false, true}) {
        buildAndOpen(lidar, {.hasIntensity = false});
        deletePoints(isLow);
        ASSERT_TRUE(updateFlags());
        EXPECT_TRUE(readFile(path) == withFlags(isLow));
        EXPECT_TRUE(scan->getHasPeristentDeletedPts());
        block(1).visitPoints([&](auto loaded) {
            for (std::size_t index = 0; index < loaded.size(); ++index)
                EXPECT_EQ(loaded[index].isFiltered(), isLow(source(1, index)));
        });

        open();
        ASSERT_TRUE(clearFlags());
        EXPECT_TRUE(readFile(path) == original);
        EXPECT_FALSE(scan->getHasPeristentDeletedPts());
    }
}

TEST_F(DeleteFlags, ACutBlockLeavesTheLaterOnesWhereTheyAre) {
    buildAndOpen(false);
    deleteBlock(1);
    ASSERT_TRUE(updateFlags());
    std::string expected = withFlags([](const ScanPoint& point) { return blockOf(point) == 1; });
    expected[built.blocks[1].recordOffset + At::levelCount] = 1;
    EXPECT_TRUE(readFile(path) == expected);
    EXPECT_EQ(block(1).getLevelCount(), 1);

    expectEveryUnflaggedPointLoads();
    expectPointsOfLevel(block(2), finestLevel);

    ASSERT_TRUE(clearFlags());
    EXPECT_TRUE(readFile(path) == original);
    ASSERT_TRUE(block(1).loadLevel(finestLevel, nullptr, true));
    expectPointsOfLevel(block(1), finestLevel);
}

TEST_F(DeleteFlags, ADeletedClassIsFlaggedAndARestoredOneIsNot) {
    buildAndOpen(true);
    scan->deleteClassification(2);
    scan->restoreClassifications(); // Its loaded points are still filtered.
    scan->deleteClassification(5);
    ASSERT_TRUE(updateFlags());
    EXPECT_FALSE(scan->getHasDeletedClassification());

    std::string expected = withFlags([](const ScanPoint& point) { return point.lidarClass == 5; });
    const BuiltChunk& otherInfo = built.chunks.at(11);
    expected[otherInfo.offset + otherInfo.size - lidarClassCount + 5] = 0;
    EXPECT_TRUE(readFile(path) == expected);

    EXPECT_THAT(open().getLidarClassificationTypes(), ElementsAre(1, 2, 3, 4, 6));
    ASSERT_TRUE(clearFlags());
    EXPECT_TRUE(readFile(path) == original);
}

TEST_F(DeleteFlags, AFileWithoutAClassListIsNoFailure) {
    buildAndOpen(true, {.omittedOtherInfoKeys = {302}});
    scan->setClassificationsDeleted({3});
    EXPECT_TRUE(updateFlags());
    EXPECT_TRUE(readFile(path) == withFlags([](const ScanPoint& point) { return point.lidarClass == 3; }));
}

TEST_F(DeleteFlags, APassLeavesNoMorePointsLoadedThanItFound) {
    buildAndOpen(false);
    scan->setRegionFlagInvalid();
    scan->initializeVoxelLayerCache({});
    for (VoxelContainer* each : scan->getVoxelContainerList())
        each->setRegionFlagInvalid();
    const std::size_t last = block(0).getPointCount() - 1;
    block(0).setPointLayerInfo(last, deletedRegion);
    block(0).loadLevel(2, nullptr, true);
    const std::uint64_t loaded = scan->getAllocatedMemory();

    ASSERT_TRUE(updateFlags());
    EXPECT_EQ(scan->getAllocatedMemory(), loaded);
    expectPointsOfLevel(block(0), 2);
    EXPECT_EQ(stored(), flagged([&](const ScanPoint& point) { return point.position == source(0, last).position; }));
}

TEST_F(DeleteFlags, EachFailedWriteIsReportedAndCanBeMadeUpFor) {
    const Where isDeleted = [](const ScanPoint& point) { return blockOf(point) == 1 || point.lidarClass == 4; };
    const auto prepare = [&] {
        buildAndOpen(true);
        deleteBlock(1);
        scan->setClassificationsDeleted({4});
    };
    const auto writesOf = [](auto pass) {
        int writes = 0;
        const WriteHook counting([&] { return ++writes > 0; });
        EXPECT_TRUE(pass());
        return writes;
    };
    prepare();
    const int updateWrites = writesOf([&] { return updateFlags(); });
    const int clearWrites = writesOf([&] { return clearFlags(); });
    for (int step = 0;; ++step) {
        prepare();
        // Whether the failure happened. Once the journal is marked done the change is made, and the removal of the
        // journal, the last step, may fail: the journal left changes nothing.
        const auto failsAtStep = [&](auto pass, int writes) {
            const FailingWrite failure(step);
            const bool succeeded = pass();
            EXPECT_EQ(succeeded, !failure.happened() || step == writes - 1) << "write " << step;
            return std::pair(failure.happened(), succeeded);
        };

        const auto [updateFailed, updated] = failsAtStep([&] { return updateFlags(); }, updateWrites);
        EXPECT_EQ(scan->isClassificationDeleted(4), !updated);
        ASSERT_TRUE(updateFlags());
        EXPECT_EQ(stored(), flagged(isDeleted));

        const bool clearFailed = failsAtStep([&] { return clearFlags(); }, clearWrites).first;
        ASSERT_TRUE(clearFlags());
        EXPECT_TRUE(readFile(path) == original);
        if (!updateFailed && !clearFailed) {
            EXPECT_GE(step, 6);
            break;
        }
    }
}

TEST_F(DeleteFlags, AFailedReadOrWriteLeavesTheFileAndTheBlocksAsTheyWere) {
    const Where isDeleted = isDeletedOfEveryKind;
    using Failure = std::variant<FailingWrite, FailingRead>;
    const auto failingStep = [](FileStep kind, int step) {
        return kind == FileStep::Change ? Failure(std::in_place_index<0>, step) : Failure(std::in_place_index<1>, step);
    };
    for (const FileStep kind : {FileStep::Change, FileStep::Look}) {
        int failedPasses = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(testing::Message() << (kind == FileStep::Change ? "write " : "read ") << step);
            deleteOfEveryKind();
            const auto before = blockStates();

            const Failure failure = failingStep(kind, step);
            const bool updated = updateFlags();
            if (!std::visit([](const auto& each) { return each.happened(); }, failure)) {
                ASSERT_TRUE(updated);
                break;
            }
            if (updated) { // A read that only looks for what the file may lack.
                EXPECT_TRUE(readFile(path) == flaggedOfEveryKind()) << "the class list too";
                continue;
            }
            ++failedPasses;
            ASSERT_TRUE(readFile(path) == original);
            EXPECT_EQ(blockStates(), before);
            EXPECT_FALSE(scan->getHasPeristentDeletedPts());
            EXPECT_TRUE(scan->isClassificationDeleted(4));
            ASSERT_TRUE(updateFlags());
            EXPECT_EQ(stored(), flagged(isDeleted));
        }
        EXPECT_GT(failedPasses, kind == FileStep::Change ? 4 : 10);
    }
}

TEST_F(DeleteFlags, AClearWithAFailedReadTakesOutAllFlagsOrNone) {
    int failedClears = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE(testing::Message() << "read " << step);
        deleteOfEveryKind();
        ASSERT_TRUE(updateFlags());
        const FailingRead failure(step);
        const bool cleared = clearFlags();
        if (!failure.happened()) {
            ASSERT_TRUE(cleared);
            break;
        }
        failedClears += cleared ? 0 : 1;
        EXPECT_TRUE(readFile(path) == (cleared ? original : flaggedOfEveryKind())) << "the class list too";
        EXPECT_EQ(scan->getHasPeristentDeletedPts(), !cleared);
    }
    EXPECT_GT(failedClears, 10);
}

TEST_F(DeleteFlags, AKilledPassHidesNoPointThatIsNotFlagged) {
    const NoWorkerThreads forkable(1);
    int step = 0;
    for (bool killed = true; killed; ++step) {
        buildAndOpen(true);
        deleteBlock(1);
        scan->setClassificationsDeleted({4});
        killed = killedAtWrite(step, [&] { updateFlags() && clearFlags(); });
        expectEveryUnflaggedPointLoads();
        ASSERT_TRUE(clearFlags());
        EXPECT_EQ(stored(), asMultiset(points));
    }
    EXPECT_GT(step, 12);
}

// One failed allocation, and memory that runs out for good, which leaves none for putting back either.
TEST_F(DeleteFlags, AnAllocationThatFailsLeavesTheFileAndTheBlocksAsTheyWere) {
    using Extent = support::FailingAllocation::Extent;
    for (const auto& [clearing, exhausting] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        int failed = 0;
        for (long failing = 0;; ++failing) {
            SCOPED_TRACE(testing::Message() << (clearing ? "clear" : "update")
                                            << (exhausting ? ", allocations from " : ", allocation ") << failing);
            deleteOfEveryKind();
            if (clearing) {
                ASSERT_TRUE(updateFlags());
            }
            const std::string before = readFile(path);
            const auto states = blockStates();
            bool changed = false;
            bool exhausted = false;
            {
                VqMemoryMapFile file(built.path);
                ASSERT_TRUE(file.createFileHandle());
                const support::FailingAllocation fault(failing, exhausting ? Extent::FromThenOn : Extent::Once);
                EXPECT_NO_THROW(changed = clearing ? scan->clearPersistentDeleteFlags(&file)
                                                   : scan->updatePersistentDeleteFlags(&file));
                exhausted = !fault.hasFailed();
            }
            if (exhausted) {
                ASSERT_TRUE(changed);
                EXPECT_GT(failed, 10);
                break;
            }
            EXPECT_FALSE(hasJournal());
            if (changed) { // an allocation whose failure the pass goes around
                EXPECT_TRUE(readFile(path) == (clearing ? original : flaggedOfEveryKind()));
                continue;
            }
            ++failed;
            ASSERT_TRUE(readFile(path) == before);
            EXPECT_EQ(blockStates(), states);
            EXPECT_EQ(scan->getHasPeristentDeletedPts(), clearing);
            EXPECT_EQ(scan->isClassificationDeleted(4), !clearing);
        }
    }
}

TEST_F(DeleteFlags, APassKilledAtAnyWriteIsWholeOrNotThereOnceTheScanIsOpenedAgain) {
    const NoWorkerThreads forkable(1);
    for (const bool clearing : {false, true}) {
        const auto prepare = [&] {
            deleteOfEveryKind();
            if (clearing) {
                ASSERT_TRUE(updateFlags());
            }
        };
        int writes = 0;
        prepare();
        {
            const WriteHook counting([&] { return ++writes > 0; });
            ASSERT_TRUE(clearing ? clearFlags() : updateFlags());
        }
        // With a write that fails, what was written is put back, and a kill meanwhile must not leave a part either.
        // The pass is done once the journal is marked so: a failed removal comes after that, and a failed flush of the
        // mark may have stored it, until the mark is taken back.
        const int markFlush = writes - 2;
        const int removal = writes - 1;
        for (int failing = -1; failing < writes; ++failing) {
            std::set<bool> outcomes;
            int step = failing + 1;
            for (bool killed = true; killed; ++step) {
                SCOPED_TRACE(testing::Message() << (clearing ? "clear" : "update") << ", write " << failing
                                                << " failing, killed before write " << step);
                prepare();
                killed = killedAtWrite(
                    step, [&] { clearing ? clearFlags() : updateFlags(); }, failing);
                open();
                const std::string now = readFile(path);
                const std::string before = clearing ? flaggedOfEveryKind() : original;
                const std::string after = clearing ? original : flaggedOfEveryKind();
                ASSERT_TRUE(now == before || now == after);
                EXPECT_TRUE(failing < 0 || failing == markFlush || now == (failing == removal ? after : before));
                EXPECT_FALSE(hasJournal());
                outcomes.insert(now == after);
            }
            EXPECT_EQ(outcomes.size(), failing < 0 || failing == markFlush ? 2 : 1);
        }
    }
}

TEST_F(DeleteFlags, AJournalThatDoesNotFitTheScanIsKeptAndItsOpenRefused) {
    const NoWorkerThreads forkable(1);
    const auto [journal, flaggedFile] = killedBeforeTheCommit();
    ASSERT_FALSE(journal.empty());

    const auto expectRefused = [&](const std::string& scanBytes, const std::string& journalBytes) {
        writeFile(journalPath(), journalBytes);
        open(VqCode::FileContentUnusable);
        EXPECT_TRUE(scan->getVoxelContainerList().empty());
        EXPECT_TRUE(readFile(path) == scanBytes);
        EXPECT_TRUE(readFile(journalPath()) == journalBytes);
    };
    const auto withScan = [&](const std::string& scanBytes, const std::string& journalBytes) {
        writeFile(path, scanBytes);
        expectRefused(scanBytes, journalBytes);
    };
    std::string otherColour = flaggedFile;
    otherColour[built.blocks[0].leafOffset + 8] ^= 1; // where the pass wrote
    withScan(otherColour, journal);
    std::string otherFlag = flaggedFile;
    otherFlag[built.blocks[0].leafOffset + 7] ^= '\x80'; // one flag of what the pass stored is not the pass's
    withScan(otherFlag, journal);
    withScan(flaggedFile + "x", journal);   // another size
    for (const std::size_t torn : {10, 47}) // a header is written whole, in one sector
        withScan(original, journal.substr(0, torn));
    std::string damagedHeader = journal;
    damagedHeader[20] ^= 1;
    withScan(flaggedFile, damagedHeader);
    {
        // The same bytes in another file, such as a copy put in the scan's place.
        const std::filesystem::path copy = folder / "copy.scan";
        writeFile(copy, flaggedFile);
        std::filesystem::rename(copy, path);
        expectRefused(flaggedFile, journal);
    }
    std::filesystem::remove(journalPath());
    buildAndOpen(false);
    withScan(readFile(path), journal); // another scan

    // Made but not yet stored when the process stopped: no write into the scan was made.
    for (const std::string& made : {std::string(), std::string(48, '\0')}) {
        writeFile(journalPath(), made);
        const std::string before = readFile(path);
        open();
        EXPECT_TRUE(readFile(path) == before);
        EXPECT_FALSE(hasJournal());
    }
}

// A copy put back over a scan whose pass did not end holds what the journal describes in no way that a pass leaves.
TEST_F(DeleteFlags, AJournalIsPlayedBackOnlyOntoTheStateThatItsPassLeft) {
    const NoWorkerThreads forkable(1);
    enum class PutBack { InPlace, AsNewFile };
    for (const PutBack how : {PutBack::InPlace, PutBack::AsNewFile}) {
        for (const bool restoresOlder : {true, false}) {
            // A first pass deletes the low points; a copy of the scan is kept from before it and from after it.
            buildAndOpen(true);
            deletePoints(isLow);
            ASSERT_TRUE(updateFlags());
            const std::string withFirst = readFile(path);
            int refused = 0;
            bool killed = true;
            for (int step = 0; killed; ++step) {
                SCOPED_TRACE(testing::Message() << (how == PutBack::InPlace ? "in place, " : "as a new file, ")
                                                << (restoresOlder ? "the copy before the first pass" : "its copy after")
                                                << " put back over a second pass killed before write " << step);
                // The second pass runs over the first one's flags, or over the clean scan, and deletes more.
                writeFile(path, restoresOlder ? withFirst : original);
                open();
                if (!restoresOlder)
                    deletePoints(isLow);
                deleteBlock(1);
                scan->setClassificationsDeleted({4});
                killed = killedAtWrite(step, [&] { updateFlags(); });

                const std::string& copy = restoresOlder ? original : withFirst;
                if (how == PutBack::InPlace) {
                    writeFile(path, copy);
                } else {
                    writeFile(folder / "copy.scan", copy);
                    std::filesystem::rename(folder / "copy.scan", path);
                }
                scan = std::make_unique<VoxelTreeRunTime>(nullptr);
                const VqCode opened = scan->loadFromMedium(built.path);
                EXPECT_TRUE(readFile(path) == copy);
                if (opened != VqCode::Success) {
                    EXPECT_EQ(opened, VqCode::FileContentUnusable);
                    EXPECT_TRUE(hasJournal());
                    ++refused;
                    std::filesystem::remove(journalPath()); // as a host does that keeps the copy
                }
            }
            EXPECT_GT(refused, 8);
        }
    }
}

TEST_F(DeleteFlags, AJournalDamagedBeforeItsLastEntryRefusesTheOpenAndStays) {
    const NoWorkerThreads forkable(1);
    const std::size_t lastEntry = journalBeforeTheLastEntry().size();
    // A cut inside the last entry is what a kill leaves before the write that the entry tells of.
    const auto [journal, flaggedFile] = killedBefore(writesOfAPass() - 5);
    ASSERT_GT(journal.size(), lastEntry);
    ASSERT_GT(lastEntry, 48u);

    int playedBack = 0;
    int refused = 0;
    enum class Outcome { Refused, PlayedBack, Either };
    // Whatever the damage, the open puts all of the pass back or changes nothing.
    const auto expect = [&](const std::string& journalBytes, Outcome outcome) {
        writeFile(path, flaggedFile);
        writeFile(journalPath(), journalBytes);
        scan = std::make_unique<VoxelTreeRunTime>(nullptr);
        const VqCode opened = scan->loadFromMedium(built.path);
        if (opened != VqCode::Success) {
            EXPECT_NE(outcome, Outcome::PlayedBack);
            EXPECT_EQ(opened, VqCode::FileContentUnusable);
            EXPECT_TRUE(readFile(path) == flaggedFile);
            EXPECT_TRUE(readFile(journalPath()) == journalBytes);
            ++refused;
        } else {
            EXPECT_NE(outcome, Outcome::Refused);
            EXPECT_TRUE(readFile(path) == original);
            EXPECT_FALSE(hasJournal());
            ++playedBack;
        }
    };
    for (std::size_t cut = 1; cut < journal.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // A kill cuts inside the last entry only.
        expect(journal.substr(0, cut), cut < lastEntry ? Outcome::Refused : Outcome::PlayedBack);
    }
    for (std::size_t flipped = 0; flipped < journal.size(); ++flipped) {
        SCOPED_TRACE(testing::Message() << "byte " << flipped << " damaged");
        std::string damaged = journal;
        damaged[flipped] ^= '\x10';
        expect(damaged, flipped < lastEntry ? Outcome::Refused : Outcome::Either);
    }
    // What a power cut may leave of the last append: zeros where it was to go.
    expect(journal.substr(0, lastEntry) + std::string(journal.size() - lastEntry, '\0'), Outcome::PlayedBack);
    EXPECT_GT(playedBack, 20);
    EXPECT_GT(refused, 100);
}

// The removal of a journal may be lost to a power cut; the pass answered true all the same.
TEST_F(DeleteFlags, AJournalThatComesBackAfterItsPassEndedChangesNothing) {
    for (const bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clear" : "update");
        const auto prepare = [&] {
            deleteOfEveryKind();
            if (clearing) {
                ASSERT_TRUE(updateFlags());
            }
        };
        prepare();
        int writes = 0;
        {
            const WriteHook counting([&] { return ++writes > 0; });
            ASSERT_TRUE(clearing ? clearFlags() : updateFlags());
        }
        prepare();
        std::string removed;
        {
            const WriteHook keeping([&, seen = 0]() mutable {
                if (++seen == writes) // the removal of the journal, the last step
                    removed = readFile(journalPath());
                return true;
            });
            ASSERT_TRUE(clearing ? clearFlags() : updateFlags());
        }
        ASSERT_FALSE(removed.empty());
        const std::string after = readFile(path);
        EXPECT_TRUE(after == (clearing ? original : flaggedOfEveryKind()));
        writeFile(journalPath(), removed);
        open();
        EXPECT_TRUE(readFile(path) == after);
        EXPECT_FALSE(hasJournal());
    }
}

// Reached through a symbolic link, of the file or of its folder, or by the file's own path: one journal.
TEST_F(DeleteFlags, AKilledPassIsPlayedBackWhicheverNameTheScanIsOpenedBy) {
    const NoWorkerThreads forkable(1);
    const std::filesystem::path linked = folder / "linked.scan";
    const std::filesystem::path linkedFolder = folder / "linked-folder";
    std::filesystem::create_symlink(path, linked);
    std::filesystem::create_directory_symlink(folder.path(), linkedFolder);
    const std::filesystem::path names[] = {path, linked, linkedFolder / path.filename()};
    for (const auto& passName : names) {
        for (const auto& openName : names) {
            if (passName == openName)
                continue;
            std::set<bool> outcomes;
            bool killed = true;
            for (int step = 0; killed; ++step) {
                SCOPED_TRACE(testing::Message() << "pass through " << passName << ", killed before write " << step
                                                << ", opened through " << openName);
                buildAndOpen(true);
                scan = std::make_unique<VoxelTreeRunTime>(nullptr);
                ASSERT_EQ(scan->loadFromMedium(passName.wstring()), VqCode::Success);
                deletePoints(isLow);
                deleteBlock(1);
                scan->setClassificationsDeleted({4});
                killed = killedAtWrite(step, [&] {
                    VqMemoryMapFile file(passName.wstring());
                    file.createFileHandle() && scan->updatePersistentDeleteFlags(&file);
                });
                scan = std::make_unique<VoxelTreeRunTime>(nullptr);
                ASSERT_EQ(scan->loadFromMedium(openName.wstring()), VqCode::Success);
                const std::string now = readFile(path);
                ASSERT_TRUE(now == original || now == flaggedOfEveryKind());
                outcomes.insert(now == original);
                EXPECT_FALSE(hasJournal());
                EXPECT_FALSE(std::filesystem::exists(linked.native() + ".flags-journal"));
            }
            EXPECT_EQ(outcomes.size(), 2u);
        }
    }
}

// A journal is found beside one name of the file: a pass killed while the scan had another hard link would be found by
// neither the other name nor the journal. Such a scan takes no pass, by any of its names.
TEST_F(DeleteFlags, APassWritesNothingIntoAScanThatHasAnotherHardLink) {
    const std::filesystem::path linked = folder / "linked.scan";
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through the hard link" : "through the scan's own path");
        buildAndOpen(true);
        std::filesystem::create_hard_link(path, linked);
        scan = std::make_unique<VoxelTreeRunTime>(nullptr);
        ASSERT_EQ(scan->loadFromMedium((throughLink ? linked : path).wstring()), VqCode::Success);
        deletePoints(isLow);
        {
            VqMemoryMapFile file((throughLink ? linked : path).wstring());
            ASSERT_TRUE(file.createFileHandle());
            EXPECT_FALSE(scan->updatePersistentDeleteFlags(&file));
        }
        EXPECT_TRUE(readFile(path) == original);
        EXPECT_FALSE(hasJournal());
        EXPECT_FALSE(std::filesystem::exists(linked.native() + ".flags-journal"));
        std::filesystem::remove(linked);
        scan = std::make_unique<VoxelTreeRunTime>(nullptr);
        ASSERT_EQ(scan->loadFromMedium(path.wstring()), VqCode::Success);
        deletePoints(isLow);
        EXPECT_TRUE(updateFlags());
        EXPECT_FALSE(readFile(path) == original);
    }
}

TEST_F(DeleteFlags, AScanWhoseJournalCannotBePlayedBackIsRefusedAndKeepsIt) {
    const NoWorkerThreads forkable(1);
    deleteOfEveryKind();
    EXPECT_TRUE(killedAtWrite(8, [&] { updateFlags(); }));
    const std::string torn = readFile(path);
    ASSERT_TRUE(torn != original && hasJournal());

    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    open(VqCode::FileNotAccessible);
    EXPECT_TRUE(scan->getVoxelContainerList().empty());
    EXPECT_TRUE(hasJournal());
    EXPECT_TRUE(readFile(path) == torn);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    {
        const FailingRead failure(0);
        open(VqCode::FileNotAccessible);
    }
    EXPECT_TRUE(hasJournal());

    // Nor does a rebuild take the flags of such a pass for deletions, in a session that deleted nothing. The scan
    // is built anew, with another id: the journal left is not its own.
    std::filesystem::remove(journalPath());
    deleteOfEveryKind();
    VoxelTreeRunTime other(nullptr);
    ASSERT_EQ(other.loadFromMedium(built.path), VqCode::Success);
    EXPECT_TRUE(killedAtWrite(8, [&] { updateFlags(); }));
    bool allRemoved = false;
    EXPECT_TRUE(other.removeDeletedPoints(allRemoved, false) == VqInternalCode::NothingToRemove);
    EXPECT_FALSE(hasJournal());
    EXPECT_TRUE(readFile(path) == original);

    deleteOfEveryKind();
    EXPECT_TRUE(killedAtWrite(8, [&] { updateFlags(); }));
    open();
    EXPECT_TRUE(readFile(path) == original);
    EXPECT_FALSE(hasJournal());
}

// Each other write into the scan changes its size, its header, or bytes where the pass wrote, so that the journal would
// no longer fit it: each plays the journal back first.
TEST_F(DeleteFlags, EveryOtherWriteIntoTheScanPlaysBackAPassThatDidNotEnd) {
    const NoWorkerThreads forkable(1);
    constexpr unsigned short addedClass = 77;
    ScanInfo info;
    info.texts[1] = L"kept";
    const unsigned char image[] = {9, 8, 7, 6};
    const auto changedColor = [](auto& point) {
        auto color = point.getRGBA();
        color.x = color.y = color.z = 3;
        point.setRGBA(color);
    };
    // Each writes through a scan that was opened before the pass, and checks the scan once it is opened again.
    const struct {
        const char* name;
        std::function<bool(VoxelTreeRunTime&)> write;
        std::function<void(Points&)> changes;
        std::function<void()> expectWritten;
    } routes[] = {
        {"scan information",
         [&](VoxelTreeRunTime& other) { return other.writeScanInfo(built.path, info); },
         {},
         [&] {
             ScanInfo read;
             EXPECT_EQ(scan->getScanInfo(built.path, read), VqCode::Success);
             EXPECT_EQ(read, info);
         }},
        {"preview image",
         [&](VoxelTreeRunTime& other) { return other.writePreviewImage(built.path, sizeof image, image); },
         {},
         [&] {
             std::uint32_t size = 0;
             const unsigned char* read = scan->getPreviewImage(built.path, size);
             EXPECT_THAT(std::vector(read, read + size), ElementsAreArray(image));
         }},
        {"class list",
         [&](VoxelTreeRunTime& other) {
             return other.addLidarClassification(addedClass) && other.writeLidarClassificationList();
         },
         {},
         [&] {
             const std::string bytes = readFile(path);
             const BuiltChunk& otherInfo = built.chunks.at(11);
             const std::size_t list = otherInfo.offset + otherInfo.size - lidarClassCount;
             EXPECT_EQ(bytes[list + addedClass], 1);
             EXPECT_EQ(bytes[list + 4], original[list + 4]);
         }},
        {"loaded points",
         [&](VoxelTreeRunTime& other) {
             VoxelContainer& first = *other.getVoxelContainerAt(0);
             first.visitPoints([&](auto loaded) { changedColor(loaded[3]); });
             return first.writeToDisk();
         },
         [&](Points& expected) {
             expected[built.blocks[0].pointIndices[3]].color = {3, 3, 3};
         },
         [] {}},
    };
    for (const auto& route : routes) {
        int step = 0;
        for (bool killed = true; killed; ++step) {
            SCOPED_TRACE(testing::Message() << route.name << ", pass killed before write " << step);
            deleteOfEveryKind();
            VoxelTreeRunTime other(nullptr);
            ASSERT_EQ(other.loadFromMedium(built.path), VqCode::Success);
            ASSERT_TRUE(other.getVoxelContainerAt(0)->loadLevel(finestLevel, nullptr, true));
            killed = killedAtWrite(step, [&] { updateFlags(); });
            if (!killed)
                break;
            ASSERT_TRUE(route.write(other));
            EXPECT_FALSE(hasJournal());
            open();
            // A pass killed once its journal was marked done is whole; any earlier kill leaves none of it.
            Points before = points;
            Points after = points;
            for (ScanPoint& point : after)
                point.deleted = isDeletedOfEveryKind(point);
            if (route.changes) {
                route.changes(before);
                route.changes(after);
            }
            const auto now = stored();
            EXPECT_TRUE(now == asMultiset(before) || now == asMultiset(after));
            route.expectWritten();
        }
        EXPECT_GT(step, 12);
    }
}

// A pass in another process starts at each read of this one, and runs to its end, or is killed in the middle. Every
// pass that answered true holds, and nothing else, as if the passes had run one after the other.
TEST_F(DeleteFlags, APassHoldsTheScanAgainstPassesInOtherProcessesFromItsFirstReadToItsEnd) {
    const NoWorkerThreads forkable(1);
    const auto isHigh = [](const ScanPoint& point) { return point.position.z > 1.0; };
    enum class Pass { Update, Clear, Rebuild };
    for (const Pass pass : {Pass::Update, Pass::Clear, Pass::Rebuild}) {
        for (const int stopAt : {-1, 6}) {
            int startAt = 0;
            for (bool started = true; started; ++startAt) {
                SCOPED_TRACE(testing::Message()
                             << "pass " << static_cast<int>(pass) << ", the other "
                             << (stopAt < 0 ? "ends" : "is killed") << ", starts at read " << startAt);
                buildAndOpen(false);
                deletePoints(isLow);
                bool lowHidden = false;
                bool highHidden = false;
                if (pass == Pass::Clear) {
                    ASSERT_TRUE(updateFlags());
                    lowHidden = true;
                }
                OtherProcess other(
                    [&] {
                        deletePoints(isHigh);
                        return updateFlags();
                    },
                    stopAt);
                started = false;
                bool answered = false;
                {
                    const ReadHook hook([&, seen = 0]() mutable {
                        if (seen++ == startAt) {
                            other.go();
                            started = true;
                        }
                        return true;
                    });
                    bool allRemoved = false;
                    answered = pass == Pass::Update  ? updateFlags()
                               : pass == Pass::Clear ? clearFlags()
                                                     : scan->removeDeletedPoints(allRemoved, false) == VqCode::Success;
                }
                // The other pass can end only before this one holds the scan, and so comes first.
                highHidden = other.answer().value_or(false);
                if (answered) {
                    lowHidden = pass != Pass::Clear;
                    highHidden = highHidden && pass != Pass::Clear;
                }
                const bool removed = answered && pass == Pass::Rebuild;
                other.kill();
                open();
                const Where hidden = [&](const ScanPoint& point) {
                    return (lowHidden && isLow(point)) || (highHidden && isHigh(point));
                };
                if (removed) {
                    Points shown = StoredScan(path).points;
                    std::erase_if(shown, &ScanPoint::deleted);
                    EXPECT_EQ(asMultiset(shown), without(hidden));
                } else {
                    EXPECT_EQ(stored(), flagged(hidden));
                }
                EXPECT_FALSE(hasJournal());
            }
            EXPECT_GT(startAt, 5);
        }
    }
}

// A host opens the scan's file for a pass, and meanwhile another session rebuilds the scan: what the pass wrote into
// the old file would be lost with it.
TEST_F(DeleteFlags, APassIntoAFileThatWasReplacedSinceItWasOpenedIsRefused) {
    buildAndOpen(false);
    deletePoints(isLow);
    VqMemoryMapFile opened(built.path);
    ASSERT_TRUE(opened.createFileHandle());
    {
        VoxelTreeRunTime other(nullptr);
        ASSERT_EQ(other.loadFromMedium(built.path), VqCode::Success);
        other.setRegionFlagInvalid();
        other.getVoxelContainerAt(0)->setRegionIndex(deletedRegion);
        bool allRemoved = false;
        ASSERT_EQ(other.removeDeletedPoints(allRemoved, false), VqCode::Success);
    }
    const std::string rebuilt = readFile(path);
    EXPECT_FALSE(scan->updatePersistentDeleteFlags(&opened));
    EXPECT_TRUE(readFile(path) == rebuilt);
}

// A file that takes the journal's name while the pass runs is not the pass's to remove, whichever way the pass ends.
TEST_F(DeleteFlags, APassRemovesNoJournalButItsOwn) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a write fails" : "the pass ends");
        buildAndOpen(false);
        deletePoints(isLow);
        const std::filesystem::path stranger = folder / "stranger";
        int writes = 0;
        bool answered = false;
        {
            const WriteHook hook([&] {
                const int write = writes++;
                if (write == 5) { // the first into the scan
                    writeFile(stranger, "another pass's");
                    std::filesystem::rename(stranger, journalPath());
                }
                return !failing || write != 7;
            });
            answered = updateFlags();
        }
        EXPECT_EQ(answered, !failing);
        EXPECT_EQ(stored(), flagged(failing ? Where([](const ScanPoint&) { return false; }) : Where(isLow)));
        EXPECT_EQ(hasJournal() ? readFile(journalPath()) : "", "another pass's");
        std::filesystem::remove(journalPath()); // it fits no scan that is built afresh
    }
}

TEST_F(DeleteFlags, NothingIsWrittenByAScanThatWasNotReloadedAfterItsRebuild) {
    buildAndOpen(false);
    deletePoints(isFirstOrLowInLast);
    bool allRemoved = false;
    ASSERT_EQ(scan->removeDeletedPoints(allRemoved, false), VqCode::Success);
    const std::string rebuilt = readFile(path);

    EXPECT_FALSE(updateFlags());
    EXPECT_FALSE(block(1).writeToDisk());
    EXPECT_EQ(scan->removeDeletedPoints(allRemoved, false), VqCode::FileContentUnusable);
    EXPECT_TRUE(readFile(path) == rebuilt);
}

TEST_F(DeleteFlags, AFileWithOtherPointsInChunksOfTheSameSizeIsRefused) {
    buildAndOpen(false);
    deletePoints(isLow);
    patch(offsetof(OctreeFileHeader, pointCount), std::uint64_t{points.size() - 1});
    EXPECT_FALSE(updateFlags());
}

TEST_F(DeleteFlags, NothingIsWrittenIntoChunksThatShareBytes) {
    const struct { std::uint32_t moved, onto; } cases[] = {{1, 2}, {13, 1}, {7, 2}};
    for (const auto [moved, onto] : cases) {
        SCOPED_TRACE(moved);
        buildAndOpen(true);
        patch(built.chunks[moved].slotOffset + At::slotOffset, built.chunks[onto].offset);
        const std::string damaged = readFile(path);
        open();
        deletePoints(isLow);
        EXPECT_FALSE(updateFlags());
        EXPECT_FALSE(clearFlags());
        EXPECT_FALSE(block(0).writeToDisk());
        EXPECT_TRUE(readFile(path) == damaged);
    }

    buildAndOpen(true);
    patch(built.chunks[6].slotOffset + At::slotSize, std::uint64_t{original.size()});
    EXPECT_FALSE(open().writeLidarClassificationList());
}

using WriteToDisk = DeleteFlags;

TEST_F(WriteToDisk, StoresWhatChangedAndKeepsEveryOtherBit) {
    for (const bool lidar : {false, true}) {
        buildAndOpen(lidar, {.hasIntensity = false});
        EXPECT_FALSE(block(0).writeToDisk());
        deletePoints(isLow);
        block(0).visitPoints([](auto loaded) {
            loaded[3].setRGBA({1, 2, 3, 4});
            loaded[3].setNormalIndex(77);
            loaded[3].setRawCoord({10, 20, 30});
            loaded[3].setLidarClassification(200);
        });
        {
            const FailingWrite failure(0);
            EXPECT_FALSE(block(0).writeToDisk());
        }
        ASSERT_TRUE(block(0).writeToDisk());

        Points expected = points;
        for (ScanPoint& point : expected)
            point.deleted = blockOf(point) == 0 && isLow(point);
        ScanPoint& changed = expected[built.blocks[0].pointIndices[3]];
        changed.color = {1, 2, 3};
        changed.normal = 77;
        changed.position = {0.01, 0.02, 0.03};
        changed.lidarClass = lidar ? 200 : changed.lidarClass;
        EXPECT_EQ(stored(), asMultiset(expected));
    }
}

TEST_F(WriteToDisk, KeepsCoordinatesThatATerrestrialPointCannotHold) {
    buildAndOpen(false);
    patch(built.blocks[0].leafOffset, std::uint16_t{60'000});
    const std::string before = readFile(path);
    block(0).loadLevel(1, nullptr, true);
    EXPECT_TRUE(block(0).writeToDisk());
    EXPECT_TRUE(readFile(path) == before);
}

} // namespace
