/*
 * Tests the sphere meshes, the set-up of the mirror ball manager, and then its drawing, picking
 * and textures. A picking test adds balls, draws a frame, which also writes each ball's index into
 * a second picture, and then calls `pick` to look up the index under the mouse. Balls are
 * addressed by index for selection, but by id and source together for updates. Tests that only
 * build meshes or check loading use a bare context, without the checks of the shared fixture.
 */
#include <support/file_bytes.h>
#include <support/matchers.h>
#include <support/scratch_folder.h>
#include <tests/effects/effects_fixture.h>
#include <vistrane/effects/mirror_ball_pano_board.h>
#include <vistrane/effects/mirror_ball_render_manager.h>

#include <numbers>
#include <optional>

namespace effects_test {
namespace {

using support::IsNear;
using testing::Each;

template <class Element>
std::vector<Element> contentsOf(unsigned buffer) {
    GLint size = 0;
    // Index buffers are read through the array target too, which leaves the element binding of any
    // vertex array alone.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<Element> elements(size / sizeof(Element));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, elements.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return elements;
}

TEST(MirrorBallMesh, IsAClosedUnitSphereWoundClockwise) {
    const support::OffscreenContext gl;
    KMirrorBall ball(20, 20);
    ASSERT_TRUE(ball.buildMirrorBallGeometry());
    const auto vertices = contentsOf<ECOMBVertex>(ball.sphere().vertexBuffer());
    const auto indices = contentsOf<unsigned>(ball.sphere().indexBuffer());
    // 19 rings of 21 vertices, the first one repeated at the end, and two poles make 401. The 18
    // bands hold 40 triangles each and the two caps 20 each, which makes 760.
    ASSERT_EQ(vertices.size(), 401u);
    ASSERT_EQ(indices.size(), 3 * 760u);
    EXPECT_EQ(ball.sphere().triangleCount(), 760u);
    EXPECT_THAT(std::span(indices).first(6), testing::ElementsAre(21, 1, 0, 22, 1, 21));
    for (const auto& [position, normal] : vertices) {
        EXPECT_NEAR(position.length(), 1, 1e-6);
        EXPECT_THAT(normal, IsNear(position, 1e-6));
    }

    // The solid angles of a closed surface add up to a whole sphere's, and their sign is the winding.
    double solidAngle = 0;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const auto corner = [&](int k) { return VqVector3d(vertices.at(indices[i + k]).position); };
        const VqVector3d a = corner(0), b = corner(1), c = corner(2);
        // The formula holds for corners at distance 1 from the centre, which the loop above has
        // checked. A triangle that is counter-clockwise seen from outside counts as positive, so a
        // missing, doubled or flipped one shifts the sum away from minus four pi.
        solidAngle += 2 * std::atan2(a.dot(b.cross(c)), 1 + a.dot(b) + b.dot(c) + c.dot(a));
    }
    EXPECT_NEAR(solidAngle, -4 * std::numbers::pi, 1e-4);
}

TEST(MirrorBallMesh, WrapsATextureOnceAroundAndRefusesWhatIsNoSphere) {
    const support::OffscreenContext gl;
    KMirrorBall ball(2, 4);
    ASSERT_TRUE(ball.buildMirrorBallGeometryTextured());
    EXPECT_EQ(ball.sphere().triangleCount(), 8u);
    // The ring starts and ends at the same point with u = 0 and u = 1, because a shared vertex
    // could not carry both. The poles come last, the lower one first, with u in the middle.
    const MBVertex expected[] = {{{1, 0, 0}, {0, 0.5f}},      {{0, 0, 1}, {0.25f, 0.5f}}, {{-1, 0, 0}, {0.5f, 0.5f}},
                                 {{0, 0, -1}, {0.75f, 0.5f}}, {{1, 0, 0}, {1, 0.5f}},     {{0, -1, 0}, {0.5f, 1}},
                                 {{0, 1, 0}, {0.5f, 0}}};
    const auto vertices = contentsOf<MBVertex>(ball.sphere().vertexBuffer());
    ASSERT_EQ(vertices.size(), std::size(expected));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_THAT(vertices[i].position, IsNear(expected[i].position, 1e-6));
        EXPECT_LT((vertices[i].texCoord - expected[i].texCoord).length(), 1e-6);
    }

    // A sphere needs at least two bands from pole to pole and some segments around; anything less
    // is refused.
    EXPECT_FALSE(KMirrorBall(1, 4).buildMirrorBallGeometry());
    EXPECT_FALSE(KMirrorBall(4, 0).buildMirrorBallGeometry());
    // GL_NONE is no capability, so this leaves an error pending, and the build that was fine
    // before must report failure.
    glEnable(GL_NONE);
    EXPECT_FALSE(ball.buildMirrorBallGeometry());
}

TEST(MirrorBallSetUp, MayComeBeforeAnythingHasLoadedTheEntryPoints) {
    const support::OffscreenContext gl;
    // The entry points are global pointers, so clearing them imitates a process in which nothing
    // has been loaded. Each call that follows has to load them by itself, or it would jump through
    // null.
    const auto forgetEntryPoints = [] {
        glCreateProgram = nullptr;
        glGenFramebuffers = nullptr;
        glGenBuffers = nullptr;
    };
    forgetEntryPoints();
    EXPECT_TRUE(makeFramebuffer());
    forgetEntryPoints();
    EXPECT_TRUE(KMirrorBall(2, 3).buildQuadGeometry());
    forgetEntryPoints();
    EXPECT_TRUE(KEffectManager().initEffects());
}

TEST(MirrorBallSetUp, AnErrorLeftPendingFailsTheBuildOnce) {
    const support::OffscreenContext gl;
    KMirrorBallRenderManager balls;
    glEnable(0xFFFF); // Someone else's error.
    EXPECT_FALSE(balls.init());
    // The failed attempt has taken the error out of the queue, so the next one can succeed.
    // Calling init again after a success is allowed as well.
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(balls.init());
    EXPECT_TRUE(balls.init());
}

// Makes saveTextureToFile public, so that a test can call it directly.
struct OpenManager : KMirrorBallRenderManager {
    using KMirrorBallRenderManager::saveTextureToFile;
};

/// The viewport lies inside the window. The camera looks down on (0, 0), and a unit is a pixel.
class MirrorBalls : public EffectsTest {
protected:
    static constexpr int left = 8, bottom = 4, screenWidth = 48, screenHeight = 40,
                         none = KMirrorBallRenderManager::noBall;

    void SetUp() override {
        EffectsTest::SetUp();
        balls.setEffectManager(&effects);
        // The targets get their size from setViewportParameters, which follows further down.
        balls.initFBO();
        ASSERT_TRUE(balls.init());
        balls.setViewportParameters(left, bottom, screenWidth, screenHeight);
        balls.setIsRenderMirrorBalls(true);
        balls.setMirrorBallRadius(6);
        balls.setCamera({0, 0, 100}, {});
        // Maps x from 0 to 48 and y from 0 to 40 onto the viewport, so ball positions can be read
        // as pixels relative to its corner, not to the window's.
        VqProjection pixels;
        pixels.setOrthographic(0, screenWidth, 0, screenHeight, -100, 100);
        balls.setProjection(pixels);
        balls.setProjectionMode(KMirrorBallRenderManager::Orthographic);
    }

    void add(std::uint64_t id, const VqVector3d& position, bool visible = true, int source = MirrorBallSource::Scan) {
        balls.addMirrorBall(id, L"ball " + std::to_wstring(id), position, L"", source, visible);
    }

    // Works on the last frame drawn, so a test has to draw after moving or adding balls. The
    // position must be set before the refresh that looks it up.
    int pick(int x, int y) {
        balls.refreshMousePos(x, y);
        balls.refreshCurSelMirrorBall();
        return balls.getCurSelMirrorBall();
    }

    OpenManager balls;
};

TEST_F(MirrorBalls, PicksByIndexUpToTheLastPixel) {
    // These only push the next indices above 255, so that one byte is not enough to store them.
    // They are invisible and must not be picked at (10, 10) either.
    for (int id = 0; id < 300; ++id)
        add(id, {10, 10, 0}, false);
    add(300, {screenWidth, screenHeight, 0});
    add(301, {0, 0, 0});
    EXPECT_EQ(pick(20, 20), none) << "before the first frame";

    // With blending on at the start of the frame, the index bytes must still arrive unmixed.
    glEnable(GL_BLEND);
    balls.drawMirrorBall(0);
    // Index 300 is 1 * 256 + 44, stored with the low byte in red and the next in green.
    EXPECT_EQ(texelsOf(balls.getMirrorBallColorBuffer()).at(screenWidth - 1, screenHeight - 1), (Rgba{44, 1, 0, 0}));
    EXPECT_EQ(pick(screenWidth - 1, screenHeight - 1), 300);
    EXPECT_EQ(pick(0, 0), 301);
    // One pixel beyond each of the four edges, and the place where the invisible balls are.
    for (const auto& [x, y] :
         {std::pair{screenWidth, screenHeight - 1}, {screenWidth - 1, screenHeight}, {-1, 0}, {0, -1}, {10, 10}})
        EXPECT_EQ(pick(x, y), none) << x << ", " << y;

    balls.updateMirrorBallPosition(301, MirrorBallSource::Scan, {30, 10, 0});
    balls.drawMirrorBall(0);
    EXPECT_EQ(pick(0, 0), none);
    EXPECT_EQ(pick(30, 10), 301);
}

TEST_F(MirrorBalls, TheSceneAndNearerBallsCoverABall) {
    add(0, {12, 20, 0});
    add(1, {36, 20, 20});
    add(2, {36, 24, 0});
    // The upper 24 bits of each value are the depth and the lower 8 the stencil, so all ones is
    // the far end and 0x40000000 about a quarter of the range.
    std::vector<std::uint32_t> depths(screenWidth * screenHeight, ~0u);
    for (int y = 0; y < screenHeight; ++y)
        std::fill_n(&depths[y * screenWidth], 12, 0x4000'0000); // A wall before the left half of ball 0.
    const GLTexture scene = makeDepthStencilTexture(screenWidth, screenHeight);
    glBindTexture(GL_TEXTURE_2D, scene.name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screenWidth, screenHeight, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                    depths.data());

    glEnable(GL_DEPTH_TEST);
    balls.drawMirrorBall(scene.name());
    EXPECT_EQ(pick(10, 20), none);
    EXPECT_EQ(pick(14, 20), 0);
    // This pixel lies within both balls. Ball 1 wins because it is nearer, although ball 2 was
    // added later; five pixels higher only ball 2 remains.
    EXPECT_EQ(pick(36, 23), 1);
    EXPECT_EQ(pick(36, 28), 2);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // With 0 for the scene texture there is no wall, so the hidden half can be picked.
    balls.drawMirrorBall(0);
    EXPECT_EQ(pick(10, 20), 0);
}

TEST_F(MirrorBalls, ABallNextToTheEyeIsLeftOutInPerspectiveOnly) {
    add(0, {20, 20, 0});
    // The limit lies at about three radii, between 17.9 and 18.1 for a radius of 6. An
    // orthographic view has no such limit.
    for (const auto& [mode, distance, expected] : {std::tuple{KMirrorBallRenderManager::Perspective, 17.9, none},
                                                   {KMirrorBallRenderManager::Perspective, 18.1, 0},
                                                   {KMirrorBallRenderManager::Orthographic, 17.9, 0}}) {
        balls.setProjectionMode(mode);
        balls.setCamera({20, 20, distance}, {20, 20, 0});
        balls.drawMirrorBall(0);
        EXPECT_EQ(pick(20, 20), expected) << mode << " at " << distance;
    }
}

TEST_F(MirrorBalls, ShinesThroughOverTheHostsPictureWithTheSelectedOneInBlue) {
    add(0, {12.5, 20.5, 0});
    add(1, {36.5, 20.5, 0});
    balls.setCurSelMirrorBall(1);
    // The whole window becomes red and, through the scissor, a single pixel green. Both must
    // survive wherever no ball or glow is drawn.
    wipe({1, 0, 0, 1});
    glEnable(GL_SCISSOR_TEST);
    glScissor(left + 1, bottom + 2, 1, 1);
    wipe({0, 1, 0, 1});
    glScissor(left, bottom, screenWidth, screenHeight);

    balls.drawMirrorBall(0);
    const Picture drawn = picture();
    const auto overRed = [](const VqVector3d& body) {
        // The normal faces the viewer here, so only the exponent 21 weakens the highlight. The
        // ball covers with 0.3 and lets 0.7 of the red through: the grey one gives about (219, 40,
        // 40), the selected one about (192, 47, 66).
        const double lit = 0.02 + 0.2 * 0.25 * 0.9 * std::pow(2 / std::sqrt(5.0), 21);
        return stored({(body + VqVector3d(lit, lit, lit)) * 0.3 + VqVector3d(0.7, 0, 0), 1});
    };
    EXPECT_THAT(drawn.at(left + 12, bottom + 20), IsPixel(overRed({0.5, 0.5, 0.5}), 2));
    EXPECT_THAT(drawn.at(left + 36, bottom + 20), IsPixel(overRed({0.149, 0.592, 0.843}), 2));
    // The pixel centre is 4 and 5 units from the ball's centre, about 6.4 in all, so it is outside
    // the radius of 6. Only the glow can have lightened it, and the glow cannot be picked.
    EXPECT_GT(drawn.at(left + 16, bottom + 25)[1], 40) << "the glow reaches beyond the ball";
    EXPECT_EQ(pick(16, 25), none);
    EXPECT_EQ(drawn.at(left + 1, bottom + 2), green);
    EXPECT_EQ(drawn.at(left + 24, bottom + 20), red);
    EXPECT_EQ(drawn.count(green), 1);

    std::array<GLint, 4> viewport{};
    // The test never calls glViewport itself, so these values come from the manager.
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_THAT(viewport, testing::ElementsAre(left, bottom, screenWidth, screenHeight));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    wipe({1, 0, 0, 1});
    balls.setEffectManager(nullptr);
    balls.drawMirrorBall(0);
    EXPECT_EQ(picture().count(red), 64 * 64);
    // Without effects nothing is drawn, and the indices of the earlier frame must not be picked
    // any more.
    EXPECT_EQ(pick(12, 20), none);
}

TEST_F(MirrorBalls, AClickIsAPressAndAReleaseOnOnePixelOfOneBall) {
    add(0, {20, 20, 0});
    balls.drawMirrorBall(0);
    pick(20, 20);
    balls.onMousePress();
    EXPECT_TRUE(balls.onMouseRelease());
    // The mouse is still on ball 0 but one pixel further, which is enough to make it no click.
    pick(21, 20);
    EXPECT_FALSE(balls.onMouseRelease());

    balls.setSkipRefreshCurSel(true);
    // There is no ball at (2, 2), but with refreshing skipped the old selection stays.
    EXPECT_EQ(pick(2, 2), 0);
    // Switching the balls off drops the selection, and switching them on again does not bring it
    // back. A press without a selection cannot become a click.
    balls.setIsRenderMirrorBalls(false);
    EXPECT_EQ(balls.getCurSelMirrorBall(), none);
    balls.setIsRenderMirrorBalls(true);
    EXPECT_EQ(balls.getCurSelMirrorBall(), none);
    balls.onMousePress();
    EXPECT_FALSE(balls.onMouseRelease());
}

TEST_F(MirrorBalls, ASelectionOutOfRangeIsNone) {
    add(7, {1, 2, 3});
    // The same id from another source is a second ball with its own index, so hiding it leaves the
    // first one visible. The unknown id 8 is ignored.
    add(7, {4, 5, 6}, true, MirrorBallSource::VirtualScan);
    balls.setMirrorBallVisible(7, MirrorBallSource::VirtualScan, false);
    balls.setMirrorBallVisible(8, MirrorBallSource::Scan, false);
    EXPECT_TRUE(balls.getMirrorBallRenderInfos()->front().visible);
    int index = -5;
    EXPECT_FALSE(balls.getMirrorBallIndex(L"ball", index));
    // Both balls have this name, and the first is found. A mere beginning of the name, as above,
    // does not match.
    EXPECT_TRUE(balls.getMirrorBallIndex(L"ball 7", index));
    EXPECT_EQ(index, 0);

    // Index 1 is the last ball and 2 is one past the end; negative values are out of range too.
    for (const int selection : {1, 2, -1, -2}) {
        const bool valid = selection == 1;
        balls.setCurSelMirrorBall(selection);
        VqVector3d position(9, 9, 9);
        balls.getCurSelMirrorBallTransformedPosition(position);
        EXPECT_EQ(position, valid ? VqVector3d(4, 5, 6) : VqVector3d());
        EXPECT_EQ(balls.getCurSelMirrorBall(), valid ? 1 : none);
        EXPECT_EQ(balls.getCurSelMirrorBallName(), valid ? L"ball 7" : L"");
        EXPECT_EQ(balls.getCurSelMirrorBallDataSource(), valid ? 2 : 0);
        EXPECT_EQ(balls.getCurSelMirrorBallTexture(), 0u);
        EXPECT_EQ(balls.getTexturePath(selection) != nullptr, valid);

        MirrorBallRenderInfo info{{9, 9, 9}, 9, L"kept", 9, true};
        EXPECT_EQ(balls.getCurSelMirrorBallRenderInfo(info), valid);
        // On failure the position and the id are reset to zero, while the name and the visible
        // flag keep what the caller put in. The valid ball reports false because it was hidden
        // above.
        EXPECT_EQ(std::tuple(info.position, info.id, info.name, info.visible),
                  std::tuple(position, valid ? 7u : 0u, std::wstring(valid ? L"ball 7" : L"kept"), !valid));
    }
}

TEST_F(MirrorBalls, PanoramasComeFromRawFilesAndShortOnesAreFilledWithZeros) {
    const support::ScratchFolder folder;
    support::writeFile(folder / "short", "abcdef");
    // A panorama is 512 by 256 texels of 4 bytes, so the last 9 bytes of this file are surplus and
    // must be ignored.
    support::writeFile(folder / "long", std::string(512 * 256 * 4 + 9, 'z'));
    balls.addMirrorBall(1, L"", {}, (folder / "short").wstring(), 1, true);
    balls.addMirrorBall(2, L"", {}, (folder / "missing").wstring(), 1, true);
    EXPECT_TRUE(balls.needInitTexture());
    balls.initTextures();
    // The missing file counts as dealt with, although its ball stays at texture 0.
    EXPECT_FALSE(balls.needInitTexture());
    balls.setCurSelMirrorBall(1);
    EXPECT_EQ(balls.getCurSelMirrorBallTexture(), 0u);

    balls.setCurSelMirrorBall(0);
    support::writeFile(folder / "short", "not read again");
    // A ball that has its texture is not loaded again, so the saved bytes are still the first
    // ones, followed by zeros up to 524288.
    balls.initTextures();
    ASSERT_TRUE(balls.saveTextureToFile(balls.getCurSelMirrorBallTexture(), 512, 256, (folder / "saved").wstring()));
    EXPECT_TRUE(support::readFile(folder / "saved") == "abcdef" + std::string(512 * 256 * 4 - 6, '\0'));
    EXPECT_FALSE(balls.saveTextureToFile(0, 4, 4, (folder / "none").wstring()));

    const int textures = liveTextures();
    balls.updateMirrorBallTexture(1, 1, (folder / "long").wstring());
    EXPECT_EQ(texelsOf(balls.getCurSelMirrorBallTexture()).count({'z', 'z', 'z', 'z'}), 512 * 256);
    // The replaced texture has to be deleted, or the count would have grown by one.
    EXPECT_EQ(liveTextures(), textures);
    balls.clearMirrorBalls();
    // Only one is released, because the ball with the missing file never had a texture.
    EXPECT_EQ(liveTextures(), textures - 1);
    EXPECT_TRUE(balls.needInitTexture());
}

TEST_F(MirrorBalls, TargetsAreReplacedOnlyForANewSizeAndGoWithTheManager) {
    add(0, {20, 20, 0});
    balls.drawMirrorBall(0);
    // An empty size is ignored, and the next call changes only the position, so the targets and
    // the indices in them survive and the pick works without a new frame.
    balls.setViewportParameters(0, 0, 0, 600);
    balls.setViewportParameters(1, 1, screenWidth, screenHeight);
    balls.inspectColorBuffer();
    EXPECT_EQ(pick(20, 20), 0);
    balls.setViewportParameters(0, 0, 30, 30);
    // A new size brings new targets, which start out white all over.
    EXPECT_EQ(texelsOf(balls.getMirrorBallColorBuffer()).count(white), 30 * 30);
    balls.deleteFBO();
    // With the targets gone, drawing must do no harm and leave nothing to pick.
    balls.drawMirrorBall(0);
    EXPECT_EQ(pick(20, 20), none);

    // The temporary manager is destroyed at the end of this statement, so its targets must be gone
    // when the textures are counted.
    KMirrorBallRenderManager().setViewportParameters(0, 0, 8, 8);
    EXPECT_EQ(liveTextures(), 3);
}

} // namespace
} // namespace effects_test
