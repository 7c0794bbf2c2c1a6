#pragma once
// The folder copier shared by the agent, the guide and the launcher; it needs
// Qt Core only.

#include <QString>

namespace quill {

// Copies the folder `source` into `target` (made when missing, one level),
// entries in name order without regard to case, hidden ones left out. An
// existing file is replaced only with `overwrite`, and then through a
// temporary copy renamed over it, so a failed copy leaves the old file.
// False at the first failure, which stops the rest of the copy. A missing
// source copies nothing and succeeds.
bool copyDirectoryFiles(const QString &source, const QString &target, bool overwrite);

} // namespace quill
