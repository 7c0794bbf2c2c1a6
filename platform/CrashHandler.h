#pragma once
// Last words of a crashing program: on an uncaught exception or a fatal
// signal, two log lines ("<program>, CRASH: ..." and "<program>, Stack
// Trace: ...") before the process ends as it would have.

namespace quill::platform {

void installCrashHandler(const char *programName);

} // namespace quill::platform
