#pragma once
// Whether a compositing manager draws the desktop. Only then do the
// transparent pixels of a window show what lies under it; on an X server
// without one they show black. Under X11 a compositing manager owns the
// selection _NET_WM_CM_S<screen>; a Wayland desktop always composites, and
// the offscreen platform keeps a window's transparency as it is.

namespace quill::platform {

// For the windows of this program (the Qt platform it runs on).
bool compositingManagerRunning();

// On the X server DISPLAY names: whether a compositing manager, or a window
// manager (owner of WM_S<screen>), runs on its default screen. False when no
// X server answers.
bool x11CompositingManagerRunning();
bool x11WindowManagerRunning();

// The double: while it lives, compositingManagerRunning() gives its answer.
class TestCompositing
{
public:
    explicit TestCompositing(bool running);
    ~TestCompositing();
    TestCompositing(const TestCompositing &) = delete;
    TestCompositing &operator=(const TestCompositing &) = delete;

    void setRunning(bool running) { m_running = running; }

private:
    friend bool compositingManagerRunning();
    bool m_running;
};

} // namespace quill::platform
