/*
 * Exercises what scene nodes have in common, namely angles, scale, transforms, bounds and copying,
 * and then the grid, a spot light and the selection built upon them. Setters store values at once,
 * but the transform follows only when updateAll rebuilds it, so the tests call it before they look
 * at a placed node. Copies come back from onCopy as raw pointers, which the tests take into a
 * unique_ptr.
 */
#include <support/matchers.h>
#include <vistrane/scene/camera.h>
#include <vistrane/scene/construction_grid.h>
#include <vistrane/scene/lights.h>
#include <vistrane/scene/mesh.h>
#include <vistrane/scene/selection.h>

#include <limits>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

// Supplies the overrides a node needs to be created, with drawing reduced to nothing and updateAll
// to rebuilding the transform. It also exposes setChildren to the tests.
struct PlainNode : alSceneNode {
    using alSceneNode::alSceneNode;
    using alSceneNode::setChildren;

    int onDrawViewport(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    alSceneNode* onCopy() override { return new PlainNode(*this); }
    void updateAll() override { buildTransform(); }
};

// Each new angle is judged against the one before. From 0, a jump to 350 is read as ten degrees
// backwards, giving -10 and turn -1, while 180, 350, 370 goes forwards into turn 1. Whole turns
// within one jump are dropped, so 810 becomes 90. Tiny, infinite and NaN angles end as 0.
TEST(SceneNode, CountsWholeTurns) {
    const struct {
        std::vector<double> set;
        double stored;
        int turns;
    } cases[] = {
        {{350}, -10, -1},
        {{180, 350, 370}, 370, 1},
        {{180, 350, 370, 10}, 370, 1},
        {{10, -5}, -5, -1},
        {{180, 315.9, 10}, 10, 0},
        {{0.0005}, 0, 0},
        {{720 + 90}, 90, 0},
        {{std::ldexp(360.0, 900)}, 0, 0},
        {{90, std::numeric_limits<double>::infinity()}, 0, 0},
        {{90, std::nan("")}, 0, 0},
    };
    for (const auto& [set, stored, turns] : cases) {
        SCOPED_TRACE(testing::PrintToString(set));
        // A fresh node for each case is needed because the turn count depends on the angles set
        // earlier.
        PlainNode node;
        for (const double angle : set)
            node.setRotation({0, angle, 0});
        EXPECT_EQ(node.getRotation(), VqVector3d(0, stored, 0));
        EXPECT_EQ(node.getRevolutionY(), turns);
    }
}

TEST(SceneNode, ScalesThenTurnsThenMovesThenAppliesTheAdditionalTransform) {
    PlainNode node;
    node.setScale({2, -2, 0});
    // Scales below 0.0001 are raised to it, negative ones included, so the transform can still be
    // inverted.
    EXPECT_EQ(node.getScale(), VqVector3d(2, 0.0001, 0.0001));
    node.setRotation({0, 0, 90});
    node.setPosition({1, 2, 3});
    node.setAdditionalTransform(VqTransform(VqRotationMatrix::scaling({10, 10, 10})));
    // The translation already includes the additional transform, (1, 2, 3) * 10, while the stored
    // transform waits for updateAll.
    EXPECT_EQ(node.getTranslation(), VqVector3d(10, 20, 30));
    EXPECT_EQ(node.getTransform(), VqTransform());

    node.updateAll();
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), moved to (1, 4, 3) and enlarged to
    // (10, 40, 30).
    EXPECT_THAT(node.getTransform() * VqVector3d(1, 0, 0), IsNear(VqVector3d(10, 40, 30), 1e-12));
    // The real transform leaves out the additional one and subtracts the given origin: (1, 4, 3) -
    // (1, 1, 1).
    EXPECT_THAT(node.getRealTransform({1, 1, 1}) * VqVector3d(1, 0, 0), IsNear(VqVector3d(0, 3, 2), 1e-12));

    EXPECT_EQ(node.getInvTransform(), VqTransform()) << "the inverse lags one rebuild behind";
    node.updateAll();
    EXPECT_THAT(node.getInvTransform() * VqVector3d(10, 40, 30), IsNear(VqVector3d(1, 0, 0), 1e-9));
}

TEST(SceneNode, ARayHitsTheFirstSideInOrderOfAVisibleBox) {
    PlainNode node;
    VqVector3d hit;
    EXPECT_FALSE(node.intersectsRay({5, 0, 0}, {-1, 0, 0}, hit));

    node.setBounds(VqBox({}, 1.0));
    // The ray starts at x = 5 and points away from the box, yet the line through it counts. Both x
    // sides lie on that line, and the answer is x = -1, not the nearer x = 1.
    ASSERT_TRUE(node.intersectsRay({5, 0, 0}, {1, 0, 0}, hit));
    EXPECT_THAT(hit, IsNear(VqVector3d(-1, 0, 0), 1e-12));
    // Being 0.005 beyond a side is still a hit, while 0.02 is a miss.
    EXPECT_TRUE(node.intersectsRay({5, 1.005, 0}, {1, 0, 0}, hit));
    EXPECT_FALSE(node.intersectsRay({5, 1.02, 0}, {1, 0, 0}, hit));

    alCamera camera;
    camera.setFromMatrices({}, {});
    EXPECT_EQ(node.isInCameraFrustum(&camera), 1);
    node.setVisible(false);
    EXPECT_FALSE(node.intersectsRay({5, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(node.isInCameraFrustum(&camera), 0);
}

TEST(SceneNode, CopiesLeaveTheChildrenWithTheirOwner) {
    PlainNode source;
    source.setChildren(std::make_unique<PlainNode[]>(3), 3);
    source.setNodeName(L"Source");

    PlainNode assigned(&source);
    // A node made from a pointer starts hidden, whereas the default-made node in the ray test is
    // visible without further calls.
    EXPECT_FALSE(assigned.isVisible());
    EXPECT_EQ(assigned.getScale(), VqVector3d(1, 1, 1));
    assigned = source;
    const std::unique_ptr<alSceneNode> copy(source.onCopy());

    EXPECT_EQ(assigned.getNodeName(), L"Source");
    // The children belong to their node through a unique_ptr, so a copy that shared the array
    // would give it two owners.
    EXPECT_EQ(assigned.getChildren(), nullptr);
    EXPECT_EQ(copy->getNumChildren(), 0);
    EXPECT_EQ(source.getNumChildren(), 3);
}

TEST(ConstructionGrid, RaysMeetItsWholePlaneWhileItIsVisible) {
    alConstructionGrid grid;
    VqVector3d hit;
    EXPECT_FALSE(grid.intersectsRay({0, 0, 10}, {0, 0, -1}, hit));

    grid.setVisible(true);
    // The hit at x = 1000 shows that the plane has no end, whatever size the grid is drawn in.
    ASSERT_TRUE(grid.intersectsRay({1000, 0, 10}, {0, 0, -1}, hit));
    EXPECT_THAT(hit, IsNear(VqVector3d(1000, 0, 0), 1e-9));
    EXPECT_FALSE(grid.intersectsRay({0, 0, 10}, {1, 0, 0}, hit));

    grid.setPosition({0, 5, 0});
    grid.setRotation({90, 0, 0});
    // The plane follows position and angle only after this update. The copy is then used without
    // one of its own, so it must receive the finished plane.
    grid.updateAll();
    const std::unique_ptr<alSceneNode> copy(grid.onCopy());
    ASSERT_TRUE(copy->intersectsRay({1, 0, 2}, {0, 1, 0}, hit));
    EXPECT_THAT(hit, IsNear(VqVector3d(1, 5, 2), 1e-9));
}

TEST(Lights, FollowTheirNodeAndAreCopiedInPlace) {
    alSpotLight light(nullptr);
    EXPECT_EQ(light.getBoundingBox(), VqBox({}, 0.25));
    light.setNodeName(L"Lamp");
    light.setIconWidth(2);
    light.setOuterAngle(60);
    light.setAdditionalTransform(VqTransform::translation({100, 0, 0}));
    light.setPosition({1, 1, 1});
    light.setRotation({90, 0, 0});
    light.setDirection({1, 0, 0});
    light.updateAll();
    // An icon width of 2 reaches 1 to each side of the position (1, 1, 1). The additional shift of
    // 100 is left out here, though getTranslation below includes it.
    EXPECT_EQ(light.getBoundingBox(), VqBox({0, 0, 0}, {2, 2, 2}));
    EXPECT_THAT(light.getDirection(), IsNear(VqVector3d(0, 1, 0), 1e-6));

    const std::unique_ptr<alSpotLight> copy(dynamic_cast<alSpotLight*>(light.onCopy()));
    copy->updateAll();
    EXPECT_EQ(copy->getNodeName(), L"Lamp_Copy");
    EXPECT_EQ(copy->getTranslation(), VqVector3d(101, 1, 1));
    EXPECT_EQ(copy->getOuterAngle(), 60);
}

TEST(Selection, KeepsEachObjectOnceAndItsBoundsCurrent) {
    alMesh mesh;
    mesh.createBox({2, 2, 2}, 1, 1, 1);
    alFace* top = mesh.getFaceAt(1);
    alRenderVert vertex;
    vertex.position = {0, 0, 9};
    PlainNode node;
    node.setBounds({{20, 0, 0}, {21, 1, 1}});

    alSelection selection;
    EXPECT_TRUE(selection.addFaceToSelection(top));
    EXPECT_FALSE(selection.addFaceToSelection(top));
    EXPECT_FALSE(selection.removeNodeFromSelection(&node));
    EXPECT_EQ(selection.getBounds(), *top->getBounds());
    EXPECT_TRUE(selection.removeFaceFromSelection(top));
    EXPECT_TRUE(selection.getBounds().isEmpty());

    selection.addNodeToSelection(&node);
    selection.addEdgeToSelection(top->getEdgeAt(0));
    selection.addVertexToSelection(&vertex);
    // The union of the node's box, the top edge at z = 1 and the vertex at z = 9.
    const VqBox everything({-1, -1, 0}, {21, 1, 9});
    EXPECT_EQ(selection.getBounds(), everything);
    EXPECT_EQ(selection.copySelectionToCopyBuffer(), 1);
    // Only the node goes into the copy buffer. The copy's bounds reach back to the origin although
    // the node starts at x = 20.
    EXPECT_EQ(selection.getCopyBounds(), VqBox({0, 0, 0}, {21, 1, 1}));

    node.setSelected(true);
    vertex.flags = 7;
    selection.clearNodeSelection();
    EXPECT_FALSE(node.isSelected());
    // Clearing the nodes alone resets their flags but leaves the bounds as they were; clearAll
    // empties those too.
    EXPECT_EQ(selection.getBounds(), everything);
    selection.clearAll();
    // Deselecting clears just the lowest bit, 7 to 6, and keeps the other flags.
    EXPECT_EQ(vertex.flags, 6);
    EXPECT_TRUE(selection.getBounds().isEmpty());
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
