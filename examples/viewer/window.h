#pragma once

#include "viewer.h"

#include <memory>

struct GLFWwindow;

/// A window with an OpenGL context, which is current for as long as the window lives.
class Window {
public:
    /// Null when there is no display to open one on.
    static std::unique_ptr<Window> open(int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Shows the viewer and lets the mouse drive it, until the window is closed.
    void run(Viewer& viewer);

private:
    explicit Window(GLFWwindow* window) : m_window(window) {}

    static Window& of(GLFWwindow* window);
    void listen();
    void onButton(bool pressed);
    void onMove(const VqVector2d& pointer);
    void printPick() const;
    void showFrame();

    GLFWwindow* m_window;
    Viewer* m_viewer = nullptr;
    VqVector2d m_pointer;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_stale = true; ///< What the window shows is not what the viewer would draw now.
};
