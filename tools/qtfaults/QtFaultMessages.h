#pragma once
// Qt reports a style sheet it cannot parse, and a connection it cannot make,
// with one warning and goes on without them: a window then loses its look
// (every rule after the broken one) or a button its effect, and nothing else
// says so. The tests and the screenshot tool treat such a warning as a fault.
// The screenshot tool also fails on any other warning Qt logs while it builds
// a window: the project's code is built with the place of each of its log
// calls (QT_MESSAGELOGCONTEXT), Qt's libraries without, so a warning with no
// place is Qt's (or a library's under it).

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quill::qtfaults {

// True for a message that tells of a dropped style sheet or connection.
bool isFaultMessage(const QString &message);

// True for a warning, critical or fatal message that Qt (or a library under
// it) logged rather than this project's code, except the platform plugin's
// (category qt.qpa...: its exchanges with the display server) and its notes
// on what it cannot do (the offscreen plugin raises no window).
bool isQtWarning(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Installs a message handler that passes every message on to the one before
// it and calls `onFault` (on the thread that logged) for each fault message.
// One handler per process; later calls replace `onFault`.
void watchForFaults(std::function<void(const QString &message)> onFault);

// With the same handler, calls `onWarning` for each message isQtWarning
// takes for Qt's; later calls replace `onWarning`.
void watchForQtWarnings(std::function<void(const QString &message)> onWarning);

} // namespace quill::qtfaults
