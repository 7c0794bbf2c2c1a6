#pragma once
// The folder copier shared by the agent, the guide and the launcher.

#include <QString>

namespace quill::platform {

// Copies the folder `source` into `target` (made when missing, one level),
// entries in name order without regard to case, hidden ones left out. Each
// file is put in place as writeSmallFile puts it (platform/SmallFiles.h):
// whole or not at all, an existing one replaced only with `overwrite`, and
// then through a link the user put there (followOwnLink in
// platform/PrivateFolders.h), the link kept. False
// at the first failure, which stops the rest of the copy and leaves every
// file that stood in `target` as it was. A missing source copies nothing and
// succeeds.
bool copyDirectoryFiles(const QString &source, const QString &target, bool overwrite);

// One file of such a copy: `from` put in place at `to`, as copyDirectoryFiles
// puts each file; false when it is not.
bool copyFileInPlace(const QString &from, const QString &to, bool overwrite);

} // namespace quill::platform
