/*
 * Gives the effect tests a common base: an off-screen context, an effect manager set up for
 * version 3.3, and helpers that turn framebuffers and textures into pixels to compare. Set-up
 * builds the effects and clears the picture, the test draws, and tear-down checks what the test
 * left behind in the context. The context is declared before the manager, so it is created first
 * and destroyed last.
 */
#pragma once

#include <support/offscreen_context.h>
#include <support/picture.h>
#include <vistrane/effects/effect_manager.h>
#include <vistrane/render/gl.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace effects_test {

using namespace Calvenor::Vistrane::Engine;
using support::Picture;
using support::Rgba;

constexpr Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255};

MATCHER_P2(IsPixel, expected, tolerance, "") {
    return std::ranges::equal(arg, expected, [&](int a, int b) { return std::abs(a - b) <= tolerance; });
}

/// What a framebuffer stores of a colour.
inline Rgba stored(const VqVector4d& colour) {
    // Clamping comes before scaling, so 1.25 is stored as 255, and 0.4 as 102.
    Rgba pixel;
    for (std::size_t i = 0; i < pixel.size(); ++i)
        pixel[i] = static_cast<std::uint8_t>(std::lround(255 * std::clamp(colour[i], 0.0, 1.0)));
    return pixel;
}

// Leaves the active unit's 2D binding at zero, as TearDown expects; whatever was bound there
// before the call is not bound again.
inline Picture texelsOf(unsigned texture) {
    Picture texels;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texels.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texels.height);
    texels.pixels.resize(static_cast<std::size_t>(texels.width) * texels.height);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

/// How many textures the context holds.
inline int liveTextures() {
    constexpr GLuint beyondAnyName = 1000;
    int count = 0;
    for (GLuint name = 1; name < beyondAnyName; ++name)
        count += glIsTexture(name);
    return count;
}

/// Every effect, on a cleared context. A test may leave no error and nothing bound.
class EffectsTest : public testing::Test {
protected:
    explicit EffectsTest(int width = 64, int height = 64) : gl(width, height) {}

    void SetUp() override {
        effects.setOpenGLVersion(3, 3);
        ASSERT_TRUE(effects.initEffects());
        wipe();
    }

    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        // The texture binding read here is that of the active unit, so textures on other units do
        // not count.
        for (const GLenum binding : {GL_CURRENT_PROGRAM, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                     GL_VERTEX_ARRAY_BINDING, GL_FRAMEBUFFER_BINDING, GL_TEXTURE_BINDING_2D})
            EXPECT_EQ(glInteger(binding), 0) << std::hex << binding;
    }

    static void wipe(const VqVector4f& colour = {}) {
        glClearColor(colour.x, colour.y, colour.z, colour.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Picture picture() const { return support::readFramebuffer(gl.width(), gl.height()); }

    support::OffscreenContext gl;
    KEffectManager effects;
};

} // namespace effects_test
