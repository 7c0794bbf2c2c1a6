#pragma once
// Xlib's own error handler ends the process on any protocol error, and some
// are races no client can rule out (a window that closes between two
// requests). Every X connection of the platform layer opens through this.

struct _XDisplay;

namespace quill::platform {

// XOpenDisplay(nullptr) after installing a handler that logs X errors and
// lets the program go on; null when no X server answers.
_XDisplay *openX11Display();

// Every program of ours ends as ProgramEnd.h's endAtOnce says once its X
// server is gone, whichever connection finds it out first: its own through
// Xlib, or Qt's (which would call exit()). installEndingLog calls this.
void endWhenTheX11ServerGoes();

// True once the X server is gone (the program is ending): nothing more is
// sent on a connection to it, whose every call would end the program again.
bool x11ServerLost();

} // namespace quill::platform
