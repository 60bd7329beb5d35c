#pragma once

#include <vistrane/render/render_states.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {

enum class GLKind { Buffer, VertexArray, Texture, Framebuffer, Shader, Program };

/// Owns one OpenGL name, or none. Its context must be current whenever a name is deleted.
template <GLKind Kind>
class GLObject {
public:
    GLObject() = default;
    explicit GLObject(unsigned name) : m_name(name) {}
    GLObject(GLObject&& other) noexcept : m_name(other.release()) {}
    GLObject& operator=(GLObject other) noexcept {
        std::swap(m_name, other.m_name);
        return *this;
    }
    ~GLObject();

    /// 0 for none.
    unsigned name() const { return m_name; }
    explicit operator bool() const { return m_name != 0; }
    /// Hands the name over to the caller.
    unsigned release() { return std::exchange(m_name, 0); }

private:
    unsigned m_name = 0;
};

using GLTexture = GLObject<GLKind::Texture>;
using GLFramebuffer = GLObject<GLKind::Framebuffer>;

/// Loads the entry points beyond OpenGL 1.1 unless that is done: effects need no renderer, so they may be the first
/// to want them. False when the context has no programs.
bool ensureGLEntryPoints();

GLFramebuffer makeFramebuffer();

/// Whether the device takes a flat texture of this size. A side may be 0.
bool fitsInTexture(int width, int height);

// These make no texture of a size that does not fit, and leave none bound.

/// From tightly packed red, green, blue and alpha bytes, the row at v = 0 first. Null leaves the texels undefined.
GLTexture makeRgbaTexture(int width, int height, const void* texels,
                          const alSamplerState& sampler = alSamplerState::linearClamped());
/// 24 bits of depth and 8 of stencil, undefined at first.
GLTexture makeDepthStencilTexture(int width, int height);

/// Reads a rectangle of the read framebuffer into `pixels`, four bytes each and the bottom row first. False when that
/// fails. To tell, it consumes the errors that were pending.
bool readRgba(int x, int y, int width, int height, void* pixels);

} // namespace Calvenor::Vistrane::Engine
