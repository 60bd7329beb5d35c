/*
 * Translates the renderer's state objects into OpenGL calls and keeps the last blend and depth
 * states in m_current. The single setters for masks, viewport, scissor and depth range go straight
 * to OpenGL and leave m_current alone. Overlay drawing saves the matrices and the depth test,
 * switches to pixel coordinates, and puts the saved state back at the end. Those saved values live
 * in one set of members, so overlay sections must be paired and not nested.
 */
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>

#include <algorithm>
#include <array>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr double overlayDepth = 100;

void setEnabled(GLenum capability, bool enabled) {
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void applyColorMask(int mask) {
    // The mask holds one bit per channel, and a set bit lets that channel be written.
    const auto has = [mask](int bit) { return static_cast<GLboolean>((mask & bit) != 0); };
    glColorMask(has(ColorMask::Red), has(ColorMask::Green), has(ColorMask::Blue), has(ColorMask::Alpha));
}

} // namespace

alSamplerState alSamplerState::nearestClamped() {
    return {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, 0};
}

alSamplerState alSamplerState::linearClamped() {
    return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, 0};
}

void alHardwareRendererOGL::setRenderConstants() {
    // These tables are positional: an entry is found by its place, so compareFunctions[3] is
    // GL_LEQUAL. Inserting or reordering entries changes what the existing indices mean.
    // GL_TRIANGLES stands at both 0 and 9 of primitiveTypes.
    m_constants = {
        .primitiveTypes = {GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, GL_QUAD_STRIP, GL_LINES, GL_LINE_STRIP,
                           GL_LINE_LOOP, GL_POINTS, GL_QUADS, GL_TRIANGLES},
        .blendFactors = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                         GL_SRC_ALPHA_SATURATE},
        .blendOperations = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX},
        .compareFunctions = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS},
        .stencilOperations = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP, GL_INCR, GL_DECR},
        .cullModes = {GL_NONE, GL_BACK, GL_FRONT},
        .fillModes = {GL_FILL, GL_LINE},
        .textureFilters = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
        .textureWraps = {GL_REPEAT, GL_CLAMP_TO_EDGE},
        .dataTypes = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT,
                      GL_DOUBLE},
        .bufferAccess = {GL_WRITE_ONLY, GL_READ_ONLY, GL_READ_WRITE},
    };
}

void alHardwareRendererOGL::createDefaultStates() {
    // Blending is off, so the factors GL_ZERO and GL_ONE, which would keep the old pixel, have no
    // effect. With GL_LEQUAL a surface drawn again at the same depth still passes the test.
    m_default = {
        .rasterizer = {GL_BACK, GL_FILL, false, false},
        .blend = {GL_ZERO, GL_ONE, GL_FUNC_ADD, GL_ZERO, GL_ONE, GL_FUNC_ADD, ColorMask::All, false},
        .depth = {GL_LEQUAL, true, true},
        .sampler = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT},
    };
}

// Applies the blend and depth defaults; the rasterizer and sampler defaults are not touched here.
void alHardwareRendererOGL::setDefaultStates() {
    setBlendState(m_default.blend);
    setDepthState(m_default.depth);
}

// A function or an equation left 0 is no OpenGL value. It is skipped, since the error would fail a later call.

void alHardwareRendererOGL::setDepthState(const alDepthState& state) {
    if (state.compareFunc)
        glDepthFunc(state.compareFunc);
    setEnabled(GL_DEPTH_TEST, state.testEnabled);
    // OpenGL writes no depth while the depth test is off, so this flag matters when testEnabled is
    // set too.
    glDepthMask(state.writeEnabled);
    // The state is kept as given. If its compareFunc was 0, OpenGL still uses the function set
    // before.
    m_current.depth = state;
}

void alHardwareRendererOGL::setBlendState(const alBlendState& state) {
    setEnabled(GL_BLEND, state.enabled);
    glBlendFuncSeparate(state.srcColor, state.dstColor, state.srcAlpha, state.dstAlpha);
    // One call sets both equations, so both must be given. If either is 0, the current pair stays.
    if (state.colorOp && state.alphaOp)
        glBlendEquationSeparate(state.colorOp, state.alphaOp);
    applyColorMask(state.writeMask);
    m_current.blend = state;
}

void alHardwareRendererOGL::clear(bool colour, bool depth, bool stencil, const Color& colourValue, float depthValue,
                                  unsigned stencilValue) {
    if (colour)
        glClearColor(colourValue.x, colourValue.y, colourValue.z, colourValue.w);
    if (depth)
        glClearDepth(depthValue);
    if (stencil)
        glClearStencil(static_cast<GLint>(stencilValue));
    // OpenGL applies the colour, depth and stencil masks and the scissor test to a clear as well.
    // With depth writes off, for instance, the depth buffer keeps its contents.
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0) |
            (stencil ? GL_STENCIL_BUFFER_BIT : 0));
}

// Changes the mask in OpenGL alone. It holds until the next setBlendState, which applies its own
// writeMask.
void alHardwareRendererOGL::setColorMask(int mask) {
    applyColorMask(mask);
}

void alHardwareRendererOGL::setDepthMask(bool write) {
    glDepthMask(write);
}

void alHardwareRendererOGL::setViewportParameters(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void alHardwareRendererOGL::getViewportParameters(int& x, int& y, int& width, int& height) {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    x = viewport[0];
    y = viewport[1];
    width = viewport[2];
    height = viewport[3];
}

void alHardwareRendererOGL::setScissorRect(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void alHardwareRendererOGL::beginFrame() {
    // Until endFrame, a vertex shader's gl_PointSize decides the size of points, and glPointSize
    // does not count for them.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

void alHardwareRendererOGL::endFrame() {
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

void alHardwareRendererOGL::setDepthRange(float nearDepth, float farDepth) {
    glDepthRange(nearDepth, farDepth);
}

void alHardwareRendererOGL::setMatrix(const VqProjection& matrix, int which) {
    // For another value of which, the matrix mode stays as it is and the matrix goes to whichever
    // stack was selected last. The mode chosen here also remains selected after the call.
    if (which == MatrixStack::Projection)
        glMatrixMode(GL_PROJECTION);
    else if (which == MatrixStack::ModelView)
        glMatrixMode(GL_MODELVIEW);
    std::array<double, 16> values;
    matrix.toColumnMajor(values.data());
    // Replaces the top of the stack without pushing, so a caller that needs the old matrix has to
    // save it first.
    glLoadMatrixd(values.data());
}

void alHardwareRendererOGL::beginOverlayDrawing() {
    int x = 0, y = 0, width = 0, height = 0;
    getViewportParameters(x, y, width, height);
    m_savedProjection = VqProjection::fromColumnMajor(glMatrix(GL_PROJECTION_MATRIX).data());
    m_savedModelView = VqTransform::fromColumnMajor(glMatrix(GL_MODELVIEW_MATRIX).data());
    // Read before the test is switched off below, as endOverlayDrawing depends on the earlier
    // value.
    m_depthTestWasOn = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);

    VqProjection pixels;
    // Bottom is the height and top is 0, so y grows downwards. In an 800 by 600 viewport (0, 0) is
    // the top left corner and (800, 600) the bottom right. The minimum of 1 keeps an empty
    // viewport from giving a volume of no width or height.
    pixels.setOrthographic(0, std::max(width, 1), std::max(height, 1), 0, -overlayDepth, overlayDepth);
    setMatrix(pixels, MatrixStack::Projection);
    setMatrix(VqProjection(), MatrixStack::ModelView);
}

void alHardwareRendererOGL::endOverlayDrawing() {
    setMatrix(m_savedProjection, MatrixStack::Projection);
    setMatrix(m_savedModelView, MatrixStack::ModelView);
    // The test is switched back on if it was on before; otherwise it is left as it stands.
    if (m_depthTestWasOn)
        glEnable(GL_DEPTH_TEST);
}

} // namespace Calvenor::Vistrane::Engine
