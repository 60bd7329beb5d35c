/*
 * Gives render tests a real OpenGL renderer on a 64 by 64 off-screen framebuffer. Setup
 * initialises the renderer and clears colour to zero and depth to 1; a test then draws, usually in
 * pixel coordinates, and reads the pixels or texels back to compare them. Teardown looks at the
 * error state that the whole test has left behind.
 */
#pragma once

#include <support/offscreen_context.h>
#include <support/picture.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/image.h>
#include <vistrane/render/point_shaders.h>
#include <vistrane/render/render_target.h>

#include <gmock/gmock.h>

#include <memory>
#include <vector>

namespace render_test {

using namespace Calvenor::Vistrane::Engine;
using support::Picture;
using support::Rgba;

constexpr VqVector4f red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
constexpr Rgba redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, bluePixel{0, 0, 255, 255}, emptyPixel{};

MATCHER_P2(IsColour, expected, tolerance, "") {
    *result_listener << "(" << arg.x << ", " << arg.y << ", " << arg.z << ", " << arg.w << ") against (" << expected.x
                     << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
    for (int i = 0; i < 4; ++i) {
        // Written as a negated <= so that NaN fails: any comparison with NaN is false, and a plain
        // > would let it pass.
        if (!(std::abs(arg[i] - expected[i]) <= tolerance))
            return false;
    }
    return true;
}

/// An initialised renderer on a cleared off-screen context. A test may leave no error and no texture bound.
class DeviceTest : public testing::Test {
protected:
    static constexpr int side = 64;

    void SetUp() override {
        ASSERT_TRUE(renderer.initialize());
        wipe();
    }

    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        EXPECT_EQ(renderer.getTextureUnit(), 0);
    }

    void wipe() { renderer.clear(true, true, false, {}, 1, 0); }
    static Picture picture() { return support::readFramebuffer(side, side); }

    /// Units are pixels from the lower left corner, and greater z is nearer.
    void usePixelCoordinates(int width = side, int height = side) {
        VqProjection pixels;
        pixels.setOrthographic(0, width, 0, height, -100, 100);
        renderer.setViewportParameters(0, 0, width, height);
        renderer.setMatrix(pixels, MatrixStack::Projection);
        // Set last, so that the model-view stack is the one still selected when the test goes on.
        renderer.setMatrix({}, MatrixStack::ModelView);
    }

    template <class Shader = alHardwareShader>
    Shader& program(const wchar_t* name) {
        // The name must be registered, as the result is dereferenced unchecked. A program of
        // another class throws std::bad_cast, which fails the test.
        return dynamic_cast<Shader&>(*renderer.getShader(name));
    }

    /// A registered float texture; one row makes it one-dimensional.
    alHardwareTexture* texture(std::vector<VqVector4f> texels, int rows, const wchar_t* name = L"",
                               const alSamplerState& sampler = alSamplerState::nearestClamped()) {
        alImage image;
        // The width follows from the count, which must be a multiple of the rows: 4 texels in 2
        // rows make a 2 by 2 image.
        image.setName(name);
        image.loadFromMemory(texels.data(), ImageFormat::RGBA32F, static_cast<int>(texels.size()) / rows, rows, 1, 1,
                             false);
        return renderer.createTexture(&image, sampler, true);
    }

    alRenderTarget& target(int width, int height, std::initializer_list<int> kinds) {
        alRenderTarget* made = renderer.createRenderTarget(L"Target", width, height, true);
        for (const int kind : kinds)
            EXPECT_TRUE(
                made->addRenderTexture(width, height, L"", alSamplerState::nearestClamped(), kind, ImageFormat::RGBA8));
        return *made;
    }

    alRenderTarget& deferredTarget(int width, int height) {
        using namespace AttachmentKind;
        return target(width, height, {Color, Normal, Position, DepthStencil});
    }

    static std::vector<VqVector4f> texelsOf(alHardwareTexture* source) {
        std::vector<VqVector4f> texels(static_cast<std::size_t>(source->getTextureWidth()) *
                                       source->getTextureHeight());
        // The read goes through the current binding, so the texture is bound just for it and
        // released for the check in TearDown.
        source->bindTexture();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        source->unbindTexture();
        return texels;
    }

    // Declared before the renderer, so the context exists when the renderer is built and outlives
    // it on destruction.
    support::OffscreenContext gl{side, side};
    alHardwareRendererOGL renderer{gl.device(), gl.context()};
};

} // namespace render_test
