/*
 * Drives a viewport through its life: creation with a set of target flags, initialize, resizes,
 * drawing passes, reading back and unLoad. Viewports with no target flags work on a bare engine
 * state, while the fixture gives the state a real OpenGL renderer on an offscreen context. Each
 * pass is a pair of begin and end calls that answer false when their target does not exist.
 * Several tests make target creation fail on purpose and then check both the failed state and the
 * way back from it.
 */
#include <support/matchers.h>
#include <support/offscreen_context.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/scene/viewport.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

// Asks for all three kinds of target. With flags of 0 a viewport makes none and so needs no
// renderer.
constexpr int everyTarget = alViewport::DeferredTarget | alViewport::NodeIndexTarget | alViewport::SelectionTarget;

// An engine state without a renderer until drawWith installs one. The assertion inside drawWith
// ends only that function when it fails, since a fatal assertion in Google Test returns from the
// function it stands in.
struct BareState : VqEngineState {
    void drawWith(const support::OffscreenContext& context) {
        m_hardwareRenderer = std::make_unique<alHardwareRendererOGL>(context.device(), context.context());
        ASSERT_TRUE(m_hardwareRenderer->initialize());
    }
};

// The context is declared first and therefore destroyed last, after the state and the viewport
// whose OpenGL objects need it. The viewport is constructed before SetUp installs the renderer, so
// its targets can be made only when a test calls initialize.
class ViewportTargets : public testing::Test {
protected:
    void SetUp() override { state.drawWith(context); }

    support::OffscreenContext context;
    BareState state;
    alViewport viewport{&state, L"Main", everyTarget};
};

std::pair<int, int> sizeOf(const alRenderTarget* target) {
    return {target->getWidth(), target->getHeight()};
}

/// Draws one-pixel points, with their world positions going into the third colour attachment.
void drawPositions(std::initializer_list<VqVector3d> points) {
    const GLuint program = glCreateProgram();
    const auto attach = [&](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here. It goes when the program that holds
        // it is deleted.
        glDeleteShader(shader);
    };
    // gl_Vertex is handed on untransformed, so the stored value is the world position. ftransform
    // uses the current matrix stacks, which is why the points must be drawn between the viewport's
    // begin and end calls.
    attach(GL_VERTEX_SHADER, "varying vec4 world; void main() { world = gl_Vertex; gl_Position = ftransform(); }");
    attach(GL_FRAGMENT_SHADER, "varying vec4 world; void main() { gl_FragData[2] = world; }");
    glLinkProgram(program);
    glUseProgram(program);
    glBegin(GL_POINTS);
    for (const VqVector3d& point : points)
        glVertex3dv(point.data());
    glEnd();
    // A program still in use would only be marked by glDeleteProgram, so it is released first.
    glUseProgram(0);
    glDeleteProgram(program);
}

// Expects a viewport without targets to refuse each pass and each pick. The calls are joined by
// ||, so the next one runs only while the earlier ones answer false. The last four return nothing
// to check; they must simply do no harm when there is no target.
void expectNoPasses(alViewport& viewport) {
    EXPECT_FALSE(viewport.beginDeferredUsage() || viewport.endDeferredUsage() || viewport.beginNodeIndexUsage() ||
                 viewport.endNodeIndexUsage() || viewport.beginSelectionUsage() || viewport.endSelectionUsage());
    VqVector3d point;
    EXPECT_FALSE(viewport.getWorldCoordFromPick(0, 0, 1, point) || viewport.getWorldCoordFromPick(0, 0, 1, 1.0, point));
    viewport.clearPositionRT();
    viewport._debugDumpDiffuseRT();
    viewport._debugSetDiffuseRT();
    viewport.unLoad();
}

TEST(ViewportColors, AnyIdButTheCustomOneStandsForTheLegacyPair) {
    using Id = ViewportColorProvider::ColorId;
    const ViewportColor red(VqVector4f(1, 0, 0, 1));
    ViewportColorProvider provider;
    provider.setCustomColor(red);
    // 7 stands for an id outside the named ones. It falls back to the legacy colour just as 0
    // does, and only 1 gives the custom colour.
    for (const int id : {0, 1, 7}) {
        provider.activateColor(Id{id});
        EXPECT_EQ(provider.getActiveColor(), id == 1 ? red : ViewportColor::getDefaultLegacy());
        EXPECT_EQ(provider.getColor(Id{id}), provider.getActiveColor());
    }
}

TEST(Viewport, NeedsAPositiveSize) {
    BareState state;
    alViewport viewport(&state, L"Main", 0);
    EXPECT_FALSE(viewport.initialize(0, 0, 0, 600));
    // The size is valid, but the update is refused because no initialize has succeeded yet.
    EXPECT_FALSE(viewport.updateViewport(0, 0, 800, 600));
    ASSERT_TRUE(viewport.initialize(0, 0, 800, 600));
    expectNoPasses(viewport);

    EXPECT_FALSE(viewport.updateViewport(5, 5, 800, 0));
    EXPECT_FALSE(viewport.updateViewport(5, 5, -1, 600, 1, 1, {}));
    // A refused size must not change the position either: x is still 0, not 5.
    EXPECT_EQ(viewport.getX(), 0);
    EXPECT_TRUE(viewport.updateViewport(5, 5, 400, 100));
    // 400 / 100 = 4, so the camera has followed the accepted size.
    EXPECT_EQ(viewport.getCamera()->getRatio(), 4);
}

TEST(Viewport, ReportsTargetsThatCannotBeMade) {
    BareState withoutRenderer;
    alViewport viewport(&withoutRenderer, L"Main", everyTarget);
    // Run before and after the failed initialize, so neither a new viewport nor one whose targets
    // could not be made may offer a pass.
    expectNoPasses(viewport);
    EXPECT_FALSE(viewport.initialize(0, 0, 80, 60));
    EXPECT_FALSE(viewport.getAllInitialized());
    EXPECT_FALSE(viewport.updateViewport(0, 0, 80, 60));
    expectNoPasses(viewport);
}

TEST(Viewport, TakesAModelViewAndAViewSizeFromTheHost) {
    BareState state;
    alViewport viewport(&state, L"Main", 0);
    viewport.getOrbitCamera()->setOrtho(true);
    // This overload works without an earlier initialize. The model-view moves x = 12 to 2. With 8
    // units across 200 pixels that is 50 right of the middle, 150; with 2 units across 100 pixels,
    // y = 0.5 is 25 above the middle, 75.
    ASSERT_TRUE(viewport.updateViewport(0, 0, 200, 100, 8, 2, VqTransform::translation({-10, 0, 0})));
    EXPECT_EQ(viewport.getCamera()->projectCamera(VqVector3d(12, 0.5, 0), false), VqVector2f(150, 75));
}

TEST(Viewport, OnlyAChangedSettingMarksTheWorldDirty) {
    BareState state;
    state.activateViewportColor(ViewportColorProvider::ColorId::Custom);
    alViewport viewport(&state, L"Main", 0);
    EXPECT_EQ(viewport.getColor(), ViewportColor::defaultCustom);

    // The flag is cleared only after the setup, so that it reports on the setters alone. The first
    // two calls repeat the current values and must leave it clear.
    state.setWorldDirty(false);
    viewport.setPointSize(2);
    viewport.setPointCloudDisplayType(alViewport::DisplayRgb);
    EXPECT_FALSE(state.getWorldDirty());
    viewport.setPointSize(3);
    EXPECT_TRUE(state.getWorldDirty());
}

TEST(Viewport, CameraSettingsNeedAnOrbitCamera) {
    // Swaps the orbit camera for a plain one through the protected member. From then on the up
    // axis cannot be set and reads as -1.
    struct FreeViewport : alViewport {
        using alViewport::alViewport;
        void useFreeCamera() { m_camera = std::make_unique<alCamera>(); }
    };
    BareState state;
    FreeViewport viewport(&state, L"Main", 0);
    EXPECT_TRUE(viewport.setUpAxis(3));
    EXPECT_EQ(viewport.getUpAxis(), 3);
    viewport.useFreeCamera();
    EXPECT_FALSE(viewport.setUpAxis(4));
    EXPECT_EQ(viewport.getUpAxis(), -1);
}

TEST_F(ViewportTargets, DrawnPositionsArePickedBeforeAndAfterAResize) {
    // The two points differ by 3 in height but little in x, so on the screen they lie a few pixels
    // apart. That lets a search around one of them find the other.
    const VqVector3d point(3.25, -2.25, 1.5), behind(3.5, -2.25, -1.5);
    ASSERT_TRUE(viewport.initialize(0, 0, 64, 48));
    // The first round keeps the initial size and the second changes it, so picking is also tested
    // on targets that were made anew.
    for (const auto& [width, height] : {std::pair(64, 48), {150, 90}}) {
        ASSERT_TRUE(viewport.updateViewport(2, 3, width, height));
        ASSERT_TRUE(viewport.beginDeferredUsage());
        drawPositions({point, behind});
        ASSERT_TRUE(viewport.endDeferredUsage());
        GLint rectangle[4];
        glGetIntegerv(GL_VIEWPORT, rectangle);
        // The pass must hand back the viewport rectangle with its offset of (2, 3) when it ends.
        EXPECT_THAT(rectangle, testing::ElementsAre(2, 3, width, height));

        int x = 0, y = 0;
        VqVector3d picked;
        viewport.getCamera()->project(point, x, y, false);
        ASSERT_TRUE(viewport.getWorldCoordFromPick(x, y, 1, picked));
        EXPECT_THAT(picked, IsNear(point, 1e-5));
        // Nothing was drawn within 3 pixels of (5, 5), and a cleared pixel must not pass for a
        // position.
        EXPECT_FALSE(viewport.getWorldCoordFromPick(5, 5, 3, picked));

        viewport.getCamera()->project(behind, x, y, false);
        // The search starts at the farther point, but its radius of 6 pixels also takes in the
        // nearer one, which is preferred.
        ASSERT_TRUE(viewport.getWorldCoordFromPick(x, y, 6, 0.5, picked));
        EXPECT_THAT(picked, IsNear(point, 1e-5)) << "the nearer surface wins";

        // With clearing switched off, neither a new pass nor clearPositionRT may wipe the old
        // positions, so the pick still succeeds. Once it is on again, the same call removes them.
        viewport.setClearDeferredRenderTarget(false);
        viewport.beginDeferredUsage();
        viewport.endDeferredUsage();
        viewport.clearPositionRT();
        EXPECT_TRUE(viewport.getWorldCoordFromPick(x, y, 6, picked));
        viewport.setClearDeferredRenderTarget(true);
        viewport.clearPositionRT();
        EXPECT_FALSE(viewport.getWorldCoordFromPick(x, y, 6, picked));
    }
}

TEST_F(ViewportTargets, TheNodeIndexTargetIsKeptSmall) {
    alViewport large(&state, L"Large", alViewport::NodeIndexTarget);
    ASSERT_TRUE(large.initialize(0, 0, 3840, 2160));
    ASSERT_TRUE(large.updateViewport(0, 0, 3840, 2160));
    // The target of the large view is held to half its size on each side.
    EXPECT_EQ(sizeOf(large.getNodeIndexRenderTarget()), std::pair(1920, 1080));

    ASSERT_TRUE(large.updateViewport(0, 0, 900, 400));
    // The small view gets 0.675 of each side, 607.5 rounded up to 608 by 270, until the scale is
    // set to 0.5.
    EXPECT_EQ(sizeOf(large.getNodeIndexRenderTarget()), std::pair(608, 270));
    large.setFeedBackNodeImageScale(0.5f);
    ASSERT_TRUE(large.updateViewport(0, 0, 900, 400));
    EXPECT_EQ(sizeOf(large.getNodeIndexRenderTarget()), std::pair(450, 200));
    // Half of a single row is less than one pixel, yet a target must still come out of it.
    EXPECT_TRUE(large.updateViewport(0, 0, 900, 1));
}

TEST_F(ViewportTargets, PassesAreReadBack) {
    // The viewport is initialized twice on purpose: the image sizes below must match the second
    // size, not the first.
    ASSERT_TRUE(viewport.initialize(0, 0, 8, 8));
    ASSERT_TRUE(viewport.initialize(0, 0, 40, 20));
    const auto fillGreen = [&] { state.getHardwareRenderer()->clear(true, false, false, {0, 1, 0, 1}, 1, 0); };
    ASSERT_TRUE(viewport.beginNodeIndexUsage());
    fillGreen();
    ASSERT_TRUE(viewport.endNodeIndexUsage());
    ASSERT_TRUE(viewport.beginSelectionUsage());
    fillGreen();
    ASSERT_TRUE(viewport.endSelectionUsage());

    const alImage& nodes = viewport.getNodeIndexFeedBackImage();
    const alImage& selection = viewport.getSelectionFeedBackImage();
    // 40 by 20 is reduced to three quarters, 30 by 15, with 8 bytes for each pixel. The selection
    // image keeps the full size with 4 bytes.
    ASSERT_EQ(nodes.getSliceSize(), 30u * 15 * 8);
    ASSERT_EQ(selection.getSliceSize(), 40u * 20 * 4);
    const auto lastBytes = [](const alImage& image) {
        const unsigned char* end = image.getPixels() + image.getSliceSize();
        return std::vector<int>(end - 4, end);
    };
    // Green with full alpha takes two bytes per channel here, so the last four bytes are blue 0, 0
    // and alpha 255, 255. In the selection image the same four bytes hold a whole pixel.
    EXPECT_THAT(lastBytes(nodes), testing::ElementsAre(0, 0, 255, 255));
    EXPECT_THAT(lastBytes(selection), testing::ElementsAre(0, 255, 0, 255));
    viewport.unLoad();
    // The image outlives unLoad but is zeroed, and no framebuffer of the viewport stays bound.
    EXPECT_THAT(lastBytes(nodes), testing::Each(0));
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(ViewportTargets, TheDeferredTargetHasTheTexturesThatHostsLookUp) {
    ASSERT_TRUE(viewport.initialize(0, 0, 8, 8));
    const alRenderTarget& target = *viewport.getDeferredRenderTarget();
    std::vector<std::wstring> names;
    for (int i = 0; i < target.getNumTextures(); ++i)
        names.push_back(target.getTexture(i)->getTextureName());
    // The trailing space in the third name is part of the name. A lookup by name compares the
    // whole string, so trimming it would break hosts that ask for it.
    EXPECT_THAT(names,
                testing::ElementsAre(L"DiffuseTexture", L"NormalTexture", L"MaterialTexture ", L"DepthStencilTexture"));
    EXPECT_EQ(target.getDepthTexture()->getSampler(), alSamplerState::nearestClamped());
}

TEST_F(ViewportTargets, RecoversFromASizeThatTheDeviceRefuses) {
    // One more than the largest texture size the device reports, so creating the target must fail.
    const int tooWide = glInteger(GL_MAX_TEXTURE_SIZE) + 1;
    EXPECT_FALSE(viewport.initialize(0, 0, tooWide, 4));
    expectNoPasses(viewport);

    ASSERT_TRUE(viewport.initialize(0, 0, 40, 20));
    EXPECT_FALSE(viewport.updateViewport(0, 0, tooWide, 4));
    // The repeated call guards against a failed size being remembered as the current one, which
    // would make the second attempt look like no change and succeed.
    EXPECT_FALSE(viewport.updateViewport(0, 0, tooWide, 4));
    EXPECT_TRUE(viewport.updateViewport(0, 0, 40, 20));
    EXPECT_TRUE(viewport.beginSelectionUsage() && viewport.endSelectionUsage());
}

TEST_F(ViewportTargets, TheCameraTakesASizeThatTheDeviceRefuses) {
    const int tooWide = glInteger(GL_MAX_TEXTURE_SIZE) + 1;
    const VqTransform modelView = VqTransform::translation({1, 2, -30});
    // Gives the projection that a separate camera works out for the same size, using the overload
    // that belongs to each way of updating.
    const auto cameraSized = [](int width, int height, bool fromHost) {
        alVeyraCamera camera;
        if (fromHost)
            camera.calcProjection(width, height, 1, 1);
        else
            camera.calcProjection(width, height);
        return camera.getProjectionMatrix();
    };
    ASSERT_TRUE(viewport.initialize(0, 0, 40, 20));
    const alCamera& camera = *viewport.getCamera();
    for (const bool fromHost : {false, true}) {
        SCOPED_TRACE(fromHost ? "with the host's model-view" : "with the orbit");
        // The heights differ so that the second round cannot pass on values left over from the
        // first.
        const int height = fromHost ? 8 : 4;
        const bool answer = fromHost ? viewport.updateViewport(0, 0, tooWide, height, 1, 1, modelView)
                                     : viewport.updateViewport(0, 0, tooWide, height);
        EXPECT_FALSE(answer);
        // The update answers false because of the targets, but the camera has taken the new size
        // all the same.
        EXPECT_EQ(std::pair(camera.getCameraWidth(), camera.getCameraHeight()), std::pair(tooWide, height));
        EXPECT_EQ(camera.getRatio(), static_cast<float>(tooWide) / static_cast<float>(height));
        EXPECT_EQ(camera.getProjectionMatrix(), cameraSized(tooWide, height, fromHost));
        if (fromHost) {
            EXPECT_EQ(camera.getCameraTransform(), modelView);
        }
    }
    EXPECT_TRUE(viewport.updateViewport(0, 0, 40, 20));
    EXPECT_TRUE(viewport.beginSelectionUsage() && viewport.endSelectionUsage());
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
