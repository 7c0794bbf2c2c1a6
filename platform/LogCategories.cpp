/*
 * Defines the logging categories, with info as the lowest level on by default, and sets the
 * message pattern of the process.
 */
#include "platform/LogCategories.h"

#include <QString>

Q_LOGGING_CATEGORY(lcAgent, "quillmere.agent", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDriver, "quillmere.driver", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGuide, "quillmere.guide", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLauncher, "quillmere.launcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUninstaller, "quillmere.uninstaller", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "quillmere.platform", QtInfoMsg)

namespace quill::platform {

void nameLogLines(const char *program)
{
    const QString name = QString::fromUtf8(program);
    // One arg() call fills all three %1 places; ordinary info and debug lines match no condition
    // and print bare.
    qSetMessagePattern(QStringLiteral("%{if-warning}%1: %{endif}%{if-critical}%1: %{endif}%{if-fatal}%1: %{endif}%{message}")
                           .arg(name));
}

} // namespace quill::platform
