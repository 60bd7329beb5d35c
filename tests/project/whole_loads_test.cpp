#include <support/failing_allocation.h>
#include <support/require.h>
#include <tests/project/deletions_fixture.h>
#include <vistrane/platform/threads/parallel.h>

#include <mutex>
#include <new>

namespace {

/// The kinds of load: terrestrial, LiDAR reprojected into another coordinate system, and that while the viewport shows
/// segments, which reloads every point rather than only the missing ones.
struct Kind {
    bool lidar;
    bool segments;
};

/// One block of a scan in which a box is deleted, drawn from where the whole scan is seen.
struct OneBlockScene : DeletionScene {
    static constexpr std::array<int, 3> counts{30, 30, 8};

    explicit OneBlockScene(Kind kind) : DeletionScene(counts, 0.125, Graphics::Offscreen) {
        if (!kind.lidar) {
            scan = &add();
        } else {
            scan = &add({.lidar = true, .translation = {193853, 258755, 123}, .coordinateSystem = "EPSG:2993"});
            require(project.setTargetCoordinateSystem(L"EPSG:3740", true) == VqCode::Success, "no reprojection");
            host.setBoundingBoxExpansionSize(2);
            project.updateActiveLimitBox();
        }
        require(scan->getVoxelContainerList().size() == 1, "one block");
        if (kind.segments)
            host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments);
        host.lookAtEverything();
        host.setDetail(1e-4f);
        deleteBox(kind.lidar ? doomed.getTranslated({494121.357, 4877417.392, 123}) : doomed);
    }

    VoxelContainer& block() const { return *scan->getVoxelContainerAt(0); }

    /// A third of the block, across it.
    const VqBox doomed{{1.3, -1, -1}, {2.5, 5, 5}};
    VoxelTreeRunTime* scan = nullptr;
};

/// What drawing and a rebuild can see of a block: the bytes of its published points, and how many it holds.
struct Loaded {
    std::vector<std::byte> published;
    std::size_t held = 0;

    Loaded() = default;
    explicit Loaded(const VoxelContainer& block) {
        const std::scoped_lock lock(block.getBufferMutex());
        block.visitPoints([&](auto points) {
            held = points.size();
            const auto bytes = std::as_bytes(points.first(std::min<std::size_t>(block.getLoadedPointCount(), held)));
            published.assign(bytes.begin(), bytes.end());
        });
    }
    bool operator==(const Loaded&) const = default;
};

struct Shown {
    std::vector<Rgba> picture;
    std::uint64_t drawn = 0;
    bool operator==(const Shown&) const = default;
};

/// What the user gets after a load that failed at one allocation, once the worker has asked again.
struct Outcome {
    bool failed = false;
    Loaded loaded;
    Shown shown;
    decltype(asMultiset(std::vector<ScanPoint>())) kept; ///< By a rebuild.
};

struct WholeLoads : TestWithParam<Kind> {
    /// The level that the block has before the load that fails, which is of its finest level.
    static constexpr int levelBefore = 3;

    static Shown shownBy(const Host::DrawStats& stats, Host& host) {
        return {host.colours().pixels, stats.m_pointsDrawn};
    }

    /// Expects that the failed load left the block, and what drawing shows of it, as they were.
    static Outcome loadFailing(long failing) {
        OneBlockScene scene(GetParam());
        VoxelContainer& block = scene.block();
        scene.host.cull();
        EXPECT_TRUE(block.loadLevel(levelBefore, nullptr, true));
        const Loaded loadedBefore(block);
        const Shown shownBefore = shownBy(scene.host.draw(), scene.host);

        Outcome outcome;
        {
            const ParallelismLimit oneThread(1);
            const FailingAllocation fault(failing);
            try {
                block.loadLevel(block.getLevelCount() - 1, nullptr, true);
            } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): the worker ends its pass so
            }
            outcome.failed = fault.hasFailed();
        }
        if (outcome.failed) {
            EXPECT_EQ(block.getLoadedLevel(), levelBefore) << "allocation " << failing;
            EXPECT_TRUE(Loaded(block) == loadedBefore) << "allocation " << failing;
            EXPECT_TRUE(shownBy(scene.host.draw(), scene.host) == shownBefore) << "allocation " << failing;
        }

        outcome.shown = shownBy(scene.host.runFrame(), scene.host);
        outcome.loaded = Loaded(block);
        EXPECT_TRUE(scene.project.shrinkDeletedPoints(false, nullptr)) << "allocation " << failing;
        outcome.kept = DeletionScene::stored(*scene.scan);
        return outcome;
    }
};

INSTANTIATE_TEST_SUITE_P(EveryKind, WholeLoads, Values(Kind{false, false}, Kind{true, false}, Kind{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.lidar ? "Reprojected" : "Terrestrial") +
                                    (info.param.segments ? "Segments" : "");
                         });

TEST_P(WholeLoads, AFailedLoadLeavesTheBlockAsItWasAndTheNextOneShowsAndKeepsWhatACleanOneDoes) {
    const Outcome clean = loadFailing(-1);
    ASSERT_FALSE(clean.failed);
    ASSERT_GT(std::ranges::count_if(clean.shown.picture, [](const Rgba& pixel) { return pixel != Rgba{}; }), 100);
    ASSERT_LT(clean.kept.size(), clean.loaded.held) << "the rebuild removes the deleted points";
    if (!GetParam().lidar) {
        const OneBlockScene scene(GetParam());
        ASSERT_EQ(clean.kept, scene.without(scene.doomed));
    }

    long failing = 0;
    for (;; ++failing) {
        const Outcome outcome = loadFailing(failing);
        EXPECT_TRUE(outcome.loaded == clean.loaded) << "allocation " << failing;
        EXPECT_TRUE(outcome.shown == clean.shown) << "allocation " << failing;
        EXPECT_EQ(outcome.kept.size(), clean.kept.size()) << "allocation " << failing;
        EXPECT_TRUE(outcome.kept == clean.kept) << "allocation " << failing;
        if (!outcome.failed || HasFailure())
            break;
    }
    EXPECT_GT(failing, 5) << "the load allocates";
}

} // namespace
