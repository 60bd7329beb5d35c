/*
 * Checks the selection tools one by one and in groups: what they answer for points, boxes and
 * scans, and how they behave when moved, copied, listed for scans or left without a volume.
 * Expected answers come from plain geometry or from asking a tool point by point, and are compared
 * with what a pass over the loaded scene selects, clips or deletes. Checks that a result is mixed
 * keep an empty or complete selection from passing by accident. Screen tools depend on the camera,
 * so the view is set before they are built.
 */
#include <support/outline.h>
#include <tests/edit/edit_scene.h>
#include <vistrane/edit/tools/overlap.h>
#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/scene/face.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/editing_elements.h>

#include <algorithm>
#include <cmath>

namespace edit_test {
namespace {

using enum FilterResult;
using support::encloses;
using support::Outline;

class Tools : public testing::Test, public Scene {
protected:
    Tools() {
        addTwoScans(400);
        loadEverything();
    }

    /// A fan of triangles from the first corner, which sees all the others.
    static std::vector<alRenderTriangle> fanOf(const Outline& polygon) {
        // A polygon of n corners gives n - 2 triangles, so it needs at least three. Triangle i
        // joins corners 0, i + 1 and i + 2: the eight-cornered star gives six, the last from
        // corners 0, 6 and 7.
        std::vector<alRenderTriangle> fan(polygon.size() - 2);
        for (std::size_t i = 0; i < fan.size(); ++i) {
            int vertex = 0;
            for (const VqVector2d& corner : {polygon[0], polygon[i + 1], polygon[i + 2]})
                fan[i].getVertexAt(vertex++)->position = {corner.x, corner.y, 0};
        }
        return fan;
    }

    Tool rectangle(const Outline& corners) {
        auto tool = onAllScans(std::make_unique<alRectanglePointSelect>(this));
        // The count 2 fits exactly four corners, for which fanOf() gives two triangles. The
        // temporary vector lives until the call returns.
        tool->setFromTriangleList(this, fanOf(corners).data(), 2);
        return tool;
    }

    Tool lasso(const Outline& outline) {
        // Kept in a named vector that is not resized below, because triangles holds pointers into
        // it.
        std::vector<alRenderTriangle> fan = fanOf(outline);
        std::vector<alRenderTriangle*> triangles;
        for (alRenderTriangle& triangle : fan)
            triangles.push_back(&triangle);
        auto tool = onAllScans(std::make_unique<alLassoPointSelect>(this));
        tool->setFromTriangleList(this, triangles);
        return tool;
    }

    /// The pixel of a point, counted from the top left.
    VqVector2d pixelOf(const VqVector3d& point) {
        const VqVector3d device = camera().getModelViewProjectionWithGlobalTransform().transformPoint(point);
        // Device coordinates run from -1 to 1 with y upward, so y is flipped: device y = 1 is row
        // 0, and y = -1 is the camera height.
        return {(device.x + 1) / 2 * camera().getCameraWidth(), (1 - device.y) / 2 * camera().getCameraHeight()};
    }
};

TEST_F(Tools, RectangleAndLassoSelectWhatTheirOutlineEnclosesOnScreen) {
    const Outline oblong{{70, 55}, {125, 55}, {125, 90}, {70, 90}};
    const Outline star{{100, 75}, {60, 70}, {88, 62}, {98, 35}, {110, 64}, {141, 78}, {108, 86}, {95, 110}};
    for (const bool orthographic : {false, true}) {
        camera().setOrtho(orthographic);
        lookAtEverything();
        for (const Outline* outline : {&oblong, &star}) {
            SCOPED_TRACE(testing::Message() << "orthographic " << orthographic << ", corners " << outline->size());
            temp().clear();
            temp().addSelectionNode(*(outline == &oblong ? rectangle(oblong) : lasso(star)), Flag::Union);
            apply();
            const auto expected = each([&](const PointState& p) { return encloses(*outline, pixelOf(p.position)); });
            EXPECT_TRUE(isMixed(expected));
            EXPECT_EQ(differences(each(&PointState::selected), expected), 0u);
        }
    }
}

TEST_F(Tools, BoxAnswersHoldForEveryPointAlsoAfterAnOffset) {
    support::Random random;
    const VqTransform offset(VqRotationMatrix(VqVector3d(0, 0, 25)), {2, -2, 0});
    for (const Kind kind : savedKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Tool before = tool(kind, {4, 4, 1}, 3);
        const Tool after(before->copy());
        // This random offset must leave no trace: the answers below are those of the second offset
        // alone, so an offset replaces the one before instead of adding to it.
        ASSERT_TRUE(after->updateSelectionVolumesByOffset(random.pose(5)));
        ASSERT_TRUE(after->updateSelectionVolumesByOffset(offset));
        int decided = 0;
        for (int i = 0; i < 200; ++i) {
            const VqBox box(random.pointIn(project().getBoundingBox()), 0.3);
            const VqVector3d point = random.pointIn(box);
            const FilterResult answer = after->checkPoint(point, nullptr, false);
            ASSERT_EQ(answer, before->checkPoint(offset.getInverse() * point, nullptr, false));
            // The point lies in the box, so a box answer of Inside or Outside has to match the
            // point's, and Intersects is allowed with either. Counting Inside answers keeps a tool
            // that always says Intersects from passing.
            ASSERT_THAT(after->checkVoxelContainer(box, nullptr), testing::AnyOf(answer, Intersects));
            decided += after->checkScan(box, nullptr) == Inside;
        }
        EXPECT_GT(decided, 0);
    }
}

TEST_F(Tools, ATransformedCopyHoldsTheMovedVolume) {
    const VqTransform move = VqTransform::translation({1.5, -1, 0});
    for (const Kind kind : savedKinds) {
        const Tool source = tool(kind, {4, 4, 1}, 2);
        const OwnedFilter<> moved(source->getTransformed(move));
        // The Multi kind gives no transformed copy, hence null for that kind alone. For the
        // others, asking the copy at the moved point must equal asking the source at the original
        // one.
        ASSERT_EQ(moved == nullptr, kind == Kind::Multi);
        if (moved) {
            const auto there = [&](const PointState& p) {
                return moved->checkPoint(move * p.position, p.block, true) == Inside;
            };
            const auto here = [&](const PointState& p) {
                return source->checkPoint(p.position, p.block, true) == Inside;
            };
            EXPECT_EQ(differences(each(there), each(here)), 0u) << static_cast<int>(kind);
        }
    }
}

TEST_F(Tools, AClipNodeFromAMovedOctreeToolClipsWhatTheToolSelects) {
    const Tool octree = tool(Kind::Octree, {4, 4, 1}, 3);
    const std::vector<int> unmoved = heldBy(*octree);
    const VqTransform move(VqRotationMatrix(VqVector3d(0, 0, 25)), {2, -2, 0});
    ASSERT_TRUE(octree->updateSelectionVolumesByOffset(move * worldToGlobal()));
    const std::vector<int> selected = heldBy(*octree);
    ASSERT_TRUE(isMixed(selected));
    // If the move changed nothing, a clip node built from the unmoved volume would pass unnoticed.
    ASSERT_GT(differences(selected, unmoved), 0u);

    clips().addClipNode(clipNode({octree.get()}, false));
    clips().applyBackClipNodeEffect(project());
    EXPECT_EQ(differences(each(&PointState::clipped), selected), 0u);
}

TEST_F(Tools, SelectOnlyListedVisibleScansWithinTheirOwnLimitBox) {
    getActiveLimitBox()->fromBounds(VqBox({0, -9, -9}, {4.0005, 20, 9}));
    alSphereSelect all(this, 0, {{{4, 4, 1}, 50}});
    project().updateActiveLimitBox();
    EXPECT_THAT(heldBy(all), testing::Each(0));

    // With no scan listed the tool selected nothing, however large its ball. Listing scan 0 twice
    // counts once, so with the hidden scan 1 there are two affected files, while points come from
    // scan 0 alone.
    all.addTree(&scan(0));
    all.addTree(&scan(0));
    all.addTree(&scan(1));
    all.setPointCloudEditTreeVisibility(&scan(1), false);
    EXPECT_EQ(all.getAffectedFiles().size(), 2u);
    const auto expected =
        each([&](const PointState& p) { return p.block->getTree() == &scan(0) && p.position.x < 4.0005; });
    EXPECT_EQ(differences(heldBy(all), expected), 0u);
    EXPECT_FALSE(all.pointInLimitBox({5, 4, 1}));
    // With true as the last argument the limit box is left out, so a point beyond x = 4.0005 is
    // still Inside the ball.
    EXPECT_EQ(all.checkPoint({5, 4, 1}, nullptr, true), Inside);
}

TEST_F(Tools, KnowAScanByItsIdAndNeverFollowADestroyedOne) {
    auto gone = std::make_unique<VoxelTreeRunTime>(this);
    const std::wstring id = gone->getId();
    alSphereSelect ball(this, 0, {{{4, 4, 1}, 50}});
    ball.addTree(gone.get());
    addRegions(1);
    commit(ball, 1);

    // The address stays and the id changes, so the tool must stop knowing the scan. Once the scan
    // is destroyed its pointer must not be followed, and a new object with the old id is known
    // again.
    gone->setId(L"another scan at the same address");
    EXPECT_FALSE(ball.treeInTreeList(gone.get()));
    gone.reset();
    EXPECT_FALSE(ball.treeInTreeList(&scan(0)));
    EXPECT_EQ(regions().getAllRelatedLayersByScanId(id).size(), 1u);
    VoxelTreeRunTime reopened(this);
    reopened.setId(id);
    EXPECT_TRUE(ball.treeInTreeList(&reopened));
}

TEST_F(Tools, WithoutAVolumeAnswerBoxesAsTheyDoPoints) {
    const auto check = [&](alPointSelect&& tool, FilterResult expected) {
        SCOPED_TRACE(VqString(tool.getSelectionName()).utf8());
        const VqBox box(VqVector3d(4, 4, 1), 0.2);
        // A point and a box around it must get the same answer. Without a volume, plane,
        // multi-plane and octree tools answer Inside, while a rectangle or lasso answers Outside.
        EXPECT_EQ(tool.checkPoint(box.getCenter(), nullptr, false), expected);
        EXPECT_EQ(tool.checkScan(box, nullptr), expected);
        EXPECT_EQ(tool.intersects(box), expected == Inside);
        EXPECT_FALSE(tool.intersects(nullptr));
        EXPECT_FALSE(tool.updateSelectionVolumesByOffset({}));
        EXPECT_FALSE(tool.updateVolumes(this));
        EXPECT_NE(OwnedFilter<>(tool.getTransformed({})), nullptr);
        CvqpImpFilter element;
        tool.onSave(&element);
    };
    check(alRectanglePointSelect(this), Outside);
    check(alLassoPointSelect(), Outside);
    check(alPlaneSelect(this), Inside);
    check(MultiPlaneSelect(), Inside);
    check(OctreeSelect(this), Inside);
}

TEST_F(Tools, OverlapIsRuledOutOnlyForToolsThatShareNoPoint) {
    std::vector<Tool> tools;
    // These tools share a centre, so each pair of them, a tool with itself included, has points in
    // common and must not be ruled out.
    for (const Kind kind : savedKinds)
        tools.push_back(tool(kind, {4, 4, 1}, 2.5));
    tools.push_back(tool(Kind::Plane, {4, 4, 1}, 9));
    tools.push_back(tool(Kind::Unassigned, {}, 0));
    for (const Tool& a : tools)
        for (const Tool& b : tools)
            EXPECT_TRUE(mayOverlap(*a, *b)) << VqString(a->getSelectionName() + b->getSelectionName()).utf8();

    lookAtEverything({0, 0, -1});
    const Tool corner = rectangle({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    for (const Kind kind : {Kind::Rectangle, Kind::Lasso, Kind::MultiPlane, Kind::Octree})
        EXPECT_FALSE(mayOverlap(*tool(kind, {8, 0, 1}, 0.5), *corner)) << static_cast<int>(kind);
}

// The tool answers "outside" for every box, and its tree asks the points, so that a pass selects what the points say.
TEST_F(Tools, TheUnassignedToolTakesThePointsOfUnlistedScansInAPassAsItsTreeDoes) {
    // Listing scan 0 leaves the points of scan 1 for this tool to take.
    UnassignedPointSelect others(this);
    others.addTree(&scan(0));
    EXPECT_EQ(others.checkScan(scan(1).getTransformedBounds(), &scan(1)), Outside);
    EXPECT_EQ(others.checkPoint({}, nullptr, false), Outside);
    GeometryVolumeFilter* volume = nullptr;
    EXPECT_EQ(GeometryVolumeFilterFactory::generateGeoVolFilter(others, GeoVolumeType::Add, volume), VqCode::Failure);

    const Tool ball = tool(Kind::Sphere, {4, 4, 1}, 2);
    const Tool hole = tool(Kind::Sphere, {4, 4, 1}, 1);
    const auto group = std::make_unique<MultiPointSelect>(this, 0, std::vector<alPointSelect*>{&others, hole.get()});
    const std::vector<std::pair<const alPointSelect*, Flag>> selections[] = {
        {{&others, Flag::Union}},
        {{ball.get(), Flag::Union}, {&others, Flag::Union}},
        {{&others, Flag::Union}, {hole.get(), Flag::Subtraction}},
        {{group.get(), Flag::Union}},
    };
    for (const auto& selection : selections) {
        temp().clear();
        for (const auto& [added, flag] : selection)
            temp().addSelectionNode(*added, flag);
        ASSERT_EQ(temp().getImpOperationTree()->getTools().size(), selection.size());
        apply();
        const std::vector<int> selected = each(&PointState::selected);
        EXPECT_EQ(selected, heldBy(*temp().getImpOperationTree()));
        EXPECT_TRUE(isMixed(selected));
    }
}

TEST_F(Tools, LaterMembersOfAGroupOverrideEarlierOnes) {
    const Tool adds = tool(Kind::Rectangle, {4, 4, 1}, 3);
    const Tool removes = tool(Kind::Rectangle, {4, 4, 1}, 2);
    const Tool crosses = tool(Kind::Rectangle, {5, 4, 1}, 1);
    // Type 1 makes a member remove instead of add. The box around (4, 4) lies within adds and
    // removes, while the edge of crosses at x = 4 cuts it. Adding then removing gives Outside,
    // removing then adding gives Inside, and a remover that cuts the box after an adder gives
    // Intersects.
    removes->setSelectionType(1);
    crosses->setSelectionType(1);
    const VqBox box(VqVector3d(4, 4, 1), 0.2);
    const std::pair<std::vector<alPointSelect*>, FilterResult> cases[] = {
        {{}, Outside},
        {{crosses.get()}, Outside},
        {{adds.get(), removes.get()}, Outside},
        {{removes.get(), adds.get()}, Inside},
        {{adds.get(), crosses.get()}, Intersects},
        {{adds.get(), removes.get(), adds.get()}, Inside},
    };
    for (const auto& [members, expected] : cases) {
        MultiPointSelect group;
        group = MultiPointSelect(this, 0, members);
        EXPECT_EQ(group.checkScan(box, &scan(0)), expected) << members.size();
        EXPECT_EQ(group.isBoundDefinitelyInside(box, &scan(0)), expected == Inside) << members.size();
    }
}

TEST_F(Tools, AGroupTakesNothingOfAScanThatIsHiddenInIt) {
    for (const double upTo : {5.0005, 99.0}) {
        // The tool from leftOf() is gone once this statement ends, so the group has to hold its
        // own copy. The second bound takes in what the first round deleted, so nothing needs
        // undoing between rounds.
        MultiPointSelect group(this, 0, {leftOf(upTo).get()});
        group.setPointCloudEditTreeVisibility(&scan(1), false);
        commit(group, DELETION_LAYER);
        apply();
        const auto expected =
            each([&](const PointState& p) { return p.block->getTree() == &scan(0) && p.position.x < upTo; });
        EXPECT_EQ(differences(each([](const PointState& p) { return p.region == DELETION_LAYER; }), expected), 0u);
        EXPECT_EQ(group.checkScan(scan(1).getTransformedBounds(), &scan(1)), Outside);
    }
}

TEST_F(Tools, AThicknessSetAfterAnOffsetSurvivesTheNext) {
    const Tool slab = tool(Kind::Plane, {4, 4, 1}, 2);
    auto& plane = static_cast<alPlaneSelect&>(*slab);
    temp().addSelectionNode(MultiPointSelect(this, 0, {slab.get()}), Flag::Union);
    // The selection holds its own copy of the slab, so plane itself is not moved. The copy is
    // moved, thinned to 0.25 and brought back by an empty offset. If that last offset started from
    // the volume as first built, the slab would return with thickness 2 and hold more points than
    // plane.
    editing().updateSelectionVolumes(VqTransform::translation({10, 20, 0}));
    temp().updatePlaneSelection(0.25);
    editing().updateSelectionVolumes({});
    plane.setPlaneThickness(0.25);
    EXPECT_TRUE(isMixed(heldBy(plane)));
    EXPECT_EQ(differences(heldBy(*temp().getImpOperationTree()), heldBy(plane)), 0u);
}

} // namespace
} // namespace edit_test
