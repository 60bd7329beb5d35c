/*
 * Tests the render leaves of a voxel tree: how one is refined into points, how leaves are queued
 * for drawing, and what reaches the picture. Most tests use a tree cut at its root, so that one
 * render leaf covers everything and its points can be counted by hand. The drawing tests add an
 * offscreen renderer that looks straight down on that leaf, queue it as visible, draw, and count
 * the pixels that are no longer background. Points are matched to built nodes through their
 * colour, which holds the node's number.
 */
#include <support/offscreen_context.h>
#include <support/picture.h>
#include <tests/voxel/svo_fixture.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/hardware_shader.h>

#include <future>
#include <mutex>

namespace svo_test {
namespace {

/// A root of 2 m that is the only render leaf, with 3 nodes below it and 5 below those.
struct OneLeaf : Svo {
    // With a width of 2 the bounds run from 1 to 3, and the position moves them to 0 to 2 in x and
    // y and -1 to 1 in z. The projection of the drawing tests relies on this.
    explicit OneLeaf(double width = 2, const std::vector<SvoPath>& leaves = {{0, 0}, {0, 3}, {1, 1}, {2, 2}, {2, 1}})
        : Svo({.bounds = VqBox({1, 1, 1}, VqVector3d(1, 1, 1) * (1 + width)), .position = {-1, -1, -2}}, leaves) {
        tree.preLoadNodes(0, 0);
    }

    alSVORenderLeafNode& leaf() { return *tree.getRenderLeafNodeAt(0); }
    // Returns the number of points gained and leaves the total number of levels, the root's
    // included, in `levels`.
    int refine(int count, int index = 0) { return tree.loadNodesFromMedium(index, count, levels, false); }

    int levels = -1;
};

TEST(SvoRenderLeaf, GrowsLevelByLevelAndKeepsItsPointsAtTheEnd) {
    OneLeaf svo;
    alSVORenderLeafNode& leaf = svo.leaf();
    // The level count sits in the flags from bit 2 up, so one level reads as 4. Raw coordinates
    // are thousandths of a metre from the leaf's lower corner, which puts the centre of 2 m at
    // 1000.
    EXPECT_EQ(leaf.getFlags(), 4);
    EXPECT_EQ(leaf.getPoints().at(0).getRawCoord(), VqVector3f(1000, 1000, 1000));

    // Sets bits around the level count to show that refining keeps them, except bit 0, which it
    // clears.
    leaf.setFlags(leaf.getFlags() | 0x7F83);
    EXPECT_EQ(svo.refine(1), 2);
    EXPECT_EQ(leaf.getFlags(), 0x7F82 | 2 << 2);
    // Three points of 12 bytes, each with 6 bytes of child information, make 54. Once the last
    // level is reached that information is dropped, and five points leave the 60 bytes that
    // clear() reports below.
    EXPECT_EQ(std::pair(leaf.getNumberOfChildren(), leaf.getAmountOfBytes()), std::pair(5, std::uint64_t{54}));

    EXPECT_EQ(svo.refine(9), 2);
    EXPECT_THAT(leaf.getChildInfos(), IsEmpty());
    EXPECT_EQ(svo.refine(1), 0);
    EXPECT_EQ(svo.levels, 3);
    EXPECT_THAT(leaf.getLevelCounts(), ElementsAre(1, 3, 5));
    EXPECT_EQ(leaf.clear(), 60);
    // A cleared leaf gains nothing, and neither do indices outside the list.
    for (const int index : {0, -1, 1})
        EXPECT_EQ(svo.refine(1, index), 0);

    leaf.reset();
    std::filesystem::resize_file(svo.file, 10);
    // The slices have to go as well, or refining would be served from memory and never meet the
    // shortened file. After the failure the leaf still has its first point.
    svo.tree.unLoadAllSlices();
    EXPECT_EQ(svo.refine(1), 0);
    EXPECT_THAT(leaf.getLevelCounts(), ElementsAre(1));
    EXPECT_THAT(leaf.getPoints(), SizeIs(1));

    OneLeaf fileLeaf(2, {SvoPath()});
    EXPECT_EQ(fileLeaf.refine(1), 0);
    EXPECT_THAT(fileLeaf.leaf().getPoints(), SizeIs(1));
}

TEST(SvoRenderLeaf, IsShuffledWithEachPointKeepingItsChildren) {
    OneLeaf svo(2, randomSvoLeaves(300, 3));
    svo.refine(2);
    std::vector<int> order;
    for (const VoxelTerrestialPoint& point : svo.leaf().getPoints()) {
        // Child information and points are parallel arrays, so a shuffle has to move both
        // together. order.size() is the index of the current point, as its number is added only
        // afterwards.
        EXPECT_EQ(svo.leaf().getChildInfos()[order.size()].getChildBits(),
                  svo.built.nodes[numberOf(point.getRGBA())].childMask);
        order.push_back(numberOf(point.getRGBA()));
    }
    EXPECT_EQ(sorted(order), svo.cutAt(2));
    EXPECT_NE(order, svo.cutAt(2));
}

TEST(SvoRenderLeaf, HoldsFarPointsAtTheLimitAndRefinesAtAnyDepth) {
    OneLeaf wide(20, {{3, 3}});
    wide.refine(1);
    const VoxelTerrestialPoint point = wide.leaf().getPoints().at(0);
    // The centre of this cell is 15 m from the corner in x and y. That would be 15,000, but a
    // coordinate stops at 4095, the largest value of 12 bits.
    EXPECT_EQ(point.getRawCoord(), VqVector3f(4095, 4095, 0));
    EXPECT_EQ(point.getLayerInfo(), 0);

    Svo deep({.bounds = VqBox({0, 0, 0}, VqVector3d(1, 1, 1) * (1 << 30))}, {SvoPath(30, 7)});
    // Halving 2^30 m 28 times gives the 4 m asked for. Two more levels give the 1 m cell in the
    // far corner, centred at 3.5 m, or 3500. Floats just below 2^30 are 64 m apart, so such a
    // result needs positions relative to the leaf or in double.
    deep.tree.preLoadNodes(4, 0);
    int levels = 0;
    deep.tree.loadNodesFromMedium(0, 2, levels, false);
    EXPECT_EQ(deep.tree.getMaxDepth(), 28);
    EXPECT_EQ(deep.tree.getRenderLeafNodeAt(0)->getPoints().at(0).getRawCoord(), VqVector3f(3500, 3500, 3500));
}

TEST(SvoRenderLeaf, ForgetsASelectionToolOneEntryAtATime) {
    alSVORenderLeafNode leaf;
    auto* const tool = reinterpret_cast<alPointSelect*>(&leaf); // Never followed.
    leaf.addPointCloudSelectionVolume(tool);
    leaf.addPointCloudSelectionVolume(tool);
    EXPECT_FALSE(leaf.removePointCloudSelectionVolume(nullptr));
    // The tool was added twice, so it is still contained after the first removal and gone after
    // the second.
    for (const bool remains : {true, false}) {
        EXPECT_TRUE(leaf.removePointCloudSelectionVolume(tool));
        EXPECT_EQ(leaf.containsPointCloudSelection(tool), remains);
    }
}

TEST(SvoVisibleLeaves, AreSortedByPriorityAndOutliveTheFrameInTheStreamingList) {
    alSvoTree tree;
    for (int index = 0; const float priority : {0.2f, 0.9f, 0.5f})
        tree.addVisibleLeaf({index++, priority});
    tree.sortVisibilityList();
    EXPECT_TRUE(tree.getVisibilityListSorted());
    // The streaming list is a copy, so clearing the visible leaves below does not empty it. The
    // expected indices follow the priorities 0.9, 0.5 and 0.2.
    tree.copyToStreamingLeafPoints();
    tree.clearVisibleLeafs();
    EXPECT_FALSE(tree.getVisibilityListSorted());
    for (int index = 0; const int expected : {1, 2, 0})
        EXPECT_EQ(tree.getStreamingLeafAt(index++).m_leafIndex, expected);
}

/// Looks down on the leaf, which fills the picture.
struct SvoDrawing : Test, OneLeaf {
    static constexpr int side = 64;

    void SetUp() override {
        ASSERT_TRUE(renderer.initialize());
        VqProjection fromAbove;
        // Shows the 2 m of the leaf on 64 pixels, so a metre is 32 pixels.
        fromAbove.setOrthographic(0, 2, 0, 2, -2, 2);
        renderer.setViewportParameters(0, 0, side, side);
        renderer.setMatrix(fromAbove, MatrixStack::Projection);
        renderer.setMatrix({}, MatrixStack::ModelView);
        renderer.beginFrame();
    }

    void registerProgram() {
        const alHardwareShader& model = *renderer.getShader(ShaderName::terrestrialPreview);
        alHardwareShader& program = *renderer.createShader(alSvoTree::previewShaderName, true);
        program.setShaders(model.getVertexShader().c_str(), model.getFragmentShader().c_str(), nullptr);
        std::wstring errors;
        ASSERT_TRUE(program.loadShader(errors));
    }

    /// Each point covers four pixels.
    int pointsDrawn(const alVisibleLeafInfo& visible) {
        renderer.clear(true, true, false, {}, 1, 0);
        tree.addVisibleLeaf(visible);
        tree.onDrawViewportPreviewImage(nullptr, &renderer);
        // Drawing uses up the list of visible leaves, which is why each call has to add its leaf
        // again.
        EXPECT_EQ(tree.getNumVisibleLeafs(), 0);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
        EXPECT_EQ(renderer.getTextureUnit(), 0);
        return (side * side - readFramebuffer(side, side).count({})) / 4;
    }

    // Must be declared before the renderer, which is built from its device and context and has to
    // be destroyed first.
    OffscreenContext context{side, side};
    alHardwareRendererOGL renderer{context.device(), context.context()};
};

TEST_F(SvoDrawing, ShowsAPrefixOfThePointsOnceTheHostHasRegisteredAProgram) {
    refine(2);
    leaf().setLevelsWanted(4);
    // The leaf has points, but without a registered program nothing is drawn.
    EXPECT_EQ(pointsDrawn({}), 0);

    registerProgram();
    EXPECT_EQ(pointsDrawn({.m_leafIndex = 1}), 0);
    EXPECT_EQ(pointsDrawn({.m_levelsToHoldBack = 9}), 1);
    // Of the 4 levels wanted 2 are held back, and the first two levels hold 3 points. Holding back
    // 9 still leaves the first level, and with nothing held back the 3 levels present give all 5.
    EXPECT_EQ(pointsDrawn({.m_levelsToHoldBack = 2}), 3);
    leaf().setPending(true);
    EXPECT_EQ(pointsDrawn({}), 5);
    EXPECT_FALSE(leaf().isPending());

    const Picture picture = readFramebuffer(side, side);
    for (const int number : leaves()) {
        // A cell centred at 1.25 lands on pixel (1.25 - 1) * 32 = 8. All paths here use octants 0
        // to 3, the lower half, so no cell hides another. The red channel is enough, as the
        // numbers are below 256.
        const VqVector3d pixel = (built.nodes[number].cell.getCenter() - VqVector3d(1, 1, 0)) * (side / 2);
        EXPECT_EQ(picture.at(int(pixel.x), int(pixel.y))[0], number);
    }
}

TEST_F(SvoDrawing, ReleasesTheMutexOfAnEmptyLeafOnlyForTheThreadThatHoldsIt) {
    registerProgram();
    leaf().clear();
    const auto isFree = [&] {
        // Asks from another thread, because the current one may be the holder.
        return std::async(std::launch::async, [&] { return std::unique_lock(leaf(), std::try_to_lock).owns_lock(); })
            .get();
    };
    EXPECT_EQ(pointsDrawn({}), 0);
    leaf().lock();
    // An unlock from a thread that does not hold the mutex must have no effect.
    std::async(std::launch::async, [&] { leaf().unlock(); }).get();
    EXPECT_FALSE(isFree());
    // Drawing finds the leaf empty and releases the mutex that this thread took above.
    pointsDrawn({});
    EXPECT_TRUE(isFree());
}

} // namespace
} // namespace svo_test
