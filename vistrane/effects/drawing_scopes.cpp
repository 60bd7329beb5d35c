/*
 * Sets OpenGL state for one drawing step in the constructors and undoes it in the destructors, so
 * scopes must end in the reverse order of their start.
 */
#include <vistrane/effects/drawing_scopes.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

void attach(GLenum attachment, GLuint texture) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
}

} // namespace

ScopedTexture::ScopedTexture(const Uniform& sampler, GLuint texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A sampler takes the number of the texture unit, not the texture's name, hence 0 for
    // GL_TEXTURE0.
    sampler.set(0);
}

ScopedTexture::~ScopedTexture() {
    glBindTexture(GL_TEXTURE_2D, 0);
}

ScopedTarget::ScopedTarget(GLuint framebuffer, std::initializer_list<GLuint> colorTextures, GLuint depthTexture)
    : m_binding(framebuffer), m_framebuffer(framebuffer) {
    // m_binding has already bound the framebuffer, which `attach` relies on. Two colour textures
    // give attachments 0 and 1, in list order.
    std::vector<GLenum> attachments;
    for (const GLuint texture : colorTextures)
        attach(attachments.emplace_back(GL_COLOR_ATTACHMENT0 + m_colorCount++), texture);
    attach(GL_DEPTH_ATTACHMENT, depthTexture);
    glDrawBuffers(static_cast<GLsizei>(attachments.size()), attachments.data());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
}

ScopedTarget::~ScopedTarget() {
    // Another framebuffer may have been bound meanwhile, and detaching must hit this one. The
    // members restore the earlier binding after this body.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    for (GLenum index = 0; index < m_colorCount; ++index)
        attach(GL_COLOR_ATTACHMENT0 + index, 0);
    attach(GL_DEPTH_ATTACHMENT, 0);
}

} // namespace Calvenor::Vistrane::Engine
