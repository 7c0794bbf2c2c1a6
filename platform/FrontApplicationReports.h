#pragma once
// The compositors' reports of the active window on the session bus
// (internal to the platform; the wire is in Workspace.h): every Linux
// workspace of the program listens, one program of the session serves the
// name, and under Plasma's Wayland session its owner loads the KWin script.

#include <QList>
#include <QString>

#include <cstdint>

namespace quill::platform {

class LinuxWorkspace;

// Starts the program's listener and its place in the name's queue (once),
// and passes every report on to `workspace` until it is forgotten.
void serveFrontApplicationReports(LinuxWorkspace *workspace);
void forgetFrontApplicationReports(LinuxWorkspace *workspace);

// The pids of the processes with a window in the session, in the order the
// compositor's reporter last listed them (it sees Wayland and X11 windows
// alike): from this program when it owns the name, else asked of the owner,
// waiting at most `timeoutMs`. False when no reporter has listed them.
bool compositorWindowPids(QList<int64_t> *pids, int timeoutMs = 1000);

// A reporter's list of pids: decimal numbers above 0, separated by blanks,
// at most 4096 of them. False for anything else, with `pids` left empty.
bool parseWindowPids(const QString &text, QList<int64_t> *pids);

// The folder the KWin script is written to: XDG_RUNTIME_DIR when it is the
// user's own, else ~/.cache/quillmere (under XDG_CACHE_HOME when set),
// made private; empty, with a log line, when neither may be used.
QString kwinScriptFolder();

} // namespace quill::platform
