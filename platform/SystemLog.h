#pragma once
// The program's log: the Qt debug log to standard error and, for the
// programs that the design has log to the system log, to syslog as well.

namespace quill::platform {

// Installs the message handler; `ident` names the program in syslog.
void installSystemLog(const char *ident);

} // namespace quill::platform
