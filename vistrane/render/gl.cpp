/*
 * Saves OpenGL state on entry to a scope and puts it back at the end, so nested scopes must close
 * in reverse order, and empties the error queue within a fixed bound.
 */
#include <vistrane/render/gl.h>

#include <initializer_list>

namespace Calvenor::Vistrane::Engine {

void dropGLErrors() {
    // A lost context reports an error for ever.
    constexpr int errorKinds = 8;
    for (int i = 0; i < errorKinds && glFailed(); ++i) {
    }
}

ScopedTightPixels::ScopedTightPixels() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // With an alignment of 4, an RGB row of 3 byte pixels would take 12 bytes instead of 9.
    for (const GLenum name : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT})
        glPixelStorei(name, 1);
    for (const GLenum name : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
                              GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES,
                              GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES})
        glPixelStorei(name, 0);
    if (glBindBuffer) { // A screenshot may be taken before any renderer has loaded the entry points.
        // While a buffer is bound here, OpenGL takes client pointers as offsets into it. The pop
        // restores these bindings too.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
}

ScopedTightPixels::~ScopedTightPixels() {
    glPopClientAttrib();
}

ScopedFramebuffer::ScopedFramebuffer(GLuint framebuffer) {
    // The member initializers have already read both old bindings, which this call overwrites.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

ScopedFramebuffer::~ScopedFramebuffer() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
}

} // namespace Calvenor::Vistrane::Engine
