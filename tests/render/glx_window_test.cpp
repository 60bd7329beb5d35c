/*
 * Draws with a renderer in an X11 window while the fixture's own renderer has a context of its
 * own, and checks that the two can take turns. A private Xvfb process supplies the display: the
 * constructor forks the server, then blocks until the display number arrives through a pipe. That
 * number becomes the name given to XOpenDisplay, and the server is stopped once the connection has
 * been closed.
 */
#include <tests/render/device_fixture.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glx.h>

namespace render_test {
namespace {

/// A private X server, on whichever display number is free.
class VirtualScreen {
public:
    VirtualScreen() {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        const std::string descriptor = std::to_string(ends[1]);
        m_server = fork();
        if (m_server == 0) {
            // Ends the server even when the test process dies without running the destructor.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "128x128x24", "-nolisten", "tcp",
                   nullptr);
            // Reached when Xvfb cannot be run. _exit skips the exit handlers that the child
            // inherited from the test process.
            _exit(1);
        }
        // The parent must drop its copy of the write end, or the read below would never see end of
        // file when the server fails to start.
        close(ends[1]);
        for (char digit = 0; read(ends[0], &digit, 1) == 1 && digit != '\n';)
            m_name += digit;
        close(ends[0]);
    }

    ~VirtualScreen() {
        // After a failed fork the pid is -1, and kill would then signal every process it may
        // reach.
        if (m_server > 0 && kill(m_server, SIGTERM) == 0)
            waitpid(m_server, nullptr, 0);
    }

    const char* name() const { return m_name.c_str(); }

private:
    pid_t m_server = 0;
    std::string m_name = ":";
};

using GlxWindow = DeviceTest;

TEST_F(GlxWindow, DrawsAndTakesTurnsWithAnEglContext) {
    const VirtualScreen screen;
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(screen.name()), XCloseDisplay);
    Display* display = connection.get();
    ASSERT_TRUE(display) << "Xvfb did not start";
    int wanted[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_DEPTH_SIZE, 24, 0};
    const std::unique_ptr<XVisualInfo, int (*)(void*)> visual(glXChooseVisual(display, 0, wanted), XFree);
    ASSERT_TRUE(visual);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, side, side, 0, visual->depth,
                                        InputOutput, visual->visual, CWColormap | CWBorderPixel, &attributes);
    XMapWindow(display, window);
    const GLXContext context = glXCreateContext(display, visual.get(), nullptr, True);
    const GLContext pair{HDC::fromGLX(display, window), reinterpret_cast<HGLRC>(context)};

    auto windowed = std::make_unique<alHardwareRendererOGL>(pair.device, pair.context);
    ASSERT_TRUE(windowed->activateContext());
    EXPECT_EQ(currentGLContext(), pair);
    ASSERT_TRUE(windowed->initialize());
    windowed->clear(true, true, false, blue, 1, 0);

    EXPECT_TRUE(renderer.activateContext());
    EXPECT_EQ(picture().count(emptyPixel), side * side);
    EXPECT_TRUE(renderer.deactivateContext());

    windowed->beginOverlayDrawing();
    windowed->drawString(0, 20, L"HHH", red);
    EXPECT_GT(picture().count(redPixel), 20);
    EXPECT_EQ(picture().at(0, 0), bluePixel);

    // The renderer goes while its context still exists, and another context is made current before
    // this one is destroyed.
    windowed.reset();
    EXPECT_TRUE(gl.makeCurrent());
    glXDestroyContext(display, context);
}

} // namespace
} // namespace render_test
