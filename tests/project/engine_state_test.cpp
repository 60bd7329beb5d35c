/*
 * Checks the defaults and the small pieces of state that an engine keeps for its host: viewport
 * colour, limit box filter, open files and reattach entries. Each test starts from a bare state,
 * or a bare configer, and alternates changes with queries. The limit box filter is cached, so a
 * changed box shows after a reset.
 */
#include <tests/project/fixtures.h>
#include <vistrane/project/point_lookup.h>
#include <vistrane/project/project_configer.h>
#include <vistrane/scene/limit_box.h>

#include <fstream>

namespace {

TEST(EngineState, GivesNeutralAnswersForWhatTheHostHasNotSet) {
    BareState state;
    state.cancelPointLoading(true);
    state.finishPointLoading();
    EXPECT_EQ(state.getPointLoadingProgress(), 0);
    EXPECT_EQ(state.getActiveCamera(), nullptr);
    EXPECT_EQ(state.getVantrelTransformation(), nullptr);
    EXPECT_TRUE(state.getExpandedBoundingBox().isEmpty());
    EXPECT_EQ(state.getPointCloudProject()->getExpectedDrawCount(10), 0u);

    // Filled with ones, so that the check below shows that failing picks still clear their
    // results.
    VqVector3d hit(1, 1, 1), origin(1, 1, 1), direction(1, 1, 1);
    EXPECT_FALSE(state.getWorldCoordFromPickWithGlobalTransform(0, 0, 1, hit));
    EXPECT_FALSE(state.getWorldCoordFromPickWithGlobalTransform(0, 0, 1, 1.0, hit));
    EXPECT_FALSE(state.intersectWithGlobalTransform(0, 0, hit, origin, direction, 1));
    EXPECT_THAT((std::array{hit, origin, direction}), Each(VqVector3d()));
    EXPECT_EQ(ScreenCoordConverter::convertScreenCoord2WorldCoord(0, 0, &state, hit, 3), pointNotFound);
}

TEST(EngineState, ShowsTheCustomColourOnlyWhileItIsActive) {
    BareState state;
    const ViewportColor red({1, 0, 0, 1});
    state.setCustomViewportColor(red);
    EXPECT_EQ(state.getViewportColor(), ViewportColor::getDefaultLegacy());
    state.activateViewportColor(ViewportColorProvider::ColorId::Custom);
    EXPECT_EQ(state.getViewportColor(), red);
}

TEST(EngineState, CachesTheLimitBoxAsABoxOrAsPlanes) {
    BareState state;
    const VqLimitBoxFilter* filter = state.getLimitBoxInGlobalCoordinates();
    ASSERT_TRUE(filter->built && filter->box && !filter->planes);
    EXPECT_EQ(*filter->box, VqBox({-5, -5, 0}, {5, 5, 5}));

    // Turned by 45 degrees, a box with edges of 2 reaches 1.41 along x but just 1 along the
    // diagonal. So (1.3, 0) is inside and (0.9, 0.9), 1.27 away, is outside; without the turn both
    // answers would be the other way round.
    state.getActiveLimitBox()->fromBounds(VqOrientedBoundingBox(VqTransform(VqRotationMatrix({0, 0, 45})), {2, 2, 2}));
    // Still the old filter, because nothing has reset the cache since the box changed.
    EXPECT_TRUE(state.getLimitBoxInGlobalCoordinates()->box);
    state.resetLimitBoxFilter();
    filter = state.getLimitBoxInGlobalCoordinates();
    ASSERT_TRUE(filter->built && filter->planes && !filter->box);
    EXPECT_EQ(filter->checkPoint({1.3, 0, 0}), FilterResult::Inside);
    EXPECT_EQ(filter->checkPoint({0.9, 0.9, 0}), FilterResult::Outside);

    state.resetLimitBoxFilter();
    state.getActiveLimitBox()->clear();
    EXPECT_FALSE(state.getLimitBoxInGlobalCoordinates()->built);
    state.m_activeLimitBox.reset();
    EXPECT_FALSE(state.getLimitBoxInGlobalCoordinates()->built);
}

TEST(EngineState, HoldsOnlyFilesThatItCouldOpen) {
    BareState state;
    const ScratchFolder folder;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the file is opened.
    std::ofstream(folder / "there") << "bytes";
    EXPECT_TRUE(state.openFileStream(L"id", (folder / "there").wstring()));
    EXPECT_TRUE(state.closeFileStream(L"another"));
    EXPECT_TRUE(state.isFileStreamOpen(L"id"));

    // A failed open under an id in use also gives up the stream held before.
    EXPECT_FALSE(state.openFileStream(L"id", (folder / "missing").wstring()));
    EXPECT_FALSE(state.isFileStreamOpen(L"id"));

    state.openFileStream(L"id", (folder / "there").wstring());
    EXPECT_TRUE(state.closeFileStream(L"id"));
    EXPECT_FALSE(state.isFileStreamOpen(L"id"));
}

TEST(ProjectConfiger, KeepsReattachInformationInOrderUntilCleared) {
    ProjectConfiger configer;
    // Key 7 goes in before 3, so a container sorted by key would fail the order check. The copy
    // must keep its entries when the original is cleared.
    configer.addReattachInfo(7, L"b");
    configer.addReattachInfo(3, L"a");
    const ProjectConfiger copy = configer;
    configer.clear();
    EXPECT_THAT(configer.getReattachInformation(), IsEmpty());
    EXPECT_THAT(copy.getReattachInformation(), ElementsAre(Pair(7, L"b"), Pair(3, L"a")));
}

} // namespace
