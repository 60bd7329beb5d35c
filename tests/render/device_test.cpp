/*
 * Checks the renderer's bookkeeping rather than its shapes: which programs, textures and materials
 * it holds, how initialisation fails and recovers, how contexts nest, and which render states it
 * applies and remembers. Tests of failing initialisation build a second renderer on the fixture's
 * context, because the fixture's own is already initialised.
 */
#include <tests/render/device_fixture.h>
#include <vistrane/platform/math/normals.h>

#include <set>

namespace render_test {
namespace {

using Device = DeviceTest;

void raiseError() {
    // An unknown capability changes no state and leaves GL_INVALID_ENUM pending until somebody
    // calls glGetError.
    glEnable(0xFFFF);
}

TEST_F(Device, SwitchingSplatsKeepsTwentyProgramsOnceEach) {
    const alHardwareShader* text = renderer.getShader(L"Text Shader");
    // Off, on and off again, so that anything left over from the splat programs shows in the last
    // pass.
    for (const bool splats : {false, true, false}) {
        renderer.setRenderingSplats(splats);
        std::set<std::wstring> names;
        for (int i = 0; i < renderer.shaderSize(); ++i) {
            const alHardwareShader& shader = *renderer.getShader(i);
            const bool drawsPoints = dynamic_cast<const PointShaderOGL*>(&shader);
            EXPECT_TRUE(shader.isLoaded());
            EXPECT_EQ(!shader.getGeometryShader().empty(), splats && drawsPoints);
            names.insert(shader.getShaderName());
        }
        EXPECT_EQ(renderer.shaderSize(), 20);
        // The set drops duplicates, so 20 names for 20 programs mean that none is registered
        // twice.
        EXPECT_EQ(names.size(), 20u);
        EXPECT_EQ(program<PointShaderOGL>(L"Voxel Shader 12BYTES offset").alGetUniformHandles(), splats);
        EXPECT_EQ(program<alLidarVoxelShader20BytesOGL>(L"LIDAR Shader 20 Bytes").alGetUniformHandles(), splats);
    }
    EXPECT_EQ(renderer.getShader(L"Text Shader"), text);
    EXPECT_EQ(renderer.getShader(L"Preview Image"), nullptr);
}

TEST_F(Device, APendingErrorFailsOneInitializeOnly) {
    alHardwareRendererOGL second(gl.device(), gl.context());
    raiseError();
    EXPECT_FALSE(second.initialize());
    EXPECT_FALSE(second.isInitialized());
    // Succeeds because the failed call has already consumed the pending error.
    EXPECT_TRUE(second.initialize());

    const alHardwareTexture* normals = second.getNormalTexture();
    raiseError();
    EXPECT_FALSE(second.initialize());
    EXPECT_TRUE(second.initialize());
    EXPECT_EQ(second.getNormalTexture(), normals);
}

TEST_F(Device, AFailedInitializeLeavesItUninitialisedAndCanBeRepeated) {
    alHardwareRendererOGL second(gl.device(), gl.context());
    second.createShader(ShaderName::ramp, true);
    EXPECT_FALSE(second.initialize());
    EXPECT_FALSE(second.isInitialized());
    // Programs created before the failure must not stay behind, or the repeated call would meet
    // them again.
    EXPECT_EQ(second.getShader(ShaderName::text), nullptr);

    second.removeShader(ShaderName::ramp);
    EXPECT_TRUE(second.initialize());
    EXPECT_EQ(second.shaderSize(), 20);
}

TEST_F(Device, AnErrorInTheLastStepLeavesItUninitialised) {
    struct FailingUpload : alHardwareRendererOGL {
        using alHardwareRendererOGL::alHardwareRendererOGL;
        alHardwareTexture* createTexture(alImage* image, const alSamplerState& sampler, bool managed) override {
            // The upload itself still goes through, so the pending error is the one thing that can
            // make initialize fail.
            raiseError();
            return alHardwareRendererOGL::createTexture(image, sampler, managed);
        }
    };
    FailingUpload second(gl.device(), gl.context());
    EXPECT_FALSE(second.initialize());
    EXPECT_FALSE(second.isInitialized());
}

TEST_F(Device, NormalTextureHoldsTheTableRowAfterRow) {
    const auto texels = texelsOf(renderer.getNormalTexture());
    ASSERT_EQ(texels.size(), 128u * 128u);
    // Texel i lies in column i % 128 of row i / 128; index 130, for example, is column 2 of row 1.
    for (int index = 0; index < NormalUtils::normalCount; ++index)
        ASSERT_TRUE(texels[index].xyz() == NormalUtils::getNormals()[index]) << index;
    EXPECT_EQ(renderer.getNormalTexture()->getTextureName(), L"Normal Tex");
    EXPECT_EQ(renderer.textureSize(), 0);
}

TEST_F(Device, ActivationsNestAndRestoreThePreviousContext) {
    // Creating this context makes it current. The first activation therefore remembers it and the
    // second remembers the renderer's own, which is why the first deactivation changes nothing and
    // the second returns here.
    const support::OffscreenContext other;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(renderer.activateContext());
    EXPECT_TRUE(renderer.deactivateContext());
    EXPECT_EQ(currentGLContext().context, gl.context());
    EXPECT_TRUE(renderer.deactivateContext());
    EXPECT_EQ(currentGLContext(), (GLContext{other.device(), other.context()}));
    EXPECT_FALSE(renderer.deactivateContext());

    makeGLContextCurrent({});
    EXPECT_TRUE(renderer.activateContext());
    EXPECT_TRUE(renderer.deactivateContext());
    EXPECT_EQ(currentGLContext(), GLContext());
    // Needed for TearDown, whose glGetError works on the current context.
    gl.makeCurrent();
}

TEST_F(Device, CannotShareWithAContextThatAlreadyExists) {
    const support::OffscreenContext other;
    EXPECT_FALSE(renderer.shareGLContext(other.context()));
    gl.makeCurrent();
}

TEST_F(Device, AFailedActivationChangesNothingAndStaysOnTheStack) {
    alHardwareRendererOGL homeless(nullptr, gl.context());
    EXPECT_FALSE(homeless.activateContext());
    EXPECT_EQ(currentGLContext().context, gl.context());
    // The failed activation has pushed an entry all the same, so callers can pair the two calls
    // without looking at the result.
    EXPECT_TRUE(homeless.deactivateContext());
    EXPECT_FALSE(homeless.deactivateContext());
}

TEST_F(Device, RemovesEveryProgramOfANameOnce) {
    alHardwareShader* first = renderer.createShader(L"Mine", true);
    renderer.createShader(L"Mine", true);
    // Adding a program that is already held makes no second entry: the removal below counts 2, not
    // 3.
    renderer.addShader(first);
    EXPECT_EQ(renderer.getShader(L"Mine"), first);
    for (const alHardwareShader* missing :
         {renderer.getShader(L"mine"), renderer.getShader(-1), renderer.getShader(renderer.shaderSize())})
        EXPECT_EQ(missing, nullptr);

    EXPECT_EQ(renderer.removeShader(first->getShaderName()), 2);
    EXPECT_EQ(renderer.removeShader(L"Mine"), 0);
    EXPECT_EQ(renderer.shaderSize(), 20);

    // The leak check shows that these two are deleted, and only once.
    renderer.addShader(renderer.getShader(0));
    renderer.createMaterial(L"Kept", true);
    // With false the caller owns the material and has to delete it; with true the renderer does.
    EXPECT_EQ(std::unique_ptr<alMaterial>(renderer.createMaterial(L"Free", false))->name, L"Free");
}

TEST_F(Device, AppliesAndRemembersStateRecords) {
    alBlendState blend = renderer.getDefaultBlendState();
    blend.writeMask = ColorMask::Red | ColorMask::Blue;
    blend.enabled = true;
    blend.dstAlpha = renderer.getRenderConstants().blendFactors.oneMinusSrcAlpha;
    renderer.setBlendState(blend);
    renderer.setDepthState({renderer.getRenderConstants().compareFunctions.greater, false, true});
    renderer.clear(true, false, false, white, 0, 0);
    // The clear obeys the write mask: white reaches red and blue, while green and alpha keep the 0
    // from the wipe.
    EXPECT_EQ(picture().at(0, 0), (Rgba{255, 0, 255, 0}));
    EXPECT_EQ(renderer.getCurrentBlendState(), blend);
    EXPECT_EQ(glInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_TRUE(glIsEnabled(GL_BLEND) && glInteger(GL_DEPTH_WRITEMASK) && !glIsEnabled(GL_DEPTH_TEST));

    renderer.setBlendState({});
    renderer.setDepthState({});
    renderer.setDefaultStates();
    renderer.clear(true, false, false, green, 0, 0);
    renderer.clear(false, true, true, red, 1, 0);
    EXPECT_EQ(picture().at(0, 0), greenPixel);
    EXPECT_EQ(renderer.getCurrentDepthState(), (alDepthState{GL_LEQUAL, true, true}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST) && !glIsEnabled(GL_BLEND));
}

TEST_F(Device, OverlayCountsFromTheTopLeftAndRestoresTheView) {
    usePixelCoordinates();
    renderer.setMatrix(VqTransform::translation({10, 0, 0}), 2); // The model-view is still selected.
    renderer.setDefaultStates();
    const VqVector3f square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

    renderer.beginOverlayDrawing();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    renderer.drawFilledRect(square, red);
    renderer.endOverlayDrawing();
    renderer.drawFilledRect(square, green);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(picture().at(0, side - 1), redPixel);
    EXPECT_EQ(picture().at(10, 0), greenPixel);
    // Each square covers 2 by 2 pixels, 8 together. Red ignores the shift by 10 and counts y
    // downwards; green gets the shift and the upward y back.
    EXPECT_EQ(picture().count(emptyPixel), side * side - 8);
}

} // namespace
} // namespace render_test
