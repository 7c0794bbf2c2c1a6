#pragma once
// Xlib's own error handler ends the process on any protocol error, and some
// are races no client can rule out (a window that closes between two
// requests). Every X connection of the platform layer opens through this.

struct _XDisplay;

namespace quill::platform {

// XOpenDisplay(nullptr) after installing a handler that logs X errors and
// lets the program go on; null when no X server answers.
_XDisplay *openX11Display();

} // namespace quill::platform
