/*
 * Runs an event loop that draws only when the picture is out of date and otherwise sleeps. GLFW's
 * callbacks find their `Window` through the user pointer, move the viewer's camera and set
 * `m_stale`; the loop then draws, and `showFrame` clears the flag once a frame is complete. The
 * viewer has to be set before the callbacks are installed, since they use it unchecked.
 */
#include "window.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A drag of 100 pixels turns the view by 30 degrees.
constexpr double degreesPerPixel = 0.3;
constexpr double zoomPerNotch = 0.85;
/// A press that moves no more pixels than this is a click.
constexpr double clickSlack = 3;
/// While points are loading, the picture is renewed this often.
constexpr double secondsBetweenFrames = 0.03;

} // namespace

std::unique_ptr<Window> Window::open(int width, int height) {
    GLFWwindow* window = glfwInit() ? glfwCreateWindow(width, height, "Vistrane", nullptr, nullptr) : nullptr;
    if (!window) {
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    return std::unique_ptr<Window>(new Window(window));
}

Window::~Window() {
    // Also destroys the GLFW window and its context, so a viewer that uses them must be gone by
    // now.
    glfwTerminate();
}

Window& Window::of(GLFWwindow* window) {
    return *static_cast<Window*>(glfwGetWindowUserPointer(window));
}

void Window::run(Viewer& viewer) {
    m_viewer = &viewer;
    listen();
    while (!glfwWindowShouldClose(m_window)) {
        if (m_stale)
            showFrame();
        // Tested again because `showFrame` leaves the flag set while points are missing. The
        // timeout then brings the next frame even if no event arrives.
        if (m_stale)
            glfwWaitEventsTimeout(secondsBetweenFrames);
        else
            glfwWaitEvents();
    }
}

void Window::listen() {
    glfwSetWindowUserPointer(m_window, this);
    glfwSetWindowRefreshCallback(m_window, [](GLFWwindow* window) { of(window).m_stale = true; });
    glfwSetFramebufferSizeCallback(m_window, [](GLFWwindow* window, int, int) { of(window).m_stale = true; });
    glfwSetCursorPosCallback(m_window, [](GLFWwindow* window, double x, double y) { of(window).onMove({x, y}); });
    glfwSetMouseButtonCallback(m_window, [](GLFWwindow* window, int button, int action, int) {
        if (button == GLFW_MOUSE_BUTTON_LEFT)
            of(window).onButton(action == GLFW_PRESS);
    });
    glfwSetScrollCallback(m_window, [](GLFWwindow* window, double, double notches) {
        // Two notches give 0.85 * 0.85 = 0.7225 of the distance, and two back restore it, unless
        // the viewer's limits cut in.
        of(window).m_viewer->zoom(std::pow(zoomPerNotch, notches));
        of(window).m_stale = true;
    });
    glfwSetKeyCallback(m_window, [](GLFWwindow* window, int key, int, int, int) {
        if (key == GLFW_KEY_ESCAPE)
            glfwSetWindowShouldClose(window, GLFW_TRUE);
    });
    // Without a starting position, the first move would be measured from the window's corner.
    glfwGetCursorPos(m_window, &m_pointer.x, &m_pointer.y);
}

void Window::onButton(bool pressed) {
    // The end of a drag calls for one more frame, now with the larger point budget. A release
    // without a drag is a click.
    if (m_dragging)
        m_stale = true;
    else if (m_pressed && !pressed)
        printPick();
    m_pressed = pressed;
    m_dragging = false;
}

void Window::onMove(const VqVector2d& pointer) {
    const VqVector2d moved = pointer - m_pointer;
    if (m_pressed) {
        // Returning without updating `m_pointer` lets small moves add up from the press: 2 pixels
        // and then 2 more the same way make 4, which starts a drag and turns the view by all 4.
        if (!m_dragging && moved.length() <= clickSlack)
            return;
        // The eye moves against the pointer, so the scene seems to follow it. Window y grows
        // downwards, so dragging down raises the eye.
        m_viewer->orbit(-moved.x * degreesPerPixel, moved.y * degreesPerPixel);
        m_dragging = m_stale = true;
    }
    m_pointer = pointer;
}

void Window::printPick() const {
    int windowWidth = 0;
    // With a window 1280 wide and a viewport of 2560 pixels the factor is 2, and pointer x 100
    // becomes pixel 200.
    glfwGetWindowSize(m_window, &windowWidth, nullptr);
    // On a dense screen the pointer counts in larger units than the framebuffer does.
    const VqVector2d pixel = m_pointer * (static_cast<double>(m_viewer->getActiveViewport()->getWidth()) / windowWidth);
    if (const auto point = m_viewer->pick(static_cast<int>(pixel.x), static_cast<int>(pixel.y)))
        std::printf("point at %.3f %.3f %.3f\n", point->x, point->y, point->z);
    else
        std::puts("no point there");
    std::fflush(stdout);
}

void Window::showFrame() {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(m_window, &width, &height);
    m_viewer->resize(width, height);
    // Has to precede `drawFrame`, which draws with the point budget chosen here.
    m_viewer->setMoving(m_dragging);
    m_viewer->drawFrame();
    glfwSwapBuffers(m_window);

    // The cast rounds down, so 0.999 shows as 99% and 100% appears only when nothing is missing.
    const int percent = static_cast<int>(100 * m_viewer->loadProgress());
    glfwSetWindowTitle(m_window, ("Vistrane - " + std::to_string(percent) + "% loaded").c_str());
    m_stale = !m_viewer->isFrameComplete();
}
