/*
 * Tests how a project carries deletions into scan files: as flags that can be cleared again, or by
 * a shrink that leaves the deleted points out and reloads the scan. The usual course is to add
 * scans, delete a box, make the project call and compare the file with point sets computed from
 * the scene. Hooks and fault objects make opens, reads, writes, closes, allocations or threads
 * fail during that call. The sweeps move the failure one step on per round until a round meets
 * none, and build a new scene each time because the call changes its files.
 */
#include <support/address_space.h>
#include <support/failing_allocation.h>
#include <support/file_bytes.h>
#include <support/scratch_folder.h>
#include <tests/project/deletions_fixture.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/platform/threads/parallel.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <span>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

struct Deletions : Test, DeletionScene {
    // Makes 24 columns of nine points, at x = 0.1, 0.6 and so on to 11.6. `doomed` ends at 5.85,
    // midway between the columns at 5.6 and 6.1, so rounding cannot carry a point across its edge:
    // it takes 12 columns, 108 of the 216 points.
    Deletions() : DeletionScene({24, 3, 3}) {}

    auto flagged() const { return flaggedIn(doomed); }
    auto survivors() const { return without(doomed); }
    bool hasDeletionRegion() { return !deletion().isEmpty(); }

    /// Holds the first of the three blocks and a part of the second.
    static constexpr VqBox doomed{{-1, -1, -1}, {5.85, 5, 5}};
};

/// Once the file at `path` has been replaced, refuses `count` opens and reads of any file, after letting `first` pass:
/// a process short of descriptors, or a disk that fails to read the new file.
class FailingOnceReplaced {
public:
    FailingOnceReplaced(const std::string& path, int first, int count)
        : m_path(path), m_original(identity(path)), m_first(first), m_count(count), m_hook([this] {
              // The same inode means that the file has not been replaced yet; such calls pass and
              // are not counted. A file rewritten in place keeps its inode and so does not count
              // as replaced.
              if (identity(m_path) == m_original)
                  return true;
              const int seen = m_seen++;
              // With `first` 3 and `count` 1, calls 0 to 2 pass, call 3 is refused and call 4
              // passes again. Subtracting avoids the sum of the two, which could overflow as
              // `count` may be INT_MAX.
              return seen < m_first || seen - m_first >= m_count;
          }) {}

    // True once call number `first` has been made, the earliest one to be refused. A sweep reads
    // false here when it has run past the last open or read.
    bool happened() const { return m_seen > m_first; }

private:
    static ino_t identity(const std::string& path) {
        struct stat status {};
        // A file that cannot be found gives 0, which differs from the inode it had, so it counts
        // as replaced.
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    std::string m_path;
    ino_t m_original;
    int m_first;
    int m_count;
    // Atomic, so that calls of the hook from several threads each get their own number.
    std::atomic<int> m_seen = 0;
    // Declared last: the members its callback reads are set up before the hook is installed and
    // outlive it.
    ReadHook m_hook;
};

std::size_t shownPoints(Host& host, const VoxelTreeRunTime& scan) {
    // Loading comes first so that the count covers the whole scan and not just the blocks that
    // happened to be in memory.
    host.loadEverything();
    std::size_t shown = 0;
    for (const VoxelContainer* block : scan.getVoxelContainerList())
        shown += block->getVisibleNodeIndices().size();
    return shown;
}

TEST_F(Deletions, FlagsReachPointsThatWereNeverLoadedAndComeOffAgain) {
    const VoxelTreeRunTime& scan = add();
    // Bytes are kept rather than points, so that the clear is shown to leave no other trace in the
    // file.
    const std::string original = readFile(pathOf(scan));
    deleteBox(doomed);
    host.setCanDrawWorld(false);
    ASSERT_TRUE(project.updatePersistentDeleteFlags());
    EXPECT_EQ(stored(scan), flagged());
    EXPECT_TRUE(project.hasPersistentDeletedPoints());
    EXPECT_TRUE(host.isFileStreamOpen(scan.getId()));
    EXPECT_FALSE(host.getForceRefine());

    ASSERT_TRUE(project.clearPersistentDeleteFlags());
    EXPECT_TRUE(readFile(pathOf(scan)) == original);
    EXPECT_FALSE(project.hasPersistentDeletedPoints());
}

TEST_F(Deletions, SegmentColoursNeverReachTheFile) {
    VoxelTreeRunTime& scan = add();
    host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments);
    host.lookAtEverything();
    // Drawing a frame before the deletion brings points into memory with the segment display in
    // force, which is the state the flag pass then starts from.
    host.runFrame();
    deleteBox(doomed);
    ASSERT_TRUE(project.updatePersistentDeleteFlags());
    host.viewport().setPointCloudDisplayType(alViewport::DisplayRgb);
    // A block written back from memory is a second way into the file beside the flag pass, and has
    // to store the points' own colours too.
    ASSERT_TRUE(scan.getVoxelContainerAt(2)->writeToDisk());
    EXPECT_EQ(stored(scan), flagged());

    // Back to segments, so that the rebuild also starts from the display whose colours must stay
    // out of the file.
    host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments);
    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_EQ(stored(scan), survivors());
}

TEST_F(Deletions, ReprojectedPositionsNeverReachTheFile) {
    VoxelTreeRunTime& scan =
        add({.lidar = true, .translation = {193853, 258755, 123}, .coordinateSystem = "EPSG:2993"});
    ASSERT_EQ(project.setTargetCoordinateSystem(L"EPSG:3740", true), VqCode::Success);
    host.setBoundingBoxExpansionSize(2); // So far from their cells, loaded points are rounded to half a metre.
    project.updateActiveLimitBox();
    host.loadEverything();
    // The selection works in the target system, so the box is moved to where the scan lies there,
    // while `flagged` and `survivors` stay in the scan's own coordinates.
    deleteBox(doomed.getTranslated({494121.357, 4877417.392, 123}));
    ASSERT_TRUE(project.updatePersistentDeleteFlags());
    // The points of this block are rounded in memory; writing it back still has to leave the exact
    // positions in the file.
    ASSERT_TRUE(scan.getVoxelContainerAt(2)->writeToDisk());
    EXPECT_EQ(stored(scan), flagged());

    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_EQ(stored(scan), survivors());
}

TEST_F(Deletions, ShrinkingReloadsTheScanWhereItStood) {
    // The scan stands at origin + offset. The frame takes the origin off and adds the shift, so
    // the points appear moved by offset + shift, which is (2, 10, 0), and the box has to be moved
    // by as much.
    const VqVector3d origin(500'000, 4'000'000, 300), offset(2, 0, 0), shift(0, 10, 0);
    host.setFrames(origin, VqTransform(VqRotationMatrix(), shift));
    VoxelTreeRunTime& scan = add({.translation = origin + offset});
    const std::string original = readFile(pathOf(scan));
    scan.initializeVoxelLayerCache({});
    deleteBox(doomed.getTranslated(offset + shift));

    // With true as the first argument, the file as it was before is kept beside the new one, with
    // `.orig` added to its name.
    ASSERT_TRUE(project.shrinkDeletedPoints(true, nullptr));
    EXPECT_EQ(stored(scan), survivors());
    EXPECT_TRUE(readFile(pathOf(scan) + ".orig") == original);
    EXPECT_FALSE(hasDeletionRegion());
    EXPECT_FALSE(scan.getVoxelContainerAt(0)->isLayerCacheActive());
    EXPECT_TRUE(host.isFileStreamOpen(scan.getId()));

    // The first column past 5.85 is at 6.1, so the corner of what is left appears at (8.1, 10.1,
    // 0.1).
    const VqVector3d firstSurvivor = VqVector3d(6.1, 0.1, 0.1) + offset + shift;
    EXPECT_THAT(project.getBoundingBox().getMin(), IsNear(firstSurvivor, 1e-6));
    // Setting the origin that is already in force has to leave the reloaded scan where it is.
    project.setGeoReference(origin);
    EXPECT_THAT(project.getBoundingBox().getMin(), IsNear(firstSurvivor, 1e-6));

    EXPECT_EQ(shownPoints(host, scan), survivors().size());
}

TEST(RebuiltScans, AreReloadedPastOneFailedOpenOrRead) {
    int step = 0;
    // Each round refuses a single open or read, number `step` after the replacement, and the call
    // has to get past it without a second call. The first round that refuses nothing ends the
    // sweep.
    for (bool failed = true; failed; ++step) {
        SCOPED_TRACE(step);
        DeletionScene scene({24, 3, 3});
        VoxelTreeRunTime& scan = scene.add({.lidar = true});
        const std::vector<unsigned short> classes = scan.getLidarClassificationTypes();
        scene.deleteBox(Deletions::doomed);
        std::optional<FailingOnceReplaced> failure(std::in_place, scene.pathOf(scan), step, 1);
        EXPECT_TRUE(scene.project.shrinkDeletedPoints(false, nullptr));
        // Read before the reset, which destroys the counter. The reset in turn comes before the
        // checks, whose own loading could otherwise be counted and refused.
        failed = failure->happened();
        failure.reset();

        EXPECT_FALSE(scan.isAwaitingReload());
        EXPECT_TRUE(scan.hasTimeStamp() && scan.hasSegmentInfo()) << "a failed read is no chunk that is short";
        EXPECT_EQ(scan.getLidarClassificationTypes(), classes);
        ASSERT_FALSE(classes.empty());
        EXPECT_EQ(scene.stored(scan), scene.without(Deletions::doomed));
        EXPECT_TRUE(scene.deletion().isEmpty());
        EXPECT_EQ(shownPoints(scene.host, scan), scene.without(Deletions::doomed).size());
    }
    // Keeps the sweep from passing by ending early: more than 30 rounds, the last one without a
    // failure, means that at least 30 different calls were refused.
    EXPECT_GT(step, 30);
}

/// The system's temporary folder is one of its own while it lives, to see what is left in it.
class OwnTemporaryFolder {
public:
    // `m_folder` is made before this body runs, so it lies in the former temporary folder. If the
    // variable is unset, `m_former` stays empty, which the destructor tells from a variable set to
    // an empty string.
    OwnTemporaryFolder() {
        if (const char* value = std::getenv("TMPDIR"))
            m_former = value;
        ::setenv("TMPDIR", m_folder.path().c_str(), true);
    }
    // The variable is put back while `m_folder` still exists, as members are destroyed after this
    // body.
    ~OwnTemporaryFolder() { m_former ? ::setenv("TMPDIR", m_former->c_str(), true) : ::unsetenv("TMPDIR"); }
    // A copy would put the variable back a second time, possibly while the other object still
    // relies on it.
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

    /// All that it holds, what lies in its folders included.
    std::set<std::filesystem::path> entries() const {
        const std::filesystem::recursive_directory_iterator all(m_folder.path());
        return {begin(all), end(all)};
    }

private:
    const ScratchFolder m_folder;
    std::optional<std::string> m_former;
};

// Memory that runs out at one allocation of the call, or for good from one on, on the host's thread.
TEST(RebuiltScans, AnswerFalseWhenMemoryRunsOutAndTheNextCallFinishesTheWork) {
    using Extent = FailingAllocation::Extent;
    // With one thread the allocations follow one another in a steady order, which lets the sweep
    // step through them by number.
    const ParallelismLimit oneThread(1);
    const OwnTemporaryFolder temp;
    for (const Extent extent : {Extent::Once, Extent::FromThenOn}) {
        long failing = 0;
        for (bool failed = true; failed; ++failing) {
            const std::string trace =
                (extent == Extent::Once ? "once at allocation " : "from allocation ") + std::to_string(failing);
            SCOPED_TRACE(trace);
            DeletionScene scene({24, 3, 3});
            const VoxelTreeRunTime& scan = scene.add();
            scene.deleteBox(Deletions::doomed);
            const auto original = scene.stored(scan);
            const auto survivors = scene.without(Deletions::doomed);
            // Taken after the scene is set up, so that the files it makes are not mistaken for
            // leftovers of the call.
            const auto entries = temp.entries();
            // Opened beforehand, so that the check after the call shows that the stream is given
            // back even when the call fails.
            ASSERT_TRUE(scene.host.openFileStream(scan.getId(), scan.getFileName()));

            // Stays empty if an exception leaves the call, which tells that case from an answer of
            // false.
            std::optional<bool> shrunk;
            {
                // The fault covers the call alone, because the checks further down allocate as
                // well. `hasFailed` has to be read before the block ends and the fault with it.
                const FailingAllocation fault(failing, extent);
                try {
                    shrunk = scene.project.shrinkDeletedPoints(false, nullptr);
                } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): reported below
                }
                failed = fault.hasFailed();
            }
            ASSERT_TRUE(shrunk.has_value()) << "bad_alloc escaped";
            const auto stored = scene.stored(scan);
            // A failed call may leave either content, but no mix of the two; a true answer narrows
            // it to the survivors.
            ASSERT_TRUE(stored == original || stored == survivors);
            ASSERT_EQ(temp.entries(), entries) << "the rebuild left files behind";
            ASSERT_TRUE(scene.host.isFileStreamOpen(scan.getId()));
            if (*shrunk) {
                ASSERT_EQ(stored, survivors);
            }
            if (extent == Extent::Once) {
                ASSERT_FALSE(scan.isAwaitingReload()) << "a second try gets past a single failure";
            }

            // Memory is back, and whatever the first call left behind, this one has to reach the
            // same end. Where the first already did the whole work, finding nothing more to remove
            // counts as success.
            ASSERT_TRUE(scene.project.shrinkDeletedPoints(false, nullptr));
            ASSERT_EQ(scene.stored(scan), survivors);
            ASSERT_TRUE(scene.deletion().isEmpty());
            ASSERT_THAT(scene.project.getBoundingBox().getMin(), IsNear(VqVector3d(6.1, 0.1, 0.1), 1e-6));
            ASSERT_EQ(shownPoints(scene.host, scan), survivors.size());
        }
        // Shows that the sweep reached at least 100 failing allocations for this extent before a
        // round ran through without one.
        EXPECT_GT(failing, 100);
    }
}

std::size_t threadsOfThisProcess() {
    // Linux lists one entry per thread here, the calling thread included.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// A rebuild makes no thread, so that none can be refused it: under a cap of the address space that leaves no room for
// another thread's stack it answers and leaves the file whole, where the threads of the parallel loops have yet to be
// made. Its blocks are large enough for the loops of the selection to run in parallel. The address sanitizer reserves
// more than any cap leaves; there the threads are counted alone.
TEST(RebuiltScans, AnswerWhereNoThreadCanBeMade) {
    // Holds the set-up to one thread, so that the threads of the pool do not exist yet. It is
    // lifted before the rebuild, which is then free to make threads and must be seen not to.
    std::optional<ParallelismLimit> noThreadsYet(std::in_place, 1);
    DeletionScene scene({40, 30, 30}, 0.1);
    const VoxelTreeRunTime& scan = scene.add();
    const VqBox doomed{{-1, -1, -1}, {2, 5, 5}};
    scene.deleteBox(doomed);
    noThreadsYet.reset();

    const auto makesNoThread = [&] {
        const std::size_t before = threadsOfThisProcess();
        // The answer is left aside, since the rebuild may fail under the cap; the thread count
        // alone decides.
        scene.project.shrinkDeletedPoints(false, nullptr);
        return threadsOfThisProcess() == before;
    };
    // 2 << 20 is 2097152 bytes.
    constexpr std::size_t lessThanAThreadStack = 2 << 20;
    if constexpr (canCapAddressSpace)
        EXPECT_TRUE(runsWithin(lessThanAThreadStack, makesNoThread));
    else
        EXPECT_TRUE(makesNoThread());
    const auto stored = scene.stored(scan);
    // As the rebuild may have failed, the old content passes as well as the new one, but nothing
    // in between.
    EXPECT_TRUE(stored == asMultiset(scene.points) || stored == scene.without(doomed));
}

// Where the system refuses threads, each call still answers, and leaves the file old or new and whole and nothing in
// the temporary folder: where the pool has yet to make its threads, and where it has room for a few and no more. Each
// call runs in a child process whose address space may grow by so much, on a scene set up on one thread, so that the
// child makes the pool's threads itself. Under the sanitizers, whose own allocators fail under such caps, the calls run
// uncapped.
TEST(RebuiltScans, AnswerWhereTheSystemRefusesThreads) {
    enum class Call { RebuildAfterASelectionPass, FlagPassAfterASelectionPassOnOneThread, SelectionPassWithNoPool };
    const VqBox doomed{{-1, -1, -1}, {2, 5, 5}};
    constexpr auto caps = std::to_array<std::size_t>({0, 1, 2, 4, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64});
    // Without caps one round for each call is enough, as the other sizes would only repeat it.
    for (const std::size_t extraMegabytes : canCapThreads ? std::span(caps) : std::span(caps).first(1))
        for (const Call call : {Call::RebuildAfterASelectionPass, Call::FlagPassAfterASelectionPassOnOneThread,
                                Call::SelectionPassWithNoPool}) {
            SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + " with " + std::to_string(extraMegabytes) +
                         " MB to spare");
            const OwnTemporaryFolder temp;
            // Lifted just before the call. Threads made during the set-up would already be there,
            // and the system would have none left to refuse.
            std::optional<OnThisThreadOnly> noPoolYet(std::in_place);
            DeletionScene scene({40, 30, 30}, 0.1);
            const VoxelTreeRunTime& scan = scene.add();
            if (call != Call::FlagPassAfterASelectionPassOnOneThread)
                scene.host.loadEverything(); // so that the selection pass has points to go through
            // The flag pass's review of the points is then the first loop to want the pool.
            auto tool = scene.select(doomed);
            // The node is added but not applied, so that for two of the three calls the selection
            // pass runs under the cap.
            scene.host.editing().addSelectionNode(tool.get(), TreeOperation::Union, DELETION_LAYER, nullptr);
            if (call == Call::FlagPassAfterASelectionPassOnOneThread)
                scene.applyEdits();
            const auto original = scene.stored(scan);
            const auto entries = temp.entries();
            noPoolYet.reset();

            // Returning true says only that the call came back. What it answered is left aside,
            // because both answers are allowed here.
            const auto answers = [&] {
                switch (call) {
                case Call::RebuildAfterASelectionPass:
                    scene.applyEdits();
                    scene.project.shrinkDeletedPoints(false, nullptr);
                    break;
                case Call::FlagPassAfterASelectionPassOnOneThread:
                    scene.project.updatePersistentDeleteFlags();
                    break;
                case Call::SelectionPassWithNoPool:
                    scene.applyEdits();
                    break;
                }
                return true;
            };
            // A spare of 24 becomes 24 << 20 = 25165824 bytes. What the call changes in the memory
            // of a child process does not reach this one, so the checks below go by the file and
            // the temporary folder.
            if constexpr (canCapThreads)
                EXPECT_TRUE(runsWithin(std::size_t{extraMegabytes} << 20, answers)) << "the call ended the process";
            else
                EXPECT_TRUE(answers());
            const auto stored = scene.stored(scan);
            // A selection pass on its own writes nothing to the file, so its changed content is
            // the original.
            const auto changed = call == Call::RebuildAfterASelectionPass               ? scene.without(doomed)
                                 : call == Call::FlagPassAfterASelectionPassOnOneThread ? scene.flaggedIn(doomed)
                                                                                        : original;
            EXPECT_TRUE(stored == original || stored == changed);
            EXPECT_EQ(temp.entries(), entries) << "the call left files behind";
        }
}

/// How many of the scan's points are shown in `region` once all are loaded.
std::size_t shownInRegion(Host& host, const VoxelTreeRunTime& scan, int region) {
    host.loadEverything();
    std::size_t inRegion = 0;
    for (const VoxelContainer* block : scan.getVoxelContainerList())
        block->visitPoints([&](auto loaded) {
            inRegion += std::ranges::count_if(
                loaded, [&](const auto& point) { return point.getInheritRegionIndex(block) == region; });
        });
    return inRegion;
}

// Memory that runs out for good from one allocation of a rebuild of two scans on may leave a rebuilt scan without its
// regions, as the selection pass that would give them has no memory either. The next call, with memory back, rebuilds
// what is left and shows every scan's regions again.
TEST(RebuiltScans, OnceMemoryIsBackTheNextCallShowsTheRegionsOfEveryScan) {
    const ParallelismLimit oneThread(1);
    // Takes the columns at 8.6, 9.1, 9.6 and 10.1, which makes 36 points. The last deleted column
    // is at 5.6, so the rebuild removes none of them and the count has to be the same afterwards.
    const VqBox marked{{8.2, -1, -1}, {10.3, 5, 5}};
    long failing = 0;
    for (bool failed = true; failed; ++failing) {
        SCOPED_TRACE(testing::Message() << "from allocation " << failing);
        DeletionScene scene({24, 3, 3});
        const VoxelTreeRunTime& first = scene.add();
        const VoxelTreeRunTime& second = scene.add();
        auto* region = new alLayer;
        // This index ties three places together: the layer, the selection node added to it below,
        // and the region that `shownInRegion` counts.
        region->setLayerIndex(1);
        scene.host.editing().getPointRegionManager()->addLayer(region);
        // Only adds the node; the pass inside `deleteBox` then applies the region and the deletion
        // together.
        scene.host.editing().addSelectionNode(scene.select(marked).get(), TreeOperation::Union, 1, nullptr);
        scene.deleteBox(Deletions::doomed);
        const std::size_t inRegion = std::ranges::count_if(
            scene.points, [&](const ScanPoint& point) { return marked.contains(point.position); });
        const auto survivors = scene.without(Deletions::doomed);

        std::optional<bool> shrunk;
        {
            const FailingAllocation fault(failing, FailingAllocation::Extent::FromThenOn);
            try {
                shrunk = scene.project.shrinkDeletedPoints(false, nullptr);
            } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): reported below
            }
            failed = fault.hasFailed();
        }
        ASSERT_TRUE(shrunk.has_value()) << "bad_alloc escaped";
        // The second call is made only after a false answer. A true one has to mean that both
        // files and both scans' regions are already complete.
        if (!*shrunk) {
            ASSERT_TRUE(scene.project.shrinkDeletedPoints(false, nullptr));
        }
        for (const VoxelTreeRunTime* scan : {&first, &second}) {
            EXPECT_EQ(scene.stored(*scan), survivors);
            EXPECT_EQ(shownInRegion(scene.host, *scan, 1), inRegion) << (scan == &first ? "first" : "second");
        }
        EXPECT_TRUE(scene.deletion().isEmpty());
    }
    // At least 1000 allocations have to fail before a round runs through, so that the sweep also
    // reaches the work that follows the first scan.
    EXPECT_GT(failing, 1000);
}

TEST_F(Deletions, AScanRebuiltBeforeALaterOneFailsShowsItsRegions) {
    VoxelTreeRunTime& first = add();
    const VoxelTreeRunTime& second = add();
    auto* region = new alLayer;
    region->setLayerIndex(1);
    host.editing().getPointRegionManager()->addLayer(region);
    const VqBox marked{{8.2, -1, -1}, {10.3, 5, 5}};
    host.editing().addSelectionNode(select(marked).get(), TreeOperation::Union, 1, nullptr);
    deleteBox(doomed);
    // The read-only file stops the rebuild at the second scan, after the first one has been
    // rebuilt and has lost the regions its points carried in memory. They have to be given again
    // although the call answers false.
    std::filesystem::permissions(pathOf(second), std::filesystem::perms::owner_read);

    EXPECT_FALSE(project.shrinkDeletedPoints(false, nullptr));
    ASSERT_EQ(stored(first), survivors());
    EXPECT_EQ(stored(second), asMultiset(points));
    EXPECT_EQ(shownInRegion(host, first, 1),
              std::ranges::count_if(points, [&](const ScanPoint& point) { return marked.contains(point.position); }));
}

TEST_F(Deletions, AReloadThatFailsIsReportedAndTheNextCallMakesItUp) {
    VoxelTreeRunTime& scan = add({.lidar = true});
    const VoxelTreeRunTime& other = add();
    const std::string original = readFile(pathOf(scan));
    deleteBox(doomed);
    // Class 2 goes from this scan alone: `left` is what its file should hold, while the other scan
    // is to end at `survivors`.
    scan.deleteClassification(2);
    std::vector<ScanPoint> left = points;
    std::erase_if(left,
                  [](const ScanPoint& point) { return doomed.contains(point.position) || point.lidarClass == 2; });

    {
        // From the replacement on, each open and read is refused, so the new file is in place but
        // the scan cannot be loaded from it.
        const FailingOnceReplaced failure(pathOf(scan), 0, INT_MAX);
        EXPECT_FALSE(project.shrinkDeletedPoints(true, nullptr));
    }
    EXPECT_TRUE(scan.isAwaitingReload());
    // The scan counts no points until it is reloaded, although its file already holds the result.
    EXPECT_EQ(scan.getTotalAmountOfPoints(), 0);
    EXPECT_EQ(stored(scan), asMultiset(left));
    EXPECT_EQ(stored(other), asMultiset(points));
    EXPECT_FALSE(project.hasDeletedClassifications()) << "the file holds that deletion";
    EXPECT_TRUE(hasDeletionRegion()) << "the other scan does not";

    // Compared after the second call, which should only load this file again. The copy under
    // `.orig` must still hold the bytes from before the first call and not those of the rebuilt
    // file.
    const std::string rebuilt = readFile(pathOf(scan));
    ASSERT_TRUE(project.shrinkDeletedPoints(true, nullptr));
    EXPECT_FALSE(scan.isAwaitingReload());
    EXPECT_TRUE(readFile(pathOf(scan)) == rebuilt) << "a reloaded scan is not rebuilt again";
    EXPECT_TRUE(readFile(pathOf(scan) + ".orig") == original);
    EXPECT_EQ(stored(other), survivors());
    EXPECT_FALSE(hasDeletionRegion());
    EXPECT_TRUE(host.isFileStreamOpen(scan.getId()));
    EXPECT_EQ(shownPoints(host, scan), left.size());
}

TEST_F(Deletions, ADeletionMadeWhileAScanAwaitsItsReloadIsAppliedWhenItIsReloaded) {
    VoxelTreeRunTime& scan = add();
    deleteBox(doomed);
    {
        const FailingOnceReplaced failure(pathOf(scan), 0, INT_MAX);
        EXPECT_FALSE(project.shrinkDeletedPoints(false, nullptr));
    }
    ASSERT_TRUE(scan.isAwaitingReload());
    // The scan shows nothing, but a box deletes across every scan.
    const VqBox later{{8.2, -1, -1}, {10.3, 5, 5}};
    deleteBox(later);

    // Loading the file again is not enough here: it was rebuilt before `later` was drawn. Its 36
    // points have to go too, which leaves 216 - 108 - 36 = 72.
    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    std::vector<ScanPoint> left = points;
    std::erase_if(left, [&](const ScanPoint& point) {
        return doomed.contains(point.position) || later.contains(point.position);
    });
    EXPECT_EQ(stored(scan), asMultiset(left));
    EXPECT_FALSE(hasDeletionRegion());
    EXPECT_EQ(shownPoints(host, scan), left.size());
}

TEST_F(Deletions, ShrinkingOneScanKeepsTheDeletionsOfTheOthers) {
    VoxelTreeRunTime& first = add();
    VoxelTreeRunTime& second = add({.lidar = true});
    deleteBox(doomed);
    // Only the first scan is shrunk. The deletion region has to stay, because the file of the
    // second still holds the points it covers.
    ASSERT_TRUE(project.shrinkDeletedPoints(false, &first));
    EXPECT_EQ(stored(first), survivors());
    EXPECT_EQ(stored(second), asMultiset(points));
    ASSERT_TRUE(hasDeletionRegion());

    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_EQ(stored(first), survivors());
    EXPECT_EQ(stored(second), survivors());
    EXPECT_TRUE(host.isFileStreamOpen(first.getId())) << "also when nothing was to be removed";
}

TEST_F(Deletions, EditsMadeWhileAClassWasHiddenCountOnceItIsRestored) {
    VoxelTreeRunTime& scan = add({.lidar = true});
    host.loadEverything();
    // Takes the columns at 7.1 and 7.6, outside `doomed`. The node is popped again below, so these
    // 18 points have to be among the survivors.
    deleteBox({{7, -1, -1}, {8, 5, 5}});
    // The pop and the new box that follow are made while these classes are deleted, and have to
    // count for their points too once the classes are restored.
    for (const unsigned short lidarClass : {1, 2, 3})
        scan.deleteClassification(lidarClass);
    // Takes the first box back without a pass of its own; the one inside `deleteBox` applies both
    // changes.
    deletion().popSelectionNode();
    deleteBox(doomed);
    project.restoreClassifications();

    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_EQ(stored(scan), survivors());
}

TEST_F(Deletions, ALightWeightProjectShrinksAFileThatWasFlaggedEarlier) {
    // No scan has been added yet, and having nothing to do counts as success.
    EXPECT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    project.setLightWeight(true);
    // Set before `add`, which makes the scan from `points`. As no box is selected in this project,
    // the flags in the file are the only sign of a deletion.
    for (ScanPoint& point : points)
        point.deleted = doomed.contains(point.position);
    const VoxelTreeRunTime& scan = add();
    ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_EQ(stored(scan), survivors());

    // A shrink that finds nothing to remove has to leave the dirty flag as it is.
    host.setWorldDirty(false);
    EXPECT_TRUE(project.shrinkDeletedPoints(false, nullptr));
    EXPECT_FALSE(host.getWorldDirty());
}

TEST_F(Deletions, AFailureIsReportedAndForgetsNothing) {
    VoxelTreeRunTime& first = add({.lidar = true});
    const VoxelTreeRunTime& second = add();
    deleteBox(doomed);
    first.deleteClassification(2);
    // Looks at the first file, which a failure at the second must not leave changed, at the
    // pending deletions, which a later try needs, and at both streams.
    const auto expectNothingChanged = [&] {
        EXPECT_EQ(stored(first), asMultiset(points));
        EXPECT_TRUE(project.hasDeletedClassifications() && hasDeletionRegion());
        EXPECT_TRUE(host.isFileStreamOpen(first.getId()) && host.isFileStreamOpen(second.getId()));
    };

    // Only the second file refuses to be written, yet neither call may leave a change in the
    // first.
    std::filesystem::permissions(pathOf(second), std::filesystem::perms::owner_read);
    EXPECT_FALSE(project.updatePersistentDeleteFlags());
    EXPECT_FALSE(project.clearPersistentDeleteFlags());
    expectNothingChanged();

    // Made writable again, so that the hook is the one cause of the failures that follow.
    std::filesystem::permissions(pathOf(second), std::filesystem::perms::owner_all);
    const WriteHook fullDisk([] { return false; });
    EXPECT_FALSE(project.updatePersistentDeleteFlags());
    EXPECT_FALSE(project.shrinkDeletedPoints(false, nullptr));
    expectNothingChanged();
    EXPECT_FALSE(project.clearPersistentDeleteFlags());

    project.restoreClassifications();
    EXPECT_FALSE(project.hasDeletedClassifications());
}

TEST_F(Deletions, APassThatSucceededAnswersTrueWhenItsFileFailsToClose) {
    const VoxelTreeRunTime& scan = add();
    const std::string original = readFile(pathOf(scan));
    deleteBox(doomed);
    // Each close reports a failure although the writes went through. The answer has to follow what
    // the file holds, which the checks read back after each pass.
    const CloseHook failingClose([] { return false; });
    EXPECT_TRUE(project.updatePersistentDeleteFlags());
    EXPECT_EQ(stored(scan), flagged());
    EXPECT_TRUE(project.clearPersistentDeleteFlags());
    EXPECT_TRUE(readFile(pathOf(scan)) == original);
}

/// Two scans, the first with LiDAR classes, with the points in `Deletions::doomed` deleted and, for a clear, flagged
/// in the files: what a flag pass (`clearing` false) or a clear starts from.
struct FlagPassScene : DeletionScene {
    // The members are initialised before this body runs, in the order they are declared. Both
    // scans therefore exist when the box is deleted, and `original` is read from a file that is
    // still unflagged.
    explicit FlagPassScene(bool clearing) : DeletionScene({24, 3, 3}), clearing(clearing) {
        deleteBox(Deletions::doomed);
        // An update starts from unflagged files and is ready at once. A clear needs the flags
        // written first, and `ready` tells whether that worked.
        ready = !clearing || project.updatePersistentDeleteFlags();
    }
    bool run() { return clearing ? project.clearPersistentDeleteFlags() : project.updatePersistentDeleteFlags(); }

    bool clearing;
    const VoxelTreeRunTime& first = add({.lidar = true});
    const VoxelTreeRunTime& second = add();
    // Read from the first scan but compared with both, as they are made from the same points.
    const std::vector<std::array<std::int64_t, 14>> original = stored(first);
    const std::vector<std::array<std::int64_t, 14>> flagged = flaggedIn(Deletions::doomed);
    bool ready = false;
};

TEST(FlagPasses, AnswerWhatTheFileHoldsWhicheverWriteFails) {
    for (const bool clearing : {false, true}) {
        // Has no upper bound: the round in which write number `step` does not happen ends the
        // loop, after checking that the call then succeeds.
        for (int step = 0;; ++step) {
            SCOPED_TRACE(testing::Message() << (clearing ? "clear" : "update") << ", write " << step);
            FlagPassScene scene(clearing);
            ASSERT_TRUE(scene.ready);
            const auto& [first, second, original, flagged] =
                std::tie(scene.first, scene.second, scene.original, scene.flagged);
            const FailingWrite failure(step);
            const bool answered = scene.run();
            if (!failure.happened()) {
                EXPECT_TRUE(answered);
                break;
            }
            // The scan that failed is as it was, and the other one changed.
            const std::array stored{scene.stored(first), scene.stored(second)};
            // A clear leads from `flagged` to `original` and an update the other way, so the two
            // sets swap their roles.
            const auto changed = [&](int index) { return stored[index] == (clearing ? original : flagged); };
            const auto unchanged = [&](int index) { return stored[index] == (clearing ? flagged : original); };
            // True is the right answer exactly when both files hold the change, whether or not a
            // write failed on the way.
            EXPECT_EQ(answered, changed(0) && changed(1));
            EXPECT_TRUE((changed(0) || unchanged(0)) && (changed(1) || unchanged(1)));
        }
    }
}

// Memory that runs out at one allocation of a pass or a clear, or for good from one on, while all files open or while
// one of them cannot: each answers, each file is as it was or holds the whole change, and the engine holds its files.
TEST(FlagPasses, AnswerWhenMemoryRunsOutAndKeepTheFilesOpen) {
    using Extent = FailingAllocation::Extent;
    // Two passes, two states of the second file and two extents make eight sweeps, each starting
    // again at allocation 0.
    for (const bool clearing : {false, true}) {
        for (const bool refusedOpen : {false, true}) {
            for (const Extent extent : {Extent::Once, Extent::FromThenOn}) {
                long failing = 0;
                for (bool failed = true; failed; ++failing) {
                    SCOPED_TRACE(testing::Message()
                                 << (clearing ? "clear" : "update") << (refusedOpen ? ", second file read-only" : "")
                                 << (extent == Extent::Once ? ", allocation " : ", from allocation ") << failing);
                    FlagPassScene scene(clearing);
                    ASSERT_TRUE(scene.ready);
                    const auto& [first, second, original, flagged] =
                        std::tie(scene.first, scene.second, scene.original, scene.flagged);
                    // Opened while both files can still be written and before memory fails, so
                    // that the check after the call shows the streams being given back.
                    for (const VoxelTreeRunTime* scan : {&first, &second})
                        ASSERT_TRUE(scene.host.openFileStream(scan->getId(), scan->getFileName()));
                    if (refusedOpen)
                        std::filesystem::permissions(DeletionScene::pathOf(second), std::filesystem::perms::owner_read);

                    std::optional<bool> answered;
                    {
                        const FailingAllocation fault(failing, extent);
                        try {
                            answered = scene.run();
                        } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): reported below
                        }
                        failed = fault.hasFailed();
                    }
                    // Permissions are put back before the checks, in each round, so that they read
                    // both files under the same conditions.
                    std::filesystem::permissions(DeletionScene::pathOf(second), std::filesystem::perms::owner_all);
                    ASSERT_TRUE(answered.has_value()) << "bad_alloc escaped";
                    for (const VoxelTreeRunTime* scan : {&first, &second}) {
                        const auto stored = scene.stored(*scan);
                        EXPECT_TRUE(stored == original || stored == flagged);
                        EXPECT_TRUE(scene.host.isFileStreamOpen(scan->getId())) << "scan " << scan->getId();
                    }
                    EXPECT_FALSE(refusedOpen && *answered);
                    // A false answer needs a cause: with both files writable and no allocation
                    // refused, the pass has to succeed.
                    EXPECT_TRUE(refusedOpen || failed || *answered);
                    if (*answered) {
                        EXPECT_EQ(scene.stored(first), clearing ? original : flagged);
                    }
                }
                // At least two allocations have to fail in each sweep, or it would prove little.
                EXPECT_GT(failing, 2);
            }
        }
    }
}

using DeletionsThreads = Deletions;

// The alias above gives this test a suite name of its own on the same fixture, so that it can be
// selected separately by name.
TEST_F(DeletionsThreads, NoFileIsWrittenWhileTheWorkerRuns) {
    add();
    deleteBox(doomed);
    // Shrinking comes last, because it removes the points and the region that the two passes
    // before it work on.
    const std::function<bool()> passes[] = {[&] { return project.updatePersistentDeleteFlags(); },
                                            [&] { return project.clearPersistentDeleteFlags(); },
                                            [&] { return project.shrinkDeletedPoints(false, nullptr); }};
    // A write made while the worker runs is refused, which would show as an answer of false from
    // the pass.
    const WriteHook onlyWhenIdle([&] { return !host.worker().IsRunning(); });
    for (const auto& pass : passes) {
        // Locked before the worker starts, so that the pass finds it busy. The pass has to be
        // still waiting after 30 ms and may finish only once the mutex is free.
        std::unique_lock holdUp(host.requestMutex());
        // Started again in each round, since a pass gets its writes through only after the worker
        // has stopped.
        ASSERT_TRUE(host.worker().Start());
        auto written = std::async(std::launch::async, pass);
        EXPECT_EQ(written.wait_for(30ms), std::future_status::timeout);
        holdUp.unlock();
        EXPECT_TRUE(written.get());
    }
}

} // namespace
