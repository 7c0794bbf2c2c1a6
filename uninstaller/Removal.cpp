#include "uninstaller/Removal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quill::uninstaller {

namespace {

const char *const kPaths[EntryCount] = {
    "/Applications/Quillmere/.guide/com.quillmere.config_run.plist",
    "/Applications/Quillmere/.guide/com.quillmere.config.plist",
    "/Library/LaunchAgents/com.quillmere.quillmeretablet.plist",
    "/Library/Application Support/Quillmere/QuillmereDriver.app",
    "/Library/Application Support/Quillmere",
    "/Applications/Quillmere/Quillmere.app",
    "/Applications/Quillmere/Driver/QuillmereGuide.app",
    "/Applications/Quillmere/Driver/QuillmereAgent.app",
    "/Applications/Quillmere/.guide",
    "/Applications/Quillmere/Driver",
    "/Applications/Quillmere",
    "/Applications/Quillmere/UninstallQuillmere.app",
    "/lib/udev/rules.d/70-quillmere.rules",
};

const QString kOwnBundleTail = QStringLiteral("/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere");

bool lstatPath(const QString &path, struct stat &info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString EntryPath(int entry)
{
    return entry >= 0 && entry < EntryCount ? QString::fromUtf8(kPaths[entry]) : QString();
}

QString ExecutableInstallRoot()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!exe.endsWith(kOwnBundleTail))
        return QString();
    return exe.left(exe.size() - kOwnBundleTail.size());
}

bool InstalledByPackage(const QString &root, const QString &packageDatabase)
{
    QFile list(packageDatabase + QStringLiteral("/quillmere.list"));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bundle = QFile::encodeName(root + EntryPath(Uninstaller));
    // A list of some thousand paths; a larger file is no list of ours.
    const QList<QByteArray> lines = list.read(4 << 20).split('\n');
    return lines.contains(bundle);
}

bool RemoveEntry(const QString &root, int entry, QString *error)
{
    const QString relative = EntryPath(entry);
    if (relative.isEmpty()) {
        *error = QStringLiteral("no such entry");
        return false;
    }
    // Each folder between the root and the entry must be a real folder: a
    // link there could lead the removal anywhere.
    QString path = root;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        struct stat info {};
        if (!lstatPath(path, info)) {
            if (errno == ENOENT)
                return true;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const bool last = i == parts.size() - 1;
        if (S_ISLNK(info.st_mode)) {
            if (!last) {
                *error = QStringLiteral("%1 is a symbolic link").arg(path);
                return false;
            }
            if (::unlink(QFile::encodeName(path).constData()) != 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            return true;
        }
        if (!last && !S_ISDIR(info.st_mode)) {
            *error = QStringLiteral("%1 is not a folder").arg(path);
            return false;
        }
        if (last && !S_ISDIR(info.st_mode)) {
            if (::unlink(QFile::encodeName(path).constData()) != 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            return true;
        }
    }
    // A folder: removeRecursively removes links inside as links.
    if (!QDir(path).removeRecursively()) {
        *error = QStringLiteral("%1 could not be removed completely").arg(path);
        return false;
    }
    return true;
}

QByteArray AnswerRemoval(const QString &root, const QByteArray &request)
{
    bool ok = false;
    const int entry = request.trimmed().toInt(&ok);
    if (!ok || entry < 0 || entry >= EntryCount)
        return QByteArrayLiteral("error no such entry");
    QString error;
    if (!RemoveEntry(root, entry, &error))
        return "error " + error.toUtf8().replace('\n', ' ');
    return QByteArrayLiteral("ok");
}

} // namespace quill::uninstaller
