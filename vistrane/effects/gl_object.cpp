/*
 * Creates OpenGL objects and ties the life of each name to a `GLObject`, whose destructor picks
 * the matching delete call by kind. The texture makers share `makeTexture` and differ in pixel
 * format. Functions here that may run before anything else has loaded OpenGL go through
 * `ensureGLEntryPoints`.
 */
#include <vistrane/effects/gl_object.h>

#include <vistrane/platform/graphics/gl_context.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/gl_pixel_format.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

GLTexture makeTexture(int width, int height, const GLPixelFormat& format, const void* texels,
                      const alSamplerState& sampler) {
    if (!fitsInTexture(width, height))
        return {};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded below, so a `minFilter` that reads mipmaps would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampler.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampler.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampler.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampler.wrapT);
    const ScopedTightPixels tight;
    // With null `texels` this call reserves storage without filling it, as the depth and stencil
    // texture needs.
    glTexImage2D(GL_TEXTURE_2D, 0, format.internal, width, height, 0, format.external, format.type, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(name);
}

void deleteName(GLKind kind, GLuint name) {
    switch (kind) {
    case GLKind::Buffer:
        return glDeleteBuffers(1, &name);
    case GLKind::VertexArray:
        return glDeleteVertexArrays(1, &name);
    case GLKind::Texture:
        return glDeleteTextures(1, &name);
    case GLKind::Framebuffer:
        return glDeleteFramebuffers(1, &name);
    case GLKind::Shader:
        return glDeleteShader(name);
    case GLKind::Program:
        return glDeleteProgram(name);
    }
}

} // namespace

template <GLKind Kind>
GLObject<Kind>::~GLObject() {
    // An empty or moved-from object makes no OpenGL call, so it can be destroyed without a
    // context.
    if (m_name)
        deleteName(Kind, m_name);
}

// The destructor is defined in this source file, so each kind in use must be instantiated here, or
// other files would fail to link. A new `GLKind` needs a line here and a case in `deleteName`.
template class GLObject<GLKind::Buffer>;
template class GLObject<GLKind::VertexArray>;
template class GLObject<GLKind::Texture>;
template class GLObject<GLKind::Framebuffer>;
template class GLObject<GLKind::Shader>;
template class GLObject<GLKind::Program>;

bool ensureGLEntryPoints() {
    // The pointer to `glCreateProgram` stands for the whole set. It is tested again after loading,
    // because loading can succeed in a context that has no programs.
    return glCreateProgram || (loadGLEntryPoints() && glCreateProgram);
}

GLFramebuffer makeFramebuffer() {
    GLuint name = 0;
    if (ensureGLEntryPoints())
        glGenFramebuffers(1, &name);
    return GLFramebuffer(name);
}

bool fitsInTexture(int width, int height) {
    // With a limit of 16384, 16384 by 1 fits, while 16385 by 1 and -1 by 5 do not.
    return std::min(width, height) >= 0 && std::max(width, height) <= glInteger(GL_MAX_TEXTURE_SIZE);
}

GLTexture makeRgbaTexture(int width, int height, const void* texels, const alSamplerState& sampler) {
    return makeTexture(width, height, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, texels, sampler);
}

GLTexture makeDepthStencilTexture(int width, int height) {
    return makeTexture(width, height, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, nullptr,
                       alSamplerState::linearClamped());
}

bool readRgba(int x, int y, int width, int height, void* pixels) {
    const ScopedTightPixels tight;
    // Errors left by earlier calls would otherwise be taken for a failure of this read.
    dropGLErrors();
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return !glFailed();
}

} // namespace Calvenor::Vistrane::Engine
