/*
 * Loads alHardwareShaderOGL from source strings and checks what it reports, what it refuses and
 * what it draws. The calls go in a fixed order: setShaders, loadShader, beginUse, the setters, a
 * draw, endUse, and then a look at one pixel of the picture. Uniform values are checked by turning
 * them into a colour, and texture units by asking OpenGL for its bindings.
 */
#include <tests/render/device_fixture.h>

#include <algorithm>

namespace render_test {
namespace {

using Shader = DeviceTest;

constexpr char vertexSource[] = "void main() { gl_Position = gl_Vertex; }";
constexpr char fragmentSource[] = "void main() { gl_FragColor = vec4(1.0); }";
constexpr char geometrySource[] =
    "#version 150\nlayout(points) in; layout(points, max_vertices = 1) out; void main() {}";

TEST_F(Shader, ReportsWhatFailedAndStaysFailed) {
    const std::wstring prefix = L"alHardShaderOpenGL::loadShader() ";
    // A bad vertex and a bad fragment shader are both reported in one go. The last case compiles,
    // because missing() is declared, and fails only at linking, for want of a body.
    const struct {
        const char *vertex, *fragment, *geometry;
        std::wstring message;
    } cases[] = {
        {"?", "?", nullptr,
         prefix + L"Cannot compile Vertex shader.\n" + prefix + L"Cannot compile Fragment shader.\n"},
        {vertexSource, fragmentSource, "?", prefix + L"Cannot compile Geometry shader.\n"},
        {vertexSource, fragmentSource, geometrySource, prefix + L"Invalid input or output geometry type specified.\n"},
        {vertexSource, "void missing(); void main() { missing(); }", nullptr,
         prefix + L"Cannot link shader program.\n"},
    };
    for (const auto& [vertex, fragment, geometry, message] : cases) {
        alHardwareShaderOGL shader;
        std::wstring errors = L"before:";
        shader.setShaders(vertex, fragment, geometry);
        EXPECT_FALSE(shader.loadShader(errors));
        // Good sources no longer help once a load has failed: each call in the chain must answer
        // false, and the second load must add nothing to errors.
        shader.setShaders(vertexSource, fragmentSource, nullptr);
        EXPECT_FALSE(shader.loadShader(errors) || shader.beginUse() || shader.endUse() || shader.setInt("any", 1));
        EXPECT_EQ(errors, L"before:" + message);
    }
}

TEST_F(Shader, MissingSourcesAPendingErrorAndClearAreNotFinal) {
    alHardwareShaderOGL shader;
    std::wstring errors;
    EXPECT_FALSE(shader.loadShader(errors));
    shader.setShaders(vertexSource, fragmentSource, nullptr);
    // An invalid enum leaves an error pending in OpenGL. The next load fails on it and uses it up,
    // so the same call then succeeds.
    glEnable(0xFFFF);
    EXPECT_FALSE(shader.loadShader(errors));
    EXPECT_TRUE(shader.loadShader(errors));
    EXPECT_TRUE(shader.clear() && !shader.isLoaded());
    EXPECT_TRUE(shader.loadShader(errors) && shader.isLoaded());
    EXPECT_EQ(errors, L"");
}

TEST_F(Shader, SettersByNameReachTheirUniforms) {
    alHardwareShaderOGL shader;
    std::wstring errors;
    // Red is 4 * 0.5 * 0.1 = 0.2 and the others 0.4, 0.6 and 0.8; times 255 that is 51, 102, 153
    // and 204. Reading index 1 proves that more than the first element arrives, and b[0].w sees
    // the translation only if the matrix was transposed.
    shader.setShaders(vertexSource,
                      "uniform int i[2]; uniform float f[2]; uniform vec3 v[2]; uniform vec4 w[2]; uniform mat4 a, b;"
                      "void main() { gl_FragColor = vec4(float(i[1]) * f[1] * v[1].y, w[1].z, a[3].x, b[0].w); }",
                      nullptr);
    ASSERT_TRUE(shader.loadShader(errors) && shader.beginUse());
    const int ints[] = {0, 4};
    const float floats[] = {0, 0.5f};
    const VqVector3f triples[] = {{}, {0, 0.1f, 0}};
    const VqVector4f quadruples[] = {{}, {0, 0, 0.4f, 0}};
    EXPECT_TRUE(shader.setIntArray("i", ints, 2) && shader.setFloatArray("f", floats, 2) &&
                shader.setVector3Array("v", triples, 2) && shader.setVector4Array("w", quadruples, 2) &&
                shader.setMatrix4("a", VqTransform::translation({0.6, 0, 0})) &&
                shader.setMatrix4Tranpose("b", VqTransform::translation({0.8, 0, 0})));
    // Starts at 0, which is a valid location, so the failed lookup must overwrite it.
    UniformHandle handle = 0;
    EXPECT_FALSE(shader.setFloat("absent", 1) || shader.alGetUniformHandle("absent", handle));
    EXPECT_EQ(handle, noUniform);
    glRecti(-1, -1, 1, 1);
    shader.endUse();
    EXPECT_EQ(picture().at(5, 5), (Rgba{51, 102, 153, 204}));
}

TEST_F(Shader, ASamplerKeepsTheUnitThatItsSourceChose) {
    alHardwareShaderOGL shader;
    std::wstring errors;
    shader.setShaders(vertexSource,
                      "#version 420 compatibility\nlayout(binding = 1) uniform sampler2D second;"
                      "void main() { gl_FragColor = texture(second, vec2(0.5)); }",
                      nullptr);
    ASSERT_TRUE(shader.loadShader(errors) && shader.beginUse());
    // Binding in this order puts red on unit 0 and green on unit 1. A sampler set back to 0 on
    // loading would draw red.
    alHardwareTexture* const maps[] = {texture({red, red}, 2), texture({green, green}, 2)};
    std::ranges::for_each(maps, &alHardwareTexture::bindTexture);
    glRecti(-1, -1, 1, 1);
    std::ranges::for_each(maps, &alHardwareTexture::unbindTexture);
    shader.endUse();
    EXPECT_EQ(picture().at(5, 5), greenPixel);
}

TEST_F(Shader, EndUseUnbindsTheKeptTexturesOnly) {
    alHardwareShader& shader = program(ShaderName::flatTexture);
    alHardwareTexture* loose = texture({red, red}, 2);
    shader.beginUse();
    // Neither refusal may take up a unit: loose still gets unit 0, and the eight kept textures get
    // 1 to 8.
    EXPECT_FALSE(shader.setSampler("tex", nullptr, true) || shader.setSampler("absent", loose, true));
    EXPECT_TRUE(shader.setSampler("tex", loose, false));
    std::vector<alHardwareTexture*> kept;
    glActiveTexture(GL_TEXTURE15);
    for (int i = 0; i < 9; ++i)
        kept.push_back(texture({red, red}, 2));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(shader.setSampler("tex", kept[i], true), i < 8);
    EXPECT_EQ(kept[7]->getTextureUnit(), 8);
    shader.endUse();

    // Unit 0 is still held by loose, which was not to be kept, so the next free one is 1.
    EXPECT_EQ(renderer.getTextureUnit(), 1);
    for (int unit = 8; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(static_cast<unsigned>(glInteger(GL_TEXTURE_BINDING_2D)), unit == 0 ? loose->getTextureId() : 0);
    }
    loose->unbindTexture();
}

} // namespace
} // namespace render_test
