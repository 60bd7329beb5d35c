/*
 * Runs worker threads through start, stop and join, first with a small gated worker and then with
 * the point loader of a test host. Several loader tests hold a mutex that the loading pass needs,
 * so the pass stands at a known place while frames, a cancel or a project change run against it.
 * Others let two threads run freely and check a count or the final state.
 */
#include <support/failing_allocation.h>
#include <tests/project/fixtures.h>
#include <vistrane/platform/filters/select_filter.h>

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Status = PointCloudRequests::Status;

/// Each pass waits to be let go.
struct GatedWorker : WorkerThread {
    // The pass calls doTask of this class and uses its gate, so it has to end here: both are gone
    // when the base destructor runs.
    ~GatedWorker() override { StopAndWait(); }
    void doTask() override {
        gate.lock();
        gate.unlock();
        // A pass that joins its own worker must get straight back; waiting for its own end would
        // hang it.
        Join();
        sawStop = stopFlag();
        ++passes;
    }

    std::mutex gate;
    bool sawStop = false;
    int passes = 0; ///< Not atomic: two passes at once are a race that the sanitizer reports.
};

TEST(WorkerThreads, RunFromStartOnAndARefusedStartKeepsAPendingStop) {
    GatedWorker worker;
    // With the gate shut before Start, the pass cannot end early, so the checks up to the unlock
    // do not depend on timing.
    worker.gate.lock();
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop();
    EXPECT_FALSE(worker.Start());
    worker.gate.unlock();
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.sawStop);

    // A start that succeeds clears the old stop request. Two passes in total also show that the
    // refused start was not run later.
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_FALSE(worker.sawStop);
    EXPECT_EQ(worker.passes, 2);
}

TEST(WorkerThreads, AnswerFalseWhereThereIsNoMemoryForTheThreadAndStartLaterOn) {
    GatedWorker worker;
    {
        const support::FailingAllocation noRoomForItsTask(0);
        EXPECT_FALSE(worker.Start());
        EXPECT_TRUE(noRoomForItsTask.hasFailed());
    }
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(worker.passes, 1);
}

TEST(WorkerThreads, RunExactlyOnePassForEachStartThatSucceeds) {
    GatedWorker worker;
    const auto hammer = [&] {
        int started = 0;
        for (int round = 0; round < 300; ++round) {
            // The second call is refused while a pass of either thread still runs. Each true
            // counts as 1 and must be matched by exactly one pass.
            started += worker.Start() + worker.Start();
            round % 3 == 0 ? worker.StopAndWait() : worker.Stop();
        }
        return started;
    };
    auto other = std::async(std::launch::async, hammer);
    const int started = hammer() + other.get();
    worker.Join();
    EXPECT_EQ(worker.passes, started);
}

TEST(LoadingThreads, TakeTheMostDemandingScanFirstAndStopBetweenBlocks) {
    HostWithFixedView host;
    const auto& worker = dynamic_cast<PointCloudRequests&>(host.worker());
    const VoxelTreeRunTime& sparse = host.addScan(randomPoints(100, fourBlocks));
    const VoxelTreeRunTime& dense = host.addScan(randomPoints(1000, fourBlocks));
    std::ranges::reverse(host.cull());
    {
        const std::scoped_lock holdUp(dense.getVoxelContainerAt(2)->getBufferMutex());
        host.startLoading();
        while (!dense.getVoxelContainerAt(1)->isComplete(LodRecord::maxLevel))
            std::this_thread::yield();
        // Must return while block 2 is still locked. Waiting for the pass here could deadlock,
        // because the pass may itself be waiting for that lock.
        host.cancelPointLoading(false);
    }
    host.finishPointLoading();
    EXPECT_GT(dense.getVoxelContainerAt(0)->getLoadedPointCount(), 0u);
    EXPECT_EQ(dense.getVoxelContainerAt(3)->getLoadedPointCount(), 0u);
    EXPECT_EQ(sparse.getAllocatedMemory(), 0u);
    EXPECT_EQ(worker.GetStatus(), Status::NoPassFinished);
    // Four blocks in each of two scans make eight. Blocks 0 and 1 give 2 / 8 = 0.25; a loader
    // already waiting at the lock when the cancel comes still finishes block 2, which gives 3 / 8
    // = 0.375.
    EXPECT_THAT(host.getPointLoadingProgress(), AnyOf(0.25, 0.375));

    host.runFrame();
    EXPECT_EQ(worker.GetStatus(), Status::PassFinished);
    EXPECT_EQ(host.getPointLoadingProgress(), 1);
    EXPECT_EQ(host.project().voxelLoadProgress(host.fixed, host.visible()), 1);
}

TEST(LoadingThreads, HoldUpNoFrameWhileTheyWaitForTheDisk) {
    Host host;
    VoxelTreeRunTime& scan = host.addScan(randomPoints(4000, fourBlocks));
    scan.getVoxelContainerAt(1)->loadLevel(2, nullptr, true);
    host.lookAtEverything();
    std::unique_lock slowDisk(scan.getVoxelContainerAt(1)->getDiskMutex());
    host.cull();
    ASSERT_TRUE(host.startLoading());
    // Once one of the four blocks is done, the loader is held at block 1, so progress stays at 1 /
    // 4 during the frames.
    while (host.getPointLoadingProgress() == 0)
        std::this_thread::yield();

    auto frames = std::async(std::launch::async, [&] {
        for (int frame = 0; frame < 20; ++frame) {
            host.cull();
            EXPECT_FALSE(host.startLoading());
            host.deliver();
            EXPECT_TRUE(host.project().findClosestPoint(host.view(), host.visible(), {}, nullptr));
            EXPECT_EQ(host.project().voxelLoadProgress(host.view(), host.visible()), 0.25);
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(frames.wait_for(60s), std::future_status::ready);
    // Unlocked by hand because the future is destroyed before the lock and waits for its thread: a
    // frame stuck on this mutex would otherwise never end.
    slowDisk.unlock();
}

TEST(LoadingThreads, AreStoppedBeforeAnyPartOfTheEngineStateGoes) {
    struct Watcher : WorkerThread {
        Watcher(const VqEngineState& state, bool& whole) : state(state), whole(whole) {}
        void doTask() override {
            // The pass lasts until it is asked to stop. This class never asks, so the destruction
            // of the state has to.
            while (!stopFlag())
                std::this_thread::yield();
            whole = state.getPointSelectionManager() && state.getPointCloudProject();
        }
        const VqEngineState& state;
        bool& whole;
    };
    bool wholeUntilStopped = false;
    {
        BareState state;
        state.m_pointLoadingWorker = std::make_unique<Watcher>(state, wholeUntilStopped);
        ASSERT_TRUE(state.m_pointLoadingWorker->Start());
    }
    EXPECT_TRUE(wholeUntilStopped);
}

TEST(LoadingThreads, DoNotUndoACropThatTheHostMakesMeanwhile) {
    constexpr int rounds = 20'000;
    std::vector<EditState> blocks(rounds);
    std::atomic<int> arrivals = 0;
    const auto inStep = [&](auto change) {
        for (int round = 0; round < rounds; ++round) {
            ++arrivals;
            // Both threads meet before they touch a block: round 0 goes on at 2 arrivals, round 1
            // at 4. The limit on spins keeps a thread that is not scheduled from holding up the
            // other for long.
            for (int spins = 0; arrivals < 2 * (round + 1) && spins < 1000; ++spins) {
            }
            change(blocks[round]);
        }
    };
    std::thread loader(inStep, [](EditState& block) { block.setInternalClipFlag(ClipFlag::PartlyClipped); });
    inStep([](EditState& block) { block.setExternalClipFlag(ClipFlag::Clipped); });
    loader.join();
    EXPECT_EQ(std::ranges::count(blocks, ClipFlag::Clipped, &EditState::getClipFlag), rounds);
}

TEST(LoadingThreads, ShareTheBlocksWithCullingDrawingAndPickingUnderASmallBudget) {
    MovedScans host(Graphics::Offscreen, 2000);
    PointCloudProject& project = host.project();
    project.setMaximumMemory(10'000);
    project.setAmountOfMemoryToBeFreed(1);
    const VqBoxSpatialFilter speck(VqBox(project.getBoundingBox().getCenter(), 1e-3));
    const auto points = PointCloudProject::POINTCLOUD_SELECTION_LEVEL::Point;
    Random random;
    for (int frame = 0; frame < 40; ++frame) {
        host.lookAround(random, 5);
        const std::vector<ScanContainerID>& visible = host.cull();
        host.startLoading();
        host.viewport().setPointCloudDisplayType(frame % 3 ? alViewport::DisplayRgb : alViewport::DisplaySegments);
        host.deliver();
        project.getIntersection(speck, points, visible, 0);
        project.getIntersectionWithSelection(VqSelectFilter(speck), points, visible, 0);
        project.findClosestPoint(host.view(), visible, {}, nullptr);
        std::vector<IntersectionPixelInformation> hits;
        project.getIntersection(host.view(), 80, 60, 40, 30, visible, &hits, true);
        for (const IntersectionPixelInformation& hit : hits)
            ASSERT_TRUE(VqBox(project.getBoundingBox()).expand(1e-6).contains(hit.m_position));
        host.draw();
        // The argument alternates as well: 0 in frames 0, 10, 20 and 30, and 1 in frames 5, 15, 25
        // and 35.
        if (frame % 5 == 0)
            host.cancelPointLoading(frame % 2);
        if (frame % 7 == 0)
            project.freeAllCache(false);
    }
    host.runFrame();
    EXPECT_EQ(project.voxelLoadProgress(host.view(), host.visible()), 1);
}

TEST(LoadingThreads, SurviveUnloadingAndDestructionWhileBlocksAreLoading) {
    for (int round = 0; round < 6; ++round) {
        HostWithFixedView host;
        // Both kinds of scan meet both endings: rounds 0 (lidar) and 3 (not) unload the project,
        // while the other four destroy the host straight away.
        host.addScan(randomPoints(5000, fourBlocks), {.lidar = round % 2 == 0, .blockSize = 0.512});
        host.cull();
        host.startLoading();
        while (host.getPointLoadingProgress() == 0)
            std::this_thread::yield();
        if (round % 3 == 0) {
            host.project().unloadProject();
            EXPECT_FALSE(host.worker().IsRunning());
            ASSERT_TRUE(host.worker().Start()) << "with requests that name nothing any more";
        }
    }
}

TEST(LoadingThreads, AreWaitedForByWhateverChangesWhatTheyRead) {
    using HostPointer = std::unique_ptr<HostWithFixedView>;
    const std::function<void(HostPointer&)> changes[] = {
        [](HostPointer& host) { host.reset(); },
        [](HostPointer& host) { host->project().unloadProject(); },
        [](HostPointer& host) {
            host->project().setGeoReference({1, 2, 3});
        },
        [](HostPointer& host) {
            host->project().setToGlobalFromWorldTransform(VqTransform::translation({1, 2, 3}));
        },
        [](HostPointer& host) { host->project().setTargetCoordinateSystem(L"EPSG:3740", true); },
        [](HostPointer& host) { host->addScan(randomPoints(10, oneBlock)); },
        [](HostPointer& host) {
            // Fetched before the removal, after which index 0 no longer names it. It is deleted as
            // the lambda ends, so the loader must be done with it by then.
            const std::unique_ptr<VoxelTreeRunTime> scan(host->project().getScanAt(0));
            host->project().removeScan(0);
        },
    };
    for (const auto& change : changes) {
        auto host = std::make_unique<HostWithFixedView>();
        host->addScan(randomPoints(400, fourBlocks), {.lidar = true, .coordinateSystem = "EPSG:2993"});
        host->runFrame();
        host->project().freeAllCache(false);
        // Stalls the pass, so a change that waits for it is still unfinished after 30 ms. The
        // unlock below is explicit because the first change destroys the host, and this mutex with
        // it.
        std::unique_lock holdUp(host->requestMutex());
        ASSERT_TRUE(host->worker().Start());

        auto changed = std::async(std::launch::async, [&] { change(host); });
        EXPECT_EQ(changed.wait_for(30ms), std::future_status::timeout) << "change " << &change - changes;
        holdUp.unlock();
        changed.get();
        EXPECT_FALSE(host && host->worker().IsRunning());
    }
}

} // namespace
