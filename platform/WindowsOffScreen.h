#pragma once
// Without a compositing manager the X server shows a window until the
// window, and the window manager's frame around it, are unmapped; the
// window manager does its part when it gets to it. A picture of the screen
// taken as soon as a window of ours was hidden still holds that window.

#include <QObject>

#include <functional>

namespace quill::platform {

// Calls `then` from the event loop once every top-level window of this
// program that is hidden by then, or gone, is off the screen as the X server
// shows it: the window and the frame around it unmapped or destroyed. The
// windows are those this program has when the call is made; which of them
// are hidden is looked at on the next turn of the event loop, so that a
// window closed right after the call counts. Without an X server
// (offscreen, Wayland) `then` runs on that next turn. Nothing runs once
// `context` is gone.
void whenHiddenWindowsAreOffScreen(QObject *context, std::function<void()> then);

} // namespace quill::platform
