/*
 * Loads blocks for the views that want them, releases them under a memory limit and feeds loaded
 * points to a point manager. Culling yields one request per visible block with a record for each
 * view; refineVoxels loads the blocks and notes the available points there, and
 * fillPointCloudBuffer later notes the delivered ones. The tests share one scan of four equal
 * blocks, so the counts show which requests were handled. Flags set on the host or in stop last
 * until the end of a test, and some later steps build on them.
 */
#include <tests/project/fixtures.h>

#include <filesystem>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

/// Four blocks of 1000 points each.
std::vector<ScanPoint> fourEqualBlocks() {
    // 160 steps of 0.1024 make 16.384, four blocks of 4.096. Each gets 40 columns of 5 x 5 points.
    return gridPoints({}, {160, 5, 5}, 0.1024);
}

struct Streaming : Test {
    std::vector<std::uint32_t> loadedCounts() const {
        std::vector<std::uint32_t> counts;
        for (const VoxelContainer* block : scan.getVoxelContainerList())
            counts.push_back(block->getLoadedPointCount());
        return counts;
    }

    // Declared before the references below, which are initialised from it in this order.
    HostWithFixedView host;
    PointCloudProject& project = *host.getPointCloudProject();
    VoxelTreeRunTime& scan = host.addScan(fourEqualBlocks());
    std::atomic<bool> stop = false;
};

TEST_F(Streaming, LoadsTheFinestLevelThatAnyViewWants) {
    FixedView coarse(2);
    project.addView(coarse);
    host.fixed.level = 5;
    const VoxelContainer& block = *scan.getVoxelContainerAt(0);
    // Level 3 satisfies the coarse view, which wants 2, but not the fixed one, which wants 5. One
    // block of four gives the progress of 0.25 below.
    scan.getVoxelContainerAt(0)->loadLevel(3, nullptr, true);
    // Only the second entry leads to a load. The others name a scan and a block that do not exist,
    // and a block that no view has a record for; they still count as handled in the progress.
    std::vector<ScanContainerID> requests = {{7, 0, {{5}}}, host.cull().at(0), {0, 9, {{5}}}, {0, 1, {}}};
    EXPECT_EQ(project.voxelLoadProgress(host.fixed, host.visible()), 0);
    EXPECT_EQ(project.voxelLoadProgress(coarse, host.visible()), 0.25);

    std::vector<bool> refined;
    std::vector<double> progress;
    EXPECT_EQ(project.refineVoxels(requests, -1, stop, &refined, [&](double p) { progress.push_back(p); }), 1.0f);
    EXPECT_EQ(block.getLoadedPointCount(), block.getCumulativeCount(5));
    // A record is capped at what its own view wants: the coarse view gets level 2 although level 5
    // is in memory.
    EXPECT_EQ(requests[1].m_lodRecords[0].m_availablePoints, block.getCumulativeCount(5));
    EXPECT_EQ(requests[1].m_lodRecords[1].m_availablePoints, block.getCumulativeCount(2));
    // The coarse view gained nothing, since its level was there before the call.
    EXPECT_THAT(refined, ElementsAre(true, false));
    EXPECT_THAT(progress, ElementsAre(0, 0.25, 0.5, 0.75, 1));
    EXPECT_EQ(project.voxelLoadProgress(host.fixed, {}), 1);
}

TEST_F(Streaming, EndsBetweenRequestsWhenStoppedSwitchedOffOrOverdue) {
    // Starts with empty memory and calls atThirdRequest when two of the four requests are done.
    const auto refineUntil = [&](int timeLimit, const std::function<void()>& atThirdRequest) {
        project.freeAllCache(false);
        return project.refineVoxels(host.cull(), timeLimit, stop, nullptr, [&](double progress) {
            if (progress == 0.5)
                atThirdRequest();
        });
    };
    // The sleep outlasts the limit, so the fourth block is never reached. How far the middle ones
    // get depends on the machine, hence the wildcards.
    EXPECT_EQ(refineUntil(1, [] { std::this_thread::sleep_for(3ms); }), 0.0f);
    EXPECT_THAT(loadedCounts(), ElementsAre(1000, _, _, 0));

    // Switching off reports the share done so far, while running out of time or being stopped
    // reports 0.
    EXPECT_EQ(refineUntil(-1, [&] { host.setCanDrawWorld(false); }), 0.5f);
    EXPECT_THAT(loadedCounts(), ElementsAre(1000, 1000, 0, 0));
    // Drawing is still switched off from the step before, so the call reports completion without
    // loading anything.
    EXPECT_EQ(refineUntil(-1, [] {}), 1.0f);
    EXPECT_THAT(loadedCounts(), Each(0));

    // Forcing overrides the switched-off drawing, and the first two blocks load again until stop
    // ends the pass.
    host.setForceRefine(true);
    EXPECT_EQ(refineUntil(-1, [&] { stop = true; }), 0.0f);
    EXPECT_THAT(loadedCounts(), ElementsAre(1000, 1000, 0, 0));
}

TEST_F(Streaming, DoesNotCountTheBlockDuringWhoseLoadItWasSwitchedOff) {
    const VoxelContainer& last = *scan.getVoxelContainerAt(3);
    std::unique_lock holdUp(last.getBufferMutex());
    // With the coarse points already in memory, the finer load begins at a point other than 0, and
    // the loop below can see that it has begun.
    scan.getVoxelContainerAt(3)->loadLevel(1, nullptr, false);
    auto handled = std::async(std::launch::async, [&] { return project.refineVoxels(host.cull(), -1, stop); });
    while (last.getFirstNewPoint() == 0)
        std::this_thread::yield();
    host.setCanDrawWorld(false);
    // The lock must go before get(): the worker waits for this mutex, and get() waits for the
    // worker.
    holdUp.unlock();
    // The last block does get its points, but its request is not counted: three of four.
    EXPECT_EQ(handled.get(), 0.75f);
    EXPECT_THAT(loadedCounts(), Each(1000));
}

TEST_F(Streaming, ClaimsNoPointsThatItCouldNotRead) {
    VoxelContainer& block = *scan.getVoxelContainerAt(0);
    block.loadLevel(2, nullptr, true);
    // Level 2 of the first block is in memory by now, so its record may claim that much; the
    // second block has nothing to claim.
    std::filesystem::remove(toUtf8(scan.getFileName()));
    project.refineVoxels(host.cull(), -1, stop);
    EXPECT_EQ(host.visible()[0].m_lodRecords[0].m_availablePoints, block.getCumulativeCount(2));
    EXPECT_EQ(host.visible()[1].m_lodRecords[0].m_availablePoints, 0u);
}

TEST_F(Streaming, ReleasesTheOldestBlocksOnlyAboveTheMaximum) {
    host.loadEverything();
    for (int index = 0; const double lastUse : {30, 10, 40, 20})
        scan.getVoxelContainerAt(index++)->setLastUse(lastUse);
    // This block has the oldest use, but being in use protects it. The next oldest is the last
    // block, used at 20.
    scan.getVoxelContainerAt(1)->setInUse(true);
    project.setAmountOfMemoryToBeFreed(0);
    ASSERT_EQ(project.getAllocatedMemory(), 48'000u);

    project.setMaximumMemory(48'000);
    EXPECT_EQ(project.freeLRUCache(), 0u);
    // One byte too many costs a whole block, 1000 points of 12 bytes.
    project.setMaximumMemory(47'999);
    EXPECT_EQ(project.freeLRUCache(), 1000u * 12) << "the scan has no segment ids, so its points hold none";
    EXPECT_THAT(loadedCounts(), ElementsAre(1000, 1000, 1000, 0));
    EXPECT_EQ(scan.getVoxelContainerAt(3)->getLoadedLevel(), -1);

    project.setMaximumMemory(0);
    project.setAmountOfMemoryToBeFreed(1);
    project.freeLRUCache();
    EXPECT_THAT(loadedCounts(), ElementsAre(0, 1000, 0, 0));
}

TEST_F(Streaming, ReleasesSideValuesWithTheirPoints) {
    const VoxelContainer& lidar =
        *host.addScan(randomPoints(500, oneBlock), {.lidar = true, .timeStamps = true}).getVoxelContainerAt(0);
    const VoxelContainer& segmented =
        *host.addScan(randomPoints(300, oneBlock), {.segments = true}).getVoxelContainerAt(0);
    host.loadEverything();
    // 4000 points of 12 bytes, 500 LiDAR points of 20 and 300 of 12. The segment ids are released
    // too but are missing from this sum, whereas freeLRUCache below counts them with 2 more bytes
    // a point.
    EXPECT_EQ(project.freeAllCache(false), 48'000u + 10'000 + 3'600);
    EXPECT_THAT(lidar.getTimeStamps(), IsEmpty());
    EXPECT_THAT(scan.getVoxelContainerAt(0)->getSegmentIds(), IsEmpty());
    EXPECT_THAT(segmented.getSegmentIds(), IsEmpty());
    EXPECT_TRUE(lidar.isInheritRegionFlagValid());

    // Time stamps count in no budget, and segment ids only where the file has them.
    host.loadEverything();
    project.setMaximumMemory(0);
    EXPECT_EQ(project.freeLRUCache(), 4000u * 12 + 10'000 + 300 * 14);
    EXPECT_THAT(lidar.getTimeStamps(), IsEmpty());
    EXPECT_THAT(segmented.getSegmentIds(), IsEmpty());

    // The argument decides whether the inherited region flag is dropped as well; it survived the
    // call with false.
    project.freeAllCache(true);
    EXPECT_FALSE(lidar.isInheritRegionFlagValid());
}

/// Notes the calls, and takes `limit` points of each block at most.
struct RecordingManager : PointManager {
    void reservePoints(std::uint32_t lidar, std::uint32_t terrestrial) override {
        calls.push_back("reserve " + std::to_string(lidar) + " " + std::to_string(terrestrial));
    }
    void addLidarPoints(VoxelContainer*, std::uint32_t& count, int scan, int block) override {
        add("lidar", count, scan, block);
    }
    void addTerrestrialPoints(VoxelContainer*, std::uint32_t& count, int scan, int block) override {
        add("terrestrial", count, scan, block);
    }
    // Notes the count as offered and then lowers it in place, which tells the project how many
    // points were taken: 1000 are noted, 700 go back.
    void add(const std::string& kind, std::uint32_t& count, int scan, int block) {
        calls.push_back(kind + " " + std::to_string(scan) + "/" + std::to_string(block) + " " + std::to_string(count));
        count = std::min(count, limit);
    }

    std::uint32_t limit = 700;
    std::vector<std::string> calls;
};

TEST_F(Streaming, FeedsAManagerWhatIsInMemoryAndRecordsWhatItTook) {
    host.addScan(randomPoints(500, oneBlock), {.lidar = true});
    host.loadEverything();
    // Released before the culling, this block is left out of the reserved 3000. The second block
    // goes after it, so it is still reserved for but never added.
    scan.getVoxelContainerAt(0)->releasePoints();
    std::vector<ScanContainerID>& visible = host.cull();
    scan.getVoxelContainerAt(1)->releasePoints();

    RecordingManager manager;
    EXPECT_EQ(project.fillPointCloudBuffer(host.fixed, visible, manager), 3500u);
    EXPECT_THAT(manager.calls,
                ElementsAre("reserve 500 3000", "lidar 1/0 500", "terrestrial 0/3 1000", "terrestrial 0/2 1000"));
    for (int entry = 0; const std::uint32_t delivered : {0, 0, 700, 700, 500})
        EXPECT_EQ(visible[entry++].m_lodRecords[0].m_deliveredPoints, delivered);

    // Holds back the levels above 3, so the LiDAR block delivers only its points up to that level.
    host.fixed.reduction = LodRecord::maxLevel - 3;
    project.fillPointCloudBuffer(host.fixed, visible, manager);
    EXPECT_EQ(visible[4].m_lodRecords[0].m_deliveredPoints, project.findContainer(visible[4])->getCumulativeCount(3));

    manager.calls.clear();
    const std::uint32_t recorded = visible[2].m_lodRecords[0].m_deliveredPoints;
    // This view was never added to the project and has no record in the requests. It gets no
    // points, and the counts recorded for the known view must stay as they were.
    const FixedView stranger(1);
    EXPECT_EQ(project.fillPointCloudBuffer(stranger, visible, manager), 0u);
    project.updatePointManager(stranger, {}, {{scan.getVoxelContainerAt(2), &visible[2]}}, manager);
    EXPECT_THAT(manager.calls, ElementsAre("reserve 0 0", "terrestrial 0/2 0"));
    EXPECT_EQ(visible[2].m_lodRecords[0].m_deliveredPoints, recorded);
}

} // namespace
