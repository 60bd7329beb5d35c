/*
 * Drives scenes through commits, undos, locks, clips and cache drops, and compares the state of
 * their points with an answer worked out more simply. The randomized tests keep a plain array
 * beside the scene and put both through the same edits. Most fixed tests start from loaded scans
 * with three regions and state the expected region as a function of a point's x. Commits change
 * the region trees and an apply pass carries them to the points, so the order of commit, apply and
 * check matters.
 */
#include <tests/edit/edit_scene.h>
#include <vistrane/platform/services/region_config.h>
#include <vistrane/scene/limit_box.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <set>

namespace edit_test {
namespace {

using testing::Each;

/// Edits a scene at random, and keeps beside it what each point's region must be, in the plainest way.
class RandomEditor {
public:
    static constexpr int regionCount = 4;

    // The scene's points must still be in region 0 and undeleted, because the model starts them
    // there. Their order becomes the order of expected(). m_model is sized from the member
    // m_points, which is declared before it, and not from the moved-from argument.
    RandomEditor(Scene& scene, std::vector<PointState> points, unsigned seed)
        : m_scene(scene), m_points(std::move(points)), m_random(seed), m_model(m_points.size()) {
        scene.addRegions(regionCount);
    }

    void step() {
        // Choices 0 and 1 toggle a lock or visibility, 2 and 3 undo, 4 deletes, 5 commits to
        // MAX_LAYERS and the rest commit to the drawn region. With an empty history 2 and 3 fall
        // through to that last case, so undo() always has a commit to take back.
        const int choice = m_random.integer(0, 9);
        alLayer& region = m_scene.region(m_random.integer(1, regionCount));
        if (choice == 0)
            region.setLayerLocked(!region.isLayerLocked());
        else if (choice == 1)
            region.setLayerVisible(!region.getLayerVisible());
        else if (choice <= 3 && !m_history.empty())
            undo();
        else
            commit(choice == 4 ? DELETION_LAYER : choice == 5 ? MAX_LAYERS : region.getLayerIndex());
    }

    std::vector<int> expected() const {
        std::vector<int> regions;
        for (const Point& point : m_model)
            regions.push_back(point.deleted ? DELETION_LAYER : point.region);
        return regions;
    }

private:
    struct Point {
        int region = 0;
        bool deleted = false;
    };
    struct Commit {
        Tool tool;
        int target;
        std::vector<Point> before;
        std::vector<bool> takeable{};
    };

    void commit(int target) {
        Commit& commit = m_history.emplace_back(Commit{m_scene.randomTool(m_random), target, m_model});
        // Recorded before the scene is touched, and for region 0 too, since points outside the
        // numbered regions can be taken as well.
        for (int value = 0; value <= regionCount; ++value)
            commit.takeable.push_back(!m_scene.region(value).isLayerLocked() &&
                                      m_scene.region(value).getLayerVisible());
        m_scene.commit(*commit.tool, target);
        for (std::size_t i = 0; i < m_model.size(); ++i) {
            // The lookup uses the region the point has before this commit. With region 2 locked, a
            // held point in 2 stays, while a held point in 0 moves to target 3.
            if (holds(*commit.tool, m_points[i]) && commit.takeable[m_model[i].region]) {
                // A target above regionCount, such as MAX_LAYERS, leaves the point in region 0.
                // The deletion flag is only ever added to here, so a later commit to a region does
                // not bring a deleted point back.
                m_model[i].region = target <= regionCount ? target : 0;
                m_model[i].deleted |= target == DELETION_LAYER;
            }
        }
    }

    void undo() {
        const Commit& commit = m_history.back();
        // Locks may have changed since the commit, so the takeable set of that time is put back
        // first. A region that was hidden then returns visible but locked, which makes it just as
        // untakeable. Region 0 is left out because step() never locks or hides it.
        for (int value = 1; value <= regionCount; ++value) {
            m_scene.region(value).setLayerVisible(true);
            m_scene.region(value).setLayerLocked(!commit.takeable[value]);
        }
        m_scene.undo(*commit.tool, commit.target);
        m_model = commit.before;
        // Popped last, because commit refers to this entry.
        m_history.pop_back();
    }

    Scene& m_scene;
    std::vector<PointState> m_points;
    support::Random m_random;
    std::vector<Point> m_model;
    std::vector<Commit> m_history;
};

/// The two low bits of the seed switch the layer cache and the narrowing of regions.
class RandomEditing : public testing::TestWithParam<unsigned> {
protected:
    RandomEditing() {
        scene.addTwoScans(300);
        if (GetParam() & 1)
            scene.useLayerCaches();
        VqRegionConfig::setRefineROILayersEnabled(GetParam() & 2);
    }
    // The switch is static and outlives the scene, so it is turned off again for whichever test
    // runs next.
    ~RandomEditing() override { VqRegionConfig::setRefineROILayersEnabled(false); }

    Scene scene;
};

TEST_P(RandomEditing, GivesEveryPointTheRegionOfAPlainModel) {
    scene.loadEverything();
    RandomEditor editor(scene, scene.points(), GetParam());
    for (int step = 0; step < 24; ++step) {
        editor.step();
        scene.apply();
        ASSERT_EQ(differences(scene.each(&PointState::region), editor.expected()), 0u) << "step " << step;
    }
}

TEST_P(RandomEditing, GivesStreamedAndReloadedPointsTheSameRegions) {
    scene.loadEverything();
    RandomEditor editor(scene, scene.points(), GetParam() + 100);
    for (int round = 0; round < 3; ++round) {
        // Each round drops the loaded points and brings them back level by level, with an edit
        // after each load. Points of level 0 live through five edits, while those of level 4
        // arrive after four and must catch up on loading.
        scene.project().freeAllCache(false);
        for (int level = 0; level < 5; ++level) {
            scene.loadLevel(level);
            editor.step();
            scene.apply();
        }
        scene.loadEverything();
        ASSERT_EQ(differences(scene.each(&PointState::region), editor.expected()), 0u) << "round " << round;
    }
}

// Seeds 0 to 11 run each of the four switch combinations three times. Seed 6, binary 110, narrows
// regions but uses no layer cache.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditing, testing::Range(0u, 12u));

void editEveryWay(Scene& scene) {
    scene.addRegions(2);
    scene.commit(*scene.tool(Kind::Lasso, {3, 3, 1}, 3), 1);
    scene.commit(*scene.tool(Kind::Plane, {5, 4, 1}, 2), 2);
    scene.commit(*scene.tool(Kind::Sphere, {4, 4, 1}, 1.5), DELETION_LAYER);
    scene.temp().addSelectionNode(*scene.tool(Kind::Rectangle, {5, 5, 1}, 3), Flag::Union);
    scene.temp().addSelectionNode(*scene.tool(Kind::Octree, {5, 5, 1}, 2), Flag::Subtraction);
    scene.apply();
    scene.clips().addClipNode(scene.clipNode({scene.tool(Kind::MultiPlane, {1, 6, 1}, 2.5).get()}, false));
    scene.clips().applyBackClipNodeEffect(scene.project());
}

/// What a user can see of a point.
int appearance(const PointState& point) {
    // A clipped point is -1 whatever its region. Otherwise region and selection share one number:
    // region 2 gives 4, or 5 when selected.
    return point.clipped ? -1 : point.region * 2 + point.selected;
}

TEST(StreamingThreads, EditingBeforeTheWorkerLoadsEqualsEditingAfterwards) {
    Scene loaded;
    loaded.addTwoScans();
    loaded.loadEverything();
    editEveryWay(loaded);
    const std::vector<int> expected = loaded.each(appearance);
    // Regions 0, 1, 2 and DELETION_LAYER, each selected or not, make eight values, and -1 for
    // clipped points is the ninth. Reaching nine shows that the edits produce every combination,
    // so the comparison below leaves none out.
    EXPECT_EQ(std::set(expected.begin(), expected.end()).size(), 9u);

    Scene streamed;
    streamed.addTwoScans();
    streamed.useLayerCaches();
    editEveryWay(streamed);
    streamed.lookAtEverything();
    for (const float pixels : {20.0f, 5.0f, 1.0f}) {
        streamed.setDetail(pixels);
        streamed.runFrame();
    }
    // Makes sure the frames themselves loaded something, before loadEverything() fills in the rest
    // and could hide that.
    EXPECT_FALSE(streamed.points().empty());
    streamed.loadEverything();
    EXPECT_EQ(differences(streamed.each(appearance), expected), 0u);
}

TEST(SelectionEffectsThreads, ABlockLargeEnoughToBeSplitAmongTasksIsCoveredOnce) {
    Scene scene;
    scene.addScan(support::randomPoints(40'000, VqBox({0, 0, 0}, {4, 4, 4})));
    scene.useLayerCaches();
    scene.addRegions(1);
    scene.loadLevel(3);
    const Tool ball = scene.tool(Kind::Sphere, {2, 2, 2}, 1.5);
    scene.commit(*ball, 1);
    scene.apply();
    scene.loadEverything();
    EXPECT_EQ(differences(scene.each(&PointState::region), scene.heldBy(*ball)), 0u);
}

class Editing : public testing::Test, public Scene {
protected:
    Editing() {
        addTwoScans();
        addRegions(3);
        loadEverything();
    }

    /// Compares each point's region with what `expected` makes of its x.
    template <class Expected>
    std::size_t wrongRegions(Expected expected) {
        return differences(each(&PointState::region),
                           each([&](const PointState& point) { return expected(point.position.x); }));
    }
    // Replaces the temporary selection: without clear() the union would add to the previous one.
    // The pass also carries earlier commits to the points.
    void select(const alPointSelect& tool) {
        temp().clear();
        temp().addSelectionNode(tool, Flag::Union);
        apply();
    }
};

// Borders that no point lies on.
constexpr double low = 2.5005, high = 5.5005;

TEST_F(Editing, AWholeScanRegionDoesNotBringDeletedPointsBack) {
    commit(*leftOf(low), DELETION_LAYER);
    commit(*wholeProject(), 2);
    apply();
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? DELETION_LAYER : 2; }), 0u);
    EXPECT_TRUE(region(1).getOperationTree()->isEmpty());
}

TEST_F(Editing, ALockedRegionWithAnIntersectionAtItsRootKeepsItsPoints) {
    region(1).addToLayer(leftOf(high).get(), Flag::Union);
    // The tree is now x < 5.5005 cut down to x < 2.5005. A point at x = 2 stays in the locked
    // region, while one at x = 4 fails the intersection and is deleted with the rest.
    region(1).addToLayer(leftOf(low).get(), Flag::Intersection);
    region(1).setLayerLocked(true);
    commit(*wholeProject(), DELETION_LAYER);
    apply();
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? 1 : DELETION_LAYER; }), 0u);
}

TEST_F(Editing, DeletedPointsAreOnlyRevisitedWhenAskedTo) {
    const Tool tool = leftOf(low);
    commit(*tool, DELETION_LAYER);
    commit(*tool, 1);
    apply();
    editing().clearDeletionSelections();
    // This pass does not set includeDeleted, so points marked as deleted keep the mark even though
    // the deletion selections are gone. The plain apply() below revisits them, and the earlier
    // commit to region 1 takes hold.
    editing().applySelectionEffect(project(), tool.get(), nullptr, {.applyLayers = true});
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? DELETION_LAYER : 0; }), 0u);
    apply();
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? 1 : 0; }), 0u);
}

TEST_F(Editing, ACachedValueWinsUntilItIsCleared) {
    useLayerCaches();
    commit(*leftOf(high), 1);
    apply();
    commit(*leftOf(high), 2);
    apply({.includeDeleted = true, .applyLayers = true});
    // The second commit is in the trees, but the pass did not ask to clear the layer cache, so
    // region 1 still shows. Contains asks for at least one such point, not for the whole left
    // side.
    EXPECT_THAT(each(&PointState::region), testing::Contains(1));
    editing().invalidateCachedLayer(project(), 1);
    apply({.includeDeleted = true, .applyLayers = true});
    EXPECT_EQ(wrongRegions([](double x) { return x < high ? 2 : 0; }), 0u);
}

TEST_F(Editing, AnUndoneDeletionDoesNotComeBackFromTheLayerCache) {
    useLayerCaches();
    const Tool tool = leftOf(high);
    select(*tool);
    commit(*tool, DELETION_LAYER);
    editing().changeTempFlagToRegionId(project(), DELETION_LAYER);
    undo(*tool, DELETION_LAYER);
    apply();

    // With the loaded points gone, their regions must be worked out afresh. A deletion left in the
    // layer cache would show up after the reload as DELETION_LAYER where 1 is expected.
    project().freeAllCache(false);
    commit(*tool, 1);
    apply({.applyLayers = true, .clearLayerCache = true});
    loadEverything();
    EXPECT_EQ(wrongRegions([](double x) { return x < high ? 1 : 0; }), 0u);
}

TEST_F(Editing, AnUndoneDeletionDoesNotStayBehindInClippedPoints) {
    useLayerCaches();
    const Tool deleted = leftOf(high);
    commit(*leftOf(low), 1);
    commit(*deleted, DELETION_LAYER);
    apply();
    // Clips the points with y above 3 once they already carry the deletion, so the undo has to
    // reach clipped points. One at x = 2, y = 5 returns to region 1, and one at x = 4, y = 5 to
    // region 0.
    clips().addClipNode(clipNode({box(VqBox({-20, 3, -20}, {20, 20, 20})).get()}, false));
    clips().applyBackClipNodeEffect(project());
    undo(*deleted, DELETION_LAYER);
    apply();
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? 1 : 0; }), 0u);
}

TEST_F(Editing, NoRegionBeyondTheSixtiethReachesAPoint) {
    addRegions(57);
    // The fixture's 3 regions and these 57 make 60, after which no usable number is left.
    EXPECT_EQ(regions().firstAvailableLayerIndex(), MAX_LAYERS);
    addRegions(130);
    region(61).addToLayer(wholeProject().get(), Flag::Union);
    region(189).addToLayer(leftOf(high).get(), Flag::Union); // 61 in seven bits
    regions().updateAllLayerIndices();
    EXPECT_EQ(region(60).getLayerIndex(), 60);
    commit(*leftOf(low), region(61).getLayerIndex());
    select(*wholeProject());
    editing().changeTempFlagToRegionId(project(), 189);
    editing().changeTempFlagToRegionId(project(), 256 + 61);
    editing().changeRegionId_Project(project(), 0, 189);
    EXPECT_THAT(each(&PointState::region), Each(0));
}

TEST_F(Editing, ClippedPointsAndThoseOutsideTheFilterKeepTheirState) {
    const Tool left = leftOf(high);
    clips().addClipNode(clipNode({leftOf(low).get()}, false));
    clips().applyBackClipNodeEffect(project());
    commit(*tool(Kind::Sphere, {4, 4, 1}, 4.5), 1);
    OperationTree ball = *region(1).getOperationTree();
    editing().applySelectionEffect(project(), left.get(), nullptr, everything);
    for (const PointState& point : points()) {
        // A block with a valid region flag carries one value for all its points, even those beyond
        // the filter, so it is checked just where it is clipped. Elsewhere region 1 needs an
        // unclipped point inside both filter and ball: x = 1 gives 0 by clipping, x = 6 gives 0 by
        // the filter.
        if (!point.block->isRegionFlagValid() || point.position.x < low) {
            ASSERT_EQ(point.region, !point.clipped && holds(*left, point) && holds(ball, point));
        }
    }
}

/// Counts the questions it is asked.
class CountingTool : public MultiPlaneSelect {
public:
    CountingTool(const MultiPlaneSelect& tool, std::atomic<int>& pointTests)
        : MultiPlaneSelect(tool), m_count(&pointTests) {}
    // Without this override a copy would be a plain MultiPlaneSelect, and the points it tests
    // would go uncounted.
    CountingTool* copy() const override { return new CountingTool(*this); }
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* block, bool skip) const override {
        ++*m_count;
        return MultiPlaneSelect::checkPoint(point, block, skip);
    }

private:
    std::atomic<int>* m_count;
};

TEST_F(Editing, OnlyPointsOfBlocksThatAToolCrossesAreTestedAgainstIt) {
    std::atomic<int> pointTests = 0;
    CountingTool counted(*leftOf(high), pointTests);
    commit(counted, 1);
    commit(*tool(Kind::Sphere, {0, 4, 1}, 2), 2);
    apply();
    // Marks points whose block straddles the plane at x = 5.5005. A block on one side can be
    // settled by its box, so the marked points, at one test each, are the most the pass may ask
    // about. The check for more than 0 shows that the counting copy was in use.
    const std::vector<int> crossed = each([](const PointState& point) {
        const VqBox& box = point.block->getTransformedSVOBound();
        return box.getMin().x < high && high < box.getMax().x;
    });
    EXPECT_GT(pointTests, 0);
    EXPECT_LE(pointTests, std::ranges::count(crossed, 1));
}

TEST_F(Editing, TheTemporarySelectionMovesOnlyTakeablePoints) {
    useLayerCaches();
    commit(*leftOf(high), 1);
    commit(*leftOf(low), 2);
    commit(*leftOf(1.0005), DELETION_LAYER);
    // Hidden after its points were committed, so they keep region 2 when the selection moves to 3.
    // Points at x = 4 leave region 1, points at x = 6 leave region 0, and points at x = 0.5 stay
    // deleted.
    region(2).setLayerVisible(false);
    select(*leftOf(7.0005));
    editing().changeTempFlagToRegionId(project(), 3);
    const auto expected = [](double x) { return x < 1.0005 ? DELETION_LAYER : x < low ? 2 : x < 7.0005 ? 3 : 0; };
    EXPECT_EQ(wrongRegions(expected), 0u);
    EXPECT_TRUE(isMixed(each(&PointState::selected)));
    editing().clearTempFlags(project());
    EXPECT_THAT(each(&PointState::selected), Each(0));

    // The trees know nothing of region 3: where blocks are mixed, the cache alone brings it back.
    const std::vector<int> mixed = each([](const PointState& point) { return !point.block->isRegionFlagValid(); });
    project().freeAllCache(false);
    loadEverything();
    const std::vector<PointState> reloaded = points();
    for (std::size_t i = 0; i < reloaded.size(); ++i) {
        if (mixed[i] && !reloaded[i].block->isRegionFlagValid()) {
            ASSERT_EQ(reloaded[i].region, expected(reloaded[i].position.x));
        }
    }
}

TEST_F(Editing, RenumberingMovesOneValueAndNeverTheDeleted) {
    commit(*leftOf(high), 1);
    commit(*leftOf(low), DELETION_LAYER);
    apply();
    editing().changeRegionId_Project(project(), 1, 2);
    editing().changeRegionId_Project(project(), DELETION_LAYER, 3);
    for (VoxelContainer* block : scan(0).getVoxelContainerList())
        editing().changeRegionId_Voxel(block, DELETION_LAYER, 3);
    EXPECT_EQ(wrongRegions([](double x) { return x < low ? DELETION_LAYER : x < high ? 2 : 0; }), 0u);
}

TEST_F(Editing, EveryFormForOneScanOrBlockChangesNothingForANullOne) {
    commit(*leftOf(high), 1);
    commit(*leftOf(1.0005), DELETION_LAYER);
    const Tool selection = leftOf(low);
    std::vector<alPointEditCloudSave> entries = selection->getAllPointCloudEditTrees();
    alPointEditCloudSave missing; // of a scan that was missing at load
    // The entry names no scan, so a null scan might be matched with it. Starting out visible, it
    // would show if the visibility form below switched it off.
    missing.visible = true;
    entries.push_back(missing);
    selection->setPointCloudEditTrees(entries);
    select(*selection);
    editing().computeTempSelectionStatistic(project());

    const auto state = [&] {
        std::vector<int> words = each([](const PointState& p) { return p.region << 2 | p.selected << 1 | p.clipped; });
        for (const VoxelTreeRunTime* scan : project().getAllScans()) {
            words.push_back(scan->getRegionWord());
            for (const VoxelContainer* block : scan->getVoxelContainerList())
                words.push_back(block->getRegionWord());
        }
        words.push_back(temp().getHasPointInTempSelection());
        words.push_back(temp().getHasOverlapWithExistingLayers());
        std::ranges::copy(temp().getOverlapLayerIndices(), std::back_inserter(words));
        for (const alPointEditCloudSave& entry : temp().getSelectionList().front()->getAllPointCloudEditTrees())
            words.push_back(entry.visible);
        return words;
    };
    const std::vector<int> before = state();
    ASSERT_TRUE(isMixed(each(&PointState::selected)));

    // The typed nulls choose between the scan and block overloads, which a bare nullptr could not
    // do.
    VoxelTreeRunTime* const none = nullptr;
    VoxelContainer* const noBlock = nullptr;
    alPointSelectionManager& manager = editing();
    const PointClipManager& stack = clips();
    const std::pair<const char*, std::function<void()>> forms[] = {
        {"apply", [&] { manager.applySelectionEffect(none, nullptr, nullptr, everything); }},
        {"push down", [&] { alPointSelectionManager::setScanRegionIndexInvalid(none); }},
        {"commit", [&] { manager.changeTempFlagToRegionId(none, 2); }},
        {"renumber", [&] { manager.changeRegionId_Scan(none, 1, 2); }},
        {"clear", [&] { manager.clearTempFlags(none); }},
        {"statistics", [&] { manager.collectTempSelectionInfo(none); }},
        {"visibility", [&] { temp().setPointCloudEditTreeVisibility(none, false); }},
        {"clip", [&] { stack.applyClipNodeListEffect(none); }},
        {"refine block", [&] { manager.refineSelectionEffectOnVoxelContainer(noBlock, 0); }},
        {"push down to points", [&] { alPointSelectionManager::setVoxelRegionIndexInvalid(noBlock); }},
        {"commit block", [&] { manager.changeTempFlagToRegionId(noBlock, 2); }},
        {"renumber block", [&] { manager.changeRegionId_Voxel(noBlock, 1, 2); }},
        {"clip block", [&] { stack.applyClipNodeListEffect(noBlock, true, 0); }},
        {"refine clip of block", [&] { stack.updateClipEffecOnVoxelContainer(noBlock, 0); }},
    };
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        form();
        EXPECT_EQ(state(), before);
    }
}

TEST_F(Editing, AScanWhoseBlocksAllTakeOneValueCarriesItItself) {
    // Hands the value of scan 0 down to its blocks, while scan 1 goes on carrying its own. The
    // renumbering then meets both forms: the blocks of scan 0 all take 2, which the scan can carry
    // again, and the locked value on scan 1 stays 0.
    alPointSelectionManager::setScanRegionIndexInvalid(&scan(0));
    region(0).setLayerLocked(true);
    editing().changeRegionId_Project(project(), 0, 2);
    EXPECT_EQ(scan(0).validRegion(), 2);
    EXPECT_EQ(scan(1).validRegion(), 0) << "a whole scan in a locked region stays";
}

TEST_F(Editing, StatisticsAgreeWhetherTheyAskTheToolsOrReadTheFlags) {
    commit(*leftOf(high), 1);
    commit(*leftOf(low), 2);
    commit(*leftOf(1.0005), DELETION_LAYER);
    region(2).setLayerLocked(true);

    // By x the points are deleted up to 1.0005, in locked region 2 up to 2.5005, in region 1 up to
    // 5.5005 and in region 0 beyond. hasPoint needs a takeable point, so the box up to 2.4
    // overlaps region 2 yet has none. hasOverlap needs an overlapped region that is takeable, here
    // region 1, as in the box from 3 to 5.
    const struct {
        VqBox selection;
        bool hasPoint;
        std::vector<int> overlapped;
        bool hasOverlap;
    } cases[] = {
        {VqBox({-9, -9, -9}, {0.9, 20, 9}), false, {}, false},
        {VqBox({-9, -9, -9}, {2.4, 20, 9}), false, {2}, false},
        {VqBox({-99, -99, -9}, {99, 99, 9}), true, {1, 2}, true}, // The whole scans, over stale bits in their blocks.
        {VqBox({6, -9, -9}, {20, 20, 9}), true, {}, false},
        {VqBox({3, -9, -9}, {5, 20, 9}), true, {1}, true},
    };
    for (const auto& expected : cases) {
        select(*box(expected.selection));
        for (const bool reuseFlags : {true, false}) {
            SCOPED_TRACE(testing::Message() << "up to " << expected.selection.getMax().x << ", reuse " << reuseFlags);
            VqRegionConfig::setReuseTempFlagEnabled(reuseFlags);
            // Plants an index that no case expects, so the computation must drop old results
            // before it adds its own.
            temp().addOverlayLayerIndices(3);
            EXPECT_TRUE(editing().computeTempSelectionStatistic(project()));
            EXPECT_EQ(temp().getHasPointInTempSelection(), expected.hasPoint);
            EXPECT_EQ(temp().getOverlapLayerIndices(), expected.overlapped);
            EXPECT_EQ(temp().getHasOverlapWithExistingLayers(), expected.hasOverlap);
        }
    }
}

TEST_F(Editing, ALayerValueThatNamesNoRegionIsPassedOver) {
    // The fixture has regions 1 to 3, so neither 40 nor 100 names one. The statistics must find no
    // takeable point, and the commit must leave both values as they are.
    scan(0).setRegionIndex(40);
    scan(1).setRegionIndex(100);
    temp().addSelectionNode(*leftOf(high), Flag::Union);
    apply({.applyTempSelection = true});
    editing().computeTempSelectionStatistic(project());
    EXPECT_FALSE(temp().getHasPointInTempSelection());
    editing().changeTempFlagToRegionId(project(), 1);
    EXPECT_THAT(each(&PointState::region), Each(testing::AnyOf(40, 100)));
}

TEST_F(Editing, ANewLimitBoxBoundsEveryToolOfTheTemporarySelection) {
    OperationTree nested;
    nested.addNode(*tool(Kind::Sphere, {2, 6, 1}, 2), Flag::Union);
    nested.addNode(*tool(Kind::Lasso, {3, 1, 1}, 3), Flag::Union);
    OperationTree selection;
    selection.addNode(*tool(Kind::Octree, {4, 4, 1}, 3), Flag::Union);
    // Merging gives the selection a tree inside a tree, so the new bounds have to reach the nested
    // sphere and lasso too.
    selection.mergeTree(nested, Flag::Union);
    temp().setImpOperationTree(selection);
    apply();

    alLimitBox limit(VqBox({low, -20, -20}, {20, 20, 20}));
    // No apply() follows, so this call has to bring the selected flags up to date itself. The
    // local selection tree stays unbounded, and the expected answer adds the limit by hand as x >
    // 2.5005.
    temp().updateWithLimitBoxChange(this, &limit);
    const auto expected = each([&](const PointState& p) { return holds(selection, p) && p.position.x > low; });
    EXPECT_TRUE(isMixed(expected));
    EXPECT_EQ(differences(each(&PointState::selected), expected), 0u);
    EXPECT_EQ(temp().getSelectionList().front()->getLayerIndex(), SELECTION_LAYER);
    EXPECT_EQ(temp().getSelectionList().back(), nullptr);
}

} // namespace
} // namespace edit_test
