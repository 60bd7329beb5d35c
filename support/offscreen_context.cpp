/*
 * Opens a surfaceless EGL display and makes a pixel buffer and an OpenGL context on it. `m_pair`
 * holds what has been made so far, so `release` can undo a finished object as well as one whose
 * constructor failed halfway.
 */
#include <support/offscreen_context.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>
#include <string>

namespace support {
namespace {

using namespace Calvenor::Vistrane::Foundation;

void require(bool succeeded, const std::string& step) {
    if (!succeeded)
        throw std::runtime_error("No off-screen OpenGL context: cannot " + step);
}

EGLConfig chooseConfig(EGLDisplay display) {
    // clang-format off
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                             EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    // clang-format on
    EGLConfig config = nullptr;
    EGLint count = 0;
    // `eglChooseConfig` also succeeds when nothing matches and then sets the count to 0, so the
    // count is checked too.
    require(eglChooseConfig(display, wanted, &config, 1, &count) && count == 1, "find a pixel format");
    return config;
}

} // namespace

OffscreenContext::OffscreenContext(int width, int height) : m_width(width), m_height(height) {
    const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    require(display && eglInitialize(display, nullptr, nullptr), "open the surfaceless EGL display");
    // Without a surface yet, so that `release` knows the display if the next step throws.
    m_pair.device = HDC::fromEGL(display, EGL_NO_SURFACE);
    try {
        const EGLConfig config = chooseConfig(display);
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        m_pair.device = HDC::fromEGL(display, eglCreatePbufferSurface(display, config, size));
        // The API must be bound before `eglCreateContext`, which would otherwise make an OpenGL ES
        // context.
        require(m_pair.device.drawSurface != 0 && eglBindAPI(EGL_OPENGL_API), "make the pixel buffer");
        m_pair.context = static_cast<HGLRC>(eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr));
        require(m_pair.context && makeCurrent() && loadGLEntryPoints(), "make the context");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws.
        release();
        throw;
    }
}

OffscreenContext::~OffscreenContext() {
    release();
}

bool OffscreenContext::makeCurrent() const {
    return makeGLContextCurrent(m_pair);
}

void OffscreenContext::release() {
    const EGLDisplay display = m_pair.device.display;
    // A context that is still current would not be destroyed at once, only marked for it, so it is
    // let go first.
    if (currentGLContext().context == m_pair.context)
        makeGLContextCurrent({});
    if (m_pair.context)
        eglDestroyContext(display, m_pair.context);
    if (m_pair.device.drawSurface)
        eglDestroySurface(display, reinterpret_cast<EGLSurface>(m_pair.device.drawSurface));
    // The display is the whole process's and stays open. Terminating it would end other contexts on it, and would
    // unload the driver, whose own allocations a leak check then takes for lost.
}

} // namespace support
