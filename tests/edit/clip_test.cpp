/*
 * Compares the clip state of the loaded points with what the tools' own point tests say. A test
 * pushes clip nodes made from tools, reads a 0 or 1 for each loaded point and pops the nodes
 * again. States are compared by index, so the same blocks have to be loaded at both readings.
 */
#include <tests/edit/edit_scene.h>
#include <vistrane/filter/multi_spatial_filter.h>

#include <algorithm>

namespace edit_test {
namespace {

using testing::Each;

class Clipping : public testing::Test, public Scene {
protected:
    Clipping() { addTwoScans(); }

    void push(const PointClipNode& node) {
        clips().addClipNode(node);
        clips().applyBackClipNodeEffect(project());
    }
    // A clip flag does not tell which node set it, so after a removal the remaining list has to be
    // applied as a whole. For push the last node is enough, because nodes add up.
    void pop() {
        clips().popBackClipNode();
        clips().applyClipNodeListEffect(project());
    }
    std::vector<int> clipped() { return each(&PointState::clipped); }
};

TEST_F(Clipping, AStackClipsWhatBruteForceSaysAndEachPopRestores) {
    loadEverything();
    // Made before any clipping, so that their own point tests can serve as the oracle.
    support::Random random;
    std::vector<Tool> tools;
    for (int i = 0; i < 3; ++i) {
        for (const Kind kind : {Kind::Rectangle, Kind::Lasso, Kind::Plane}) {
            tools.push_back(tool(kind, random.pointIn(VqBox({2, 2, 0}, {7, 7, 2})), i == 0 ? 4 : 1.5));
            tools.back()->setSelectionType(kind == Kind::Lasso);
        }
    }

    std::vector<std::vector<int>> history{clipped()};
    const std::vector<PointState> all = points();
    for (int i = 0; i < 3; ++i) {
        const bool clipOutside = i == 0;
        const alPointSelect &first = *tools[3 * i], &removed = *tools[3 * i + 1], &last = *tools[3 * i + 2];
        std::vector<int> expected = history.back();
        // Volumes count in order: the lasso, of selection type 1, cuts from the rectangle, and the
        // plane after it adds again even inside the lasso. A point in rectangle and lasso but not
        // in the plane is thus outside the node, which clips it in round 0 and leaves it as it was
        // in rounds 1 and 2.
        for (std::size_t p = 0; p < all.size(); ++p)
            expected[p] |= ((holds(first, all[p]) && !holds(removed, all[p])) || holds(last, all[p])) != clipOutside;
        push(clipNode({&first, &removed, &last}, clipOutside));
        ASSERT_GT(differences(expected, history.back()), 0u);
        ASSERT_EQ(differences(clipped(), expected), 0u) << "node " << i;
        history.push_back(expected);
    }
    clips().reApplyClipNodeListEffectToPoint(project());
    // The history holds one state more than there are nodes, so its back fits the nodes still
    // present in each round.
    for (; !clips().isEmpty(); history.pop_back(), pop())
        ASSERT_EQ(differences(clipped(), history.back()), 0u);
    EXPECT_THAT(clipped(), Each(0));
}

TEST_F(Clipping, BlocksLoadedUnderAWhollyClippedScanComeBackWithIt) {
    push(clipNode({wholeProject().get()}, false));
    loadEverything();
    EXPECT_THAT(clipped(), Each(1));
    pop();
    EXPECT_THAT(clipped(), Each(0));
}

TEST_F(Clipping, AToolNeverSelectsWhatWasClippedWhenItWasMade) {
    loadEverything();
    push(clipNode({tool(Kind::Lasso, {4, 4, 1}, 3).get()}, true));
    const std::vector<int> shown = each([](const PointState& point) { return !point.clipped; });
    // Has to be made while the clip is in force: the tool covers the whole project, but once the
    // clip is gone it must still spare the points hidden now.
    const Tool all = wholeProject();
    pop();
    commit(*all, DELETION_LAYER);
    apply();
    EXPECT_EQ(differences(each([](const PointState& point) { return point.region == DELETION_LAYER; }), shown), 0u);
}

TEST_F(Clipping, AnOctreeVolumeFollowsTheGeoReference) {
    loadEverything();
    push(clipNode({tool(Kind::Octree, {4, 4, 1}, 3).get()}, false));
    const std::vector<int> expected = clipped();
    ASSERT_TRUE(isMixed(expected));
    setFrames({3, 2, 1});
    // The volumes have to follow the new frames before the list is applied, or the cells would be
    // tested at their old place.
    editing().updateSelectionVolumes(worldToGlobal());
    clips().applyClipNodeListEffect(project());
    EXPECT_EQ(differences(clipped(), expected), 0u);
}

TEST_F(Clipping, TheTemporarySelectionAddsToWhatIsClipped) {
    loadEverything();
    const Tool selection = tool(Kind::Sphere, {4, 4, 1}, 3);
    temp().addSelectionNode(*selection, Flag::Union);
    apply();
    for (const bool clipSelected : {true, false}) {
        // 4.2005 runs through both scans. 99 lies beyond them, so there everything is clipped
        // beforehand and the selection may not free a point.
        for (const double clippedUpTo : {4.2005, 99.0}) {
            push(clipNode({leftOf(clippedUpTo).get()}, false));
            const auto expected = each([&](const PointState& point) {
                return point.position.x < clippedUpTo || holds(*selection, point) == clipSelected;
            });
            clips().changeTempFlagToClip(project(), clipSelected);
            EXPECT_EQ(differences(clipped(), expected), 0u);
            pop();
        }
    }
}

TEST_F(Clipping, ANodeGoesWithItsLastVolume) {
    const Tool a = leftOf(2), b = leftOf(3);
    clips().addClipNode(clipNode({a.get(), b.get()}, true));
    clips().setImpMultiFilter(clips().getImpMultiFilter());
    EXPECT_EQ(clips().removeSpatialFilterFromClip(VqUUID()), VqCode::Failure);
    // The node holds two volumes: removing the first leaves the node, removing the second takes
    // the node with it.
    for (const int nodesLeft : {1, 0}) {
        const VqUUID& id = clips().getBackClipNode()->getSpatialFilters().front().id;
        EXPECT_EQ(clips().removeSpatialFilterFromClip(id), VqCode::Success);
        EXPECT_EQ(clips().getClipNodeNum(), nodesLeft);
    }
    EXPECT_EQ(clips().getBackClipNode(), nullptr);
}

TEST(ClipNode, DropsAVolumeWithoutLimitPlanes) {
    const std::vector<VqSharedPtr<GeometryVolumeFilter>> volumes(2, makeShared<MultiPlaneFilter>());
    const PointClipNode node(volumes, {makeShared<MultiPlaneFilter>()}, true, nullptr, 0, {});
    EXPECT_EQ(node.getSpatialFilters().size(), 1u);
}

} // namespace
} // namespace edit_test
