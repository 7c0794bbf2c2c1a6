#pragma once
// The programs' debug lines, one category each. Their debug lines (one per
// event, click, report or notification) are off unless asked for:
// QT_LOGGING_RULES="quillmere.*.debug=true". Warnings and errors are always
// written, each line led by its program's name.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAgent)
Q_DECLARE_LOGGING_CATEGORY(lcDriver)
Q_DECLARE_LOGGING_CATEGORY(lcGuide)
Q_DECLARE_LOGGING_CATEGORY(lcLauncher)
Q_DECLARE_LOGGING_CATEGORY(lcUninstaller)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace quill::platform {

// Leads every warning, critical and fatal line of this process with `program`.
void nameLogLines(const char *program);

} // namespace quill::platform
