#include "common/DirectoryCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace quill {

namespace {

// Copies `from` over the existing `to`: the new bytes go to a name beside it
// first, and only a complete copy replaces the old file.
bool replaceFile(const QString &from, const QString &to)
{
    const QString staged = to + QStringLiteral(".copying");
    QFile::remove(staged);
    if (!QFile::copy(from, staged)) {
        qWarning("Copying %s to %s failed", qUtf8Printable(from), qUtf8Printable(to));
        return false;
    }
    // rename() refuses to replace on some systems; the old file goes only
    // once the new one is complete beside it.
    if (!QFile::remove(to) || !QFile::rename(staged, to)) {
        qWarning("Replacing %s failed", qUtf8Printable(to));
        QFile::remove(staged);
        return false;
    }
    return true;
}

} // namespace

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
        const bool exists = QFileInfo::exists(to);
        if (exists && overwrite) {
            if (!replaceFile(entry.filePath(), to))
                return false;
        } else if (!QFile::copy(entry.filePath(), to)) {
            return false;
        }
    }
    return true;
}

} // namespace quill
