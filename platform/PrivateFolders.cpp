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
#include <climits>
#include <cstdlib>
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

// The folder part and the name part of a path as the kernel reads it: no
// cleaning, for ".." after a link means what the kernel makes of it.
void splitPath(const QByteArray &path, QByteArray &folder, QByteArray &name)
{
    const int slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1);
}

} // namespace

QString followOwnLink(const QString &path)
{
    const QByteArray start = QFile::encodeName(path);
    // A settings file is opened at every change: a link refused for the same
    // reason as before is not named again.
    static QMutex lock;
    static QHash<QString, QString> refused; // path -> why
    const auto refuse = [&](const QString &why) {
        QMutexLocker locker(&lock);
        if (refused.value(path) != why) {
            refused.insert(path, why);
            qWarning("%s: the link there is not followed: %s", start.constData(), qUtf8Printable(why));
        }
        return path;
    };
    QByteArray current = start;
    for (int links = 0;; ++links) {
        QByteArray folder;
        QByteArray name;
        splitPath(current, folder, name);
        const QString shown = QFile::decodeName(current);
        struct stat info {};
        const bool stands = ::lstat(current.constData(), &info) == 0;
        const int error = stands ? 0 : errno;
        if (links == 0 && (!stands || !S_ISLNK(info.st_mode)))
            return path;
        if (!stands && error != ENOENT)
            return refuse(
                QStringLiteral("it leads to %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(error))));
        QString why;
        if (stands && S_ISLNK(info.st_mode)) {
            // Whoever may change the link, or its folder, chooses the file.
            if (links == kMaxOwnLinks)
                return refuse(QStringLiteral("more than %1 links in a row").arg(kMaxOwnLinks));
            if (info.st_uid != ::getuid())
                return refuse(QStringLiteral("the link %1 is owned by uid %2").arg(shown).arg(info.st_uid));
            if (!isOwnFolder(QFile::decodeName(folder), &why))
                return refuse(
                    QStringLiteral("the link %1 stands in %2: %3").arg(shown, QFile::decodeName(folder), why));
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t size = ::readlink(current.constData(), target.data(), size_t(target.size()));
            if (size <= 0 || size >= target.size())
                return refuse(QStringLiteral("the link %1 cannot be read").arg(shown));
            target.truncate(int(size));
            current = target.startsWith('/') ? target : folder + '/' + target;
            continue;
        }
        // The end: a file of the user's own, or none yet, where only the user
        // can put one.
        if (name.isEmpty() || name == "." || name == "..")
            return refuse(QStringLiteral("it leads to %1, which names no file").arg(shown));
        if (stands && !S_ISREG(info.st_mode))
            return refuse(QStringLiteral("it leads to %1, which is no regular file").arg(shown));
        if (stands && !(why = notOwn(info, false)).isEmpty())
            return refuse(QStringLiteral("it leads to %1, %2").arg(shown, why));
        if (!isOwnFolder(QFile::decodeName(folder), &why))
            return refuse(QStringLiteral("it leads into %1: %2").arg(QFile::decodeName(folder), why));
        char *real = ::realpath(folder.constData(), nullptr);
        if (!real)
            return refuse(QStringLiteral("it leads into %1: %2")
                              .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
        const QByteArray end = QByteArray(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + name;
        std::free(real);
        return QFile::decodeName(end);
    }
}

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
