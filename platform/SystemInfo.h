#pragma once
// How this system names itself to the user: the diagnostics and the export
// dialog show it. Files keep the design's own platform field, which other
// programs read.

#include <QString>

namespace quill::platform {

// "Linux".
QString systemName();

// The system as a user would describe it: "Linux" with the kernel's version,
// the distribution and the processor architecture, for example
// "Linux 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm), x86_64".
QString systemDescription();

} // namespace quill::platform
