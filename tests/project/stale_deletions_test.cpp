// The layer values of scans, blocks and points can lag behind the deletion region. The files must not follow them.

#include <tests/project/deletions_fixture.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/filter/geometry_volume_factory.h>

namespace {

using Options = alPointSelectionManager::SelectionEffectOptions;

// The wide y and z ranges leave x alone to decide which points a box takes.
VqBox between(double fromX, double toX) {
    return {{fromX, -1, -1}, {toX, 5, 5}};
}

// Six blocks end at the multiples of 4.096.
const VqBox doomed = between(-1, 5.85);       // The first block and a part of the second.
// It shares x from 3.85 to 5.85 with doomed, and that strip must stay deleted when this deletion
// is taken back.
const VqBox regretted = between(3.85, 18.85); // The second to the fourth, and parts of their neighbours.
// It shares nothing with doomed, so clipping first leaves doomed no points to take, but it does
// share x from 13.85 to 18.85 with regretted.
const VqBox unclipped = between(13.85, 99);   // Begins within the fourth.

struct SixBlocks : DeletionScene {
    SixBlocks() : DeletionScene({48, 2, 2}) {}

    void clipAllBut(const VqBox& box) {
        const auto tool = select(box);
        // The factory hands its filter back through this raw pointer, and the shared pointer in
        // the clip node then takes ownership.
        GeometryVolumeFilter* volume = nullptr;
        GeometryVolumeFilterFactory::generateGeoVolFilter(*tool, GeoVolumeType::Add, volume);
        PointClipManager& clips = *host.editing().getPointClipManager();
        clips.addClipNode({{VqSharedPtr<GeometryVolumeFilter>(volume)},
                           {makeShared<MultiPlaneFilter>(*tool->getLimitBoxeFilter())},
                           true,
                           nullptr,
                           0,
                           {}});
        clips.applyClipNodeListEffect(project);
    }

    // An empty box stands for no erased points. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    void expectErases(const VqBox& box) {
        ASSERT_TRUE(project.shrinkDeletedPoints(false, nullptr));
        EXPECT_TRUE(stored(*project.getScanAt(0)) == without(box));
    }
    // Unlike expectErases, this expects the points to remain and only their delete flags to
    // differ.
    void expectFlags(const VqBox& box) {
        ASSERT_TRUE(project.updatePersistentDeleteFlags());
        EXPECT_TRUE(stored(*project.getScanAt(0)) == flaggedIn(box));
    }
};

// One way in which a host may drive the edits. The options in afterUndo reach applyEdits only when
// the deletion is taken back; the earlier steps do not use them.
struct Habits {
    const char* name;
    bool layerCache;
    Options afterUndo;

    // PrintToStringParamName builds the test names from this output, so a name must be unique and
    // hold only letters, digits and underscores.
    friend std::ostream& operator<<(std::ostream& stream, const Habits& habits) { return stream << habits.name; }
};

class EditsInAnyOrder : public TestWithParam<Habits> {
protected:
    /// Load, Unload, Clip, delete for Good, delete by Mistake, take that Back.
    static void perform(char step, SixBlocks& scene) {
        switch (step) {
        case 'L':
            return scene.host.loadEverything();
        case 'U':
            return scene.project.getScanAt(0)->clearCache();
        case 'C':
            return scene.clipAllBut(unclipped);
        case 'G':
            return scene.deleteBox(doomed);
        case 'M':
            return scene.deleteBox(regretted);
        default:
            // This pops the newest deletion, so in every order the mistake has to come after the
            // good deletion and before this step.
            scene.deletion().popSelectionNode();
            return scene.applyEdits(GetParam().afterUndo);
        }
    }

    // Runs five orders of edits with four ways of loading, which makes 20 fresh scenes for each
    // set of habits. The member pointer selects whether flags or erased points are checked at the
    // end.
    static void forEachOrder(void (SixBlocks::*expectRemoves)(const VqBox&)) {
        bool lidar = false;
        for (const std::string edits : {"GMB", "CGMB", "GCMB", "GMCB", "GMBC"}) {
            // For "GMB" these are "GMB", "LGMB", "LGMBU" and "GLMB": never loaded, loaded before,
            // loaded and then dropped, and loaded after the first edit.
            for (const std::string& steps :
                 {edits, 'L' + edits, 'L' + edits + 'U', edits[0] + ('L' + edits.substr(1))}) {
                SCOPED_TRACE(steps);
                SixBlocks scene;
                VoxelTreeRunTime& scan = scene.add({.lidar = lidar});
                // The cache has to exist before the first step if it is to take part in the edits.
                if (GetParam().layerCache)
                    scan.initializeVoxelLayerCache({});
                for (const char step : steps)
                    perform(step, scene);
                // A tool takes nothing that was clipped when it was made.
                (scene.*expectRemoves)(edits[0] == 'C' ? VqBox() : doomed);
            }
            // Terrestrial and LiDAR scans take turns by order of edits, so the four ways of
            // loading one order share a kind.
            lidar = !lidar;
        }
    }
};

TEST_P(EditsInAnyOrder, OnlyWhatIsStillDeletedIsFlagged) {
    forEachOrder(&SixBlocks::expectFlags);
}

TEST_P(EditsInAnyOrder, OnlyWhatIsStillDeletedIsErased) {
    forEachOrder(&SixBlocks::expectErases);
}

INSTANTIATE_TEST_SUITE_P(StaleDeletions, EditsInAnyOrder,
                         Values(Habits{"WholePass", false, {true, true, true, true}},
                                Habits{"WholePassWithCache", true, {true, true, true, true}},
                                Habits{"NoPass", false, {}}, Habits{"NoPassWithCache", true, {}},
                                Habits{"PassSkipsTheDeleted", false, {false, true, true, true}},
                                Habits{"PassKeepsTheCache", true, {true, true, true, false}}),
                         PrintToStringParamName());

// Being a scene itself, the fixture lets a test call add, deleteBox and the expectations directly.
struct StaleDeletions : Test, SixBlocks {};

TEST_F(StaleDeletions, NoWayOfTakingADeletionBackLeavesItToBeWritten) {
    // These ways go through the manager, through its tree or around both, and none is followed by
    // applyEdits. The scan therefore still carries the deleted region when the files are written.
    const std::function<void(SixBlocks&)> ways[] = {
        [](SixBlocks& scene) { scene.deletion().popSelectionNode(); },
        [](SixBlocks& scene) { scene.host.editing().clearAllSelectionsAndLayers(true); },
        [](SixBlocks& scene) { scene.deletion().getImpOperationTree()->popNode(); },
        [](SixBlocks& scene) { scene.deletion().setImpOperationTree({}); },
        [](SixBlocks& scene) { scene.deletion() = PointDeletionManager(); },
        [](SixBlocks& scene) {
            // A copy is needed because the merge changes the very tree it would otherwise read
            // from. Subtracting the tree from itself leaves nothing deleted.
            const OperationTree same = *std::as_const(scene.deletion()).getImpOperationTree();
            scene.deletion().mergeSelectionNode(same, TreeOperation::Subtraction);
        }};
    for (const auto& takeBack : ways) {
        // The distance from the start of the array is the index of the way, which a failure then
        // reports.
        SCOPED_TRACE(&takeBack - ways);
        SixBlocks scene;
        VoxelTreeRunTime& scan = scene.add();
        scene.host.loadEverything();
        // The box spans all six blocks, so the whole scan gets the deleted region. That makes the
        // most tempting stale value: trusting it would drop the scan entirely.
        scene.deleteBox(between(-1, 99));
        ASSERT_EQ(scan.validRegion(), deletedRegion);
        takeBack(scene);

        bool allRemoved = false;
        // With nothing left in the deletion, the stale region must not count as something to
        // remove.
        EXPECT_EQ(scan.removeDeletedPoints(allRemoved, false), VqInternalCode::NothingToRemove);
        EXPECT_TRUE(scan.getVoxelContainerAt(0)->writeToDisk());
        scene.expectFlags({});
        // Writing the block under a stale region must not cost it its levels of detail.
        EXPECT_GT(scan.getVoxelContainerAt(0)->getLevelCount(), 1);
    }
}

TEST_F(StaleDeletions, ALayerCacheFromAnotherSessionDeletesNothing) {
    VoxelTreeRunTime& scan = add();
    const std::wstring cachePath = scan.getMirrorBallTextureFilePath();
    scan.initializeVoxelLayerCache({});
    // Marks every point of the scan as deleted, so that the saved cache contradicts the deletion
    // made later.
    for (VoxelContainer* block : scan.getVoxelContainerList())
        for (int index = 0; index < block->getPointCount(); ++index)
            block->setPointLayerInfo(index, deletedRegion);
    unsigned checksum = 0;
    ASSERT_TRUE(scan.saveVoxelLayerCache(cachePath, checksum));

    deleteBox(doomed);
    // The equal checksum shows that the cache was really taken in, without which the flags below
    // would prove nothing.
    ASSERT_EQ(scan.loadVoxelLayerCache(cachePath, {}), checksum);
    expectFlags(doomed);
}

TEST_F(StaleDeletions, ALightWeightProjectErasesWhatWasDeleted) {
    project.setLightWeight(true);
    add();
    deleteBox(doomed);
    deleteBox(regretted);
    host.loadEverything();
    // No pass follows, so the loaded points still carry the layer values of both deletions when
    // the scan is rewritten.
    deletion().popSelectionNode();
    expectErases(doomed);
}

TEST_F(StaleDeletions, ADeletionThatWasClippedBeforeAnyPassIsErased) {
    add();
    // Only the node is added, without a pass, and the tool was made before the clipping. It thus
    // holds its points below x = 13.85 too, and these must be erased although they are clipped by
    // the time the pass runs.
    host.editing().addSelectionNode(select(regretted).get(), TreeOperation::Union, DELETION_LAYER, nullptr);
    clipAllBut(unclipped); // The order in which a host restores a saved state.
    applyEdits();
    expectErases(regretted);
}

TEST_F(StaleDeletions, PointsThatAreStillShownAreSpared) {
    add();
    host.loadEverything();
    deleteBox(doomed);
    // Without applyEdits this deletion is in the tree but has not reached the loaded points, so
    // only doomed may be erased.
    host.editing().addSelectionNode(select(regretted).get(), TreeOperation::Union, DELETION_LAYER, nullptr);
    expectErases(doomed);
}

TEST_F(StaleDeletions, PointsDeletedDirectlyCountWhileNothingWasTakenBack) {
    add();
    host.loadEverything();
    // The box goes into the temporary selection instead of a node on the deletion layer. The pass
    // has to come before changeTempFlagToRegionId, which turns the points selected by then into
    // deleted ones.
    host.editing().getPointTempSelectionManager()->addSelectionNode(*select(doomed), TreeOperation::Union);
    applyEdits();
    host.editing().changeTempFlagToRegionId(project, DELETION_LAYER);
    expectFlags(doomed);
}

} // namespace
