#pragma once
// The names a settings-transfer dialog proposes and records: the created-in
// name split for a file's notes, and a safe file name. The files themselves
// are the store's (agent/store/SettingsTransferFile.h).

#include <QString>

namespace quill {

// AppRename and AppTureName from the created-in name (file name, or display
// name with the file name in parentheses, or "Other") and the row's text.
void SplitCreatedInName(const QString &createdIn, const QString &appName, QString &appRename, QString &appTureName);

// A proposed file name: "/" and control characters become "_", so the
// proposal stays in its start folder.
QString SafeFileName(const QString &name);

} // namespace quill
