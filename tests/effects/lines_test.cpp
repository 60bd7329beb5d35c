/*
 * Draws smooth, dashed and plain lines and compares the picture with computed coverage or with
 * rows of marks. The smooth and dashed drawers take their effects from the fixture's manager and
 * need to know the viewport size, because they work in pixels. The matrices are set up once in the
 * constructor: a plain smooth or dashed call must ignore the model-view shift, whereas the 3d
 * calls and the fixed pipeline must follow it, which is why some rows are read at y + shift.
 */
#include <tests/effects/effects_fixture.h>
#include <vistrane/effects/lines.h>

#include <array>
#include <string>

namespace effects_test {
namespace {

constexpr VqVector4f ink{1, 1, 1, 1};

/// The projection maps to pixels, and the model-view shifts by `shift` of them.
class Lines : public EffectsTest {
protected:
    static constexpr int screenWidth = 64, screenHeight = 48, shift = 5;

    Lines() : EffectsTest(screenWidth, screenHeight) {
        for (SmoothLineDrawer* drawer : std::initializer_list<SmoothLineDrawer*>{&smooth, &dashed}) {
            drawer->setEffectManager(&effects);
            drawer->updateViewportParams(screenWidth, screenHeight);
        }
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, screenWidth, 0, screenHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glTranslated(0, shift, 0);
    }

    /// '#' for each pixel of a row that is at all covered.
    std::string row(int y, int from = 0, int to = screenWidth) const {
        const Picture drawn = picture();
        std::string marks;
        for (int x = from; x < to; ++x)
            marks += drawn.at(x, y)[0] > 0 ? '#' : '.';
        return marks;
    }

    /// Compares every pixel with the fade by distance from the borders of the quad around a segment.
    void expectCoverage(const std::array<VqVector3f, 2>& ends, double reach, double scale, double base, double alpha) {
        const VqVector2d start(ends[0].x, ends[0].y), span = VqVector2d(ends[1].x, ends[1].y) - start;
        const VqVector2d along = span / span.length();
        // Coverage is 0 outside the quad and rises inside it as 1 - base^(d * d), where d is the
        // scaled distance from the border. With base 0.7 and d = 2 that is 1 - 0.7^4, about 0.76.
        const auto fade = [&](double inside) {
            return inside < 0 ? 0 : 1 - std::pow(base, std::pow(inside * scale, 2));
        };
        const Picture drawn = picture();
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const VqVector2d p = VqVector2d(x + 0.5, y + 0.5) - start;
                // The quad reaches `reach` pixels to each side of the segment and as far beyond
                // both ends, so the two fades multiply near a corner.
                const double cover = alpha * fade(reach - std::abs(along.cross(p))) *
                                     fade(reach + std::min(along.dot(p), span.length() - along.dot(p)));
                ASSERT_THAT(drawn.at(x, y), IsPixel(stored({cover, cover, cover, cover}), 2)) << x << ", " << y;
            }
        }
    }

    KAALine smooth;
    KAAStippleLine dashed;
};

TEST_F(Lines, CoverageFollowsTheDistanceFromTheBordersWhateverIsCulled) {
    const std::array<VqVector3f, 2> ends{{{11.3f, 9.1f, 0}, {50.2f, 36.7f, 0}}};
    glEnable(GL_CULL_FACE);
    // Culling both faces would remove every quad, so a visible line proves that the drawer
    // switches culling off. The checks at the end show that it is switched on again.
    glCullFace(GL_FRONT_AND_BACK);
    for (const auto& [width, base] : {std::pair{2.0f, 0.7}, {3.0f, 0.3}, {9.0f, 0.3}}) {
        wipe();
        smooth.drawAALine(ends.data(), {1, 1, 1, 0.8f}, width);
        expectCoverage(ends, width / 2 + 1, 1, base, 0.8);
    }
    wipe();
    // A pattern with all bits set has no gaps, so the dashed line can be compared as a solid one.
    // Its border lies at the full width of 4, with distances halved.
    dashed.drawAAStippleLine(ends.data(), ink, 1, 0xFFFF, 4);
    expectCoverage(ends, 4, 0.5, 0.7, 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_ONE);
}

TEST_F(Lines, AStripIsOpenAndATriangleClosed) {
    const VqVector3f corners[] = {{10, 10, 0}, {50, 10, 0}, {10, 40, 0}};
    // The points are the middles of the first, second and closing sides, in that order.
    const auto middlesOfSides = [&] {
        const Picture drawn = picture();
        return std::array{drawn.at(30, 10)[0] > 0, drawn.at(30, 25)[0] > 0, drawn.at(10, 25)[0] > 0};
    };
    smooth.drawAALines(corners, ink, 3, 3);
    EXPECT_THAT(middlesOfSides(), testing::ElementsAre(true, true, false));
    wipe();
    smooth.drawTriangleBoundary(corners, ink, 3);
    EXPECT_THAT(middlesOfSides(), testing::Each(true));
}

TEST_F(Lines, NothingIsDrawnWithoutASegmentOrAnEffect) {
    const VqVector3f ends[] = {{10, 10, 0}, {50, 10, 0}}, samePoint[] = {{10, 10, 0}, {10, 10, 0}};
    for (const int count : {1, 0, -1})
        smooth.drawAALines(ends, ink, count, 3);
    // Both ends coincide, so the segment has no direction to build a quad from.
    smooth.drawAALine(samePoint, ink, 3);
    // No version is set on this manager, so it has no line effects to offer.
    KEffectManager older;
    ASSERT_TRUE(older.initEffects());
    for (KEffectManager* manager : {&older, static_cast<KEffectManager*>(nullptr)}) {
        smooth.setEffectManager(manager);
        dashed.setEffectManager(manager);
        smooth.drawAALine(ends, ink, 3);
        dashed.drawAAStippleLine(ends, ink, 1, 0xFFFF, 3);
    }
    EXPECT_EQ(picture().count({}), screenWidth * screenHeight);
}

TEST_F(Lines, DashesCountFromTheCornerOfTheQuad) {
    const VqVector3f ends[] = {{12, 20, 0}, {60, 20, 0}};
    dashed.drawAAStippleLine(ends, ink, 2, 0xF0F0, 2);
    // The quad starts 2 pixels before the segment, at x = 10, and the pattern is read from its
    // lowest bit. Four zero bits at factor 2 give 8 empty pixels, then four ones give 8 drawn
    // ones.
    EXPECT_EQ(row(20, 10, 58), "........########........########........########");
    for (const int factor : {1, 0, -3}) {
        wipe();
        // Bits 1 to 3 and 15 are set, so the pattern starts over after 16 pixels. Factors below 1
        // count as 1. The near distance of -1 is that of the glOrtho call.
        dashed.drawAAStippleLine3d(ends, ink, factor, 0x800E, -1, 2);
        EXPECT_EQ(row(20 + shift, 10, 30), ".###...........#.###") << factor;
    }
}

TEST_F(Lines, ALineThroughTheEyePlaneIsCutAtTheNearPlane) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, 0, -1);
    // The far end is in the middle of the picture, and the cut three quarters of the way across.
    const VqVector3f far(0, 0, -0.1f), behind(0.1f, 0, 1.9f);
    // In eye space the line runs from z = -1.1 to 0.9 and meets the near plane halfway, at x =
    // 0.05. That projects to pixel 48, and with 2 pixels beyond each end the row is covered from
    // 30 to 49. The order of the ends must not matter.
    for (const std::array<VqVector3f, 2>& ends : {std::array{far, behind}, {behind, far}}) {
        wipe();
        smooth.drawAALine3d(ends.data(), ink, 0.1f, 2);
        EXPECT_EQ(row(screenHeight / 2), std::string(30, '.') + std::string(20, '#') + std::string(14, '.'));
    }
    wipe();
    // The second point ends up at z = -0.05, in front of the eye but closer than the near plane,
    // so nothing is left to draw.
    const VqVector3f allBehind[] = {behind, {-0.1f, 0, 0.95f}};
    smooth.drawAALine3d(allBehind, ink, 0.1f, 2);
    EXPECT_EQ(picture().count({}), screenWidth * screenHeight);
}

TEST_F(Lines, PlainLinesUseTheFixedPipelineAndLeaveTheirWidth) {
    const VqVector3f points[] = {{0, 10.5f, 0}, {40, 10.5f, 0}, {40, 30, 0}};
    const VqVector4f colours[] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    KLine().drawLine(points, {0, 1, 0, 1}, 3);
    EXPECT_EQ(picture().count(green), 3 * 40);
    KLine().drawLines(points, colours, 3, 2);
    // The pixel centre is 10 units up a side of 19.5, so the colour is about 51 percent blue: 131
    // of blue and 124 of red.
    EXPECT_THAT(picture().at(40, 20 + shift), IsPixel(Rgba{124, 0, 131, 255}, 8));
    EXPECT_EQ(glInteger(GL_LINE_WIDTH), 2);

    wipe();
    KStippleLine().drawStippleLine(points, colours, 2, 0xF0F0, 1);
    EXPECT_EQ(row(10 + shift, 0, 32), "........########........########");
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

} // namespace
} // namespace effects_test
