#pragma once

// OpenGL itself, and scoped objects for the state that the library borrows from the host.
// For source files only: no header that a host includes may include this one.

#include <vistrane/platform/namespaces.h>

#include <GL/glew.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

inline GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

/// One of the fixed-function matrices, column by column.
inline std::array<double, 16> glMatrix(GLenum name) {
    std::array<double, 16> columns{};
    glGetDoublev(name, columns.data());
    return columns;
}

/// Whether an error was pending. Asking consumes it.
inline bool glFailed() {
    return glGetError() != GL_NO_ERROR;
}

/// Consumes every pending error.
void dropGLErrors();

/// Makes uploads and read-backs use tightly packed client memory, whatever the host has set.
class ScopedTightPixels {
public:
    ScopedTightPixels();
    ~ScopedTightPixels();
    ScopedTightPixels(const ScopedTightPixels&) = delete;
    ScopedTightPixels& operator=(const ScopedTightPixels&) = delete;
};

/// Binds a framebuffer for drawing and reading, and brings both previous bindings back.
class ScopedFramebuffer {
public:
    explicit ScopedFramebuffer(GLuint framebuffer);
    ~ScopedFramebuffer();
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

private:
    GLint m_draw = glInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    GLint m_read = glInteger(GL_READ_FRAMEBUFFER_BINDING);
};

/// Binds a texture to a target of the active unit, and leaves the target with no texture when it goes.
class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLenum target, GLuint texture) : m_target(target) { glBindTexture(target, texture); }
    ~ScopedTextureBinding() { glBindTexture(m_target, 0); }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum m_target;
};

/// Enables a capability, and disables it when it goes, whatever it was before.
class ScopedEnable {
public:
    explicit ScopedEnable(GLenum capability) : m_capability(capability) { glEnable(capability); }
    ~ScopedEnable() { glDisable(m_capability); }
    ScopedEnable(const ScopedEnable&) = delete;
    ScopedEnable& operator=(const ScopedEnable&) = delete;

private:
    GLenum m_capability;
};

/// Saves the attribute groups in `mask` and brings them back.
class ScopedAttributes {
public:
    explicit ScopedAttributes(GLbitfield mask) { glPushAttrib(mask); }
    ~ScopedAttributes() { glPopAttrib(); }
    ScopedAttributes(const ScopedAttributes&) = delete;
    ScopedAttributes& operator=(const ScopedAttributes&) = delete;
};

/// Ordinary translucency: source times its alpha plus destination times the rest.
inline void selectAlphaBlendFactors() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

inline void enableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    selectAlphaBlendFactors();
}

} // namespace Calvenor::Vistrane::Engine
