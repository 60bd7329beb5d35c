#include <support/address_space.h>
#include <support/file_bytes.h>
#include <support/saved_state.h>
#include <tests/edit/edit_scene.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/filter/cylinder_spatial_filter.h>
#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/filter/sphere_spatial_filter.h>
#include <vistrane/geometry/allocation.h>
#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/editing_records.h>
#include <vistrane/state/selection_records.h>
#include <vistrane/voxel/bytes/compression.h>

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace edit_test {
namespace {

using testing::HasSubstr;

std::string save(Scene& scene) {
    CvqpPointCloudSegmentList element;
    scene.editing().onSave(&element);
    return support::toXml(element);
}

void load(Scene& scene, const std::string& xml) {
    auto record = support::readEditingState(xml);
    ASSERT_TRUE(record);
    scene.editing().onLoad(&*record, false, false);
    scene.editing().updateSelectionVolumes(scene.worldToGlobal());
}

/// A region for each kind of tool, made under a clip stack with each kind of volume, and a deletion.
void editWithEveryKind(Scene& scene, double size) {
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    const auto near = [&](Kind kind, double x, double y, double radius) {
        return scene.tool(kind, center + VqVector3d(x, y, 0) * size, radius * size);
    };
    const Tool hole = near(Kind::Lasso, 1, 1, 1);
    hole->setSelectionType(1);
    scene.clips().addClipNode(scene.clipNode({near(Kind::Rectangle, 0, 0, 3.3).get(), hole.get()}, true));
    scene.clips().addClipNode(
        scene.clipNode({near(Kind::Plane, 0, -1, 0.4).get(), near(Kind::MultiPlane, -1, 1, 0.6).get()}, false));

    scene.addRegions(std::size(savedKinds));
    int value = 0;
    for (const Kind kind : savedKinds)
        scene.region(++value).addToLayer(near(kind, 0, 0, 2.2).get(), Flag::Union);
    scene.commit(*near(Kind::Octree, 2, -2, 1.5), DELETION_LAYER);
}

/// Two scans of 250 points, loaded whole and edited with every kind of tool.
void openEditedWithEveryKind(Scene& scene) {
    scene.addTwoScans(250);
    scene.loadEverything();
    editWithEveryKind(scene, 1);
}

/// Which of the points each region holds, and the deletion region and the clip stack where they are in use.
std::vector<std::vector<int>> holdings(Scene& scene, const std::vector<PointState>& points) {
    std::vector<const EngineSpatialFilter*> filters;
    for (int value = 1; value <= scene.regions().getNumUserRegions(); ++value)
        filters.push_back(scene.region(value).getOperationTree());
    if (!scene.deletion().isEmpty())
        filters.push_back(scene.deletion().getImpOperationTree());
    if (!scene.clips().isEmpty())
        filters.push_back(scene.clips().getImpFilter());
    return heldByEach(filters, points);
}

std::vector<std::vector<int>> holdings(Scene& scene) {
    return holdings(scene, scene.points());
}

void expectSame(const std::vector<std::vector<int>>& actual, const std::vector<std::vector<int>>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(isMixed(expected[i])) << i;
        EXPECT_EQ(differences(actual[i], expected[i]), 0u) << i;
    }
}

/// Opens in `to` the files of the scans of `from`, in the same order.
void addTheScansOf(Scene& from, Scene& to) {
    for (const VoxelTreeRunTime* scan : from.project().getAllScans())
        to.addScan(toUtf8(scan->getFileName()));
}

/// Opens in `second` the scans of `first`, loads all their points, and reads there `xml`, saved from `first`.
void reopenInto(Scene& first, Scene& second, const std::string& xml) {
    addTheScansOf(first, second);
    second.loadEverything();
    load(second, xml);
}

/// The shape of a tree: how many tools it lists and how many nodes it is made of, each node that many places refer to
/// once. A node that stands for a part counts as part of what it refers to.
std::pair<std::size_t, std::size_t> shapeOf(const OperationTree& tree) {
    std::unordered_set<const OperationTreeNode*> nodes;
    std::vector<const OperationTreeNode*> pending{tree.getRootNode()};
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        while (node && node->getSharedPart())
            node = node->getSharedPart();
        if (!node || !nodes.insert(node).second)
            continue;
        pending.push_back(node->getLeftChild());
        pending.push_back(node->getRightChild());
    }
    return {tree.getTools().size(), nodes.size()};
}

/// The shapes of the trees of the regions and of deletion.
std::vector<std::pair<std::size_t, std::size_t>> shapes(Scene& scene) {
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (int value = 1; value <= scene.regions().getNumUserRegions(); ++value)
        all.push_back(shapeOf(*scene.region(value).getOperationTree()));
    all.push_back(shapeOf(*std::as_const(scene.deletion()).getImpOperationTree()));
    return all;
}

/// Loads `xml`, saved from `first`, into a second scene of the same scans, and expects it to hold what `first` held
/// and to save the same text again.
void expectSameAfterReloading(Scene& first, const std::string& xml, const std::vector<std::vector<int>>& expected) {
    Scene second;
    reopenInto(first, second, xml);
    expectSame(holdings(second), expected);
    EXPECT_TRUE(save(second) == xml);
}

/// Saves `first`, edited under frames away from the origin, reads the save back into a second scene of the same scans
/// under other frames, then moves the frames of `first`: each time, `held` must find what it found at first, and a save
/// must give the same text.
void expectSameUnderOtherFrames(
    Scene& first,
    const std::function<std::vector<std::vector<int>>(Scene&)>& held = [](Scene& scene) { return holdings(scene); }) {
    const auto expected = held(first);
    const std::string xml = save(first);

    Scene second;
    addTheScansOf(first, second);
    second.setFrames({-70, 40, 0});
    second.loadEverything();
    load(second, xml);
    expectSame(held(second), expected);
    EXPECT_TRUE(save(second) == xml);

    first.setFrames({3, 2, 1});
    first.editing().updateSelectionVolumes(first.worldToGlobal());
    expectSame(held(first), expected);
    EXPECT_TRUE(save(first) == xml);
}

TEST(SavedEditing, SelectsTheSamePointsUnderAnotherGeoReference) {
    Scene first;
    first.addTwoScans(250);
    first.setFrames({500, -300, 20}, VqTransform(VqRotationMatrix(VqVector3d(0, 0, 30)), {1, 2, 3}));
    first.loadEverything();
    editWithEveryKind(first, 1);
    first.region(2).setLayerName(L"Façade & \"roof\"");
    first.region(2).setLayerLocked(true);
    first.editing().getPointClassificationManager()->addClassifications({2, 6});
    first.editing().getPointClassificationManager()->setClassificationVisible(6, false);
    expectSameUnderOtherFrames(first);
}

/// The unassigned region takes commits like any other, so under frames away from the origin its tools have to be
/// placed as the others are, both when the frames move and when a save is read back.
TEST(SavedEditing, TheUnassignedRegionFollowsTheFrames) {
    Scene first;
    first.addTwoScans(250);
    first.setFrames({500, -300, 20}, VqTransform(VqRotationMatrix(VqVector3d(0, 0, 30)), {1, 2, 3}));
    first.loadEverything();
    const VqVector3d center = first.project().getBoundingBox().getCenter();
    first.commit(*first.tool(Kind::Sphere, center, 2.5), DEFAULT_LAYER);
    first.commit(*first.tool(Kind::MultiPlane, center + VqVector3d(1, -1, 0), 1.5), DEFAULT_LAYER);
    const auto unassigned = [](Scene& scene) {
        std::vector<std::vector<int>> held(1);
        for (const PointState& point : scene.points())
            held[0].push_back(holds(*scene.region(DEFAULT_LAYER).getOperationTree(), point));
        return held;
    };
    expectSameUnderOtherFrames(first, unassigned);
}

/// A world frame that flattens space, or one that holds a number that is not finite, is refused wherever it enters,
/// so the points, every tool and the saved state stay as they were. A frame that is only nearly flat is taken.
TEST(SavedEditing, AWorldFrameWithoutAnInverseOrAGeoReferenceThatIsNotFiniteIsRefusedAndChangesNothing) {
    const VqVector3d geoReference(500, -300, 20);
    const VqTransform turned(VqRotationMatrix(VqVector3d(0, 0, 30)), {1, 2, 3});
    Scene scene;
    scene.addTwoScans(250);
    scene.setFrames(geoReference, turned);
    scene.loadEverything();
    editWithEveryKind(scene, 1);
    const auto expected = holdings(scene);
    const std::string xml = save(scene);
    const auto positionsOf = [](Scene& scene) {
        std::vector<VqVector3d> positions;
        for (const PointState& point : scene.points())
            positions.push_back(point.position);
        return positions;
    };
    const auto positions = positionsOf(scene);

    const VqVector3d turn(4.875, 5.625, -0.34375);
    const VqTransform withoutInverse[] = {
        VqTransform(VqRotationMatrix(turn, VqVector3d(0.375, 0.5, 0)), {-0.1, 60, 0}),
        VqTransform(VqRotationMatrix(turn, VqVector3d(1e-200, 1e-200, 1e-200))),
        VqTransform(VqRotationMatrix(VqVector3d(), VqVector3d(1, 1e-320, 1))),
        VqTransform(VqRotationMatrix(), {0, NAN, 0}),
        VqTransform(VqRotationMatrix(turn, VqVector3d(1, INFINITY, 1))),
    };
    const auto expectAsItWas = [&] {
        EXPECT_TRUE(scene.getToGlobalFromWorldTransform() == turned && scene.getGeoReference() == geoReference);
        EXPECT_TRUE(scene.getWorldCoordInfo()->getGeoReference() == geoReference);
        EXPECT_TRUE(positionsOf(scene) == positions);
        expectSame(holdings(scene), expected);
        EXPECT_TRUE(save(scene) == xml);
    };
    for (const VqTransform& frame : withoutInverse) {
        EXPECT_FALSE(scene.setFrames({5, 6, 7}, frame));
        EXPECT_FALSE(scene.editing().updateSelectionVolumes(frame));
        expectAsItWas();
    }
    for (const VqVector3d& notFinite :
         {VqVector3d(NAN, 6, 7), VqVector3d(5, INFINITY, 7), VqVector3d(5, 6, -INFINITY)}) {
        EXPECT_FALSE(scene.getWorldCoordInfo()->setGeoReference(notFinite));
        EXPECT_FALSE(scene.project().setGeoReference(notFinite));
        EXPECT_FALSE(scene.setFrames(notFinite, turned));
        expectAsItWas();
    }

    const VqTransform squeezed(VqRotationMatrix(turn, VqVector3d(0.375, 0.5, 1e-3)), {-0.1, 60, 0});
    EXPECT_TRUE(scene.setFrames({5, 6, 7}, squeezed));
    EXPECT_TRUE(scene.editing().updateSelectionVolumes(scene.worldToGlobal()));
    EXPECT_FALSE(positionsOf(scene) == positions);
}

/// Tools a host builds through points it picked, each in a region of its own: a half-space through three, a slab
/// through three as thick as a fourth lies from its plane, a sphere about one out to another, and a tool made under a
/// limit box with one for a corner. The picked points lie on their tool's border, where the least difference in the
/// form a tool tests in changes their answer.
struct BorderCase {
    Tool tool;
    std::vector<PointState> border;
};

/// The case whose tool the j-th clip node was made from: one for each half-space and each slab.
std::size_t caseOfClipNode(std::size_t j) {
    return j / 2 * 4 + j % 2;
}

std::vector<BorderCase> toolsThroughPickedPoints(Scene& scene, int eachKind) {
    const std::vector<PointState> points = scene.points();
    support::Random random(28);
    const auto pick = [&] { return points[random.integer(0, std::ssize(points) - 1)]; };
    std::vector<BorderCase> cases;
    for (int i = 0; i < eachKind; ++i) {
        const PointState a = pick(), b = pick(), c = pick(), d = pick();
        const VqVector3d through[] = {a.position, b.position, c.position};
        const XoGePlane plane(toXoGePoint(a.position), toXoGePoint(b.position), toXoGePoint(c.position));
        const double thickness = std::abs(plane.signedDistanceTo(toXoGePoint(d.position)));
        cases.push_back(
            {scene.onAllScans(std::make_unique<MultiPlaneSelect>(&scene, 0, std::vector{plane})), {a, b, c}});
        cases.push_back({scene.onAllScans(std::make_unique<alPlaneSelect>(&scene, 0, through, thickness)), {d}});
        const std::vector<alSphereSelectionVolume> sphere{{a.position, a.position.distanceTo(b.position)}};
        cases.push_back({scene.onAllScans(std::make_unique<alSphereSelect>(&scene, 0, sphere)), {b}});
        const VqVector3d beyond = c.position + VqVector3d(3, 2.5, 1.5);
        scene.getActiveLimitBox()->fromBounds(VqOrientedBoundingBox(VqBox(c.position, beyond)));
        cases.push_back({scene.wholeProject(), {c}});
        scene.project().updateActiveLimitBox();
    }
    return cases;
}

/// Each region's answer for each point on the border of the tool it was made with, then each clip node's for the
/// border of the half-space or slab it was made from.
std::vector<std::vector<int>> borderAnswers(Scene& scene, const std::vector<BorderCase>& cases) {
    std::vector<std::vector<int>> answers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<int>& own = answers.emplace_back();
        for (const PointState& point : cases[i].border)
            own.push_back(holds(*scene.region(static_cast<int>(i) + 1).getOperationTree(), point));
    }
    const std::vector<const PointClipNode*> nodes = scene.clips().getClipNodes();
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        std::vector<int>& own = answers.emplace_back();
        for (const PointState& point : cases[caseOfClipNode(j)].border)
            own.push_back(holds(*nodes[j], point));
    }
    return answers;
}

TEST(SavedEditing, APointOnAToolsBorderKeepsItsAnswerAfterReopening) {
    struct Frames {
        const char* name;
        VqVector3d geoReference;
        VqTransform toGlobalFromWorld;
    };
    const Frames frames[] = {
        {"none", {}, {}},
        {"far and turned",
         {512345.25, 4123456.5, 312.75},
         VqTransform(VqRotationMatrix(VqVector3d(3, -2, 37)), {-1234567.5, 765432.25, 48.5})},
    };
    for (const auto& [name, geoReference, toGlobalFromWorld] : frames) {
        SCOPED_TRACE(name);
        Scene first;
        first.addTwoScans(250);
        first.setFrames(geoReference, toGlobalFromWorld);
        first.loadEverything();
        const std::vector<BorderCase> cases = toolsThroughPickedPoints(first, 40);
        first.addRegions(std::ssize(cases));
        for (std::size_t i = 0; i < cases.size(); ++i)
            first.region(static_cast<int>(i) + 1).addToLayer(cases[i].tool.get(), Flag::Union);
        for (std::size_t j = 0; caseOfClipNode(j) < cases.size(); ++j)
            first.clips().addClipNode(first.clipNode({cases[caseOfClipNode(j)].tool.get()}, true));
        const auto expected = borderAnswers(first, cases);
        std::vector<int> everyAnswer;
        for (const std::vector<int>& own : expected)
            everyAnswer.insert(everyAnswer.end(), own.begin(), own.end());
        EXPECT_TRUE(isMixed(everyAnswer));
        const std::string xml = save(first);

        Scene second;
        addTheScansOf(first, second);
        second.setFrames(geoReference, toGlobalFromWorld);
        second.loadEverything();
        load(second, xml);
        const auto reopened = borderAnswers(second, cases);
        ASSERT_EQ(reopened.size(), expected.size());
        std::size_t flipped = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            flipped += differences(reopened[i], expected[i]);
        EXPECT_EQ(flipped, 0u);
        EXPECT_TRUE(save(second) == xml);
    }
}

/// Points about a tolerance outside each side of each volume of `tool`, in steps finer than the rounding of
/// coordinates a million metres from the origin, where the last bit of a side's distance decides the answer.
std::vector<VqVector3d> pointsOnTheSidesOf(const ScreenSelect& tool) {
    constexpr double step = 1e-11; // below the 1.2e-10 between doubles near a million
    constexpr int stepsEachWay = 40;
    std::vector<VqVector3d> probes;
    for (const alTriangleSelectionVolume& volume : tool.getTriangleSelectionVolume()) {
        const VqVector3d middle = (volume.nearCorners[0] + volume.nearCorners[1] + volume.nearCorners[2] +
                                   volume.farCorners[0] + volume.farCorners[1] + volume.farCorners[2]) /
                                  6.0;
        for (const XoGePlane& plane : volume.planes) {
            const VqVector3d normal = toVqVector(plane.normal());
            const VqVector3d onPlane = middle - normal * plane.signedDistanceTo(toXoGePoint(middle));
            for (int steps = -stepsEachWay; steps <= stepsEachWay; ++steps)
                probes.push_back(onPlane + normal * (alTriangleSelectionVolume::tolerance + steps * step));
        }
    }
    return probes;
}

TEST(SavedEditing, RectanglesAndLassosAnswerBitForBitAfterReopeningAndMovingTheFrames) {
    const VqVector3d geoReference(512345.25, 4123456.5, 312.75), movedReference(-70.125, 40.5, 3);
    const VqTransform turned(VqRotationMatrix(VqVector3d(3, -2, 37)), {-1234567.5, 765432.25, 48.5});
    const VqTransform moved(VqRotationMatrix(VqVector3d(-11, 7, 100)), {3e5, -2e6, 9});
    Scene first;
    first.addTwoScans(250);
    first.setFrames(geoReference, turned);
    first.loadEverything();
    first.addRegions(2);
    const VqVector3d center = first.project().getBoundingBox().getCenter();
    first.commit(*first.tool(Kind::Rectangle, center, 2.5), 1);
    first.commit(*first.tool(Kind::Lasso, center + VqVector3d(1, -1, 0), 2), 2);
    // The region's own tool: the lasso's commit takes from the rectangle's region what they share.
    const auto toolOf = [](Scene& scene, int value) {
        const OperationTreeNode* node = scene.region(value).getOperationTree()->getRootNode();
        while (node && !node->isLeaf())
            node = node->getLeftChild();
        return node ? dynamic_cast<const ScreenSelect*>(node->getTool()) : nullptr;
    };
    // Each probe's answer in `first`, and whether it differs in `second`, made under the same frames.
    const auto expectSameAnswers = [&](Scene& second) {
        std::size_t probed = 0, differing = 0;
        for (int value = 1; value <= 2; ++value) {
            const ScreenSelect* held = toolOf(first, value);
            const ScreenSelect* readBack = toolOf(second, value);
            ASSERT_TRUE(held && readBack);
            for (const VqVector3d& probe : pointsOnTheSidesOf(*held)) {
                ++probed;
                differing += held->checkPoint(probe, nullptr, true) != readBack->checkPoint(probe, nullptr, true);
            }
        }
        EXPECT_GT(probed, 0u);
        EXPECT_EQ(differing, 0u) << " of " << probed;
    };

    for (const bool movedFirst : {false, true}) {
        SCOPED_TRACE(movedFirst ? "frames moved after the commits" : "frames as at the commits");
        if (movedFirst) {
            ASSERT_TRUE(first.setFrames(movedReference, moved));
            ASSERT_TRUE(first.editing().updateSelectionVolumes(first.worldToGlobal()));
        }
        Scene second;
        addTheScansOf(first, second);
        second.setFrames(first.getGeoReference(), first.getToGlobalFromWorldTransform());
        second.loadEverything();
        load(second, save(first));
        expectSameAnswers(second);
    }
}

/// Groups `depth` deep: each holds the one below and then a small tool that, by turns, adds and takes away.
Tool nestedGroups(Scene& scene, int depth, int salt) {
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    Tool group = scene.leftOf(3 + salt % 3);
    for (int level = 0; level < depth; ++level) {
        const double angle = 0.9 * (level + salt);
        Tool patch = scene.tool(level % 2 ? Kind::Sphere : Kind::Rectangle,
                                center + VqVector3d(std::cos(angle), std::sin(angle), 0) * 3, 0.8);
        patch->setSelectionType(level % 2);
        MultiPointSelect::OwnedTools members;
        members.emplace_back(group.release());
        members.emplace_back(patch.release());
        group = std::make_unique<MultiPointSelect>(&scene, 0, std::move(members));
    }
    return group;
}

/// `count` leaves, each a copy of another group, down the right side.
OperationTree rightDeepTree(Scene& scene, int count, int groupDepth) {
    OperationTree tree;
    tree.addNode(*nestedGroups(scene, groupDepth, 0), Flag::Union);
    tree.addNode(*nestedGroups(scene, groupDepth, 1), Flag::Union);
    OperationTreeNode* join = tree.getRootNode();
    for (int leaf = 2; leaf < count; ++leaf) {
        auto* deeper = new OperationTreeNode(leaf % 2 ? Flag::Union : Flag::Subtraction);
        deeper->setLeftChild(new OperationTreeNode(*nestedGroups(scene, groupDepth, leaf)));
        deeper->setRightChild(join->getRightChild());
        join->setRightChild(deeper);
        join = deeper;
    }
    return tree;
}

/// How deep the elements of a text nest, counted from the text alone.
int nestingOf(std::string_view xml) {
    int depth = 0, deepest = 0;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        if (xml.substr(at, 2) == "</") {
            --depth;
            continue;
        }
        char quote = 0;
        std::size_t end = at + 1;
        for (; end < xml.size() && (quote || xml[end] != '>'); ++end)
            if (xml[end] == '"' || xml[end] == '\'')
                quote = quote == 0 ? xml[end] : quote == xml[end] ? 0 : quote;
        deepest = std::max(deepest, ++depth);
        if (xml[end - 1] == '/')
            --depth;
        at = end;
    }
    return deepest;
}

TEST(SavedEditing, GroupsNestedDeepInTreesOfAnyDepthStayWithinTheParsersLimitAndSelectTheSame) {
    const struct {
        int groupDepth;
        int leaves;
    } cases[] = {{31, 41}, {400, 3}, {4, 250}};
    for (const auto& [groupDepth, leaves] : cases) {
        SCOPED_TRACE(testing::Message() << "groups " << groupDepth << " deep, " << leaves << " leaves");
        Scene first;
        first.addTwoScans(100);
        first.loadEverything();
        first.addRegions(2);
        for (int leaf = 0; leaf < leaves; ++leaf)
            first.commit(*nestedGroups(first, groupDepth, leaf), 1);
        first.region(2).mergeSelectionNode(rightDeepTree(first, leaves, groupDepth), Flag::Union);
        first.commit(*nestedGroups(first, groupDepth, 5), DELETION_LAYER);
        const auto expected = holdings(first);
        const std::string xml = save(first);
        EXPECT_LT(nestingOf(xml), TINYXML2_MAX_ELEMENT_DEPTH);

        expectSameAfterReloading(first, xml, expected);
    }
}

TEST(SavedEditing, AToolSavedWithoutAClipCopyDoesNotTakeTheLiveStack) {
    Scene scene;
    scene.addTwoScans(100);
    scene.loadEverything();
    scene.addRegions(1);
    scene.commit(*scene.tool(Kind::Multi, {4, 4, 1}, 3), 1);
    const auto expected = scene.heldBy(*scene.region(1).getOperationTree());
    const std::string xml = save(scene);

    scene.editing().clearAllSelectionsAndLayers(true);
    scene.clips().addClipNode(scene.clipNode({scene.leftOf(4).get()}, true));
    load(scene, xml);
    EXPECT_EQ(differences(scene.heldBy(*scene.region(1).getOperationTree()), expected), 0u);
}

TEST(SavedEditing, RefusesAValueThatWouldNotReadBackAndKeepsTheRest) {
    constexpr double endless = std::numeric_limits<double>::infinity();
    const auto slab = [](Scene& scene, double thickness) {
        Tool tool = scene.tool(Kind::Plane, scene.project().getBoundingBox().getCenter(), 2);
        dynamic_cast<alPlaneSelect&>(*tool).setPlaneThickness(thickness);
        return tool;
    };
    const auto sphere = [](Scene& scene) -> Tool {
        return scene.onAllScans(std::make_unique<alSphereSelect>(
            &scene, 0, std::vector<alSphereSelectionVolume>{{scene.project().getBoundingBox().getCenter(), endless}}));
    };
    const auto column = [](Scene& scene) -> Tool {
        const VqVector3d center = scene.project().getBoundingBox().getCenter();
        return scene.box(VqBox(center - VqVector3d(1, 1, 1), center + VqVector3d(1, 1, endless)));
    };
    // Tools without a direction: a slab through three points in a line or through a point picked twice, a box of a
    // frame that squashes one axis, and a half-space whose normal is too long to have a length.
    const auto slabThrough = [](Scene& scene, const VqVector3d& second, const VqVector3d& third) -> Tool {
        const VqVector3d center = scene.project().getBoundingBox().getCenter();
        const VqVector3d points[] = {center, center + second, center + third};
        return scene.onAllScans(std::make_unique<alPlaneSelect>(&scene, 0, points, 1.0));
    };
    const auto inALine = [&](Scene& scene) { return slabThrough(scene, {1, 1, 0}, {2, 2, 0}); };
    const auto pickedTwice = [&](Scene& scene) { return slabThrough(scene, {}, {1, 0, 0}); };
    const auto squashed = [](Scene& scene) -> Tool {
        const VqTransform frame(VqRotationMatrix(VqVector3d(0, 0, 30), {1, 1, 0}),
                                scene.project().getBoundingBox().getCenter());
        return scene.onAllScans(std::make_unique<MultiPlaneSelect>(&scene, 0, VqOrientedBoundingBox(frame, {4, 4, 4})));
    };
    const auto overlong = [](Scene& scene) -> Tool {
        return scene.onAllScans(
            std::make_unique<MultiPlaneSelect>(&scene, 0, std::vector<XoGePlane>{XoGePlane(0, 0, 1e200, -1e200)}));
    };
    // A plane tool that was never given its plane selects every point that passes the common tests.
    const auto planeless = [](Scene& scene) -> Tool {
        return scene.onAllScans(std::make_unique<alPlaneSelect>(&scene));
    };
    // A sphere tool without spheres and a rectangle without its volume select nothing, and alone save nothing.
    const auto sphereless = [](Scene& scene) -> Tool {
        return scene.onAllScans(std::make_unique<alSphereSelect>(&scene));
    };
    const auto rectangleless = [](Scene& scene) -> Tool {
        return scene.onAllScans(std::make_unique<alRectanglePointSelect>(&scene, 0));
    };
    const auto groupWith = [](Scene& scene, Tool member, int memberType) -> Tool {
        member->setSelectionType(memberType);
        const Tool whole = scene.wholeProject();
        return std::make_unique<MultiPointSelect>(&scene, 0, std::vector<alPointSelect*>{whole.get(), member.get()});
    };
    const auto commit = [](Scene& scene, const Tool& tool, int target) {
        return scene.editing().addSelectionNode(tool.get(), Flag::Union, target, nullptr);
    };
    const auto clip = [](Scene& scene, const Tool& tool) {
        return scene.clips().addClipNode(scene.clipNode({tool.get()}, false));
    };
    const auto grows = [](const OperationTree& tree, const std::function<void()>& change) {
        const std::size_t before = tree.getTools().size();
        change();
        return tree.getTools().size() != before;
    };
    const auto addToRegion = [&](Scene& scene, const Tool& tool, int value) {
        return grows(*scene.region(value).getOperationTree(),
                     [&] { scene.region(value).addToLayer(tool.get(), Flag::Union); });
    };
    // The tool of unassigned points is never saved, so only the temporary selection takes it, alone or in a group.
    const auto unassigned = [](Scene& scene) -> Tool {
        Tool tool = scene.tool(Kind::Unassigned, {}, 0);
        tool->addTree(&scene.scan(0));
        return tool;
    };
    const auto selectionOfUnassigned = [&](Scene& scene) -> const OperationTree& {
        scene.temp().clear();
        scene.temp().addSelectionNode(*scene.wholeProject(), Flag::Union);
        scene.temp().addSelectionNode(*unassigned(scene), Flag::Subtraction);
        scene.temp().addSelectionNode(*groupWith(scene, unassigned(scene), 0), Flag::Union);
        EXPECT_EQ(scene.temp().getImpOperationTree()->getTools().size(), 3u);
        return *scene.temp().getImpOperationTree();
    };
    // What a tree that was given `tool` holds.
    const auto treeOf = [](const Tool& tool) {
        OperationTree tree;
        tree.addNode(*tool, Flag::Union);
        return tree;
    };
    const std::pair<const char*, std::function<bool(Scene&)>> attempts[] = {
        {"endless slab in a region", [&](Scene& scene) { return commit(scene, slab(scene, endless), 1); }},
        {"endless slab in a clip node", [&](Scene& scene) { return clip(scene, slab(scene, endless)); }},
        {"slab of no number in deletion",
         [&](Scene& scene) { return commit(scene, slab(scene, std::nan("")), DELETION_LAYER); }},
        {"endless sphere in a region", [&](Scene& scene) { return commit(scene, sphere(scene), 2); }},
        {"endless box in a region", [&](Scene& scene) { return commit(scene, column(scene), 3); }},
        {"endless sphere added to a region", [&](Scene& scene) { return addToRegion(scene, sphere(scene), 4); }},
        {"endless box joined to a region",
         [&](Scene& scene) {
             OperationTree tree;
             tree.addNode(*scene.wholeProject(), Flag::Union);
             return tree.addNode(*column(scene), Flag::Subtraction) &&
                    scene.regions().addSelectionNodeToLayer(5, tree, Flag::Union);
         }},
        {"deletion replaced by a tree whose slab became one of no number",
         [&](Scene& scene) {
             OperationTree tree = treeOf(slab(scene, 1));
             dynamic_cast<alPlaneSelect&>(*tree.getToolsToChange().at(0)).setPlaneThickness(std::nan(""));
             return scene.deletion().setImpOperationTree(tree);
         }},
        {"slab through points in a line in a region", [&](Scene& scene) { return commit(scene, inALine(scene), 1); }},
        {"slab through a point picked twice in deletion",
         [&](Scene& scene) { return commit(scene, pickedTwice(scene), DELETION_LAYER); }},
        {"slab through a point picked twice in a clip node",
         [&](Scene& scene) { return clip(scene, pickedTwice(scene)); }},
        {"slab through points in a line in a group in a region",
         [&](Scene& scene) { return commit(scene, groupWith(scene, inALine(scene), 1), 2); }},
        {"box of a squashed frame in a region", [&](Scene& scene) { return commit(scene, squashed(scene), 3); }},
        {"half-space of an overlong normal in a region",
         [&](Scene& scene) { return commit(scene, overlong(scene), 4); }},
        {"plane tool without its plane in deletion",
         [&](Scene& scene) { return commit(scene, planeless(scene), DELETION_LAYER); }},
        {"plane tool without its plane subtracted in a group",
         [&](Scene& scene) { return commit(scene, groupWith(scene, planeless(scene), 1), 5); }},
        {"plane tool without its plane added to a region",
         [&](Scene& scene) { return addToRegion(scene, planeless(scene), 6); }},
        {"sphere tool without spheres in a region", [&](Scene& scene) { return commit(scene, sphereless(scene), 3); }},
        {"sphere tool without spheres added to a region",
         [&](Scene& scene) { return addToRegion(scene, sphereless(scene), 4); }},
        {"rectangle without its volume in deletion",
         [&](Scene& scene) { return commit(scene, rectangleless(scene), DELETION_LAYER); }},
        {"rectangle without its volume in a clip node",
         [&](Scene& scene) { return clip(scene, rectangleless(scene)); }},
        {"endless slab merged into a region",
         [&](Scene& scene) {
             return grows(*scene.region(7).getOperationTree(),
                          [&] { scene.region(7).mergeSelectionNode(treeOf(slab(scene, endless)), Flag::Union); });
         }},
        {"slab through points in a line merged into deletion",
         [&](Scene& scene) {
             return grows(*scene.deletion().getImpOperationTree(),
                          [&] { scene.deletion().mergeSelectionNode(treeOf(inALine(scene)), Flag::Union); });
         }},
        {"endless slab added to the writable deletion tree",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             return grows(deletion, [&] { deletion.addNode(*slab(scene, endless), Flag::Union); });
         }},
        {"tool of unassigned points in a region", [&](Scene& scene) { return commit(scene, unassigned(scene), 1); }},
        {"tool of unassigned points in deletion",
         [&](Scene& scene) { return commit(scene, unassigned(scene), DELETION_LAYER); }},
        {"tool of unassigned points subtracted in a group in a region",
         [&](Scene& scene) { return commit(scene, groupWith(scene, unassigned(scene), 1), 2); }},
        {"tool of unassigned points added to a region",
         [&](Scene& scene) { return addToRegion(scene, unassigned(scene), 3); }},
        {"tool of unassigned points added to the writable deletion tree",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             return grows(deletion, [&] { deletion.addNode(*unassigned(scene), Flag::Subtraction); });
         }},
        {"temporary selection of the tool of unassigned points joined to a region",
         [&](Scene& scene) {
             return scene.regions().addSelectionNodeToLayer(4, selectionOfUnassigned(scene), Flag::Union);
         }},
        {"temporary selection of the tool of unassigned points merged into a region",
         [&](Scene& scene) {
             const OperationTree& selection = selectionOfUnassigned(scene);
             return grows(*scene.region(5).getOperationTree(),
                          [&] { EXPECT_FALSE(scene.region(5).mergeSelectionNode(selection, Flag::Subtraction)); });
         }},
        {"a copy of that selection merged into deletion",
         [&](Scene& scene) {
             OperationTree copy = selectionOfUnassigned(scene);
             return grows(*scene.deletion().getImpOperationTree(), [&] {
                 EXPECT_FALSE(scene.deletion().mergeSelectionNode(std::move(copy), Flag::Union));
                 EXPECT_FALSE(copy.isEmpty());
             });
         }},
        {"that selection merged into the writable deletion tree",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             return grows(deletion, [&] {
                 EXPECT_FALSE(deletion.mergeTree(selectionOfUnassigned(scene), Flag::Subtraction));
                 deletion.mergeTreeToMostRightLeafNode(selectionOfUnassigned(scene), Flag::Subtraction);
             });
         }},
        {"that selection's nodes merged into the writable deletion tree", [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             const OperationTree& selection = selectionOfUnassigned(scene);
             return grows(deletion,
                          [&] { EXPECT_FALSE(deletion.mergeSubtree(*selection.getRootNode(), Flag::Subtraction)); });
         }}};
    for (const auto& [what, attempt] : attempts) {
        SCOPED_TRACE(what);
        Scene first;
        openEditedWithEveryKind(first);
        const auto expected = holdings(first);
        const int clipNodes = first.clips().getClipNodeNum();

        EXPECT_FALSE(attempt(first));
        EXPECT_EQ(first.clips().getClipNodeNum(), clipNodes);
        expectSame(holdings(first), expected);

        Scene second;
        reopenInto(first, second, save(first));
        EXPECT_EQ(second.clips().getClipNodeNum(), clipNodes);
        expectSame(holdings(second), expected);
    }
}

TEST(SavedEditing, LeavesOutOnlyWhatAHostChangedOrLinkedInByHandThatWouldNotReadBack) {
    // A slab through a point picked twice has no direction; every way in refuses it, but a host can reach past them.
    const auto directionless = [](Scene& scene) -> Tool {
        const VqVector3d center = scene.project().getBoundingBox().getCenter();
        const VqVector3d points[] = {center, center, center + VqVector3d(1, 0, 0)};
        return scene.onAllScans(std::make_unique<alPlaneSelect>(&scene, 0, points, 1.0));
    };
    const auto nothing = [](Scene& scene) { return scene.leftOf(-50); }; // a tool that holds no point of the scans
    // Puts, by hand, a node of `tool` where the newest part of `tree` stood.
    const auto linkByHand = [](OperationTree& tree, const Tool& tool) {
        OperationTreeNode* root = tree.getRootNode();
        const std::unique_ptr<OperationTreeNode> replaced(root->getRightChild());
        root->setRightChild(new OperationTreeNode(*tool));
    };
    struct Route {
        const char* what;
        std::function<void(Scene&)> take;
        std::optional<std::size_t> leftOut; // nothing where the save refuses the state
    };
    const Route routes[] = {
        {"a slab of deletion given no direction after it entered",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             ASSERT_TRUE(deletion.addNode(*scene.tool(Kind::Plane, {}, 2), Flag::Union));
             const auto tools = deletion.getToolsToChange();
             const auto slab = std::ranges::find_if(tools, [](auto* t) { return dynamic_cast<alPlaneSelect*>(t); });
             dynamic_cast<alPlaneSelect&>(**slab).setPlaneInfo(XoGePlane(0, 0, 0, 0), 1);
         },
         1},
        {"a node linked by hand into deletion",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             ASSERT_TRUE(deletion.addNode(*nothing(scene), Flag::Union));
             linkByHand(deletion, directionless(scene));
         },
         1},
        {"a tree built by hand merged into a region",
         [&](Scene& scene) {
             OperationTree tree;
             tree.addNode(*nothing(scene), Flag::Union);
             tree.addNode(*nothing(scene), Flag::Union);
             linkByHand(tree, directionless(scene));
             tree.addNode(*nothing(scene), Flag::Union);
             linkByHand(tree, directionless(scene));
             scene.region(3).mergeSelectionNode(tree, Flag::Union);
         },
         2},
        {"records built by the host with a slab of no direction in a region",
         [&](Scene& scene) {
             auto record = support::readEditingState(save(scene));
             ASSERT_TRUE(record);
             OperationTreeNodeIntermNode& tree = record->regionManager.layers.at(2).operationTree;
             OperationTreeNodeIntermNode joined;
             joined.operationFlag = Flag::Union;
             joined.leftChild = std::make_unique<OperationTreeNodeIntermNode>(std::move(tree));
             joined.rightChild = std::make_unique<OperationTreeNodeIntermNode>();
             auto slab = std::make_unique<PlaneSelectionNode>();
             slab->plane = XoGePlane(0, 0, 0, 0);
             slab->thickness = 1;
             joined.rightChild->leaf = std::move(slab);
             tree = std::move(joined);
             scene.editing().clearAllSelectionsAndLayers(true);
             ASSERT_TRUE(scene.editing().onLoad(&*record, false, false));
             scene.editing().updateSelectionVolumes(scene.worldToGlobal());
         },
         1},
        {"a clip node added to deletion as a leaf",
         [&](Scene& scene) {
             ASSERT_TRUE(scene.deletion().getImpOperationTree()->addNode(scene.clipNode({nothing(scene).get()}, false),
                                                                         Flag::Union));
         },
         1},
        {"a clip node put on the stack by hand",
         [&](Scene& scene) {
             scene.clips().getImpMultiFilter()->addFilter(scene.clipNode({directionless(scene).get()}, false));
         },
         1},
        {"a clip node of a rectangle without its volume put on the stack by hand",
         [&](Scene& scene) {
             const Tool rectangle = scene.onAllScans(std::make_unique<alRectanglePointSelect>(&scene, 0));
             scene.clips().getImpMultiFilter()->addFilter(scene.clipNode({rectangle.get()}, false));
         },
         1},
        {"the tool of unassigned points linked by hand into deletion",
         [&](Scene& scene) {
             OperationTree& deletion = *scene.deletion().getImpOperationTree();
             ASSERT_TRUE(deletion.addNode(*nothing(scene), Flag::Union));
             linkByHand(deletion, scene.tool(Kind::Unassigned, {}, 0));
         },
         std::nullopt},
        {"a tree that the tool of unassigned points was linked into by hand, merged into a region",
         [&](Scene& scene) {
             OperationTree tree;
             tree.addNode(*nothing(scene), Flag::Union);
             tree.addNode(*nothing(scene), Flag::Union);
             linkByHand(tree, scene.tool(Kind::Unassigned, {}, 0));
             const std::size_t before = scene.region(2).getOperationTree()->getTools().size();
             ASSERT_TRUE(scene.region(2).mergeSelectionNode(tree, Flag::Union));
             EXPECT_EQ(scene.region(2).getOperationTree()->getTools().size(), before + 2);
         },
         std::nullopt}};
    for (const auto& [what, take, leftOut] : routes) {
        SCOPED_TRACE(what);
        Scene first;
        openEditedWithEveryKind(first);
        const auto expected = holdings(first);
        const int clipNodes = first.clips().getClipNodeNum();
        std::size_t counted = 99;
        CvqpPointCloudSegmentList plain;
        ASSERT_TRUE(first.editing().onSave(&plain, &counted));
        EXPECT_EQ(counted, 0u);

        take(first);
        CvqpPointCloudSegmentList element;
        if (!leftOut) {
            EXPECT_FALSE(first.editing().onSave(&element, &counted));
            EXPECT_EQ(counted, 0u);
            EXPECT_TRUE(element.children().empty());
            continue;
        }
        ASSERT_TRUE(first.editing().onSave(&element, &counted));
        EXPECT_EQ(counted, *leftOut);

        Scene second;
        reopenInto(first, second, support::toXml(element));
        EXPECT_EQ(second.clips().getClipNodeNum(), clipNodes);
        expectSame(holdings(second), expected);
    }
}

// A join that a host left with one side holds nothing, as a tree says of such a node; it must read back so.
TEST(SavedEditing, AJoinThatAHostLeftWithOneSideReadsBackAsTheEmptyRegionItIs) {
    Scene first;
    first.addTwoScans(250);
    first.loadEverything();
    first.addRegions(6);
    const VqVector3d center = first.project().getBoundingBox().getCenter();
    int value = 0;
    for (const Flag flag : {Flag::Union, Flag::Subtraction, Flag::Intersection}) {
        for (const bool takeLeft : {false, true}) {
            OperationTree tree;
            ASSERT_TRUE(tree.addNode(*first.tool(Kind::Sphere, center, 2), Flag::Union));
            ASSERT_TRUE(tree.addNode(*first.tool(Kind::Rectangle, center + VqVector3d(1, 0, 0), 2), flag));
            OperationTreeNode* root = tree.getRootNode();
            const std::unique_ptr<OperationTreeNode> taken(takeLeft ? root->getLeftChild() : root->getRightChild());
            takeLeft ? root->setLeftChild(nullptr) : root->setRightChild(nullptr);
            first.region(++value).mergeSelectionNode(tree, Flag::Union);
            EXPECT_EQ(std::ranges::count(first.heldBy(*first.region(value).getOperationTree()), 1), 0) << value;
        }
    }
    const auto held = holdings(first);
    Scene second;
    reopenInto(first, second, save(first));
    const auto reopened = holdings(second);
    ASSERT_EQ(reopened.size(), held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(differences(reopened[i], held[i]), 0u) << "region " << i + 1;
}

TEST(SavedEditing, ToolsMadeUnderAFlatLimitBoxAreTakenAndSelectTheSameAfterReloading) {
    for (const Kind kind : {Kind::Sphere, Kind::MultiPlane, Kind::Lasso}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Scene first;
        first.addTwoScans(250);
        first.loadEverything();
        // A section of no thickness through a point, turned about the vertical.
        const VqVector3d on = first.points().at(0).position;
        const VqTransform turned(VqRotationMatrix(VqVector3d(0, 0, 30)), on);
        first.getActiveLimitBox()->fromBounds(VqOrientedBoundingBox(turned, {40, 40, 0}));
        first.addRegions(1);
        const Tool tool = first.tool(kind, on, 20);
        EXPECT_TRUE(first.editing().addSelectionNode(tool.get(), Flag::Union, 1, nullptr));
        const auto expected = holdings(first);
        expectSameAfterReloading(first, save(first), expected);
    }
}

TEST(SavedEditing, AClipNodeFromAPlaneToolWithoutAPlaneReadsBackAndClipsTheSame) {
    Scene first;
    first.addTwoScans(100);
    first.loadEverything();
    const alPlaneSelect withoutPlane(&first);
    const auto hole = first.leftOf(4);
    hole->setSelectionType(1);
    first.clips().addClipNode(first.clipNode({&withoutPlane, hole.get()}, true));
    const auto expected = holdings(first);
    const std::string xml = save(first);

    expectSameAfterReloading(first, xml, expected);
}

TEST(SavedEditing, AScanThatIsMissingAtLoadIsStillSaved) {
    Scene scene;
    scene.addTwoScans(10);
    scene.commit(*scene.leftOf(4), DELETION_LAYER);
    Scene without;
    load(without, save(scene));
    EXPECT_THAT(save(without), HasSubstr(toUtf8(scene.scan(1).getId())));
    EXPECT_THAT(save(without), HasSubstr("<LayerIndex Value=\"4294967295\""));
}

TEST(SavedEditing, FindsAScanWhoseIdIsPaddedWithZeros) {
    Scene scene;
    scene.addScan(support::randomPoints(50, VqBox({0, 0, 0}, {8, 4, 2})), {.id = std::string(36, 'a')});
    scene.loadEverything();
    scene.commit(*scene.leftOf(4), DELETION_LAYER);
    const auto expected = holdings(scene);
    load(scene, save(scene));
    expectSame(holdings(scene), expected);
}

TEST(SavedEditing, ARemovedRegionLeavesAPlaceholderAndTheResetFlagsWin) {
    Scene scene;
    scene.addRegions(2);
    scene.commit(*scene.leftOf(4), DELETION_LAYER);
    scene.commit(*scene.leftOf(4), 1);
    scene.regions().removeLayer(&scene.region(1));
    scene.clips().addClipNode(scene.clipNode({scene.leftOf(4).get()}, true));

    auto record = support::readEditingState(save(scene));
    scene.editing().onLoad(&*record, true, true);
    ASSERT_EQ(scene.regions().getNumUserRegions(), 4) << "loading appends";
    EXPECT_TRUE(scene.region(3).isLayerRemoved() && scene.region(3).getOperationTree()->isEmpty());
    EXPECT_NE(scene.region(3).getLayerId(), scene.region(1).getLayerId());
    EXPECT_EQ(scene.region(4).getLayerId(), scene.region(2).getLayerId());
    EXPECT_TRUE(scene.clips().isEmpty() && scene.deletion().isEmpty());
}

/// A tool that says it is saved, and saves nothing.
class SavesNothing : public UnassignedPointSelect {
public:
    explicit SavesNothing(VqEngineState* state) : UnassignedPointSelect(state) {}
    SavesNothing* copy() const override { return new SavesNothing(*this); }
    bool isSaved() const override { return true; }
};

TEST(SavedEditing, ALeafThatSavedNothingIsAnEmptyRegion) {
    Scene scene;
    const Tool kept = scene.leftOf(4);
    const Tool lost = std::make_unique<SavesNothing>(&scene);
    const struct {
        Flag flag;
        bool lostComesFirst;
        bool keeps;
    } cases[] = {{Flag::Union, true, true},         {Flag::Union, false, true},
                 {Flag::Subtraction, true, false},  {Flag::Subtraction, false, true},
                 {Flag::Intersection, true, false}, {Flag::Intersection, false, false}};
    for (const auto& [flag, lostComesFirst, keeps] : cases) {
        OperationTree tree;
        tree.addNode(lostComesFirst ? *lost : *kept, flag);
        tree.addNode(lostComesFirst ? *kept : *lost, flag);
        CvqpOperationTree element;
        tree.onSave(&element);
        auto record = support::readOperationTree(support::toXml(element));
        tree.onLoad(&scene, &*record);
        EXPECT_EQ(tree.isEmpty(), !keeps);
        EXPECT_EQ(tree.checkPoint({0, 0, 1}, nullptr, false), insideIf(keeps));
    }
}

TEST(SavedEditing, AJoinThatHoldsEverythingReadsBackAsOneAtTheRoot) {
    Scene scene;
    const Tool left = scene.leftOf(4);
    const Tool right = scene.leftOf(-4);
    OperationTree built;
    built.addNode(*left, Flag::Union);
    built.addNode(*right, Flag::None);

    // A file whose root takes away a part that is missing leaves the join below it as the root.
    OperationTree loaded;
    {
        CvqpOperationTree element;
        built.onSave(&element);
        auto record = support::readOperationTree(support::toXml(element));
        ASSERT_TRUE(record);
        OperationTreeIntermNode root;
        root.operationFlag = Flag::Subtraction;
        root.leftChild = std::make_unique<OperationTreeNodeIntermNode>(std::move(*record));
        root.leftChild->operationFlag = Flag::None;
        loaded.onLoad(&scene, &root);
    }
    for (OperationTree* tree : {&built, &loaded}) {
        ASSERT_FALSE(tree->isEmpty());
        const VqVector3d farFromBoth{0, 500, 1};
        ASSERT_EQ(tree->checkPoint(farFromBoth, nullptr, false), FilterResult::Inside);
        CvqpOperationTree element;
        tree->onSave(&element);
        const std::string xml = support::toXml(element);
        auto record = support::readOperationTree(xml);
        ASSERT_TRUE(record);
        OperationTree again;
        again.onLoad(&scene, &*record);
        EXPECT_FALSE(again.isEmpty());
        EXPECT_EQ(again.checkPoint(farFromBoth, nullptr, false), FilterResult::Inside);
        CvqpOperationTree resaved;
        again.onSave(&resaved);
        EXPECT_EQ(support::toXml(resaved), xml);
    }
}

class SavedDeletion : public testing::Test, public Scene {
protected:
    SavedDeletion() {
        addTwoScans(100);
        loadEverything();
    }

    std::vector<int> deleted() { return heldBy(*deletion().getImpOperationTree()); }

    /// A tool that was made while `clip` hid a part of it.
    Tool madeUnder(const PointClipNode& clip, Kind kind) {
        clips().addClipNode(clip);
        Tool made = tool(kind, {4, 4, 1}, 3);
        clips().popBackClipNode();
        return made;
    }
};

TEST_F(SavedDeletion, IsDroppedWhereAVolumeThatBoundedItCannotBeLoaded) {
    const double center[] = {5, 4, 1}, up[] = {0, 0, 1};
    const PointClipNode unsavable[] = {clipNodeHiding(SphereSpatialFilter(center, 2)),
                                       clipNodeHiding(CylinderSpatialFilter(center, up, 2)),
                                       clipNode({tool(Kind::Octree, {4, 4, 1}, 3).get()}, false)};
    const Tool sound = leftOf(2);
    for (const PointClipNode& clip : unsavable) {
        for (const Kind kind : {Kind::Lasso, Kind::Multi}) {
            editing().clearDeletionSelections();
            commit(*madeUnder(clip, kind), DELETION_LAYER);
            commit(*sound, DELETION_LAYER);
            commit(*madeUnder(clip, kind), DELETION_LAYER);
            load(*this, save(*this));
            EXPECT_EQ(differences(deleted(), heldBy(*sound)), 0u);
        }
    }
}

TEST_F(SavedDeletion, IsDroppedWhereARegionThatItSparedCannotBeLoaded) {
    addRegions(1);
    commit(*madeUnder(clipNode({tool(Kind::Octree, {4, 4, 1}, 3).get()}, true), Kind::Rectangle), 1);
    region(1).setLayerLocked(true);
    commit(*wholeProject(), DELETION_LAYER);
    ASSERT_TRUE(isMixed(deleted()));
    load(*this, save(*this));
    EXPECT_TRUE(deletion().isEmpty());
}

TEST_F(SavedDeletion, HoldsTheSamePointsWhenItsRecordIsLoadedTwice) {
    commit(*tool(Kind::Octree, {4, 4, 1}, 3), DELETION_LAYER);
    const std::vector<int> expected = deleted();
    const auto record = support::readEditingState(save(*this));
    for (int round = 0; round < 2; ++round)
        deletion().onLoad(this, record->deletionRegion.get());
    EXPECT_EQ(differences(deleted(), expected), 0u);
}

/// Every cell above `depth` split in eight, and every cell at it included: as many cells as that depth allows.
std::unique_ptr<VqOctreeStructureVec> wholeOctree(const VqVector3d& minPoint, double size, int depth) {
    std::vector<std::uint32_t> elements(VqOctreeStructureVec::maxElementCount(depth),
                                        VqOctreeStructureVec::includedBit);
    std::fill_n(elements.begin(), VqOctreeStructureVec::maxElementCount(depth - 1), VqOctreeStructureVec::childMask);
    return std::make_unique<VqOctreeStructureVec>(minPoint, size, depth, std::move(elements));
}

/// Gathers the library's allocations while it lives; with `failFrom`, the allocation of that number and every one
/// after it fail, as when memory has run out.
class WatchedAllocations {
public:
    static constexpr std::size_t large = 1 << 20;

    explicit WatchedAllocations(long failFrom = -1) {
        s_count = 0;
        s_largeBytes = 0;
        s_failFrom = failFrom;
        XoGeMemoryHooks::table.allocate = XoGeMemoryHooks::table.allocateArray = allocate;
    }
    ~WatchedAllocations() { XoGeMemoryHooks::table = m_defaults; }
    WatchedAllocations(const WatchedAllocations&) = delete;
    WatchedAllocations& operator=(const WatchedAllocations&) = delete;

    static long count() { return s_count; }
    /// The bytes of the allocations of at least `large` bytes.
    static std::size_t largeBytes() { return s_largeBytes; }

private:
    static void* allocate(std::size_t size) {
        if (s_failFrom >= 0 && s_count >= s_failFrom)
            return nullptr;
        ++s_count;
        s_largeBytes += size >= large ? size : 0;
        return std::malloc(size);
    }

    // Atomic, since a parallel pass allocates on many threads.
    static inline std::atomic<long> s_count = 0;
    static inline std::atomic<std::size_t> s_largeBytes = 0;
    static inline std::atomic<long> s_failFrom = -1;
    const XoGeMemoryHooks m_defaults = XoGeMemoryHooks::table;
};

TEST(SavedEditing, AnOctreeToolOfManyCellsIsReadAndLoadedHoldingItsCellsOnce) {
    constexpr int depth = 8;
    const VqVector3d minPoint(-1, -1, -1);
    std::string xml;
    std::size_t cellBytes = 0;
    {
        Scene saved;
        saved.addRegions(1);
        OctreeSelect tool(&saved, 0);
        tool.setFilter(wholeOctree(minPoint, 2, depth));
        cellBytes = tool.getFilter()->elements().size_bytes();
        saved.region(1).addToLayer(&tool, Flag::Union);
        xml = save(saved);
    }
    ASSERT_LT(xml.size(), cellBytes / 500) << "a small file";

    Scene scene;
    const auto readAndLoad = [&] {
        auto record = support::readEditingState(xml);
        return record && scene.editing().onLoad(&*record, false, false);
    };
    std::size_t whileReading = 0, whileLoading = 0;
    {
        std::optional<PointCloudSegmentsNode> record;
        {
            const WatchedAllocations watched;
            record = support::readEditingState(xml);
            whileReading = watched.largeBytes();
        }
        ASSERT_TRUE(record);
        const WatchedAllocations watched;
        ASSERT_TRUE(scene.editing().onLoad(&*record, false, false));
        whileLoading = watched.largeBytes();
    }
    EXPECT_LE(whileReading, cellBytes / 2) << "the library's own share of the reading is an index";
    EXPECT_EQ(whileLoading, 0u) << "loading copied cells";
    const auto tools = scene.region(1).getOperationTree()->getTools();
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(dynamic_cast<const OctreeSelect&>(*tools[0]).getFilter()->elements().size_bytes(), cellBytes);
    EXPECT_EQ(tools[0]->checkPoint({0.3, -0.9, 0.99}, nullptr, true), FilterResult::Inside);
    EXPECT_EQ(tools[0]->checkPoint({0.3, -1.1, 0.99}, nullptr, true), FilterResult::Outside);

    if constexpr (support::canCapAddressSpace) { // AddressSanitizer's own reservations exceed any cap
        EXPECT_TRUE(support::runsWithin(cellBytes * 5 / 4 + (32 << 20), readAndLoad));
    }
}

TEST(SavedEditing, AGroupIsReadInTimeInProportionToItsSizeWhereverItsNestedGroupsLie) {
    // Each level holds the deep part first and then a small group beside it, so that a list which moved the groups it
    // held by copying them would copy the deep part once for each level.
    Scene scene;
    scene.addTwoScans(100);
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    const auto allocationsToRead = [&](int depth) {
        const Tool square = scene.tool(Kind::Rectangle, center, 1);
        Tool group = std::make_unique<MultiPointSelect>(&scene, 0, std::vector{square.get()});
        for (int level = 1; level < depth; ++level) {
            MultiPointSelect beside(&scene, 0, std::vector{square.get()});
            group = std::make_unique<MultiPointSelect>(&scene, 0, std::vector<alPointSelect*>{group.get(), &beside});
        }
        CvqpImpFilter element;
        group->onSave(&element);
        const std::string xml = support::toXml(element);
        const WatchedAllocations watched;
        EXPECT_TRUE(support::readSelection(xml));
        return watched.count();
    };
    const long shallow = allocationsToRead(200), deep = allocationsToRead(400);
    EXPECT_LT(deep, shallow * 5 / 2) << shallow;
}

TEST(SavedEditing, RunningOutOfMemoryWhileReadingOrLoadingChangesNothing) {
    for (const bool resets : {false, true}) {
        SCOPED_TRACE(resets ? "resetting deletion and clip stack" : "loading everything");
        Scene scene;
        scene.addTwoScans(100);
        editWithEveryKind(scene, 1);
        // Groups within groups, each wider than the one that holds it, which a refused load must free as it does any
        // other tool.
        const VqVector3d center = scene.project().getBoundingBox().getCenter();
        std::vector<Tool> squares;
        for (int i = 0; i < 6; ++i)
            squares.push_back(scene.tool(Kind::Rectangle, center + VqVector3d(i % 3, i / 3, 0), 1));
        Tool nested = std::make_unique<MultiPointSelect>(
            &scene, 0, std::vector{squares[0].get(), squares[1].get(), squares[2].get(), squares[3].get()});
        for (int level = 4; level < 6; ++level)
            nested = std::make_unique<MultiPointSelect>(&scene, 0, std::vector{nested.get(), squares[level].get()});
        scene.addRegions(1);
        scene.region(scene.regions().getNumUserRegions()).addToLayer(nested.get(), Flag::Union);
        const std::string before = save(scene);
        auto record = support::readEditingState(before);
        ASSERT_TRUE(record);

        long needed = 0;
        {
            Scene other;
            const WatchedAllocations watched;
            ASSERT_TRUE(support::readEditingState(before));
            ASSERT_TRUE(other.editing().onLoad(&*record, resets, resets));
            needed = watched.count();
        }
        // Memory runs out at each of many points of reading and loading in turn, until there is enough.
        const long step = std::max(1L, needed / 400);
        int refused = 0;
        for (long failFrom = 0; failFrom < needed; failFrom += step) {
            SCOPED_TRACE(failFrom);
            const int createdSelections = alPointSelect::GetNumCreatedSelection();
            bool loaded = false;
            {
                const WatchedAllocations failing(failFrom);
                support::readEditingState(before);
                loaded = scene.editing().onLoad(&*record, resets, resets);
            }
            if (loaded)
                break;
            ++refused;
            ASSERT_EQ(save(scene), before);
            ASSERT_EQ(alPointSelect::GetNumCreatedSelection(), createdSelections);
        }
        EXPECT_GT(refused, 300);
    }
}

/// A call of the host's that changes the editing state, and how to take a successful one back.
struct HostCall {
    const char* name;
    std::function<bool()> call;
    std::function<void()> undo;
};

TEST(SavedEditing, RunningOutOfMemoryWhileCommittingAddingAClipNodeOrSavingAnswersFalseAndChangesNothing) {
    Scene scene;
    scene.addTwoScans(100);
    editWithEveryKind(scene, 1);
    scene.region(2).setLayerLocked(true);
    scene.region(3).setLayerVisible(false);
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    const Tool ball = scene.tool(Kind::Sphere, center, 2), octree = scene.tool(Kind::Octree, center, 1.5);
    const Tool group = std::make_unique<MultiPointSelect>(&scene, 0, std::vector{ball.get(), octree.get()});
    const PointClipNode node = scene.clipNode({octree.get(), ball.get()}, false);
    // A host's element that holds a child of its own already.
    CvqpPointCloudSegmentList element;
    element.add<CvqpClassificationManager>();
    const auto commit = [&](int target) {
        return scene.editing().addSelectionNode(group.get(), Flag::Union, target, nullptr);
    };
    const HostCall calls[] = {
        {"commit beside other regions", [&] { return commit(1); }, [&] { scene.undo(*group, 1); }},
        {"commit to deletion", [&] { return commit(DELETION_LAYER); }, [&] { scene.undo(*group, DELETION_LAYER); }},
        {"clip node", [&] { return scene.clips().addClipNode(node); }, [&] { scene.clips().popBackClipNode(); }},
        {"save", [&] { return scene.editing().onSave(&element); }, [&] { element.removeChildrenFrom(1); }},
    };

    const std::string before = save(scene);
    for (const HostCall& host : calls) {
        SCOPED_TRACE(host.name);
        // Counted at a second call, since a first may leave room behind that later ones use.
        long needed = 0;
        for (int run = 0; run < 2; ++run) {
            {
                const WatchedAllocations watched;
                ASSERT_TRUE(host.call());
                needed = watched.count();
            }
            host.undo();
            ASSERT_TRUE(save(scene) == before);
        }

        // Memory runs out at each of many points of the call in turn, until there is enough: at every one of the last
        // few hundred, where the trees change, and at one in every few before.
        constexpr long everyOneOfTheLast = 300;
        const long step = std::max(1L, needed / 300);
        long refused = 0, expectedRefusals = 0;
        for (long failFrom = 0; failFrom<needed; failFrom += needed - failFrom> everyOneOfTheLast ? step : 1) {
            ++expectedRefusals;
            SCOPED_TRACE(failFrom);
            bool done = true;
            {
                const WatchedAllocations failing(failFrom);
                done = host.call();
            }
            ASSERT_FALSE(done);
            ++refused;
            ASSERT_EQ(element.children().size(), 1u);
            ASSERT_TRUE(save(scene) == before);
        }
        EXPECT_EQ(refused, expectedRefusals);
        EXPECT_GT(needed, 20);
    }
}

TEST(SavedEditing, ACommitThatRunsOutOfMemoryWhileSparingAHiddenRegionForTheFirstTimeKeepsThatRegionWhole) {
    // The first commit beside a hidden region is the one that makes the region's part shared where it stands, so each
    // failing call needs a region that no commit has spared yet.
    struct Edited {
        Scene scene;
        Tool inside, outside, ball;
        Edited() {
            scene.addTwoScans(100);
            scene.addRegions(2);
            const VqVector3d center = scene.project().getBoundingBox().getCenter();
            inside = scene.tool(Kind::Sphere, center, 2);
            outside = scene.tool(Kind::Sphere, center + VqVector3d(40, 0, 0), 1);
            ball = scene.tool(Kind::Sphere, center, 1);
            scene.commit(*outside, 2);
            scene.commit(*inside, 2);
            scene.region(2).setLayerVisible(false);
        }
        bool commit() { return scene.editing().addSelectionNode(ball.get(), Flag::Union, 1, nullptr); }
    };
    long needed = 0;
    {
        Edited edited;
        const WatchedAllocations watched;
        ASSERT_TRUE(edited.commit());
        needed = watched.count();
    }
    ASSERT_GT(needed, 5);
    for (long failFrom = 0; failFrom < needed; ++failFrom) {
        SCOPED_TRACE(failFrom);
        Edited edited;
        const std::string before = save(edited.scene);
        bool done = true;
        {
            const WatchedAllocations failing(failFrom);
            done = edited.commit();
        }
        ASSERT_FALSE(done);
        ASSERT_EQ(save(edited.scene), before);
        EXPECT_EQ(edited.scene.region(2).getOperationTree()->getTools().size(), 2u);
    }
}

TEST(SavedEditing, AnUndoThatRunsOutOfMemoryInARegionWhoseWholeTreeIsSharedAnswersFalseAndChangesNothing) {
    Scene scene;
    scene.addTwoScans(100);
    scene.addRegions(2);
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    const Tool first = scene.tool(Kind::Sphere, center, 2), second = scene.tool(Kind::Sphere, center, 1.5);
    const Tool ball = scene.tool(Kind::Sphere, center, 1);
    scene.commit(*first, 2);
    scene.commit(*second, 2);
    // A commit beside the hidden region shares the region's whole tree, whose root then stands for the part.
    scene.region(2).setLayerVisible(false);
    scene.commit(*ball, 1);
    scene.region(2).setLayerVisible(true);
    const std::string before = save(scene);
    const auto undo = [&] { return scene.editing().removeSelectionNode(second.get(), 2, nullptr); };
    for (long failFrom = 0;; ++failFrom) {
        SCOPED_TRACE(failFrom);
        bool done = false;
        {
            const WatchedAllocations failing(failFrom);
            ASSERT_NO_THROW(done = undo());
        }
        if (done)
            break;
        ASSERT_EQ(save(scene), before);
    }
    EXPECT_EQ(scene.region(2).getOperationTree()->getTools().size(), 1u);
}

/// Refuses, while it lives, each of the library's allocations of at least `bytes`, as a heap too full for them would.
class RefusedLargeAllocations {
public:
    explicit RefusedLargeAllocations(std::size_t bytes) {
        s_bytes = bytes;
        XoGeMemoryHooks::table.allocate = XoGeMemoryHooks::table.allocateArray = allocate;
    }
    ~RefusedLargeAllocations() { XoGeMemoryHooks::table = m_defaults; }
    RefusedLargeAllocations(const RefusedLargeAllocations&) = delete;
    RefusedLargeAllocations& operator=(const RefusedLargeAllocations&) = delete;

private:
    static void* allocate(std::size_t size) { return size < s_bytes ? std::malloc(size) : nullptr; }

    static inline std::atomic<std::size_t> s_bytes = 0;
    const XoGeMemoryHooks m_defaults = XoGeMemoryHooks::table;
};

TEST(SavedEditing, ACompressionThatCannotStartRefusesTheCommitAndTheSaveAndChangesNothing) {
    Scene scene;
    scene.addRegions(1);
    const Tool octree = scene.tool(Kind::Octree, {0, 0, 0}, 2);
    scene.commit(*octree, 1);
    const std::string before = save(scene);
    const std::vector<std::uint32_t> cells(1000, VqOctreeStructureVec::includedBit);
    std::vector<std::uint8_t> deflated(1 << 16);
    CvqpPointCloudSegmentList element;
    {
        const RefusedLargeAllocations refused(1 << 16); // zlib takes a stream's room in pieces of 64 KiB
        std::uint64_t length = deflated.size();
        EXPECT_THROW(compressBuffer(cells.data(), 4000, deflated.data(), &length), std::bad_alloc)
            << "zlib ran out of memory";
        EXPECT_FALSE(scene.editing().addSelectionNode(octree.get(), Flag::Union, 1, nullptr));
        EXPECT_FALSE(scene.editing().onSave(&element));
        EXPECT_TRUE(element.children().empty());
        EXPECT_EQ(scene.region(1).getOperationTree()->getTools().size(), 1u);
    }
    EXPECT_EQ(save(scene), before);
}

TEST(SavedEditing, APassThatRunsOutOfMemoryAnswersFalseAndTheNextFinishesIt) {
    Scene scene;
    scene.addTwoScans(100);
    scene.loadEverything();
    scene.useLayerCaches();
    editWithEveryKind(scene, 1);
    scene.apply();
    const auto pointState = [&] {
        std::vector<int> state = scene.each(&PointState::region);
        for (const int selected : scene.each(&PointState::selected))
            state.push_back(selected);
        return state;
    };
    const std::vector<int> edited = pointState();
    const Tool ball = scene.tool(Kind::Sphere, scene.project().getBoundingBox().getCenter(), 3);
    const auto commitAndApply = [&](long failFrom) {
        scene.commit(*ball, 2);
        const WatchedAllocations failing(failFrom);
        return scene.editing().applySelectionEffect(scene.project(), nullptr, nullptr, everything);
    };
    const auto undoAndApply = [&] {
        scene.undo(*ball, 2);
        scene.apply();
        ASSERT_EQ(differences(pointState(), edited), 0u);
    };
    long needed = 0;
    {
        scene.commit(*ball, 2);
        const WatchedAllocations watched;
        scene.apply();
        needed = watched.count();
    }
    const std::vector<int> expected = pointState();
    ASSERT_GT(differences(expected, edited), 0u);
    undoAndApply();

    const long step = std::max(1L, needed / 100);
    for (long failFrom = 0; failFrom < needed; failFrom += step) {
        SCOPED_TRACE(failFrom);
        EXPECT_FALSE(commitAndApply(failFrom));
        scene.apply();
        EXPECT_EQ(differences(pointState(), expected), 0u);
        undoAndApply();
    }
    EXPECT_GT(needed, 10);
}

TEST(SavedEditing, RunningOutOfMemoryWhileSavingOrLoadingLayerCachesKeepsTheFileAndTheCaches) {
    Scene scene;
    scene.addTwoScans(100);
    scene.loadEverything();
    scene.useLayerCaches();
    editWithEveryKind(scene, 1);
    scene.apply();
    VoxelTreeRunTime& scan = scene.scan(0);
    const auto saveTo = [&](const std::filesystem::path& path) {
        unsigned int checksum = 0;
        return scan.saveVoxelLayerCache(path.wstring(), checksum);
    };
    const std::filesystem::path saved = scene.folder() / "saved.cache", again = scene.folder() / "again.cache";
    ASSERT_TRUE(saveTo(saved));
    const std::string savedBytes = support::readFile(saved);
    scene.commit(*scene.tool(Kind::Sphere, scene.project().getBoundingBox().getCenter(), 3), 2);
    scene.apply();
    ASSERT_TRUE(saveTo(again));
    const std::string changedBytes = support::readFile(again);
    ASSERT_NE(changedBytes, savedBytes);

    // The allocations of a save are counted on a save elsewhere, those of a load on a twin, so that neither changes
    // the file or the caches.
    long neededToSave = 0, neededToLoad = 0;
    {
        const WatchedAllocations watched;
        ASSERT_TRUE(saveTo(again));
        neededToSave = watched.count();
    }
    {
        Scene twin;
        addTheScansOf(scene, twin);
        twin.loadEverything();
        const WatchedAllocations watched;
        ASSERT_NE(twin.scan(0).loadVoxelLayerCache(saved.wstring(), VqUUID()), 0u);
        neededToLoad = watched.count();
    }
    const std::pair<long, std::function<bool()>> calls[] = {
        {neededToSave, [&] { return saveTo(saved); }},
        {neededToLoad, [&] { return scan.loadVoxelLayerCache(saved.wstring(), VqUUID()) != 0; }},
    };
    for (const auto& [needed, call] : calls) {
        const long step = std::max(1L, needed / 200);
        for (long failFrom = 0; failFrom < needed; failFrom += step) {
            SCOPED_TRACE(failFrom);
            bool done = true;
            {
                const WatchedAllocations failing(failFrom);
                done = call();
            }
            ASSERT_FALSE(done);
            ASSERT_TRUE(support::readFile(saved) == savedBytes);
            ASSERT_TRUE(saveTo(again));
            ASSERT_TRUE(support::readFile(again) == changedBytes) << "the caches changed";
        }
        EXPECT_GT(needed, 10);
    }
}

class SavedClip : public testing::Test, public Scene {
protected:
    SavedClip() {
        addTwoScans(100);
        loadEverything();
    }

    void push(const PointClipNode& node) {
        clips().addClipNode(node);
        clips().applyBackClipNodeEffect(project());
    }
    std::vector<int> clipped() { return each(&PointState::clipped); }
};

TEST_F(SavedClip, ANodeThatCannotComeBackWholeIsLeftOutAndClipsNothingThatItShowed) {
    using Volume = VqSharedPtr<GeometryVolumeFilter>;
    const auto volumeOf = [](const alPointSelect& tool) {
        GeometryVolumeFilter* volume = nullptr;
        GeometryVolumeFilterFactory::generateGeoVolFilter(tool, GeoVolumeType::Add, volume);
        return Volume(volume);
    };
    const auto removing = [](Volume volume) {
        volume->setGeoVolType(GeoVolumeType(1));
        return volume;
    };
    const VqVector3d center(5, 4, 1);
    const double up[] = {0, 0, 1};
    const Volume ball = SphereSpatialFilter(center, 2).cloneVolume();
    const Volume tube = CylinderSpatialFilter(&center.x, up, 2).cloneVolume();
    const Volume octree = volumeOf(*tool(Kind::Octree, {4, 4, 1}, 3));
    const Volume box = volumeOf(*tool(Kind::MultiPlane, center, 3));
    const Volume slab = volumeOf(*tool(Kind::Plane, center, 1));
    const struct {
        const char* name;
        std::vector<Volume> volumes;
        bool comesBack;
    } cases[] = {
        {"sphere", {ball}, false},
        {"cylinder", {tube}, false},
        {"octree", {octree}, false},
        {"box less a sphere", {box, removing(SphereSpatialFilter(center, 1.5).cloneVolume())}, false},
        {"slab and a cylinder", {slab, tube}, false},
        {"box less a slab", {box, removing(slab->cloneVolume())}, true},
    };
    const Tool sound = leftOf(2);
    const auto limits = makeShared<MultiPlaneFilter>(*wholeProject()->getLimitBoxeFilter());
    for (const auto& [name, volumes, comesBack] : cases) {
        for (const bool clipOutside : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (clipOutside ? ", clipping outside" : ", clipping inside"));
            clips().popAllClipNodes();
            clips().applyClipNodeListEffect(project());
            push(clipNode({sound.get()}, false));
            const std::vector<int> soundAlone = clipped();
            const PointClipNode node(volumes, std::vector(volumes.size(), limits), clipOutside, nullptr, 0,
                                     worldToGlobal());
            ASSERT_TRUE(isMixed(heldBy(node)));
            push(node);
            const std::vector<int> before = clipped();
            ASSERT_GT(differences(before, soundAlone), 0u);

            auto record = support::readEditingState(save(*this));
            ASSERT_TRUE(record && record->clipManager);
            EXPECT_EQ(record->clipManager->clipNodes.size(), 2u);
            editing().onLoad(&*record, false, false);
            editing().updateSelectionVolumes(worldToGlobal());
            clips().applyClipNodeListEffect(project());
            EXPECT_EQ(clips().getClipNodeNum(), comesBack ? 2 : 1);
            EXPECT_EQ(differences(clipped(), comesBack ? before : soundAlone), 0u);
        }
    }
}

TEST(MalformedRecords, MembersAndVolumesThatCannotBePlacedAreDropped) {
    MultiSelectionNode group;
    group.childCount = INT_MAX;
    for (const int position : {7, -1, 7, INT_MAX})
        group.spheres.emplace_back().parentIndex = position;
    group.lassos.resize(2);
    group.lassos[0].parentIndex = 9;
    group.lassos[0].volumeCount = 1000;
    group.lassos[1].parentIndex = 2;
    group.lassos[1].volumeCount = -5;
    MultiPointSelect tool;
    tool.onLoad(nullptr, &group);
    std::wstring names;
    for (const alPointSelect* member : tool.getAllSelections())
        names += member->getSelectionName();
    EXPECT_EQ(names, L"LassoSelectionSphereSelectionLassoSelection");
    EXPECT_TRUE(tool.getTriangleSelectionVolume().empty());
    EXPECT_TRUE(tool.isIncomplete());

    ClipNode record;
    record.entryCount = 1000;
    for (const int order : {3, 3, -1, 1000, 5})
        record.planeVolumes.emplace_back().order = order;
    record.planeLimitPlanes.resize(4);
    PointClipNode node;
    node.onLoad(nullptr);
    node.onLoad(&record);
    EXPECT_TRUE(node.getSpatialFilters().empty());
    EXPECT_EQ(node.checkPoint({}, nullptr, false), FilterResult::Inside);
}

TEST(GroupRecord, OfAnyDepthIsCopiedLoadedAndDestroyedAndIsIncompleteWhereANestedGroupIs) {
    constexpr int depth = 100'000;
    constexpr int sphereEvery = 1'000; // The other levels hold only the next group, at position 0.
    for (const bool deepestIsWhole : {true, false}) {
        auto record = std::make_unique<MultiSelectionNode>();
        MultiSelectionNode* group = record.get();
        for (int level = 0; level < depth; ++level) {
            const bool withSphere = level % sphereEvery == 0;
            group->childCount = withSphere ? 2 : 1;
            if (withSphere)
                group->spheres.emplace_back().parentIndex = 0;
            group = &group->multiSelections.emplace_back();
            group->parentIndex = withSphere ? 1 : 0;
            group->selectionId = level;
        }
        group->childCount = deepestIsWhole ? 0 : 1;

        auto copied = std::make_unique<MultiSelectionNode>(*record);
        record.reset();
        MultiPointSelect tool;
        tool.onLoad(nullptr, copied.get());
        copied.reset();
        EXPECT_EQ(tool.isIncomplete(), !deepestIsWhole);
        const alPointSelect* nested = &tool;
        for (int level = 0; level < depth; ++level) {
            const std::vector<const alPointSelect*> members =
                dynamic_cast<const MultiPointSelect&>(*nested).getAllSelections();
            const bool withSphere = level % sphereEvery == 0;
            ASSERT_EQ(members.size(), withSphere ? 2u : 1u) << level;
            nested = members.back();
            ASSERT_EQ(nested->getSelectionId(), level);
            ASSERT_EQ(nested->isIncomplete(), !deepestIsWhole) << level;
        }
        EXPECT_TRUE(dynamic_cast<const MultiPointSelect&>(*nested).getAllSelections().empty());
    }
}

class CoordinateSystemChange : public testing::Test, public Scene {
protected:
    CoordinateSystemChange() {
        const VqVector3d site(400'000, 250'000, 100);
        addScan(support::randomPoints(500, VqBox({0, 0, 0}, {80, 80, 4})),
                {.lidar = true, .blockSize = 32.768, .translation = site, .coordinateSystem = "EPSG:2993"});
        setFrames(site + VqVector3d(10, 20, 0));
        loadEverything();
        m_original = points();
    }

    void changeTo(const std::wstring& system) {
        ASSERT_EQ(project().setTargetCoordinateSystem(system, true), VqCode::Success);
    }

    /// For the points as the conversion places them exactly: a loaded point's floats are coarse so far from its cell.
    std::vector<std::vector<int>> held() {
        std::vector<PointState> converted = m_original;
        for (PointState& point : converted) {
            VqVector3d world = globalToWorld(point.position);
            if (const VqSpatialReference* reference = getVantrelTransformation())
                reference->transform(world);
            point.position = worldToGlobal() * world;
        }
        return holdings(*this, converted);
    }

private:
    std::vector<PointState> m_original;
};

TEST_F(CoordinateSystemChange, RegionsAndDeletionsKeepTheirPointsThroughSeveralChanges) {
    editWithEveryKind(*this, 10);
    clips().popAllClipNodes();
    const auto expected = held();
    for (const wchar_t* system : {L"EPSG:26910", L"EPSG:2993", L"EPSG:26911"}) {
        SCOPED_TRACE(toUtf8(system));
        changeTo(system);
        EXPECT_EQ(regions().getActiveLayerCt(), std::size(savedKinds));
        expectSame(held(), expected);
    }

    const std::string xml = save(*this);
    editing().clearAllSelectionsAndLayers(true);
    load(*this, xml);
    expectSame(held(), expected);
}

TEST_F(CoordinateSystemChange, ThicknessAndRadiusFollowAChangeOfUnit) {
    addRegions(2);
    const VqVector3d center = project().getBoundingBox().getCenter();
    OperationTree nested;
    nested.addNode(*tool(Kind::Plane, center, 20), Flag::Union);
    nested.addNode(*tool(Kind::Lasso, center, 10), Flag::Subtraction);
    region(1).addToLayer(tool(Kind::Rectangle, center, 30).get(), Flag::Union);
    region(1).mergeSelectionNode(nested, Flag::Subtraction);
    region(2).addToLayer(tool(Kind::Sphere, center, 25).get(), Flag::Union);
    const auto expected = held();
    changeTo(L"EPSG:2994");
    expectSame(held(), expected);
}

TEST_F(CoordinateSystemChange, ADeletionStillSparesWhatRoundAndOctreeVolumesClipped) {
    const VqVector3d center = project().getBoundingBox().getCenter();
    const double beside[] = {center.x - 25, center.y + 20, center.z}, up[] = {0, 0, 1};
    clips().addClipNode(clipNodeHiding(SphereSpatialFilter(center + VqVector3d(25, -20, 0), 15)));
    clips().addClipNode(clipNodeHiding(CylinderSpatialFilter(beside, up, 15)));
    clips().addClipNode(clipNode({tool(Kind::Octree, center, 20).get()}, false));
    commit(*wholeProject(), DELETION_LAYER);
    clips().popAllClipNodes();
    const auto expected = held();
    changeTo(L"EPSG:2994");
    expectSame(held(), expected);
}

TEST_F(CoordinateSystemChange, AToolWhoseClipCopyCannotFollowIsNotConverted) {
    VqSpatialReference fromDegrees;
    ASSERT_EQ(fromDegrees.setCoordinateSystem("EPSG:4326", "EPSG:2993", false), VqCode::Success);
    VqVector3d beyondTheZone(-33, 0, 0); // A quarter of the equator from the target's meridian.
    ASSERT_EQ(fromDegrees.transform(beyondTheZone), VqCode::Success);
    const auto nowhere =
        makeShared<MultiPlaneFilter>(box(VqBox(worldToGlobal() * beyondTheZone, 1.0))->getPlanes(), GeoVolumeType::Add);
    clips().addClipNode({{nowhere->cloneVolume()}, {nowhere}, false, nullptr, 0, worldToGlobal()});
    commit(*wholeProject(), DELETION_LAYER);
    changeTo(L"EPSG:26910");
    EXPECT_TRUE(deletion().isEmpty());
}

TEST_F(CoordinateSystemChange, ARegionMadeInAnotherSystemIsRemoved) {
    addRegions(1);
    const Tool foreign = wholeProject();
    foreign->setCoordinateSystem(L"EPSG:26911");
    commit(*foreign, 1);
    changeTo(L"EPSG:26910");
    EXPECT_TRUE(region(1).isLayerRemoved());
}

TEST_F(CoordinateSystemChange, RegionsThatSpareEachOtherInTurnGrowLinearlyThroughChanges) {
    // Large spheres at twelve places in turn to four regions, one region hidden or shown before each commit, and the
    // system changed and changed back after each: the regions go on sharing what they shared before a change.
    addRegions(4);
    std::vector<std::size_t> sizes;
    for (int commit = 0; commit < 16; ++commit) {
        alLayer& toggled = region(1 + (commit * 3 + commit / 4) % 4);
        toggled.setLayerVisible(!toggled.getLayerVisible());
        const double angle = 2 * std::numbers::pi * (commit % 12) / 12;
        const VqVector3d center =
            project().getBoundingBox().getCenter() + VqVector3d(std::cos(angle), std::sin(angle), 0) * 20;
        this->commit(*tool(Kind::Sphere, center, 30), 1 + commit % 4);
        changeTo(L"EPSG:26910");
        changeTo(L"EPSG:2993");
        sizes.push_back(save(*this).size());
    }
    EXPECT_EQ(regions().getActiveLayerCt(), 4);
    EXPECT_LE(sizes[15], 3 * sizes[7]) << sizes[7] << " bytes after 8 commits";
}

TEST_F(CoordinateSystemChange, DeletionGoesOnSharingWithTheRegionsThePartsThatItSparedOfThem) {
    addRegions(1);
    const VqVector3d center = project().getBoundingBox().getCenter();
    for (int i = 0; i < 6; ++i)
        this->commit(*tool(Kind::Sphere, center + VqVector3d(3.0 * i, 0, 0), 12), 1);
    region(1).setLayerVisible(false);
    for (int i = 0; i < 6; ++i)
        this->commit(*tool(Kind::Sphere, center + VqVector3d(0, 3.0 * i, 0), 15), DELETION_LAYER);
    region(1).setLayerVisible(true);
    // The nodes of the region and of deletion, each that many places of either refer to once.
    const auto nodes = [&] {
        std::unordered_set<const OperationTreeNode*> met;
        std::vector<const OperationTreeNode*> pending{region(1).getOperationTree()->getRootNode(),
                                                      std::as_const(deletion()).getImpOperationTree()->getRootNode()};
        while (!pending.empty()) {
            const OperationTreeNode* node = pending.back();
            pending.pop_back();
            while (node && node->getSharedPart())
                node = node->getSharedPart();
            if (node && met.insert(node).second) {
                pending.push_back(node->getLeftChild());
                pending.push_back(node->getRightChild());
            }
        }
        return met.size();
    };
    const std::size_t before = nodes();
    const auto expected = held();
    for (int change = 0; change < 2; ++change) {
        changeTo(L"EPSG:26910");
        changeTo(L"EPSG:2993");
        EXPECT_EQ(nodes(), before);
        expectSame(held(), expected);
    }
}

TEST_F(CoordinateSystemChange, AFailedConversionLeavesTheToolAsItWas) {
    VqSpatialReference fromDegrees;
    ASSERT_EQ(fromDegrees.setCoordinateSystem("EPSG:4326", "EPSG:26910", false), VqCode::Success);
    const Tool all = wholeProject();
    EXPECT_FALSE(all->updateLimitBoxPlanes(&fromDegrees));
    EXPECT_FALSE(all->updateLimitBoxPlanes(nullptr));
    EXPECT_THAT(heldBy(*all), testing::Each(1));
}

} // namespace
} // namespace edit_test

namespace edit_test {
namespace {

/// A sphere tool that counts the points that it is asked about, it and its copies.
class CountingSphere : public alSphereSelect {
public:
    using alSphereSelect::alSphereSelect;
    CountingSphere* copy() const override { return new CountingSphere(*this); }
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* block, bool skip) const override {
        ++asked;
        return alSphereSelect::checkPoint(point, block, skip);
    }

    static inline std::atomic<std::size_t> asked = 0;
};

/// What each commit found: the regions' visibility, the tool, and which points each region held after it.
struct CommitHistory {
    std::vector<std::vector<bool>> visible;
    std::vector<Tool> tools;
    std::vector<std::vector<std::vector<bool>>> held;
};

/// Each of the scenes gets the two scans of 300 points, loaded.
void openTwoScansIn(std::initializer_list<Scene*> scenes) {
    for (Scene* scene : scenes) {
        scene->addTwoScans(300);
        scene->loadEverything();
    }
}

/// Small spheres committed at twelve places in turn to four regions, with one region hidden or shown before each
/// commit when `toggling`. Returns the size of the saved state after each commit, and in `expected` which points each
/// region holds by the rules of a commit, applied point by point.
std::vector<std::size_t> commitAmongHiddenRegions(Scene& scene, int commits, bool toggling,
                                                  std::vector<std::vector<bool>>* expected = nullptr,
                                                  CommitHistory* history = nullptr,
                                                  const std::function<void()>& afterEachCommit = {}) {
    constexpr int regionCount = 4, placeCount = 12;
    scene.addRegions(regionCount);
    const std::vector<PointState> points = scene.points();
    // Which points each region holds, found point by point from the rules of a commit alone.
    std::vector<std::vector<bool>> held(regionCount, std::vector<bool>(points.size()));
    std::vector<std::size_t> sizes;
    for (int commit = 0; commit < commits; ++commit) {
        if (toggling) {
            alLayer& toggled = scene.region(1 + (commit * 3 + commit / regionCount) % regionCount);
            toggled.setLayerVisible(!toggled.getLayerVisible());
        }
        const double angle = 2 * std::numbers::pi * (commit % placeCount) / placeCount;
        const Tool sphere = scene.onAllScans(std::make_unique<CountingSphere>(
            &scene, 0,
            std::vector<alSphereSelectionVolume>{{{4 + 2 * std::cos(angle), 4 + 2 * std::sin(angle), 1}, 1.1}}));
        const int target = 1 + commit % regionCount;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!holds(*sphere, points[i]))
                continue;
            bool spared = false;
            for (int value = 1; value <= regionCount; ++value)
                spared |= value != target && !scene.region(value).getLayerVisible() && held[value - 1][i];
            for (int value = 1; value <= regionCount; ++value) {
                if (value == target)
                    held[value - 1][i] = held[value - 1][i] || !spared;
                else if (scene.region(value).getLayerVisible())
                    held[value - 1][i] = false;
            }
        }
        scene.commit(*sphere, target);
        if (afterEachCommit)
            afterEachCommit();
        sizes.push_back(save(scene).size());
        if (history) {
            std::vector<bool>& visible = history->visible.emplace_back();
            for (int value = 1; value <= regionCount; ++value)
                visible.push_back(scene.region(value).getLayerVisible());
            history->held.push_back(held);
            history->tools.push_back(Tool(sphere->copy()));
        }
    }
    if (expected)
        for (const auto& region : held)
            expected->emplace_back(region);
    return sizes;
}

TEST(SavedEditing, CommitsAmongRegionsThatSpareEachOtherAreUndoneOneByOne) {
    constexpr int commits = 30, undos = 8;
    Scene scene;
    scene.addTwoScans(200);
    scene.loadEverything();
    CommitHistory history;
    commitAmongHiddenRegions(scene, commits, true, nullptr, &history);
    const std::vector<PointState> points = scene.points();
    for (int commit = commits - 1; commit >= commits - undos; --commit) {
        for (int value = 1; value <= 4; ++value)
            scene.region(value).setLayerVisible(history.visible[commit][value - 1]);
        scene.undo(*history.tools[commit], 1 + commit % 4);
        for (int value = 1; value <= 4; ++value) {
            std::vector<int> expected(history.held[commit - 1][value - 1].begin(),
                                      history.held[commit - 1][value - 1].end());
            EXPECT_EQ(scene.heldBy(*scene.region(value).getOperationTree()), expected) << commit << ' ' << value;
        }
    }
}

// The tool of unassigned points is never saved: a region or a deletion that held it, or spared a part of a region
// that held it, would read back holding other points.
TEST(SavedEditing, TheToolOfUnassignedPointsIsRefusedWhereverItWouldBeSavedSoEveryPointKeepsItsRegion) {
    const struct {
        const char* what;
        bool locked;
        int target;
    } cases[] = {{"a sphere beside the hidden region of the tool", false, 2},
                 {"a sphere deleted beside the locked region of the tool", true, DELETION_LAYER}};
    for (const auto& [what, locked, target] : cases) {
        SCOPED_TRACE(what);
        Scene first;
        first.addTwoScans(400);
        first.loadEverything();
        first.addRegions(2);
        const Tool others = first.tool(Kind::Unassigned, {}, 0);
        others->addTree(&first.scan(0));
        const Tool ball = first.tool(Kind::Sphere, first.project().getBoundingBox().getCenter(), 4);

        EXPECT_FALSE(first.editing().addSelectionNode(others.get(), Flag::Union, 1, nullptr));
        std::invoke(locked ? &alLayer::setLayerLocked : &alLayer::setLayerVisible, first.region(1), locked);
        EXPECT_TRUE(first.editing().addSelectionNode(ball.get(), Flag::Union, target, nullptr));
        first.region(1).resetStatus();
        first.apply();
        const std::vector<int> regions = first.each(&PointState::region);
        EXPECT_TRUE(std::ranges::count(regions, target == DELETION_LAYER ? deletedRegion : 2) > 0);
        std::size_t leftOut = 99;
        CvqpPointCloudSegmentList element;
        ASSERT_TRUE(first.editing().onSave(&element, &leftOut));
        EXPECT_EQ(leftOut, 0u);

        Scene second;
        reopenInto(first, second, support::toXml(element));
        second.apply();
        EXPECT_EQ(differences(second.each(&PointState::region), regions), 0u);
    }
}

// Whatever public route a host takes to bring a selection that holds the tool of unassigned points into a region or
// into deletion, the route refuses it or leaves the target as it was: a commit beside the region then, and a save and
// a reopening, leave every point where it would be had the host not tried.
TEST(SavedEditing, NoRouteBringsTheToolOfUnassignedPointsIntoASavedTree) {
    using Answer = std::optional<bool>; // nothing for a route that has no answer
    struct Route {
        const char* what;
        std::function<Answer(Scene&, OperationTree& selection)> take;
    };
    const auto assigned = [](const OperationTree& selection) {
        OperationTree tree;
        tree = selection;
        return tree;
    };
    // An answer of true means that `given` was merged: a tree that gave nodes grew.
    const auto mergedIf = [](const OperationTree& target, const OperationTree& given,
                             const std::function<bool()>& merge) {
        const std::size_t before = target.getTools().size();
        const bool merged = merge();
        EXPECT_TRUE(!merged || given.isEmpty() || target.getTools().size() > before);
        return Answer();
    };
    const auto writableDeletion = [](Scene& scene) -> OperationTree& {
        return *scene.deletion().getImpOperationTree();
    };
    const Route routes[] = {
        {"assigned to a tree that then moves into a region",
         [&](Scene& scene, OperationTree& selection) {
             scene.region(1).mergeSelectionNode(assigned(selection), Flag::Union);
             return Answer();
         }},
        {"assigned to a tree that is then merged into a region",
         [&](Scene& scene, OperationTree& selection) {
             const OperationTree tree = assigned(selection);
             return mergedIf(*scene.region(1).getOperationTree(), tree,
                             [&] { return scene.region(1).mergeSelectionNode(tree, Flag::Union); });
         }},
        {"swapped into a tree that then moves into a region",
         [&](Scene& scene, OperationTree& selection) {
             OperationTree tree;
             const bool swapped = tree.swapNodes(selection);
             scene.region(1).mergeSelectionNode(std::move(tree), Flag::Union);
             return Answer(swapped);
         }},
        {"shared by a tree that then moves into a region",
         [&](Scene& scene, OperationTree& selection) {
             OperationTree tree;
             const bool shared = tree.shareNodesOf(selection);
             scene.region(1).mergeSelectionNode(std::move(tree), Flag::Union);
             return Answer(shared);
         }},
        {"copied and moved into a region",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.region(1).mergeSelectionNode(OperationTree(selection), Flag::Union));
         }},
        {"merged into a region",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.region(1).mergeSelectionNode(std::as_const(selection), Flag::Union));
         }},
        {"joined to a region by its value",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.regions().addSelectionNodeToLayer(1, selection, Flag::Union));
         }},
        {"assigned to the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             writableDeletion(scene) = selection;
             return Answer();
         }},
        {"swapped with the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) { return Answer(writableDeletion(scene).swapNodes(selection)); }},
        {"a copy swapped with the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             OperationTree copy(selection);
             return Answer(copy.swapNodes(writableDeletion(scene)));
         }},
        {"shared by the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(writableDeletion(scene).shareNodesOf(selection));
         }},
        {"set as deletion",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.deletion().setImpOperationTree(selection));
         }},
        {"assigned to a tree that then moves into deletion",
         [&](Scene& scene, OperationTree& selection) {
             scene.deletion().mergeSelectionNode(assigned(selection), Flag::Union);
             return Answer();
         }},
        {"assigned to a tree that is then merged into deletion",
         [&](Scene& scene, OperationTree& selection) {
             const OperationTree tree = assigned(selection);
             return mergedIf(*scene.deletion().getImpOperationTree(), tree,
                             [&] { return scene.deletion().mergeSelectionNode(tree, Flag::Subtraction); });
         }},
        {"copied and moved into deletion",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.deletion().mergeSelectionNode(OperationTree(selection), Flag::Subtraction));
         }},
        {"merged into deletion",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(scene.deletion().mergeSelectionNode(std::as_const(selection), Flag::Union));
         }},
        {"copied and moved into the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(writableDeletion(scene).mergeTree(OperationTree(selection), Flag::Subtraction));
         }},
        {"merged into the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(writableDeletion(scene).mergeTree(std::as_const(selection), Flag::Subtraction));
         }},
        {"merged into a leaf of the writable deletion tree",
         [&](Scene& scene, OperationTree& selection) {
             return Answer(writableDeletion(scene).mergeTreeToMostRightLeafNode(selection, Flag::Subtraction));
         }},
        {"its root merged into the writable deletion tree", [&](Scene& scene, OperationTree& selection) {
             return Answer(writableDeletion(scene).mergeSubtree(*selection.getRootNode(), Flag::Subtraction));
         }}};
    // The temporary selection holds the tool, which lists the first scan, alone or as a group: a box less the tool.
    const auto select = [](Scene& scene, bool asGroup) {
        Tool others = scene.tool(Kind::Unassigned, {}, 0);
        others->addTree(&scene.scan(0));
        scene.temp().clear();
        if (asGroup) {
            const VqVector3d center = scene.project().getBoundingBox().getCenter();
            const Tool box = scene.box(VqBox(center - VqVector3d(3, 3, 3), center + VqVector3d(3, 3, 3)));
            others->setSelectionType(1);
            others =
                std::make_unique<MultiPointSelect>(&scene, 0, std::vector<alPointSelect*>{box.get(), others.get()});
        }
        scene.temp().addSelectionNode(*others, Flag::Union);
        ASSERT_EQ(scene.temp().getImpOperationTree()->getTools().size(), 1u);
    };
    // A region and a deletion, the route, and a sphere deleted beside the region, locked or hidden; then the region of
    // each point, and of each point after a save and a reopening.
    const auto edit = [&](const Route* route, bool asGroup, bool locked) {
        Scene first;
        first.addTwoScans(400);
        first.loadEverything();
        first.addRegions(2);
        const VqVector3d center = first.project().getBoundingBox().getCenter();
        first.commit(*first.tool(Kind::Sphere, center - VqVector3d(1, 0, 0), 2.5), 1);
        first.commit(*first.tool(Kind::Sphere, center + VqVector3d(2, 1, 0), 2), DELETION_LAYER);
        select(first, asGroup);
        if (route) {
            EXPECT_NE(route->take(first, *first.temp().getImpOperationTree()), Answer(true));
        }
        std::invoke(locked ? &alLayer::setLayerLocked : &alLayer::setLayerVisible, first.region(1), locked);
        first.commit(*first.tool(Kind::Sphere, center, 4), DELETION_LAYER);
        first.region(1).resetStatus();
        first.temp().clear();
        first.apply();
        std::size_t leftOut = 99;
        CvqpPointCloudSegmentList element;
        EXPECT_TRUE(first.editing().onSave(&element, &leftOut));
        EXPECT_EQ(leftOut, 0u);

        Scene second;
        reopenInto(first, second, support::toXml(element));
        second.apply();
        return std::pair(first.each(&PointState::region), second.each(&PointState::region));
    };
    for (const bool asGroup : {false, true})
        for (const bool locked : {false, true}) {
            const auto [untouched, reopened] = edit(nullptr, asGroup, locked);
            ASSERT_EQ(reopened, untouched);
            ASSERT_GT(std::ranges::count(untouched, deletedRegion), 0);
            ASSERT_GT(std::ranges::count(untouched, 1), 0);
            for (const Route& route : routes) {
                SCOPED_TRACE(testing::Message() << route.what << (asGroup ? ", as a group" : "")
                                                << (locked ? ", region locked" : ", region hidden"));
                const auto [session, afterReopening] = edit(&route, asGroup, locked);
                EXPECT_EQ(differences(session, untouched), 0u);
                EXPECT_EQ(differences(afterReopening, untouched), 0u);
            }
        }
}

// The writable nodes know no tree, so a host can still link the tool of unassigned points into a tree that is saved by
// hand. No save of such a state answers true, since read back without the tool a region would hold other points and a
// deletion that spared it would take more; once the node is out again, the state saves and reads back as it was.
TEST(SavedEditing, NoSaveWritesATreeIntoWhichAHostLinkedTheToolOfUnassignedPointsByHand) {
    enum class Link { Left, Right, Assigned };
    // Links the node of the temporary selection's root into `tree`, whose root is a join; gives what takes it out.
    const auto linkByHand = [](Scene& scene, OperationTree& tree, Link link) -> std::function<void()> {
        OperationTreeNode* root = tree.getRootNode();
        const OperationTreeNode& linked = *scene.temp().getImpOperationTree()->getRootNode();
        if (link == Link::Assigned) {
            auto kept = std::make_shared<OperationTreeNode>(Flag::None);
            *kept = *root->getRightChild();
            *root->getRightChild() = linked;
            return [root, kept] { *root->getRightChild() = *kept; };
        }
        const bool left = link == Link::Left;
        OperationTreeNode* taken = left ? root->getLeftChild() : root->getRightChild();
        auto* node = new OperationTreeNode(linked);
        left ? root->setLeftChild(node) : root->setRightChild(node);
        return [root, taken, left] {
            const std::unique_ptr<OperationTreeNode> linkedOut(left ? root->getLeftChild() : root->getRightChild());
            left ? root->setLeftChild(taken) : root->setRightChild(taken);
        };
    };
    struct Case {
        Link link;
        bool intoDeletion;
        bool locked;
        bool asGroup;
    };
    // Region 1 and a deletion beside it; the temporary selection holds the tool, which lists the first scan, alone or
    // as a group (a box less the tool). With a case, the host links it by hand into the deletion tree or into a tree
    // that it merges into region 1, before a sphere is deleted beside that region, locked or hidden; every save is
    // refused then, and the host takes the node out again. Gives each point's region, then and after a reopening.
    const auto edit = [&](const Case* linked) {
        Scene first;
        first.addTwoScans(400);
        first.loadEverything();
        first.addRegions(2);
        const VqVector3d center = first.project().getBoundingBox().getCenter();
        first.commit(*first.tool(Kind::Sphere, center - VqVector3d(1, 0, 0), 2.5), 1);
        first.commit(*first.tool(Kind::Sphere, center + VqVector3d(2, 1, 0), 2), DELETION_LAYER);
        first.commit(*first.tool(Kind::Sphere, center - VqVector3d(2, 2, 0), 1.5), DELETION_LAYER);
        Tool others = first.tool(Kind::Unassigned, {}, 0);
        others->addTree(&first.scan(0));
        if (linked && linked->asGroup) {
            const Tool box = first.box(VqBox(center - VqVector3d(3, 3, 3), center + VqVector3d(3, 3, 3)));
            others->setSelectionType(1);
            others =
                std::make_unique<MultiPointSelect>(&first, 0, std::vector<alPointSelect*>{box.get(), others.get()});
        }
        first.temp().addSelectionNode(*others, Flag::Union);
        const bool locked = linked && linked->locked;
        const auto spare = [&](bool spares) {
            spares ? std::invoke(locked ? &alLayer::setLayerLocked : &alLayer::setLayerVisible, first.region(1), locked)
                   : first.region(1).resetStatus();
        };
        const Tool ball = first.tool(Kind::Sphere, center, 4);
        const auto deleteBall = [&] {
            spare(true);
            first.commit(*ball, DELETION_LAYER);
            spare(false);
        };
        std::function<void()> unlink;
        OperationTree& deletion = *first.deletion().getImpOperationTree();
        if (linked && !linked->intoDeletion) {
            OperationTree tree;
            EXPECT_TRUE(tree.addNode(*first.tool(Kind::Sphere, center + VqVector3d(3, 0, 0), 1), Flag::Union));
            EXPECT_TRUE(tree.addNode(*first.tool(Kind::Sphere, center + VqVector3d(0, 3, 0), 1), Flag::Union));
            const auto unlinkFromTree = linkByHand(first, tree, linked->link);
            EXPECT_TRUE(first.region(1).mergeSelectionNode(tree, Flag::Union));
            unlinkFromTree(); // the region holds a copy
            deleteBall();
            unlink = [&] {
                spare(true);
                first.undo(*ball, DELETION_LAYER);
                spare(false);
                first.region(1).popSelectionNode();
                deleteBall();
            };
        } else {
            deleteBall();
            if (linked)
                unlink = linkByHand(first, deletion, linked->link);
        }
        if (linked) {
            CvqpPointCloudSegmentList element;
            element.add<CvqpClassificationManager>(); // a host's element that holds a child of its own already
            const std::string before = support::toXml(element);
            std::size_t leftOut = 99;
            EXPECT_FALSE(first.editing().onSave(&element, &leftOut));
            EXPECT_EQ(leftOut, 0u);
            EXPECT_EQ(support::toXml(element), before);
            // The saves of the parts that hold the tool refuse too.
            CvqpLayer region;
            CvqpRegionManager regions;
            CvqpDeleteRegionManager deletionManager;
            CvqpDeleteRegion deletionTree;
            if (linked->intoDeletion) {
                EXPECT_FALSE(first.deletion().onSave(&deletionManager));
                EXPECT_FALSE(deletion.onSave(&deletionTree));
            } else {
                EXPECT_FALSE(first.region(1).onSave(&region));
                EXPECT_FALSE(first.regions().onSave(&regions));
            }
            EXPECT_EQ(support::toXml(region), support::toXml(CvqpLayer()));
            EXPECT_TRUE(regions.children().empty() && deletionManager.children().empty());
            EXPECT_TRUE(deletionTree.children().empty());
            unlink();
        }
        first.temp().clear();
        first.apply();
        std::size_t leftOut = 99;
        CvqpPointCloudSegmentList element;
        EXPECT_TRUE(first.editing().onSave(&element, &leftOut));
        EXPECT_EQ(leftOut, 0u);

        Scene second;
        reopenInto(first, second, support::toXml(element));
        second.apply();
        return std::pair(first.each(&PointState::region), second.each(&PointState::region));
    };
    const auto [untouched, reopenedUntouched] = edit(nullptr);
    ASSERT_EQ(reopenedUntouched, untouched);
    ASSERT_GT(std::ranges::count(untouched, deletedRegion), 0);
    ASSERT_GT(std::ranges::count(untouched, 1), 0);
    const std::pair<Link, const char*> links[] = {{Link::Left, "set as a left child"},
                                                  {Link::Right, "set as a right child"},
                                                  {Link::Assigned, "assigned to a node"}};
    for (const auto& [link, how] : links)
        for (const bool intoDeletion : {false, true})
            for (const bool locked : {false, true})
                for (const bool asGroup : {false, true}) {
                    SCOPED_TRACE(testing::Message() << how << (intoDeletion ? " in deletion" : " in region 1")
                                                    << (locked ? ", region locked" : ", region hidden")
                                                    << (asGroup ? ", as a group" : ""));
                    const Case linked{link, intoDeletion, locked, asGroup};
                    const auto [session, afterReopening] = edit(&linked);
                    EXPECT_EQ(differences(afterReopening, session), 0u);
                    EXPECT_EQ(differences(session, untouched), 0u);
                }
}

// The swaps that generic code reaches, `std::ranges::swap` and an unqualified `swap`, exchange trees as `swapNodes`
// does: refused with both trees as they were where deletion would take the tool of unassigned points, and made between
// trees of one kind.
TEST(SavedEditing, TheSwapsThatGenericCodeFindsKeepTheToolOfUnassignedPointsOutOfDeletion) {
    const std::function<void(OperationTree&, OperationTree&)> swaps[] = {
        [](OperationTree& first, OperationTree& second) { std::ranges::swap(first, second); },
        [](OperationTree& first, OperationTree& second) {
            using std::swap;
            swap(first, second);
        }};
    for (const auto& exchange : swaps) {
        Scene scene;
        scene.addTwoScans(200);
        scene.loadEverything();
        const VqVector3d center = scene.project().getBoundingBox().getCenter();
        scene.commit(*scene.tool(Kind::Sphere, center, 2), DELETION_LAYER);
        const Tool others = scene.tool(Kind::Unassigned, {}, 0);
        others->addTree(&scene.scan(0));
        scene.temp().addSelectionNode(*others, Flag::Union);
        OperationTree& deletion = *scene.deletion().getImpOperationTree();
        const std::vector<const alPointSelect*> deleting = deletion.getTools();
        ASSERT_EQ(deleting.size(), 1u);

        exchange(deletion, *scene.temp().getImpOperationTree());
        EXPECT_EQ(deletion.getTools(), deleting);
        EXPECT_EQ(scene.temp().getImpOperationTree()->getTools().size(), 1u);

        OperationTree empty;
        exchange(deletion, empty);
        EXPECT_TRUE(deletion.isEmpty());
        EXPECT_EQ(empty.getTools(), deleting);
    }
}

// The unassigned region spares and is spared as the others are, by the rules of a commit alone.
TEST(SavedEditing, CommitsToAndBesideTheHiddenUnassignedRegionGrowTheStateLinearlyAndKeepEveryPointsAnswer) {
    constexpr int commits = 32, placeCount = 6, firstCommits = 8;
    Scene scene;
    scene.addTwoScans(300);
    scene.loadEverything();
    scene.addRegions(1);
    const std::vector<int> both{0, 1};
    const std::vector<PointState> points = scene.points();
    std::vector<std::vector<bool>> held(2, std::vector<bool>(points.size()));
    std::vector<std::size_t> sizes;
    for (int commit = 0; commit < commits; ++commit) {
        alLayer& toggled = scene.region(commit % 2);
        toggled.setLayerVisible(!toggled.getLayerVisible());
        const double angle = 2 * std::numbers::pi * (commit % placeCount) / placeCount;
        const Tool sphere = scene.tool(Kind::Sphere, {4 + std::cos(angle), 4 + std::sin(angle), 1}, 1.5);
        const int target = commit / 2 % 2, other = 1 - target;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!holds(*sphere, points[i]))
                continue;
            const bool spared = !scene.region(other).getLayerVisible() && held[other][i];
            held[target][i] = held[target][i] || !spared;
            if (scene.region(other).getLayerVisible())
                held[other][i] = false;
        }
        ASSERT_TRUE(scene.editing().addSelectionNode(sphere.get(), Flag::Union, target, &both));
        sizes.push_back(save(scene).size());
    }
    // Each commit adds about as much as the one before it, however many came before.
    const std::size_t firstGrowth = sizes[firstCommits - 1] / firstCommits;
    for (int commit = commits / 2; commit < commits; ++commit)
        EXPECT_LE(sizes[commit] - sizes[commit - 1], 3 * firstGrowth) << commit;
    for (int value = 0; value <= 1; ++value)
        EXPECT_EQ(scene.heldBy(*scene.region(value).getOperationTree()),
                  std::vector<int>(held[value].begin(), held[value].end()))
            << value;
    Scene second;
    addTheScansOf(scene, second);
    second.loadEverything();
    load(second, save(scene));
    for (int value = 0; value <= 1; ++value)
        EXPECT_EQ(second.heldBy(*second.region(value).getOperationTree()),
                  scene.heldBy(*scene.region(value).getOperationTree()));
    EXPECT_EQ(save(second), save(scene));
}

TEST(SavedEditing, HidingAndShowingRegionsBetweenCommitsGrowsTheStateLinearlyAndKeepsEveryPointsAnswer) {
    constexpr int commits = 40;
    Scene plain, toggled;
    openTwoScansIn({&plain, &toggled});
    const std::vector<std::size_t> plainSizes = commitAmongHiddenRegions(plain, commits, false);
    std::vector<std::vector<bool>> expected;
    const std::vector<std::size_t> toggledSizes = commitAmongHiddenRegions(toggled, commits, true, &expected);
    for (int after : {26, 40})
        std::cout << "saved after " << after << " commits: " << toggledSizes[after - 1] << " bytes hiding, "
                  << plainSizes[after - 1] << " without\n";
    EXPECT_LE(toggledSizes.back(), 3 * plainSizes.back());
    // Each commit adds about as much as the one before it, however many came before.
    for (int commit = 24; commit < commits; ++commit)
        EXPECT_LE(toggledSizes[commit] - toggledSizes[commit - 1], 3 * (toggledSizes[11] / 12)) << commit;

    std::vector<std::vector<int>> holding;
    for (const auto& region : expected)
        holding.emplace_back(region.begin(), region.end());
    for (int value = 1; value <= 4; ++value)
        toggled.region(value).setLayerVisible(true);
    // A point meets the tools a few times for each commit in each region, however the regions refer to each other's
    // parts, and the pass asks no more than the trees do.
    const std::size_t mostAsked = toggled.points().size() * 4 * commits * 4;
    CountingSphere::asked = 0;
    expectSame(holdings(toggled), holding);
    EXPECT_LE(CountingSphere::asked, mostAsked);
    CountingSphere::asked = 0;
    toggled.apply();
    EXPECT_LE(CountingSphere::asked, mostAsked);
    std::vector<int> valueOfPoint(toggled.points().size());
    for (std::size_t i = 0; i < valueOfPoint.size(); ++i)
        for (int value = 1; value <= 4; ++value)
            valueOfPoint[i] += value * expected[value - 1][i]; // The commits keep regions apart.
    EXPECT_EQ(toggled.each(&PointState::region), valueOfPoint);
    expectSameAfterReloading(toggled, save(toggled), holding);
}

/// Region 1 grows by a sphere at each commit while it is shown, and hides while a sphere beside it goes to deletion,
/// which then shares region 1 as it is. `afterEachCommit` runs after each commit to deletion.
void commitToDeletionBesideAGrowingHiddenRegion(Scene& scene, int commits,
                                                const std::function<void()>& afterEachCommit) {
    scene.addTwoScans(300);
    scene.loadEverything();
    scene.addRegions(1);
    for (int commit = 0; commit < commits; ++commit) {
        const double angle = 2 * std::numbers::pi * (commit % 12) / 12;
        const VqVector3d around(std::cos(angle), std::sin(angle), 0);
        scene.region(1).setLayerVisible(true);
        scene.commit(*scene.tool(Kind::Sphere, VqVector3d(4, 4, 1) + around * 2, 0.8), 1);
        scene.region(1).setLayerVisible(false);
        scene.commit(*scene.tool(Kind::Sphere, VqVector3d(4, 4, 1) + around * 1.6, 1), DELETION_LAYER);
        afterEachCommit();
    }
    scene.region(1).setLayerVisible(true);
}

/// Runs the commits to deletion beside a growing hidden region twice, once doing nothing after each commit and once
/// what `afterEachCommit` does, and expects the same saved size and the same answers, also after reopening.
void expectTheSameStateAfterEachCommit(const char* what, const std::function<void(Scene&)>& afterEachCommit) {
    constexpr int commits = 24;
    Scene plain, done;
    commitToDeletionBesideAGrowingHiddenRegion(plain, commits, [] {});
    commitToDeletionBesideAGrowingHiddenRegion(done, commits, [&] { afterEachCommit(done); });
    const std::string xml = save(done);
    const std::size_t plainSize = save(plain).size();
    std::cout << "saved after " << commits << " commits to deletion: " << xml.size() << " bytes " << what << ", "
              << plainSize << " without\n";
    EXPECT_LE(xml.size(), plainSize + plainSize / 20); // The tools' numbers differ between the scenes.
    EXPECT_EQ(holdings(done), holdings(plain));
    expectSameAfterReloading(done, xml, holdings(plain));
}

// A host that keeps a copy of the regions, as a snapshot to go back to, and copies it back after each commit.
TEST(SavedEditing, ACopyOfTheRegionsKeepsWhatTheyShareAndIsIndependentOfThem) {
    constexpr int commits = 24;
    Scene plain, copied;
    openTwoScansIn({&plain, &copied});
    const std::vector<std::size_t> plainSizes = commitAmongHiddenRegions(plain, commits, true);
    std::vector<std::vector<bool>> expected;
    const std::vector<std::size_t> copiedSizes =
        commitAmongHiddenRegions(copied, commits, true, &expected, nullptr, [&] {
            const PointRegionManager snapshot = copied.regions();
            copied.regions() = snapshot;
        });
    std::cout << "saved after " << commits << " commits: " << copiedSizes.back() << " bytes copying the regions back, "
              << plainSizes.back() << " without\n";
    EXPECT_LE(copiedSizes.back(), plainSizes.back() + plainSizes.back() / 20);
    // So do copies of single regions, each copied back by assignment.
    Scene regionsCopied;
    regionsCopied.addTwoScans(300);
    regionsCopied.loadEverything();
    const std::vector<std::size_t> regionCopiedSizes =
        commitAmongHiddenRegions(regionsCopied, commits, true, nullptr, nullptr, [&] {
            for (int value = 1; value <= 4; ++value) {
                const alLayer snapshot(regionsCopied.region(value));
                regionsCopied.region(value) = snapshot;
            }
        });
    std::cout << "saved after " << commits << " commits: " << regionCopiedSizes.back()
              << " bytes copying each region back\n";
    EXPECT_LE(regionCopiedSizes.back(), plainSizes.back() + plainSizes.back() / 20);
    std::vector<std::vector<int>> holding;
    for (const auto& region : expected)
        holding.emplace_back(region.begin(), region.end());
    for (int value = 1; value <= 4; ++value)
        copied.region(value).setLayerVisible(true);
    expectSame(holdings(copied), holding);
    expectSameAfterReloading(copied, save(copied), holding);
    // The copies refer to what the regions share with deletion too, and a copy of the deletion region to what it
    // shares with the regions, whether it is made by copying or by assigning.
    expectTheSameStateAfterEachCommit("copying the regions back", [](Scene& scene) {
        const PointRegionManager snapshot = scene.regions();
        scene.regions() = snapshot;
    });
    expectTheSameStateAfterEachCommit("copying the deletion region back", [](Scene& scene) {
        PointDeletionManager snapshot;
        snapshot = scene.deletion();
        const PointDeletionManager copied(snapshot);
        scene.deletion() = copied;
    });
    // So does a copy of a tree, made by copying or by assigning, that the deletion region is set.
    expectTheSameStateAfterEachCommit("setting the deletion region a copy of its tree", [](Scene& scene) {
        const OperationTree copy(*std::as_const(scene.deletion()).getImpOperationTree());
        ASSERT_TRUE(scene.deletion().setImpOperationTree(OperationTree(copy)));
    });
    expectTheSameStateAfterEachCommit("assigning the deletion region a copy of its tree", [](Scene& scene) {
        OperationTree copy;
        copy = *std::as_const(scene.deletion()).getImpOperationTree();
        *scene.deletion().getImpOperationTree() = copy;
    });

    // A copy shares nothing that a change of either side reaches: a commit beside a hidden region, and a region of the
    // copy given every point.
    PointRegionManager snapshot = copied.regions();
    const auto heldByRegions = [&](PointRegionManager& regions) {
        std::vector<const EngineSpatialFilter*> trees;
        for (int value = 1; value <= regions.getNumUserRegions(); ++value)
            trees.push_back(regions.getLayerByValue(value)->getOperationTree());
        return heldByEach(trees, copied.points());
    };
    ASSERT_EQ(heldByRegions(snapshot), holding);
    for (int value = 2; value <= 4; ++value)
        copied.region(value).setLayerVisible(false);
    copied.commit(*copied.wholeProject(), 1);
    EXPECT_EQ(heldByRegions(snapshot), holding);
    OperationTree everything;
    everything.addNode(*copied.wholeProject(), Flag::Union);
    snapshot.getLayerByValue(3)->mergeSelectionNode(everything, Flag::Union);
    const auto live = heldByRegions(copied.regions());
    EXPECT_NE(live[0], holding[0]);
    for (int value = 2; value <= 4; ++value)
        EXPECT_EQ(live[value - 1], holding[value - 1]) << value;
}

// A host that merges one region into another every eighth commit: the merge copies what is the merged region's own
// and refers to what it shares, so that hiding regions costs a merge no more than a commit.
TEST(SavedEditing, ARegionMergedIntoAnotherKeepsWhatItSharesShared) {
    constexpr int commits = 48;
    const auto mergeEveryEighth = [](Scene& scene) {
        return [&scene, commit = 0]() mutable {
            if (++commit % 8 == 0) {
                ASSERT_TRUE(scene.region(3).mergeSelectionNode(*scene.region(1).getOperationTree(), Flag::Union));
            }
        };
    };
    Scene shown, hidden;
    openTwoScansIn({&shown, &hidden});
    const std::size_t shownSize =
        commitAmongHiddenRegions(shown, commits, false, nullptr, nullptr, mergeEveryEighth(shown)).back();
    const std::size_t hiddenSize =
        commitAmongHiddenRegions(hidden, commits, true, nullptr, nullptr, mergeEveryEighth(hidden)).back();
    std::cout << "saved after " << commits << " commits merging region 1 into region 3: " << hiddenSize
              << " bytes hiding regions, " << shownSize << " without\n";
    EXPECT_LE(hiddenSize, 2 * shownSize);
    for (int value = 1; value <= 4; ++value)
        hidden.region(value).setLayerVisible(true);
    const auto held = holdings(hidden);
    expectSameAfterReloading(hidden, save(hidden), held);
    Scene second;
    addTheScansOf(hidden, second);
    second.loadEverything();
    load(second, save(hidden));
    EXPECT_EQ(shapes(second), shapes(hidden));
}

/// Walks the tree through the writable accessors, as a host that may change any node would, and gives the number of
/// nodes that the walk passed.
std::size_t walkToChange(OperationTree& tree) {
    std::size_t passed = 0;
    std::vector<OperationTreeNode*> pending{tree.getRootNode()};
    while (!pending.empty()) {
        OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        ++passed;
        pending.push_back(node->getLeftChild());
        pending.push_back(node->getRightChild());
    }
    return passed;
}

/// The size of the deletion region saved alone, each part that it shares written once.
std::size_t savedAlone(const PointDeletionManager& deletion) {
    CvqpDeleteRegionManager element;
    deletion.onSave(&element);
    return support::toXml(element).size();
}

// A host that walks the deletion region's tree through the writable accessors after each commit: the tree takes its
// own copy of what it shared, each shared part once however many places of it refer to the part, so that the copy is
// no larger than what it shared.
TEST(SavedEditing, AWalkThroughTheWritableAccessorsCopiesEachSharedPartOnce) {
    constexpr int commits = 28;
    Scene plain, walked;
    openTwoScansIn({&plain, &walked});
    const auto deleteBesideTheHidden = [](Scene& scene, const std::function<void()>& then) {
        return [&scene, then, commit = 0]() mutable {
            const double angle = 2 * std::numbers::pi * (commit++ % 5) / 5;
            scene.commit(*scene.tool(Kind::Sphere, {4 + 2.4 * std::cos(angle), 4 + 2.4 * std::sin(angle), 1}, 0.9),
                         DELETION_LAYER);
            then();
        };
    };
    commitAmongHiddenRegions(plain, commits, true, nullptr, nullptr, deleteBesideTheHidden(plain, [] {}));
    std::size_t passed = 0;
    commitAmongHiddenRegions(walked, commits, true, nullptr, nullptr, deleteBesideTheHidden(walked, [&] {
                                 const std::size_t before = save(walked).size();
                                 const std::size_t alone = savedAlone(walked.deletion());
                                 passed += walkToChange(*walked.deletion().getImpOperationTree());
                                 EXPECT_LE(savedAlone(walked.deletion()), alone + alone / 20);
                                 EXPECT_LE(save(walked).size(), before + alone);
                             }));
    const std::string xml = save(walked);
    std::cout << "saved after " << commits << " commits and deletions: " << xml.size()
              << " bytes walking the writable tree, " << save(plain).size() << " without; the walks passed " << passed
              << " nodes\n";
    for (Scene* scene : {&plain, &walked})
        for (int value = 1; value <= 4; ++value)
            scene->region(value).setLayerVisible(true);
    const auto held = holdings(plain);
    expectSame(holdings(walked), held);
    expectSameAfterReloading(walked, xml, held);
    Scene second;
    addTheScansOf(walked, second);
    second.loadEverything();
    load(second, xml);
    EXPECT_EQ(shapes(second), shapes(walked));
}

// An undo in a region whose whole tree deletion spared leaves the region's top the region's own and its sides in the
// part; the next commit beside the hidden region spares one of those sides, which deletion then meets both inside the
// part and on its own. It is one part for every walk: saved and read back, and copied by a walk through the writable
// accessors, the trees keep the shape and the answers that they had.
TEST(SavedEditing, ASideOfAPartThatAnUndoLeftIsOnePartForTheSaveAndForAWalkThroughTheWritableAccessors) {
    Scene scene;
    scene.addTwoScans(300);
    scene.loadEverything();
    scene.addRegions(1);
    const VqVector3d center = scene.project().getBoundingBox().getCenter();
    for (int i = 0; i < 4; ++i)
        scene.commit(*scene.tool(Kind::Sphere, center + VqVector3d(0.3 * i, 0, 0), 1.5), 1);
    for (int round = 0; round < 6; ++round) {
        scene.region(1).setLayerVisible(false);
        scene.commit(*scene.tool(Kind::Sphere, center + VqVector3d(0.2 * round, 0.1, 0), 2), DELETION_LAYER);
        scene.region(1).setLayerVisible(true);
        const Tool undone = scene.tool(Kind::Sphere, center, 1);
        ASSERT_TRUE(scene.editing().removeSelectionNode(undone.get(), 1, nullptr));
        scene.commit(*scene.tool(Kind::Sphere, center + VqVector3d(-0.3 * round, 0, 0), 1.5), 1);
    }
    const auto held = holdings(scene);
    const auto shape = shapes(scene);
    const std::string xml = save(scene);
    Scene second;
    addTheScansOf(scene, second);
    second.loadEverything();
    load(second, xml);
    EXPECT_EQ(shapes(second), shape);
    expectSame(holdings(second), held);
    EXPECT_TRUE(save(second) == xml);

    walkToChange(*scene.deletion().getImpOperationTree());
    EXPECT_EQ(shapes(scene), shape);
    expectSame(holdings(scene), held);
    expectSameAfterReloading(scene, save(scene), held);
}

// A host that lists the deletion region's tools after each commit, through the writable tree, only to look at them.
TEST(SavedEditing, ListingTheToolsOfAWritableTreeLeavesWhatItSharesShared) {
    std::size_t listed = 0;
    expectTheSameStateAfterEachCommit("listing the tools", [&](Scene& scene) {
        OperationTree& deletion = *scene.deletion().getImpOperationTree();
        for (const alPointSelect* tool : deletion.getTools())
            listed += tool->getSelectionName() == L"SphereSelection";
    });
    EXPECT_GT(listed, 24u);
}

/// A strip across the scans from x0 to x1, seen from above, as a lasso of two triangles or as a rectangle.
Tool strip(Scene& scene, Kind kind, double x0, double x1) {
    const auto prism = [](const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        const VqVector3d up(0, 0, 20);
        return alTriangleSelectionVolume::fromCorners({a + up, b + up, c + up}, {a - up, b - up, c - up});
    };
    const VqVector3d a(x0, 0.5, 0), b(x0, 7.5, 0), c(x1, 7.5, 0), d(x1, 0.5, 0);
    if (kind == Kind::Rectangle) {
        auto rectangle = scene.onAllScans(std::make_unique<alRectanglePointSelect>(&scene));
        rectangle->setRectangleVolumes({prism(a, b, c), prism(a, c, d)});
        return rectangle;
    }
    auto lasso = scene.onAllScans(std::make_unique<alLassoPointSelect>(&scene));
    lasso->setVolumes({prism(a, b, c), prism(a, c, d)});
    return lasso;
}

/// Region 1 gets `strokes` strips side by side and is hidden or not; region 2 then gets a strip over each three
/// neighbouring strokes, swept from the last stroke back to the first. Returns the saved size, and in `expected` which
/// points each region holds by the rules of a commit, applied point by point.
std::size_t sweepBackOverStrokes(Scene& scene, Kind kind, int strokes, bool hidden,
                                 std::vector<std::vector<int>>& expected) {
    scene.addRegions(2);
    const std::vector<PointState> points = scene.points();
    expected.assign(2, std::vector<int>(points.size()));
    const double width = 7.0 / strokes;
    const auto at = [&](int stroke) { return 0.5 + stroke * width; };
    for (int stroke = 0; stroke < strokes; ++stroke) {
        const Tool made = strip(scene, kind, at(stroke) + 0.1 * width, at(stroke + 1) - 0.1 * width);
        for (std::size_t i = 0; i < points.size(); ++i)
            expected[0][i] |= holds(*made, points[i]);
        scene.commit(*made, 1);
    }
    scene.region(1).setLayerVisible(!hidden);
    for (int stroke = strokes - 2; stroke >= 1; --stroke) {
        const Tool made = strip(scene, kind, at(stroke - 1) + 0.3 * width, at(stroke + 2) - 0.3 * width);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!holds(*made, points[i]))
                continue;
            expected[1][i] |= !(hidden && expected[0][i]);
            expected[0][i] &= hidden;
        }
        scene.commit(*made, 2);
    }
    scene.region(1).setLayerVisible(true);
    return save(scene).size();
}

// A commit that spares a hidden region refers to the part of it that an earlier commit shared as a whole, never to a
// node inside it, which the save would write again in full for each commit. The reopened state is the one saved, in
// its shape as in its answers.
TEST(SavedEditing, StrokesSweptBackOverAHiddenRegionGrowTheStateLinearlyAndKeepEveryPointsAnswer) {
    constexpr int strokes = 40;
    for (const Kind kind : {Kind::Lasso, Kind::Rectangle}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::size_t sizes[2];
        for (const bool hidden : {false, true}) {
            Scene scene;
            scene.addTwoScans(400);
            scene.loadEverything();
            std::vector<std::vector<int>> expected;
            sizes[hidden] = sweepBackOverStrokes(scene, kind, strokes, hidden, expected);
            const std::vector<const EngineSpatialFilter*> regions{scene.region(1).getOperationTree(),
                                                                  scene.region(2).getOperationTree()};
            expectSame(heldByEach(regions, scene.points()), expected);
            expectSameAfterReloading(scene, save(scene), expected);
            Scene second;
            addTheScansOf(scene, second);
            second.loadEverything();
            load(second, save(scene));
            EXPECT_EQ(shapes(second), shapes(scene));
        }
        std::cout << "saved after " << strokes << " strokes swept back: " << sizes[true]
                  << " bytes over a hidden region, " << sizes[false] << " over a shown one\n";
        EXPECT_LE(sizes[true], 2 * sizes[false]);
    }
}

} // namespace
} // namespace edit_test

namespace edit_test {
namespace {

/// Region 1 of two tools, hidden while a tool that overlaps both goes to region 2 and another to deletion, which then
/// share a part of region 1.
class SharedParts : public testing::Test, public Scene {
protected:
    SharedParts() {
        addTwoScans(200);
        loadEverything();
        addRegions(2);
        commit(*tool(Kind::Sphere, {3, 3, 1}, 1.5), 1);
        commit(*tool(Kind::Rectangle, {4, 3, 1}, 1.2), 1);
        region(1).setLayerVisible(false);
        commit(*tool(Kind::MultiPlane, {3.5, 3, 1}, 1.5), 2);
        commit(*tool(Kind::Sphere, {4.5, 3.8, 1}, 1.6), DELETION_LAYER);
        region(1).setLayerVisible(true);
    }

    /// Loads this state into `fresh`, a scene of the same scans, with part 0 made an empty region, which region 2 then
    /// is as a whole.
    void loadWithRegion2AsAnEmptyPart(Scene& fresh) {
        using Record = OperationTreeNodeIntermNode;
        auto record = support::readEditingState(save(*this));
        ASSERT_TRUE(record);
        Record* part = find(*record, [](const Record& node) { return node.sharedPart == 0; });
        ASSERT_TRUE(part);
        *part = Record();
        part->sharedPart = 0;
        Record& root = record->regionManager.layers.at(1).operationTree;
        root = Record();
        root.sameAsPart = 0;
        addTheScansOf(*this, fresh);
        fresh.loadEverything();
        ASSERT_TRUE(fresh.editing().onLoad(&*record, false, false));
    }

    /// The first node record of the saved trees for which `match` holds.
    static OperationTreeNodeIntermNode* find(PointCloudSegmentsNode& state,
                                             const std::function<bool(const OperationTreeNodeIntermNode&)>& match) {
        std::vector<OperationTreeNodeIntermNode*> pending{state.deletionRegion.get()};
        for (LayerNode& layer : state.regionManager.layers)
            pending.push_back(&layer.operationTree);
        while (!pending.empty()) {
            OperationTreeNodeIntermNode* node = pending.back();
            pending.pop_back();
            if (!node)
                continue;
            if (match(*node))
                return node;
            pending.push_back(node->leftChild.get());
            pending.push_back(node->rightChild.get());
        }
        return nullptr;
    }
};

TEST_F(SharedParts, AreSavedOnceAndARegionSavedAloneHoldsItsOwn) {
    const std::string xml = save(*this);
    EXPECT_THAT(xml, HasSubstr("Shared=\"0\""));
    EXPECT_THAT(xml, HasSubstr("SameAs=\"0\""));
    CvqpLayer alone;
    region(1).onSave(&alone);
    EXPECT_THAT(support::toXml(alone), testing::Not(HasSubstr("SameAs")));
    expectSameAfterReloading(*this, xml, holdings(*this));
}

TEST_F(SharedParts, AStateWhosePlacesNameNoPartTwoPartsOrTheirOwnPartIsRefusedWhole) {
    const std::string xml = save(*this);
    const std::vector<std::vector<int>> before = holdings(*this);
    using Record = OperationTreeNodeIntermNode;
    const std::function<void(PointCloudSegmentsNode&)> breakings[] = {
        [](PointCloudSegmentsNode& state) {
            find(state, [](const Record& node) { return node.sameAsPart == 0; })->sameAsPart = 9;
        },
        [](PointCloudSegmentsNode& state) {
            find(state, [](const Record& node) { return node.sharedPart < 0 && node.sameAsPart < 0; })->sharedPart = 0;
        },
        [](PointCloudSegmentsNode& state) {
            Record* part = find(state, [](const Record& node) { return node.sharedPart == 0; });
            ASSERT_TRUE(part->rightChild);
            part->rightChild = std::make_unique<Record>();
            part->rightChild->sameAsPart = 0;
        },
    };
    for (const auto& breaking : breakings) {
        auto record = support::readEditingState(xml);
        ASSERT_TRUE(record);
        breaking(*record);
        EXPECT_FALSE(editing().onLoad(&*record, false, false));
        EXPECT_EQ(holdings(*this), before);
        EXPECT_EQ(save(*this), xml);
    }
}

TEST_F(SharedParts, APlaceThatTheLoadDropsIsAnEmptyRegionAndIsNeverLinked) {
    const std::string xml = save(*this);
    using Record = OperationTreeNodeIntermNode;
    // Moves the place that refers to part 0 under an intersection that lacks its other side, which the load drops, or
    // puts an empty region in its stead.
    const auto loaded = [&](bool underAnIntersection) {
        auto record = support::readEditingState(xml);
        Record* place = find(*record, [](const Record& node) { return node.sameAsPart == 0; });
        auto moved = std::make_unique<Record>(std::move(*place));
        *place = Record();
        if (underAnIntersection) {
            place->operationFlag = Flag::Intersection;
            place->leftChild = std::move(moved);
        }
        Scene fresh;
        addTheScansOf(*this, fresh);
        fresh.loadEverything();
        EXPECT_TRUE(fresh.editing().onLoad(&*record, false, false));
        return holdings(fresh);
    };
    EXPECT_EQ(loaded(true), loaded(false));
}

TEST_F(SharedParts, ARegionThatIsAnEmptyPartHoldsNothingInAPass) {
    Scene fresh;
    loadWithRegion2AsAnEmptyPart(fresh);
    fresh.apply();
    const std::vector<int> regions = fresh.each(&PointState::region);
    EXPECT_EQ(std::ranges::count(regions, 2), 0);
    EXPECT_EQ(heldBy(*fresh.region(2).getOperationTree()), std::vector<int>(regions.size(), 0));
}

// A part that loads as an empty region stays where it stands, so the save must write it where only one place is left
// so that it reads back there, rather than as a join's missing side, which the load drops.
TEST_F(SharedParts, AnEmptyPartThatOnePlaceIsLeftToReadsBackAsTheSameState) {
    using Record = OperationTreeNodeIntermNode;
    const auto places = [](PointCloudSegmentsNode& state) {
        std::vector<Record*> all;
        while (Record* place = find(state, [&](const Record& node) {
                   return node.sameAsPart == 0 && std::ranges::find(all, &node) == all.end();
               }))
            all.push_back(place);
        return all;
    };
    const std::function<void(PointCloudSegmentsNode&)> craftings[] = {
        [&](PointCloudSegmentsNode& state) { // the part is the only place, beside region 2's own tool in a union
            for (Record* place : places(state))
                *place = Record();
            *find(state, [](const Record& node) { return node.sharedPart == 0; }) = Record();
            Record& root = state.regionManager.layers.at(1).operationTree;
            Record* own = &root;
            while (!own->leaf && own->leftChild)
                own = own->leftChild.get();
            Record beside;
            beside.operationFlag = Flag::Union;
            beside.leftChild = std::make_unique<Record>(std::move(*own));
            beside.rightChild = std::make_unique<Record>();
            beside.rightChild->sharedPart = 0;
            root = std::move(beside);
        },
        [&](PointCloudSegmentsNode& state) { // the places lie under intersections that lack their other side
            for (Record* place : places(state)) {
                auto moved = std::make_unique<Record>(std::move(*place));
                *place = Record();
                place->operationFlag = Flag::Intersection;
                place->leftChild = std::move(moved);
            }
        },
        [&](PointCloudSegmentsNode& state) { // region 2 is the part as a whole, and its first place an empty region
            Record* part = find(state, [](const Record& node) { return node.sharedPart == 0; });
            for (Record* place : places(state))
                *place = Record();
            Record& root = state.regionManager.layers.at(1).operationTree;
            *part = Record();
            root = Record();
            root.sharedPart = 0;
        },
    };
    const std::string xml = save(*this);
    for (const auto& crafting : craftings) {
        SCOPED_TRACE(&crafting - craftings);
        auto record = support::readEditingState(xml);
        ASSERT_TRUE(record);
        Record* part = find(*record, [](const Record& node) { return node.sharedPart == 0; });
        ASSERT_TRUE(part);
        *part = Record();
        part->sharedPart = 0;
        crafting(*record);

        Scene first;
        addTheScansOf(*this, first);
        first.loadEverything();
        ASSERT_TRUE(first.editing().onLoad(&*record, false, false));
        const std::string saved = save(first);
        Scene second;
        addTheScansOf(*this, second);
        second.loadEverything();
        load(second, saved);
        EXPECT_EQ(holdings(second), holdings(first));
        EXPECT_EQ(save(second), saved);
    }
}

// An undo readies the trees beside its target for the pops; a region that stands for an empty part stays one.
TEST_F(SharedParts, ARegionThatIsAnEmptyPartSavesTheSameTextAfterAnUndoBesideIt) {
    Scene first;
    loadWithRegion2AsAnEmptyPart(first);
    const std::string loaded = save(first);
    const Tool sphere = first.tool(Kind::Sphere, {3, 3, 1}, 1);
    first.commit(*sphere, 1);
    first.undo(*sphere, 1);
    EXPECT_EQ(save(first), loaded);
    Scene second;
    addTheScansOf(*this, second);
    second.loadEverything();
    load(second, save(first));
    EXPECT_EQ(save(second), save(first));
}

// The deletion spares what hidden region 1 held; taken from the whole state, its record refers to region 1's part.
TEST_F(SharedParts, ADeletionRecordThatRefersToPartsItDoesNotHoldIsRefusedByItself) {
    auto whole = support::readEditingState(save(*this));
    ASSERT_TRUE(whole && whole->deletionRegion);
    Scene fresh;
    addTheScansOf(*this, fresh);
    fresh.loadEverything();
    fresh.commit(*fresh.tool(Kind::Sphere, {2, 2, 1}, 1), DELETION_LAYER);
    const std::vector<int> before = fresh.heldBy(*fresh.deletion().getImpOperationTree());
    EXPECT_FALSE(fresh.deletion().onLoad(&fresh, whole->deletionRegion.get()));
    EXPECT_EQ(fresh.heldBy(*fresh.deletion().getImpOperationTree()), before);
}

// The regions beside an undo pop once; a region whose top stands for a shared join keeps referring to that part.
TEST(SavedEditing, AnUndoBesideARegionThatSharesItsWholeTreeSavesTheTextFromBeforeTheCommit) {
    Scene scene;
    scene.addTwoScans(200);
    scene.loadEverything();
    scene.addRegions(2);
    scene.commit(*scene.tool(Kind::Sphere, {3, 3, 1}, 1.5), 2);
    scene.commit(*scene.tool(Kind::Rectangle, {4, 3, 1}, 1.2), 2);
    scene.region(2).setLayerVisible(false);
    scene.commit(*scene.tool(Kind::MultiPlane, {3.5, 3, 1}, 3), 1);
    scene.region(2).setLayerVisible(true);
    const std::string before = save(scene);
    ASSERT_THAT(before, HasSubstr("SameAs=\"0\""));
    const Tool sphere = scene.tool(Kind::Sphere, {3.5, 3, 1}, 1);
    scene.commit(*sphere, 1);
    scene.undo(*sphere, 1);
    EXPECT_EQ(save(scene), before);
}

TEST_F(SharedParts, ChangeOnlyInTheTreeThatIsChangedThroughItsWritableNodes) {
    const std::vector<int> regionBefore = heldBy(*region(1).getOperationTree());
    const std::vector<int> deletedBefore = heldBy(*deletion().getImpOperationTree());
    OperationTreeNode* standIn = deletion().getImpOperationTree()->getRootNode()->getRightChild();
    ASSERT_TRUE(standIn->getSharedPart());
    ASSERT_EQ(standIn->getOperationFlag(), Flag::Union);
    standIn->setOperationFlag(Flag::Intersection);
    EXPECT_EQ(heldBy(*region(1).getOperationTree()), regionBefore);
    EXPECT_NE(heldBy(*deletion().getImpOperationTree()), deletedBefore);
}

// A host that holds a node of the copy that the deletion tree took of what it shared, copies the tree, and then
// replaces the node: the change is the deletion tree's alone.
TEST_F(SharedParts, ChangeOnlyInTheTreeThatANodeHeldThroughACopyOfItWasTakenFrom) {
    OperationTree& writable = *deletion().getImpOperationTree();
    OperationTreeNode* held = nullptr; // a tool inside the part that the tree now has a copy of
    for (std::vector<OperationTreeNode*> pending{writable.getRootNode()}; !pending.empty() && !held;) {
        OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (node && node->getSharedPart())
            held = node->getLeftChild();
        else if (node && !node->isLeaf())
            pending.insert(pending.end(), {node->getLeftChild(), node->getRightChild()});
    }
    ASSERT_TRUE(held && held->getTool());
    const std::vector<int> deletedBefore = heldBy(writable);
    const PointDeletionManager snapshot(deletion());
    const OperationTree copy(writable);
    OperationTree assigned;
    assigned = writable;
    *held = OperationTreeNode(*tool(Kind::Sphere, {4.5, 3.8, 1}, 3));
    ASSERT_NE(heldBy(writable), deletedBefore);
    EXPECT_EQ(heldBy(*snapshot.getImpOperationTree()), deletedBefore);
    EXPECT_EQ(heldBy(copy), deletedBefore);
    EXPECT_EQ(heldBy(assigned), deletedBefore);
}

TEST_F(SharedParts, ChangeOnlyInTheTreeWhoseToolsAreChanged) {
    const std::vector<int> regionBefore = heldBy(*region(1).getOperationTree());
    const std::vector<int> deletedBefore = heldBy(*deletion().getImpOperationTree());
    const auto saved = [&] {
        CvqpLayer element;
        region(1).onSave(&element);
        return support::toXml(element);
    };
    const std::string regionSaved = saved();
    OperationTree& deleted = *deletion().getImpOperationTree();
    ASSERT_TRUE(deleted.getRootNode()->getRightChild()->getSharedPart());
    for (alPointSelect* tool : deleted.getToolsToChange())
        ASSERT_TRUE(tool->updateSelectionVolumesByOffset(VqTransform::translation({0.7, 0.4, 0})));
    EXPECT_EQ(heldBy(*region(1).getOperationTree()), regionBefore);
    EXPECT_EQ(saved(), regionSaved);
    EXPECT_NE(heldBy(deleted), deletedBefore);
}

} // namespace
} // namespace edit_test
