/*
 * Reads, switches and releases the calling thread's OpenGL context through one interface over EGL
 * and GLX. The window system stored in the device decides which library a call goes to. A switch
 * first reads what is current, then either binds the new pair directly or, between the two
 * systems, releases the old pair first and keeps it at hand to restore.
 */
#include <vistrane/platform/graphics/gl_context.h>

#include <GL/glew.h>

#include <EGL/egl.h>
#include <GL/glx.h>

#include <bit>

namespace Calvenor::Vistrane::Foundation {
namespace {

bool bind(const GLContext& pair) {
    const HDC& device = pair.device;
    switch (device.system) {
    case WindowSystem::EGL:
        return eglMakeCurrent(device.display, std::bit_cast<EGLSurface>(device.drawSurface),
                              std::bit_cast<EGLSurface>(device.readSurface), pair.context);
    case WindowSystem::GLX:
        return glXMakeContextCurrent(static_cast<Display*>(device.display), device.drawSurface, device.readSurface,
                                     reinterpret_cast<GLXContext>(pair.context));
    case WindowSystem::Unset:
        break;
    }
    // An unset device reaches this return, so a context without a window system is refused.
    return false;
}

// With nothing current the device is unset and `bind` would answer false, hence the early true.
// The display and system stay in the copy because the call still needs them, while both surfaces
// must be zero when no context is given.
bool release(GLContext current) {
    if (!current.context)
        return true;
    current.device.drawSurface = current.device.readSurface = 0;
    current.context = nullptr;
    return bind(current);
}

HDC makeDevice(WindowSystem system, void* display, std::uintptr_t surface) {
    HDC device;
    device.system = system;
    device.display = display;
    device.drawSurface = device.readSurface = surface;
    return device;
}

} // namespace

HDC HDC::fromEGL(void* display, void* surface) {
    return makeDevice(WindowSystem::EGL, display, reinterpret_cast<std::uintptr_t>(surface));
}

HDC HDC::fromGLX(void* display, unsigned long drawable) {
    return makeDevice(WindowSystem::GLX, display, drawable);
}

GLContext currentGLContext() {
    GLContext pair;
    if (const EGLContext context = eglGetCurrentContext()) {
        pair = {HDC::fromEGL(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW)), static_cast<HGLRC>(context)};
        // The factory puts one surface in both fields. A host may read from another, and restoring
        // the pair later needs both.
        pair.device.readSurface = reinterpret_cast<std::uintptr_t>(eglGetCurrentSurface(EGL_READ));
    } else if (const GLXContext context = glXGetCurrentContext()) {
        pair = {HDC::fromGLX(glXGetCurrentDisplay(), glXGetCurrentDrawable()), reinterpret_cast<HGLRC>(context)};
        pair.device.readSurface = glXGetCurrentReadDrawable();
    }
    return pair;
}

bool makeGLContextCurrent(const GLContext& pair) {
    const GLContext previous = currentGLContext();
    if (!pair.context)
        return release(previous);
    if (!previous.context || previous.device.system == pair.device.system)
        return bind(pair);

    // Neither window system displaces a context of the other.
    if (release(previous) && bind(pair))
        return true;
    // Reached when either step failed; `previous` still holds the full pair, since `release`
    // worked on a copy.
    bind(previous);
    return false;
}

bool loadGLEntryPoints() {
    // Under EGL, GLEW loads all of OpenGL and only then misses the display for the GLX extensions.
    const GLenum result = glewInit();
    return result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY;
}

} // namespace Calvenor::Vistrane::Foundation
