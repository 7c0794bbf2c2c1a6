#pragma once
// The compositors' reports of the active window on the session bus
// (internal to the platform; the wire is in Workspace.h): every Linux
// workspace of the program listens, one program of the session serves the
// name, and under Plasma's Wayland session its owner loads the KWin script.

#include <QString>

namespace quill::platform {

class LinuxWorkspace;

// Starts the program's listener and its place in the name's queue (once),
// and passes every report on to `workspace` until it is forgotten.
void serveFrontApplicationReports(LinuxWorkspace *workspace);
void forgetFrontApplicationReports(LinuxWorkspace *workspace);

// The folder the KWin script is written to: XDG_RUNTIME_DIR when it is the
// user's own, else ~/.cache/quillmere (under XDG_CACHE_HOME when set),
// made private; empty, with a log line, when neither may be used.
QString kwinScriptFolder();

} // namespace quill::platform
