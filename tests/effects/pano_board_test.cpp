/*
 * Draws the panorama board into an offscreen window and compares single pixels with the colours
 * expected there, after checking the text textures on their own. The fixture readies a board,
 * draw() paints it over white and keeps the window as a picture, and at() then samples that
 * picture in board coordinates. Pictures and text textures store their bottom row first while
 * board coordinates grow downward, so rows are flipped where the two meet.
 */
#include <tests/effects/effects_fixture.h>
#include <vistrane/effects/mirror_ball_pano_board.h>
#include <vistrane/effects/mirror_ball_render_manager.h>
#include <vistrane/render/skin_set.h>

namespace effects_test {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::Le;

TEST(Text, IsWhiteOnBlackWithItsBottomRowFirst) {
    const support::OffscreenContext gl;
    KText text(gl.device());
    ASSERT_TRUE(text.setFont(L"No Such Family", 32, true));
    int width = 0, height = 0;
    ASSERT_TRUE(text.getStringSize(L"\"\"", width, height));
    EXPECT_EQ(height, 32);

    // Two quote marks have ink only near the top of the line. With the bottom row stored first,
    // the first white texel must therefore fall in the upper half, at row 16 or later of 32.
    const Picture quotes = texelsOf(GLTexture(text.drawStringToTexture(L"\"\"")).name());
    ASSERT_EQ(std::pair(quotes.width, quotes.height), std::pair(width, height));
    const auto firstInk = std::ranges::find(quotes.pixels, Rgba{255, 255, 255, 0});
    ASSERT_NE(firstInk, quotes.pixels.end());
    EXPECT_GE((firstInk - quotes.pixels.begin()) / width, height / 2);
    EXPECT_EQ(quotes.at(0, 0), Rgba{});

    EXPECT_TRUE(text.getStringSize(L"", width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(0, 0));
    EXPECT_TRUE(GLTexture(text.drawStringToTexture(L"")));
    // A W of this font is wider than 8 texels, so the string would outgrow the largest texture.
    // The answer is 0 with no OpenGL error left, whereas an empty string still gets a texture.
    EXPECT_EQ(text.drawStringToTexture(std::wstring(glInteger(GL_MAX_TEXTURE_SIZE) / 8, L'W')), 0u);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

/// The board's centre is at pixel (350, 200) from the top left of a white window.
class PanoBoard : public EffectsTest {
protected:
    static constexpr int screenWidth = 700, screenHeight = 440, centreX = 350, centreY = 200;
    // Black at half opacity over white: 255 x 0.5 is stored as 128, and the alpha of 0.5 x 0.5 + 1
    // x 0.5 = 0.75 as 191.
    static constexpr Rgba dimmed{128, 128, 128, 191};

    PanoBoard() : EffectsTest(screenWidth, screenHeight) {}

    void SetUp() override {
        EffectsTest::SetUp();
        board.setDC(gl.device());
        board.setEffectManager(&effects);
        ASSERT_TRUE(board.init());
        board.setOrtho(screenWidth, screenHeight);
        board.setTranslation({centreX, centreY + 226.38, 0}, 10);
    }

    void draw(int source, const std::vector<Rgba>& twoByTwo, const std::wstring& name = L"",
              unsigned indexTexture = 0) {
        const GLTexture panorama = makeRgbaTexture(2, 2, twoByTwo.data(), alSamplerState::nearestClamped());
        wipe({1, 1, 1, 1});
        board.draw(source, panorama.name(), 300, indexTexture, name);
        drawn = picture();
    }

    /// In board units: from the centre, with y growing downward.
    Rgba at(int x, int y) const { return drawn.at(centreX + x, screenHeight - 1 - (centreY + y)); }

    KMirrorBallPanoBoard board;
    Picture drawn;
};

// Samples sit on both sides of the edges: the panorama spans x from -325 to 324, the dimmed frame
// from -337 to 336. The tip below narrows, covering x = 36 but not 42 at y = 176. The panorama
// replaces what lies under it, so the translucent texel keeps its alpha of 40.
TEST_F(PanoBoard, FramesThePanoramaWithItsFirstRowOnTop) {
    const Rgba translucent{10, 20, 30, 40};
    glEnable(GL_DEPTH_TEST);
    draw(3, {red, green, blue, translucent});
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_BLEND));

    EXPECT_EQ(at(-325, -162), red);
    EXPECT_EQ(at(324, -162), green);
    EXPECT_EQ(at(-325, 161), blue);
    EXPECT_EQ(at(324, 161), translucent);
    EXPECT_EQ(at(0, 0), translucent);
    for (const auto& [x, y] : {std::pair{-326, 0}, {-337, -174}, {336, 173}, {0, -164}, {0, 214}, {36, 176}})
        EXPECT_THAT(at(x, y), IsPixel(dimmed, 1)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{-338, 0}, {337, 0}, {0, -176}, {0, 217}, {42, 176}})
        EXPECT_EQ(at(x, y), white) << x << ", " << y;

    board.setEffectManager(nullptr);
    draw(1, {red, red, red, red}, L"Name");
    EXPECT_EQ(drawn.count(white), screenWidth * screenHeight);
}

// The board from SetUp gives the reference picture. The second one gets the same calls and must
// match it pixel for pixel, so a part lost to the stray error would show.
TEST_F(PanoBoard, BuildsWholeOverAnErrorThatTheHostLeftPending) {
    const std::vector<Rgba> twoByTwo{red, green, blue, white};
    draw(1, twoByTwo, L"Name");

    KMirrorBallPanoBoard late;
    late.setDC(gl.device());
    late.setEffectManager(&effects);
    glEnable(0xFFFF); // Someone else's error, which the upload of the frame takes.
    EXPECT_TRUE(late.init());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    late.setOrtho(screenWidth, screenHeight);
    late.setTranslation({centreX, centreY + 226.38, 0}, 10);
    const GLTexture panorama = makeRgbaTexture(2, 2, twoByTwo.data(), alSamplerState::nearestClamped());
    wipe({1, 1, 1, 1});
    late.draw(1, panorama.name(), 300, 0, L"Name");
    EXPECT_EQ(picture().pixels, drawn.pixels);
}

TEST(PanoBoardSetUp, AnswersFalseWithoutOpenGL) {
    // No context is current, and nothing has the entry points: whatever loaded them before is forgotten.
    glCreateProgram = nullptr;
    glGenBuffers = nullptr;
    glGenVertexArrays = nullptr;
    glGenFramebuffers = nullptr;
    KMirrorBallPanoBoard board;
    EXPECT_FALSE(board.init());
}

// The icon covers 20 x 20 pixels, x from 302 to 321 and y from -160 to -141. Its first row is red
// and its second clear, so when upright it shows red below and the blue panorama through its upper
// half.
TEST_F(PanoBoard, ShowsTheIconOfTheSourceUpright) {
    const Rgba redBelowClear[] = {red, {}};
    board.createScanLocationTexture(1, 2, redBelowClear);
    board.createVirtualScanLocationTexture(1, 1, &green);
    for (const auto& [source, top, bottom] : {std::tuple{1, blue, red}, {2, green, green}, {3, black, black}}) {
        draw(source, std::vector(4, blue));
        EXPECT_EQ(at(302, -160), top) << source;
        EXPECT_EQ(at(321, -141), bottom) << source;
        EXPECT_EQ(at(322, -141), blue);
        EXPECT_EQ(at(301, -141), blue);
    }
}

// The sign mirrors one search over two quarters: -1 goes up and left from the centre to the name,
// 1 down and right to the tooltip, and neither meets the icon at the upper right. A text box is
// opaque and holds no blue like the panorama's, so the changed pixels must add up to its whole
// area.
TEST_F(PanoBoard, PutsTheNameAndTheTooltipInOppositeCorners) {
    KText text(gl.device());
    text.setFont(alSkinSet::instance()->fontFamily(), 16, true);
    board.createScanLocationTexture(1, 1, &blue);
    board.setTooltipString(L"Click to enter");
    draw(1, std::vector(4, blue), L"Hall");

    for (const auto& [words, sign] : {std::pair{L"Hall", -1}, {L"Click to enter", 1}}) {
        int width = 0, height = 0, covered = 0, brightest = 0, outermostX = 0, outermostY = 0;
        text.getStringSize(words, width, height);
        for (int y = 1; y < 162; ++y) {
            for (int x = 1; x < 325; ++x) {
                if (const Rgba pixel = at(sign * x, sign * y); pixel != blue) {
                    ++covered;
                    brightest = std::max<int>(brightest, pixel[0]);
                    outermostX = std::max(outermostX, x);
                    // Rows are visited from the centre outward, so the last assignment is the
                    // largest y.
                    outermostY = y;
                }
            }
        }
        EXPECT_EQ(covered, width * height);
        EXPECT_GT(brightest, 200);
        EXPECT_THAT(outermostX, AllOf(Ge(321), Le(323)));
        EXPECT_THAT(outermostY, AllOf(Ge(159), Le(160)));
    }

    const int textures = liveTextures();
    board.setTooltipString(L"Another");
    board.createScanLocationTexture(1, 1, &red);
    draw(1, std::vector(4, blue), L"Roof");
    EXPECT_EQ(liveTextures(), textures);
}

// Id 300 needs more than one byte; cut to 8 bits it would come back as 44. Frame and tip select
// the ball just as the panorama does, while (60, 210), beside the tip, selects nothing.
TEST_F(PanoBoard, KeepsItsBallSelectedUnderTheMouse) {
    KMirrorBallRenderManager balls;
    balls.initFBO();
    balls.setViewportParameters(0, 0, screenWidth, screenHeight);
    balls.setIsRenderMirrorBalls(true);
    for (int id = 0; id <= 300; ++id)
        balls.addMirrorBall(id, L"", {}, L"", 1, true);
    draw(1, std::vector(4, blue), L"Hall", balls.getMirrorBallColorBuffer());

    for (const auto& [x, y, expected] : {std::tuple{0, 0, 300}, {-335, -170, 300}, {0, 210, 300}, {60, 210, -1}}) {
        balls.refreshMousePos(centreX + x, screenHeight - 1 - (centreY + y));
        balls.refreshCurSelMirrorBall();
        EXPECT_EQ(balls.getCurSelMirrorBall(), expected) << x << ", " << y;
    }
}

} // namespace
} // namespace effects_test
