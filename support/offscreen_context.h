#pragma once

#include <vistrane/platform/graphics/gl_context.h>

namespace support {

/// An OpenGL compatibility context on a pixel buffer with RGBA, depth and stencil. It needs no display and no
/// graphics card. Declare it before everything that holds OpenGL objects, so that it is destroyed last.
///
///     support::OffscreenContext gl(640, 480);
///     alHardwareRendererOGL renderer(gl.device(), gl.context());
class OffscreenContext {
public:
    /// Makes the context current and loads the entry points. Throws `std::runtime_error` when it cannot.
    explicit OffscreenContext(int width = 64, int height = 64);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    Calvenor::Vistrane::Foundation::HDC device() const { return m_pair.device; }
    Calvenor::Vistrane::Foundation::HGLRC context() const { return m_pair.context; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    bool makeCurrent() const;

private:
    void release();

    Calvenor::Vistrane::Foundation::GLContext m_pair;
    int m_width;
    int m_height;
};

} // namespace support
