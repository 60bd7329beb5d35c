/*
 * Draws scene nodes into an offscreen framebuffer of 100 by 100 pixels and checks single pixels of
 * the result. The fixture sets up an orthographic camera once, and draw sets all render state anew
 * before each node, so one picture can't affect the next. Tests turn world positions into pixels
 * by hand: world 0 is pixel 50, and one unit is ten pixels.
 */
#include <support/matchers.h>
#include <support/offscreen_context.h>
#include <support/picture.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/scene/construction_grid.h>
#include <vistrane/scene/lights.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/scene/veyra_camera.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

constexpr int side = 100;
constexpr support::Rgba background{0, 0, 0, 0};

/// Notes the icons asked for, whose texture only a host would register.
struct IconCountingRenderer : alHardwareRendererOGL {
    using alHardwareRendererOGL::alHardwareRendererOGL;
    // Doesn't call the base class, so an icon leaves no pixels and a light without a beam gives a
    // blank picture.
    void drawIcon(const Point* points, const TexCoord*, const Color&, const std::wstring& name) override {
        EXPECT_EQ(name, L"alSpotLightIcon");
        topLeftCorners.push_back(points[0]);
    }
    std::vector<Point> topLeftCorners;
};

/// Looks down on the world from -5 to 5, at ten pixels to the unit.
class SceneDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(renderer.initialize());
        camera.setOrtho(true);
        camera.setDistance(5);
        // Shifts the view by half a pixel so that whole units fall on pixel centres: x = 2 lands
        // at (2 + 5.05) * 10 = 70.5, the middle of pixel 70. Otherwise thin lines would run along
        // pixel borders.
        camera.setCenter(-0.05, -0.05, 0);
        // The 45 degrees are half the opening angle: at distance 5 this gives 5 * tan(45) = 5
        // units to each side.
        camera.calcProjection(45, side, side, 0, 20);
        camera.calcModelviewMat();
        camera.apply();
    }

    support::Picture draw(alSceneNode& node, int mode = 0) {
        renderer.setDefaultStates();
        renderer.setViewportParameters(0, 0, side, side);
        renderer.setMatrix(camera.getProjectionMatrix(), MatrixStack::Projection);
        renderer.setMatrix(camera.getCameraTransform(), MatrixStack::ModelView);
        // Clears to the same colour as background, which isBlank counts.
        renderer.clear(true, true, true, {}, 1, 0);
        node.onDrawViewport(&camera, &renderer, mode);
        return support::readFramebuffer(side, side);
    }

    static bool isBlank(const support::Picture& picture) { return picture.count(background) == side * side; }

    // Must stay above the renderer, which is built from its device and context; members are
    // constructed in the order of declaration.
    support::OffscreenContext context{side, side};
    IconCountingRenderer renderer{context.device(), context.context()};
    alVeyraCamera camera;
};

TEST_F(SceneDrawing, AMeshIsLitFromTheEye) {
    alMesh mesh;
    mesh.setNodeColor({1, 0, 0, 1});
    // Turned by 60 degrees, the box shows two sides that meet at x = 0.73, pixel 57. The right one
    // leans 60 degrees from the eye and gets cos(60) = 0.5 of the light, the left one cos(30) =
    // 0.87.
    mesh.createBox(VqTransform(VqRotationMatrix(VqVector3d(0, 60, 0))), {4, 4, 4}, 1, 1, 1);
    const support::Picture picture = draw(mesh, alMesh::Shaded);
    EXPECT_NEAR(picture.at(67, 50)[0], 255 * 0.5, 1);
    EXPECT_NEAR(picture.at(40, 50)[0], 255 * std::sqrt(0.75), 1);
    EXPECT_EQ(picture.at(50, 80), background);
}

TEST_F(SceneDrawing, AMeshHasWiresAndWhenSelectedAnOutline) {
    alMesh mesh;
    mesh.setNodeColor({1, 0, 0, 1});
    mesh.createBox({4, 4, 4}, 1, 1, 1);
    const support::Picture wires = draw(mesh, alMesh::Wireframe);
    EXPECT_EQ(wires.at(70, 50), (support::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(wires.at(50, 50), background);
    EXPECT_TRUE(isBlank(draw(mesh, 1)));

    mesh.setSelected(true);
    // The mesh is pure red, so green at its edge can only come from the outline. Mode 1 otherwise
    // draws nothing for a mesh, as shown above.
    for (const int mode : {0, 1, 2})
        EXPECT_EQ(draw(mesh, mode).at(70, 50)[1], 255);
    // Drawing the outline must leave the default depth range behind, or later nodes would be drawn
    // at wrong depths.
    GLfloat depthRange[2];
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    EXPECT_THAT(depthRange, testing::ElementsAre(0, 1));

    alLimitBox limits(VqBox({}, 2.0));
    limits.setVisible(true);
    EXPECT_TRUE(isBlank(draw(limits)));
}

TEST_F(SceneDrawing, TheGridNeedsToBeVisibleAndSpaced) {
    alConstructionGrid grid;
    EXPECT_TRUE(isBlank(draw(grid)));
    grid.setVisible(true);
    grid.setGridSize(2);
    // With a spacing of 2 a line runs through x = 2, pixel 70, but none through x = 1, pixel 60.
    // Row 55 keeps clear of the lines running across.
    EXPECT_NE(draw(grid).at(70, 55), background);
    EXPECT_EQ(draw(grid).at(60, 55), background);
    grid.setGridSize(0);
    EXPECT_TRUE(isBlank(draw(grid)));
}

TEST_F(SceneDrawing, LightsShowAnIconAndTheirBeam) {
    alPointLight point(&renderer);
    alSpotLight spot(&renderer);
    alDirectionalLight sun(&renderer);
    for (alLightBase* light : std::initializer_list<alLightBase*>{&point, &spot, &sun}) {
        light->setIconWidth(1);
        light->setPosition({1, 1, 0});
        // Tips the beam into the picture plane, so that it runs up column 60 from the light at
        // (60, 60) instead of along the line of sight.
        light->setRotation({90, 0, 0});
        light->setSelected(true);
        light->updateAll();
    }

    EXPECT_TRUE(isBlank(draw(point)));
    const support::Picture spotPicture = draw(spot);
    // The spot's beam ends between y = 1.8 and y = 3.5, while the sun's reaches further. Pixel 55
    // is the left edge of the frame around the selected icon.
    EXPECT_NE(spotPicture.at(60, 68), background);
    EXPECT_EQ(spotPicture.at(60, 85), background);
    EXPECT_EQ(spotPicture.at(55, 60), (support::Rgba{255, 255, 255, 255}));

    spot.setVisible(false);
    sun.setVisible(false);
    EXPECT_TRUE(isBlank(draw(spot)));
    EXPECT_NE(draw(sun).at(60, 85), background);
    // Four draws give three icons, since the hidden spot light draws nothing; the hidden sun still
    // shows its beam. An icon of width 1 around (1, 1) has its corner at (0.5, 1.5).
    ASSERT_EQ(renderer.topLeftCorners.size(), 3u);
    EXPECT_THAT(renderer.topLeftCorners, testing::Each(IsNear(VqVector3d(0.5, 1.5, 0), 1e-6)));
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
