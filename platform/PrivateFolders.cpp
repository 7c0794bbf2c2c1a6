#include "platform/PrivateFolders.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::platform {

namespace {

// Entries looked at inside the settings folder; past this the folder is
// taken as it is rather than walked without end.
constexpr int kMaxEntriesChecked = 20000;

// A group only the user is in: named as the user, with no other members.
bool isPrivateGroup(gid_t gid)
{
    if (gid != ::getgid())
        return false;
    const struct passwd *user = ::getpwuid(::getuid());
    const struct group *group = ::getgrgid(gid);
    return user && group && std::strcmp(user->pw_name, group->gr_name) == 0
           && (!group->gr_mem || !group->gr_mem[0]);
}

// Why an entry (already stat'ed) is not the user's own, or empty.
QString notOwn(const struct stat &info, bool folder)
{
    if (info.st_uid != ::getuid())
        return QStringLiteral("owned by uid %1").arg(info.st_uid);
    // A link's own mode says nothing; what it points to was checked.
    if (S_ISLNK(info.st_mode))
        return QString();
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("writable by everyone");
    if ((info.st_mode & S_IWGRP) && !isPrivateGroup(info.st_gid))
        return QStringLiteral("writable by group %1").arg(info.st_gid);
    if (folder && !S_ISDIR(info.st_mode))
        return QStringLiteral("not a folder");
    return QString();
}

// The first entry under `folder` (to `depth` levels) that is not the user's
// own, with the reason; empty when there is none.
QString foreignEntry(const QByteArray &folder, int depth, int &checked)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return QString();
    QString found;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (++checked > kMaxEntriesChecked)
            break;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue;
        const QString why = notOwn(info, false);
        if (!why.isEmpty()) {
            found = QFile::decodeName(path) + QStringLiteral(": ") + why;
            break;
        }
        if (S_ISDIR(info.st_mode) && depth > 1) {
            found = foreignEntry(path, depth - 1, checked);
            if (!found.isEmpty())
                break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool isOwnFolder(const QString &path, QString *why)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QString reason = notOwn(info, true);
    if (why)
        *why = reason;
    return reason.isEmpty();
}

bool makePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            qWarning("%s cannot be made: %s", name.constData(), std::strerror(errno));
            return false;
        }
    }
    QString why;
    if (!isOwnFolder(path, &why)) {
        qWarning("%s is not used: %s", name.constData(), qUtf8Printable(why));
        return false;
    }
    return true;
}

QString settingsFolderIn(const QString &home)
{
    const QString folder = home + QStringLiteral("/.Quillmere");
    static QMutex lock;
    static QHash<QString, QString> decided; // home -> the folder used
    QMutexLocker locker(&lock);
    const auto known = decided.constFind(home);
    if (known != decided.constEnd())
        return known.value();
    struct stat info {};
    // Missing: its programs make it, and the next start looks again. No
    // folder at all (a file in the way): they fail to make it, as before.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 && errno == ENOENT)
        return folder;
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
        return folder;
    QString why;
    if (isOwnFolder(folder, &why)) {
        int checked = 0;
        why = foreignEntry(QFile::encodeName(folder), 2, checked);
        if (why.isEmpty()) {
            decided.insert(home, folder);
            return folder;
        }
    } else {
        why = folder + QStringLiteral(": ") + why;
    }
    // A stand-in of this run only: what is in the refused folder stays as
    // it is, for its owner to mend.
    static QTemporaryDir standIns(QDir::tempPath() + QStringLiteral("/quillmere-settings-XXXXXX"));
    const QString standIn = standIns.path() + QStringLiteral("/%1/.Quillmere").arg(decided.size());
    QDir().mkpath(standIn);
    qWarning("The settings folder %s is not used, the settings are the defaults for this run (%s is not the "
             "user's own)",
             qUtf8Printable(folder), qUtf8Printable(why));
    decided.insert(home, standIn);
    return standIn;
}

QString settingsFolder()
{
    return settingsFolderIn(homePath());
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isOwnFolder(runtime))
        return runtime;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.startsWith(QLatin1Char('/')))
        cache = homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/quillmere");
    return makePrivateFolder(folder) ? folder : QString();
}

} // namespace quill::platform
