#pragma once
// Last words of a crashing program: on an uncaught exception or a fatal
// signal, two log lines ("<program>, CRASH: ..." and "<program>, Stack
// Trace: ...") before the process ends as it would have. They are made
// without allocating, locking or asking the C library for a text (a crash
// may come while the program is inside any of those), and go to standard
// error and, when `systemLog` is a connected datagram socket (/dev/log), to
// the system log, never waiting for room there.

namespace quill::platform {

void installCrashHandler(const char *programName, int systemLog = -1);

} // namespace quill::platform
