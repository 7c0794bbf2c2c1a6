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
// server is gone, whichever of its Xlib connections finds it out first. One
// of the connections opened here that finds it out on a thread other than
// the main one lets that thread go on out of the call it was in (the call
// fails), so that it lets go of what it holds while the main thread does the
// last work; the connection fails every later call at once, from any
// thread. Put in front of whatever handler stands (Qt's, once its
// connection is open); DisplayServer.h's endWhenTheDisplayServerGoes calls
// this.
void endWhenAnX11ConnectionIsLost();

// The end for an X server that Qt's own connection found gone.
[[noreturn]] void endForTheLostX11Server();

// True once the X server is gone (the program is ending): nothing more is
// sent on a connection to it, whose every call would end the program again.
bool x11ServerLost();

} // namespace quill::platform
