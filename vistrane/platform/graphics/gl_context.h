#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <cstdint>

namespace Calvenor::Vistrane::Foundation {

enum class WindowSystem { Unset, EGL, GLX };

/// Where a context draws: the host's display and surface. A plain value that owns nothing.
struct HDC {
    HDC(std::nullptr_t = nullptr) {}

    /// From an `EGLDisplay` and an `EGLSurface`, which may be `EGL_NO_SURFACE`.
    static HDC fromEGL(void* display, void* surface);
    /// From an X `Display*` and a `GLXDrawable`.
    static HDC fromGLX(void* display, unsigned long drawable);

    explicit operator bool() const { return system != WindowSystem::Unset; }
    bool operator==(const HDC&) const = default;

    WindowSystem system = WindowSystem::Unset;
    void* display = nullptr;
    std::uintptr_t drawSurface = 0;
    std::uintptr_t readSurface = 0;
};

/// The host's `EGLContext` or `GLXContext`. It owns nothing.
using HGLRC = struct OpaqueGLContext*;

/// A context together with the surface it draws on. The default value means "no context".
struct GLContext {
    HDC device;
    HGLRC context = nullptr;

    bool operator==(const GLContext&) const = default;
};

/// Wraps whatever EGL or GLX context is current on the calling thread, however the host made it.
GLContext currentGLContext();

/// Makes the pair current on the calling thread; a pair without a context releases the current one.
/// When the window system refuses, the answer is false and what was current stays so.
bool makeGLContextCurrent(const GLContext& pair);

/// Loads the OpenGL entry points beyond version 1.1. A context must be current.
bool loadGLEntryPoints();

} // namespace Calvenor::Vistrane::Foundation
