/*
 * Draws shapes, text and textures in pixel coordinates and judges them by the pixels they leave.
 * Each check usually goes through take, which reads the picture, wipes the screen for the next
 * shape and returns the count and bounds of what was drawn, while the picture itself stays
 * available for single pixels. Expected counts are areas or edge lengths worked out by hand, with
 * some tolerance where rasterisation may differ.
 */
#include <tests/render/device_fixture.h>
#include <vistrane/render/shape_render.h>
#include <vistrane/render/skin_set.h>
#include <vistrane/scene/camera.h>

#include <numbers>

namespace render_test {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr VqVector3f square[] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
constexpr VqVector2f squareUv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr VqVector3f middle{32, 32, 0}, up{0, 0, 1};

/// The pixels that were drawn on: how many, and the first and last column and row.
struct Ink {
    // The start values lie outside the screen, so the first pixel replaces them; an empty picture
    // keeps them and fails any check of bounds.
    int count = 0, left = 1000, right = -1, bottom = 1000, top = -1;
};

class Drawing : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        usePixelCoordinates();
    }

    /// Also keeps the picture in `last`, and wipes the screen.
    Ink take(int channel = 3) {
        last = picture();
        wipe();
        Ink ink;
        for (int i = 0; i < side * side; ++i) {
            const int x = i % side, y = i / side;
            // Rows are visited upwards, so the current y is always the top so far and needs no
            // std::max.
            if (last.at(x, y)[channel] != 0)
                ink = {ink.count + 1, std::min(ink.left, x), std::max(ink.right, x), std::min(ink.bottom, y), y};
        }
        return ink;
    }

    void expectBounds(int left, int right, int bottom, int top, int channel = 3) {
        const Ink ink = take(channel);
        EXPECT_THAT((std::vector{ink.left, ink.right, ink.bottom, ink.top}),
                    testing::ElementsAre(near(left), near(right), near(bottom), near(top)));
    }

    static testing::Matcher<int> near(int value) {
        return testing::AllOf(testing::Ge(value - 1), testing::Le(value + 1));
    }

    Picture last;
};

TEST_F(Drawing, LinesFormAStripAndStippleIsSwitchedOffAgain) {
    const VqVector3f points[] = {{0, 4.5f, 0}, {32.5f, 4.5f, 0}, {32.5f, 20, 0}};
    const VqVector4f colours[] = {red, red, red};
    renderer.drawLines(points, colours, 3, 1);
    expectBounds(0, 32, 4, 19);
    // GL stipple patterns have 16 bits, so 0x00FF remains of this one: 8 pixels on, 8 off. Over 32
    // pixels that draws 16. The plain line after it would come out half empty if stippling stayed
    // on.
    renderer.drawStippledLine(points, colours, 2, 0x7F00FF, 1);
    EXPECT_EQ(take().count, 16);
    renderer.drawLine(points, green, 3);
    EXPECT_NEAR(take(1).count, 3 * 32, 3);
    // GL rejects a line width of 0 with an error, which TearDown would find.
    renderer.drawLine(points, green, 0);
}

TEST_F(Drawing, PointsMayBeInterleavedWithTheirColours) {
    const struct {
        VqVector3f position;
        VqVector4f colour;
    } vertices[] = {{{4, 4, 0}, red}, {{10, 4, 0}, blue}};
    renderer.drawPoints(&vertices[0].position, &vertices[0].colour, 2, sizeof vertices[0], 2);
    EXPECT_EQ(take().count, 8);
    EXPECT_EQ(last.at(10, 4), bluePixel);
    // Without points the call must return before it touches any state: the size stays 2 and does
    // not become 9.
    renderer.drawPoints(&vertices[0].position, nullptr, 0, 0, 9);
    EXPECT_EQ(glInteger(GL_POINT_SIZE), 2);
    glColor4fv(green.data());
    renderer.drawPoints(&vertices[0].position, nullptr, 1, 0, 2);
    EXPECT_EQ(picture().count(greenPixel), 4);
}

TEST_F(Drawing, CirclesCloseAndArcsFollowTheirMatrix) {
    renderer.drawFilledCircle(up, middle, 20, red, 64);
    EXPECT_NEAR(take().count, pi * 400, 15);
    renderer.drawCircle(up, middle, 20, red, 4, 1);
    EXPECT_NEAR(take().count, 80, 4);
    // The normal is not of unit length and leans by 45 degrees, so the width shrinks to 20 * 0.707
    // = 14 on either side of 32, and the height stays 20.
    renderer.drawCircle(VqVector3d(1, 0, 1), VqVector3d(middle), 20.0, red, 64, 1);
    expectBounds(18, 46, 12, 52);
    EngineShapeRender::drawCircle(10, middle, up, red, 64);
    expectBounds(22, 42, 22, 42);

    // The translation stands in the last row. The quarter arc spans x from 10 to 20 and y from 0
    // to 10; doubling x and adding (5, 20) gives 25 to 45 and 20 to 30.
    const double moved[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 20, 0, 1}};
    renderer.drawArc({10, 0}, 10, 0, pi / 2, moved, red, 16);
    expectBounds(25, 45, 20, 30);
    renderer.drawArc({}, 10, 0, 1, moved, red, 0);
    renderer.drawFilledCircle(up, middle, 20, red, -1);
    EXPECT_EQ(take().count, 0);
}

TEST_F(Drawing, TexturedShapesUseTheirPrograms) {
    alHardwareTexture* icon = texture({white, {0, 1, 1, 1}, red, green}, 2, L"Icon");
    renderer.drawTexturedQuad(square, squareUv, icon, L"No such program");
    renderer.drawIcon(square, squareUv, white, L"No such texture");
    EXPECT_EQ(take().count, 0);

    renderer.drawIcon(square, squareUv, red, L"Icon");
    // Each of the four texels covers 4 by 4 = 16 pixels. A count of 48 means that one of them
    // leaves no ink, and 32 that two come out pure red.
    EXPECT_EQ(take().count, 48);
    EXPECT_EQ(last.count(redPixel), 32);
    renderer.drawTexturedTriangle(square, squareUv, icon, ShaderName::flatTexture);
    EXPECT_NEAR(take().count, 32, 4);
    // Pixel (7, 5) has texture coordinates of about (0.94, 0.69), which is the second column of
    // the second row: the green texel.
    EXPECT_EQ(last.at(7, 5), greenPixel);

    alHardwareShader& flat = program(ShaderName::flatTexture);
    // The caller starts the program here, and the draw call has to end its use, as the check for
    // program 0 shows.
    flat.beginUse();
    flat.setSampler("tex", icon, true);
    renderer.drawTexturedTriangles(square, squareUv, 3, &flat);
    EXPECT_EQ(picture().pixels, last.pixels);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0);

    const float upward[] = {0, 0, 1, 1};
    renderer.drawColorRampQuad(square, upward, texture({red, blue}, 1));
    EXPECT_EQ(picture().at(7, 0), redPixel);
    EXPECT_EQ(picture().at(0, 7), bluePixel);
}

TEST_F(Drawing, GridHasBrighterAxesAndSurvivesAnySpacing) {
    const VqTransform centred = VqTransform::translation({32.5, 32.5, 0});
    const auto column = [&] {
        take();
        std::vector<int> greens;
        for (int y = 0; y < side; ++y) {
            if (last.at(25, y)[1])
                greens.push_back(last.at(25, y)[1]);
        }
        return greens;
    };
    const VqVector4f darkGreen(0, 100 / 255.0f, 0, 1);
    renderer.drawGrid(10, 5, centred, darkGreen);
    // Column 25 lies between two upright lines, so it meets just the level ones: two on each side
    // of the axis (10 / 5 = 2), and the axis itself, which is two pixels thick.
    EXPECT_THAT(column(), testing::ElementsAre(100, 100, 120, 120, 100, 100));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // These leave the axes alone. Taken literally, 1e-7 would ask for 100 million lines on each
    // side, and 0 or NaN for no usable number.
    for (const float spacing : {0.0f, -1.0f, 1e-7f, NAN}) {
        renderer.drawGrid(10, spacing, centred, darkGreen);
        EXPECT_THAT(column(), testing::ElementsAre(120, 120)) << spacing;
    }
}

TEST_F(Drawing, BoxesShowTheirEdgesAndNoDiagonal) {
    renderer.drawDebugBounds(VqBox({10.5, 20.5, -1}, {30.5, 30.5, 1}), red);
    EXPECT_NEAR(take().count, 60, 1);
    const VqTransform turned(VqRotationMatrix(VqVector3d(0, 0, 90)), VqVector3d(middle));
    renderer.drawOrientedBounds({turned, {40, 10, 2}}, red);
    expectBounds(27, 37, 12, 52);
    renderer.setMatrix(VqTransform(VqRotationMatrix::fromRows({1, 0, 1}, {0, 1, 1}, {0, 0, 1})),
                       MatrixStack::ModelView);
    // The matrix shifts x and y by z, so the two faces stand 10 pixels apart and all 12 edges
    // show: 8 of 40 pixels and 4 slanted ones of 10.
    renderer.drawDebugBounds(VqBox({0.5, 0.5, 0}, {40.5, 40.5, 10}), red);
    EXPECT_NEAR(take().count, 8 * 40 + 4 * 10, 8);
}

TEST_F(Drawing, BevelledRectHasABorderAndRoundCorners) {
    renderer.drawBevelledRect(10, 10, 40, 30, 10, red, blue, 2);
    // The border of width 2 straddles the outline, so the ink reaches one pixel beyond the 40 by
    // 30 rectangle.
    expectBounds(9, 50, 9, 40);
    EXPECT_EQ(last.at(30, 25), redPixel);
    EXPECT_EQ(last.at(30, 10), bluePixel);
    for (const auto& [x, y] : {std::pair(10, 10), {49, 10}, {10, 39}, {49, 39}})
        EXPECT_EQ(last.at(x, y), emptyPixel);
}

TEST_F(Drawing, SolidsLieWhereTheirArgumentsSay) {
    renderer.drawCylinder(5, 40, middle, pi / 2, pi / 2);
    expectBounds(27, 36, 12, 51);
    renderer.drawSphere(middle, 20, red, 32, 32);
    EXPECT_NEAR(take().count, pi * 400, 20);
    renderer.drawSphere(middle, 20, red, 0, 8);
    EXPECT_EQ(take().count, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    renderer.drawTorus(middle, up, 20, 5);
    // Seen along its axis the torus is a ring from 20 - 5 = 15 to 20 + 5 = 25, hence the squares
    // 225 and 625.
    EXPECT_NEAR(take().count, pi * (625 - 225), 40);
    renderer.drawTorus(middle, {3, 0, 0}, 20, 5);
    expectBounds(27, 36, 7, 56);
    renderer.drawPolygon(square, green, 4);
    EXPECT_EQ(take(1).count, 64);
}

TEST_F(Drawing, ConeOpensAgainstItsAxisEvenStraightDown) {
    // The cone runs from 5 to 20 against the axis, so x goes from 32 - 20 = 12 to 32 - 5 = 27. At
    // 45 degrees it is as wide as it is long: 20 to either side at the far end.
    renderer.drawCone(middle, {1, 0, 0}, 5, 20, pi / 4);
    expectBounds(12, 26, 12, 51);
    const VqTransform fromTheSide(VqRotationMatrix::fromRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), VqVector3d(middle));
    renderer.setMatrix(fromTheSide, MatrixStack::ModelView);
    renderer.drawCone({}, up, 5, 20, pi / 4);
    expectBounds(12, 51, 12, 26);
    // An axis exactly opposite to z is the special case: a rotation from z onto it has no single
    // plane to turn in.
    renderer.drawCone({}, -up, 5, 20, pi / 4);
    expectBounds(12, 51, 37, 51);
}

TEST_F(Drawing, TextIsUprightAndInsideItsMeasuredBox) {
    renderer.beginOverlayDrawing();
    // Black is tried too because its ink shows in alpha alone, the channel that take reads by
    // default.
    for (const VqVector4f& colour : {white, VqVector4f(0, 0, 0, 1)}) {
        renderer.setFont(L"No such family", 40, FontStyle::Bold);
        const VqVector2f size = renderer.getStringSize(L"L");
        renderer.drawString(10, 50, L"L", colour);
        const Ink ink = take();
        EXPECT_EQ(size.y, 40);
        EXPECT_TRUE(ink.left >= 10 && ink.right < 10 + size.x && ink.bottom >= side - 50 && ink.top < side - 10);
        EXPECT_EQ(last.at(ink.right - 1, ink.bottom + 1)[3], 255); // The foot points right, at the bottom.
        EXPECT_EQ(last.at(ink.right - 1, ink.top - 1)[3], 0);
    }
    renderer.drawString(10, 50, L"", white);
    renderer.drawString(10, 50, std::wstring(5000, L'W'), white);
    renderer.refreshTextRenderer();
    EXPECT_EQ(take().count, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Drawing, ColouredRunsEqualTheSameTextDrawnPieceByPiece) {
    renderer.beginOverlayDrawing();
    renderer.drawString(2, 30, L"HH", red);
    renderer.drawString(2 + static_cast<int>(renderer.getStringSize(L"HH").x), 30, L"E", green);
    EXPECT_GT(take().count, 50);
    // There are three pieces but two colours. The piece without a colour is not drawn, so the
    // picture equals the two strings above.
    renderer.drawMultiColorString(2, 30, L"HHEM", {L"HH", L"E", L"M"}, {red, green});
    EXPECT_EQ(picture().pixels, last.pixels);
}

TEST_F(Drawing, TextTexturesAreReusedAndFlushedBeyondTheirBudget) {
    const auto texturesAfter = [&](int fontHeight, const std::wstring& text) {
        renderer.setFont(L"", fontHeight, FontStyle::Regular);
        renderer.drawString(0, 0, text, white);
        int alive = 0;
        for (GLuint name = 1; name < 100; ++name)
            alive += glIsTexture(name);
        return alive - 1; // Not the normal texture.
    };
    EXPECT_EQ(texturesAfter(600, L"1"), 1);
    // The second digit does not add a texture. The longer string does, and takes the total over
    // the budget; the next text then finds the old ones flushed and leaves just its own.
    EXPECT_EQ(texturesAfter(600, L"2"), 1);
    EXPECT_EQ(texturesAfter(600, L"12345"), 2); // Together they pass 8 MiB.
    EXPECT_EQ(texturesAfter(16, L"i"), 1);
}

TEST_F(Drawing, OriginTripodTurnsWithTheCameraAndRestoresItsMatrices) {
    constexpr int targetSide = 2 * side;
    alRenderTarget& screen = target(targetSide, targetSide, {AttachmentKind::Color});
    alCamera camera;
    camera.setSize(targetSide, targetSide);
    VqProjection pixels;
    pixels.setOrthographic(0, targetSide, 0, targetSide, -1, 1);
    const auto xUpAndZRight = VqRotationMatrix::fromRows({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera.setFromMatrices(pixels, VqTransform(xUpAndZRight, {100, 110, 0}));

    screen.beginUsage();
    wipe();
    renderer.setDefaultStates();
    renderer.setViewportParameters(0, 0, targetSide, targetSide);
    renderer.drawOrigin(&camera);
    // The vertex is (0, 0, 0) and appears at (100, 110), the camera's translation, so the camera's
    // matrices must be in force after the tripod.
    renderer.drawPoints(&square[0], &white, 1, 0, 2);
    last = support::readFramebuffer(targetSide, targetSide);
    screen.endUsage();

    EXPECT_EQ(last.at(35, 60), redPixel);
    EXPECT_EQ(last.at(55, 38), bluePixel);
    EXPECT_GT(last.count(redPixel), 2 * 29); // The line, and the label above it.
    EXPECT_EQ(last.at(100, 110), (Rgba{255, 255, 255, 255}));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Drawing, ATargetsTexturesShowUprightAcrossTheTopHalf) {
    alCamera camera;
    camera.setSize(side, side);
    alRenderTarget& shown = target(16, 16, {AttachmentKind::Color, AttachmentKind::Color});
    shown.beginUsage();
    renderer.clear(true, false, false, blue, 1, 0);
    renderer.drawFilledRect(square, red);
    shown.endUsage();
    shown._debugSetDiffuse();

    renderer.drawDebugRenderTarget(&camera, &shown);
    // Two textures share the 64 columns, so each is shown 32 by 32. Pixel (32, 32) is the lower
    // left corner of the second; red there with blue above it means that nothing is upside down.
    expectBounds(0, 63, 32, 63);
    EXPECT_EQ(last.at(31, 63), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(last.at(32, 32), redPixel);
    EXPECT_EQ(last.at(32, 63), bluePixel);
}

TEST(SkinSet, ForgetsItsFamilyWhenDestroyed) {
    alSkinSet::instance()->setFontFamily(L"Other");
    EXPECT_EQ(alSkinSet::instance()->fontFamily(), L"Other");
    // The instance outlives a single test, so this also keeps the changed family from reaching
    // later ones. Pointers to the old instance must not be used afterwards.
    alSkinSet::destroy();
    EXPECT_EQ(alSkinSet::instance()->fontFamily(), L"Segoe UI");
}

} // namespace
} // namespace render_test
