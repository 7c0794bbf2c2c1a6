/*
 * Copies a folder tree recursively, handing each plain file to copyFileInPlace, where the
 * overwrite rule is applied. The target folder is made before the source is looked at, so a
 * missing source still leaves an empty target behind.
 */
#include "platform/DirectoryCopy.h"

#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quill::platform {

bool copyDirectoryFiles(const QString &source, const QString &target, bool overwrite)
{
    QDir targetDir(target);
    if (!targetDir.exists() && !QDir().mkdir(targetDir.absolutePath()))
        return false;
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return true;
    const QFileInfoList entries =
        sourceDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString to = targetDir.filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyDirectoryFiles(entry.filePath(), to, overwrite))
                return false;
            continue;
        }
        if (!copyFileInPlace(entry.filePath(), to, overwrite))
            return false;
    }
    return true;
}

bool copyFileInPlace(const QString &from, const QString &to, bool overwrite)
{
    // QFileInfo::exists() follows links and answers false for one whose target is gone; the second
    // test makes such a dangling link count as existing too.
    const bool exists = QFileInfo::exists(to) || QFileInfo(to).isSymLink();
    if (exists && !overwrite)
        return false;
    return copySmallFile(from, exists ? followOwnLink(to) : to, exists ? Existing::Replace : Existing::Keep);
}

} // namespace quill::platform
