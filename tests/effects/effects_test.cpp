/*
 * Checks which effects the manager builds and releases, then draws with one effect at a time and
 * compares the pixels with values worked out on the processor. A drawing test picks its effect
 * with `use`, attaches textures with `bind`, sets uniforms and draws a quad with `draw`, or a
 * single point with `drawFacet`, which reads two colour outputs through `twoOutputs`. The last
 * effect used stays current until TearDown ends it. Most expected values must match to within one
 * step of 255, which allows for rounding.
 */
#include <tests/effects/effects_fixture.h>
#include <vistrane/effects/drawing_scopes.h>
#include <vistrane/effects/image_effects.h>
#include <vistrane/effects/mirror_ball.h>
#include <vistrane/effects/mirror_ball_effects.h>

#include <numbers>
#include <utility>

namespace effects_test {
namespace {

using testing::Each;
using testing::ElementsAre;

// The order matters: the first eight are there for every version, the last two from 3.3 on, and a
// build that fails leaves a leading part of this list.
constexpr const wchar_t* namesInOrder[] = {L"IST",
                                           L"MirrorBallPanoBoard",
                                           L"MirrorBallPanoBoardFrame",
                                           L"MirrorBallGlowBalloon",
                                           L"MirrorBallHighlight",
                                           L"TexturedQuad",
                                           L"HTexturedQuad",
                                           L"Text",
                                           L"AATHICKLINEEFFECT",
                                           L"AATHICKSTIPPLELINEEFFECT"};

void expectTheFirst(int count, const KEffectManager& manager) {
    // The index grows with each name, so those from `count` onwards are required to be missing.
    for (int index = 0; const wchar_t* name : namesInOrder)
        EXPECT_EQ(manager.getEffect(name) != nullptr, index++ < count) << name;
}

int liveShadersAndPrograms() {
    int count = 0;
    for (GLuint name = 1; name < 200; ++name)
        count += glIsProgram(name) || glIsShader(name);
    return count;
}

TEST(EffectManager, BuildsTheLineEffectsFromVersion33AndKeepsWhatItHas) {
    const support::OffscreenContext gl;
    // Both parts of the version count: 2.9 is too old despite its minor number, and 4.0 is new
    // enough although its minor number is below 3.
    for (const auto& [major, minor, count] : {std::tuple{0, 0, 8}, {2, 9, 8}, {3, 2, 8}, {3, 3, 10}, {4, 0, 10}}) {
        KEffectManager manager;
        manager.setOpenGLVersion(major, minor);
        ASSERT_TRUE(manager.initEffects());
        expectTheFirst(count, manager);
        EXPECT_EQ(manager.getEffect(L"text"), nullptr);

        // A second initEffects must not rebuild: pointers that callers already hold stay the same.
        const KEffect* text = manager.getEffect(L"Text");
        EXPECT_TRUE(manager.initEffects());
        EXPECT_EQ(manager.getEffect(L"Text"), text);
    }
    // Each manager died at the end of its round, so anything still alive here was not released.
    EXPECT_EQ(liveShadersAndPrograms(), 0);
}

TEST(EffectManager, StopsAtAnEffectThatDoesNotCompileAndReleasesIt) {
    const support::OffscreenContext gl;
    // The replacement is a lambda converted to a plain function pointer, which cannot capture, so
    // the real entry point and the counter have to be static.
    static const auto realShaderSource = glShaderSource;
    static int sources = 0;
    glShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* text, const GLint* lengths) {
        const char* nonsense = "nonsense";
        // Each effect hands over two sources, the fragment shader second, so the tenth source is
        // the fragment shader of the fifth effect.
        const bool fifthFragmentShader = ++sources == 10;
        realShaderSource(shader, count, fifthFragmentShader ? &nonsense : text, lengths);
    };
    KEffectManager manager;
    EXPECT_FALSE(manager.initEffects());
    // Put back before anything else runs, because the entry point is shared by all tests in the
    // process.
    glShaderSource = realShaderSource;

    expectTheFirst(4, manager);
    // Two shaders and one program for each of the four effects that were finished; the broken
    // fifth adds nothing.
    EXPECT_EQ(liveShadersAndPrograms(), 4 * 3);
}

/// Draws a quad over a few pixels with one effect.
class Effects : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        ASSERT_TRUE(meshes.buildQuadGeometry());
    }

    /// Built through the base, as the effects outside the registry have to be, and in use.
    template <class Effect>
    Effect& use() {
        // Replacing `current` destroys the effect used before, so references to it or to its
        // uniforms end with the next call. The effect is left begun, ready for its uniforms to be
        // set and for drawing.
        current = std::make_unique<Effect>();
        EXPECT_TRUE(current->init());
        current->beginEffect();
        return static_cast<Effect&>(*current);
    }

    void bind(const Uniform& sampler, int unit, int width, const std::vector<Rgba>& texels) {
        // Units are counted from 1 here, which keeps unit 0 free and active for the binding check
        // in TearDown. The vector keeps the texture alive until the test ends. The height follows
        // from the number of texels: four of them at width 2 make a 2 by 2 texture.
        glActiveTexture(GL_TEXTURE1 + unit);
        textures.push_back(makeRgbaTexture(width, static_cast<int>(texels.size()) / width, texels.data()));
        glBindTexture(GL_TEXTURE_2D, textures.back().name());
        glActiveTexture(GL_TEXTURE0);
        sampler.set(1 + unit);
    }

    std::vector<Rgba> draw(int width, int height) {
        wipe();
        glViewport(0, 0, width, height);
        meshes.quad().draw();
        return support::readFramebuffer(width, height).pixels;
    }

    /// The pixel that `drawOnePixel` gives in each of two draw buffers, which start out transparent.
    template <class Draw>
    std::array<Rgba, 2> twoOutputs(Draw drawOnePixel) {
        const Rgba empty{};
        const GLTexture first = makeRgbaTexture(1, 1, &empty), second = makeRgbaTexture(1, 1, &empty);
        const GLFramebuffer framebuffer = makeFramebuffer();
        const ScopedTarget target(framebuffer.name(), {first.name(), second.name()});
        glViewport(0, 0, 1, 1);
        drawOnePixel();
        // Both textures are read while the target is still in place; its scope closes only after
        // the result has been built.
        return {texelsOf(first.name()).at(0, 0), texelsOf(second.name()).at(0, 0)};
    }

    /// A piece of a ball with one normal, seen along -z.
    std::array<Rgba, 2> drawFacet(const BallUniforms& ball, const VqVector3d& normal, bool orthographic) {
        ball.wvp.set(VqProjection());
        // The point is moved to (7, 0, 0) in the world, and the perspective eye stands straight
        // above it at (7, 0, 5). A shader that forgets the world matrix would see the point at a
        // slant, and one that reads the uniform of the other mode would see it from behind.
        ball.world.set(VqTransform::translation({7, 0, 0}));
        ball.orthographicMode.set(int{orthographic});
        ball.eye.set(orthographic ? VqVector3f(0, 0, -5) : VqVector3f(7, 0, 5)); // The unused one misleads.
        ball.viewDir.set(VqVector3f(0, 0, orthographic ? -1 : 1));
        return twoOutputs([&] {
            // The normal is set before glVertex3f, because that call emits the vertex with the
            // attribute values current at that moment.
            glVertexAttrib3d(1, normal.x, normal.y, normal.z);
            glBegin(GL_POINTS);
            glVertex3f(0, 0, 0);
            glEnd();
        });
    }

    void TearDown() override {
        // Has to come before the base's check that no program is bound. Every test must have
        // called `use` by now, or `current` would be null.
        current->endEffect();
        EffectsTest::TearDown();
    }

    const std::vector<Rgba> corners{red, green, blue, {10, 20, 30, 40}};
    const VqProjection mirrored = VqTransform(VqRotationMatrix::scaling({-1, 1, 1}));
    // The first five face the viewer at growing angles, and the last has a negative z and faces
    // away. The fifth is also turned away from the light used for the highlight.
    const std::vector<VqVector3d> normals{{0, 0, 1},       {0, 0.38, 0.92}, {0, 0.67, 0.74},
                                          {0.8, 0.1, 0.3}, {0, -0.9, 0.2},  {0.5, 0, -0.1}};
    KMirrorBall meshes{2, 3};
    std::vector<GLTexture> textures;
    std::unique_ptr<KEffect> current;
};

TEST_F(Effects, QuadsShowTheirTextureTheRightWayUp) {
    bind(use<KHTexturedQuadEffect>().texture, 0, 2, corners);
    EXPECT_EQ(draw(2, 2), corners);

    bind(use<KDownsampleEffect>().texture, 0, 2, corners);
    // One pixel averages all four texels: red is (255 + 0 + 0 + 10) / 4 = 66.25, and alpha is (3 *
    // 255 + 40) / 4 = 201.25.
    EXPECT_THAT(draw(1, 1), ElementsAre(IsPixel(Rgba{66, 69, 71, 201}, 1)));

    auto& board = use<KMirrorBallPanoBoardEffect>();
    bind(board.texture, 0, 2, corners);
    board.wvp.set(mirrored);
    // Only left and right are swapped here, by the mirroring matrix.
    EXPECT_THAT(draw(2, 2), ElementsAre(green, red, corners[3], blue));

    auto& flipped = use<KTexturedQuadEffect>();
    bind(flipped.texture, 0, 2, corners);
    flipped.wvp.set(mirrored);
    // The same matrix, but this effect also turns the texture upside down, so both the rows and
    // the columns are swapped.
    EXPECT_THAT(draw(2, 2), ElementsAre(corners[3], blue, green, red));

    auto& text = use<KTextEffect>();
    // The expected alpha is the red value plus 51, capped at 255: 0 gives 51, 102 gives 153 and
    // 255 stays 255. The texels' own alpha of 0 plays no part, and the rows come out in reverse
    // order.
    bind(text.texture, 0, 1, {{0, 0, 0, 0}, {102, 0, 0, 0}, {255, 255, 255, 0}});
    text.wvp.set(VqProjection());
    EXPECT_THAT(draw(1, 3), ElementsAre(white, IsPixel(Rgba{102, 0, 0, 153}, 1), Rgba{0, 0, 0, 51}));
}

TEST_F(Effects, SumsOfTwoPicturesAreClampedAndOpaque) {
    const std::vector<Rgba> a{{200, 100, 0, 0}, white}, b{{0, 40, 80, 0}, white};
    auto& fade = use<KImageSmoothTransitionEffect>();
    bind(fade.fadeInTexture, 0, 2, a);
    bind(fade.fadeOutTexture, 1, 2, b);
    // The factors add up to more than 1, so white reaches 1.25 and has to be clamped. In the other
    // pixel green is 100 * 0.5 + 40 * 0.75 = 80.
    fade.blendFactorIn.set(0.5f);
    fade.blendFactorOut.set(0.75f);
    EXPECT_THAT(draw(2, 1), ElementsAre(Rgba{100, 80, 60, 255}, white));

    auto& composition = use<KMirrorBallFinalCompoPassEffect>();
    bind(composition.texture1, 0, 2, a);
    bind(composition.texture2, 1, 2, b);
    EXPECT_THAT(draw(2, 1), ElementsAre(Rgba{200, 140, 80, 255}, white));
}

TEST_F(Effects, BlurPassesSpreadAnImpulseOverAtMostTwentyTaps) {
    constexpr int length = 64, impulse = 20;
    std::vector<Rgba> line(length);
    line[impulse] = red;
    for (const bool horizontal : {true, false}) {
        const GaussianUniforms& blur = horizontal ? static_cast<GaussianUniforms&>(use<KHorizontalGaussianEffect>())
                                                  : use<KVerticalGaussianEffect>();
        bind(blur.texture, 0, horizontal ? length : 1, line);
        blur.pixelSize.set(1.0f / length);
        // The cases are a plain blur, one with spread and flattened taps, one wider than the limit
        // of twenty, and one without taps, which must give opaque black.
        for (const auto& [width, scale, strength] :
             {std::tuple{6, 1, 0.0f}, {8, 2, 0.5f}, {40, 1, 0.9f}, {0, 1, 0.0f}}) {
            blur.filterWidth.set(width);
            blur.filterWidthScale.set(static_cast<float>(scale));
            blur.filterStrength.set(strength);
            std::vector<double> expected(length);
            // The halving is an integer division. Width 6 gives a deviation of 3 * 0.35 = 1.05 and
            // a peak of about 0.38.
            const double variance = std::pow(width / 2 * 0.35, 2);
            // Taps start at -width / 2 and stop after twenty. Width 6 covers -3 to 2, while width
            // 40 covers only -20 to -1, so the impulse shows up on one side. A pixel sees the
            // impulse when its own position plus offset * scale hits it, hence the minus sign in
            // the index.
            for (int offset = -width / 2; offset < std::min(width, 20) - width / 2; ++offset)
                expected[impulse - offset * scale] = std::exp(-std::pow(offset * (1 - strength), 2) / (2 * variance)) /
                                                     std::sqrt(2 * std::numbers::pi * variance);

            const auto drawn = horizontal ? draw(length, 1) : draw(1, length);
            for (int i = 0; i < length; ++i)
                ASSERT_THAT(drawn[i], IsPixel(stored({expected[i], 0, 0, 1}), 1)) << width << " taps, pixel " << i;
        }
    }
    EXPECT_TRUE(static_cast<KEffect&&>(KGaussianEffect()).init());
}

TEST_F(Effects, TheFirstPassTurnsBlackToGreyAndCarriesTheIdInAlpha) {
    auto& pass = use<KMirrorBallFirstPassEffect>();
    pass.wvp.set(VqProjection());
    pass.id.set(0.2f);
    pass.brightScale.set(0.5f);
    const auto outputsFor = [&](Rgba texel) {
        bind(pass.texture, 0, 1, {texel});
        return twoOutputs([&] { meshes.quad().draw(); });
    };
    // The second output is the colour times the bright scale, with the id 0.2 stored as 51 in
    // alpha. A single zero channel does not make a texel black.
    EXPECT_THAT(outputsFor({0, 100, 200, 9}), ElementsAre(Rgba{0, 100, 200, 255}, Rgba{0, 50, 100, 51}));
    EXPECT_THAT(outputsFor({0, 0, 0, 9}),
                ElementsAre(IsPixel(Rgba{179, 179, 179, 255}, 1), IsPixel(Rgba{89, 89, 89, 51}, 1)));
}

TEST_F(Effects, TheGlowGrowsTowardsTheSilhouette) {
    auto& glow = use<KMirrorBallGlowBalloonEffect>();
    glow.inflate.set(0.0f);
    glow.glowColor.set(VqVector4f(1, 0.5f, 0.25f, 0));
    glow.glowStrength.set(1.5f);
    for (const bool orthographic : {false, true}) {
        for (const VqVector3d& normal : normals) {
            // For the normal (0.8, 0.1, 0.3) the normalized z is about 0.349, so the glow is 0.651
            // to the power 1.5, about 0.526, and red is stored as 134. Facing the viewer gives 0.
            const double edge = normal.z < 0 ? 0 : std::pow(1 - normal.normalized().z, 1.5);
            EXPECT_THAT(drawFacet(glow, normal, orthographic)[0], IsPixel(stored({edge, edge / 2, edge / 4, edge}), 1));
        }
    }
}

TEST_F(Effects, TheHighlightIsLitFromBothSidesAndWritesItsId) {
    const VqVector3d light(0, 1, 1), body(0.1, 0.3, 0.2), shine(0.9, 0.2, 0.4);
    auto& ball = use<KMirrorBallHighlightEffect>();
    ball.id.set(VqVector4f(1, 0, 0.2f, 0));
    ball.alpha.set(0.4f);
    ball.mirrorBallColor.set(VqVector4f(VqVector3f(body), 1));
    ball.specColor.set(VqVector4f(VqVector3f(shine), 1));
    ball.specCoef.set(0.6f);
    ball.specExpon.set(9.0f);
    ball.lightVec.set(VqVector3f(light));
    ball.glossyMin.set(0.3f);
    ball.glossyMax.set(1.2f);
    ball.glossyDrop.set(0.25f);
    for (const bool orthographic : {false, true}) {
        for (const VqVector3d& normal : normals) {
            const auto outputs = drawFacet(ball, normal, orthographic);
            // A facet that faces away writes to neither output, so both keep their transparent
            // start.
            if (normal.z < 0) {
                EXPECT_THAT(outputs, Each(Rgba{}));
                continue;
            }
            // The light is used at its given length, not normalized, so halfway is (0, 1, 2)
            // divided by the root of 5.
            const VqVector3d n = normal.normalized(), halfway = (light + VqVector3d(0, 0, 1)).normalized();
            const double specular = std::pow(std::max(halfway.dot(n), 0.0), 9) * std::max(light.dot(n), 0.0);
            // A smooth step from 0.3 to 1.2 raises the gloss from 0.25 to 1. The normal (0, 0.67,
            // 0.74) gives a specular value near 1.01, t near 0.79 and a gloss near 0.91.
            const double t = std::clamp((specular - 0.3) / 0.9, 0.0, 1.0);
            const double gloss = 0.25 + t * t * (3 - 2 * t) * 0.75;
            // The absolute value lights the body from both sides, while the specular part drops to
            // zero when the light is behind.
            const VqVector3d colour =
                body * std::abs(light.dot(n)) + shine * (specular * 0.6 * gloss) + VqVector3d(0.02, 0.02, 0.02);
            EXPECT_THAT(outputs, ElementsAre(IsPixel(stored({colour, 0.4}), 1), Rgba{255, 0, 51, 0}));
        }
    }
}

} // namespace
} // namespace effects_test
