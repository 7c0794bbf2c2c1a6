#include "platform/PrivateFolders.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

// Why others may write the entry (already stat'ed), or empty.
QString writableByOthers(const struct stat &info)
{
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("writable by everyone");
    if ((info.st_mode & S_IWGRP) && !isPrivateGroup(info.st_gid))
        return QStringLiteral("writable by group %1").arg(info.st_gid);
    return QString();
}

// Why an entry (already stat'ed) is not the user's own, or empty.
QString notOwn(const struct stat &info, bool folder)
{
    if (info.st_uid != ::getuid())
        return QStringLiteral("owned by uid %1").arg(info.st_uid);
    // A link's own mode says nothing; what it points to was checked.
    if (S_ISLNK(info.st_mode))
        return QString();
    const QString writable = writableByOthers(info);
    if (!writable.isEmpty())
        return writable;
    if (folder && !S_ISDIR(info.st_mode))
        return QStringLiteral("not a folder");
    return QString();
}

// Why a folder a path passes through could be changed by someone else than
// the user and root, or empty. Others may put entries of their own into a
// sticky folder, but not move or remove one of the user's or root's, and
// every entry taken from a folder is checked itself.
QString notPassable(const struct stat &info)
{
    if (info.st_uid != ::getuid() && info.st_uid != 0)
        return QStringLiteral("owned by uid %1").arg(info.st_uid);
    return (info.st_mode & S_ISVTX) ? QString() : writableByOthers(info);
}

// Why a link (already lstat'ed, in a folder already stat'ed) may lead where
// someone else chose, or empty: whoever may change the link, or its folder,
// chooses where it leads. Followed are the user's own links in a folder of
// the user's own, and root's in a folder only root may change (a system's
// own layout, such as /home leading elsewhere).
QString linkNotTrusted(const struct stat &link, const struct stat &folder)
{
    QString why;
    if (link.st_uid == ::getuid())
        why = notOwn(folder, true);
    else if (link.st_uid != 0)
        return QStringLiteral("is owned by uid %1").arg(link.st_uid);
    else if (folder.st_uid != 0)
        why = QStringLiteral("owned by uid %1").arg(folder.st_uid);
    else
        why = writableByOthers(folder);
    return why.isEmpty() ? QString() : QStringLiteral("stands in a folder %1").arg(why);
}

// Folders along a path walked from "/": each entered without following a
// link, checked on its open descriptor, and held open while names are looked
// up in it, so that what was checked is what the next step reads.
class FolderWalk
{
public:
    FolderWalk() = default;
    FolderWalk(const FolderWalk &) = delete;
    FolderWalk &operator=(const FolderWalk &) = delete;
    ~FolderWalk()
    {
        while (!m_folders.isEmpty())
            ::close(m_folders.takeLast().fd);
    }

    // Back to "/" alone; false, with the reason in `why`, when "/" cannot be
    // passed.
    bool restart(QString &why)
    {
        while (!m_folders.isEmpty())
            ::close(m_folders.takeLast().fd);
        return enter(AT_FDCWD, "/", QByteArray(), why);
    }
    // Into the folder `name` of the current one; false, with the reason,
    // when it is no folder or someone else could change what it holds.
    bool enter(const QByteArray &name, QString &why) { return enter(fd(), name.constData(), name, why); }
    // "..": back to the folder this one was entered from, as the kernel
    // takes ".." after a link; "/" stays.
    void leave()
    {
        if (m_folders.size() > 1)
            ::close(m_folders.takeLast().fd);
    }

    int fd() const { return m_folders.last().fd; }
    const struct stat &info() const { return m_folders.last().info; }
    // The current folder's path, without a link on it.
    QByteArray folderPath() const
    {
        QByteArray out;
        for (int i = 1; i < m_folders.size(); ++i)
            out += '/' + m_folders[i].name;
        return out.isEmpty() ? QByteArray("/") : out;
    }
    // The path of `name` in the current folder.
    QByteArray pathOf(const QByteArray &name) const
    {
        const QByteArray folder = folderPath();
        return folder.endsWith('/') ? folder + name : folder + '/' + name;
    }

private:
    struct Folder
    {
        int fd;
        QByteArray name;
        struct stat info;
    };

    bool enter(int at, const char *name, const QByteArray &shortName, QString &why)
    {
        const QString shown = QFile::decodeName(m_folders.isEmpty() ? QByteArray("/") : pathOf(shortName));
        Folder folder{::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), shortName, {}};
        if (folder.fd < 0 || ::fstat(folder.fd, &folder.info) != 0) {
            const int error = errno;
            why = QStringLiteral("it leads through %1: %2")
                      .arg(shown, error == ENOTDIR ? QStringLiteral("no folder")
                                                   : QString::fromLocal8Bit(std::strerror(error)));
            if (folder.fd >= 0)
                ::close(folder.fd);
            return false;
        }
        const QString reason = notPassable(folder.info);
        if (!reason.isEmpty()) {
            why = QStringLiteral("it leads through %1, %2").arg(shown, reason);
            ::close(folder.fd);
            return false;
        }
        m_folders.append(folder);
        return true;
    }

    QVector<Folder> m_folders;
};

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
    struct stat info {};
    if (::lstat(start.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    // Every folder on the way is checked, from "/": a folder someone else
    // may change could be swapped for a link to anywhere, the user's own
    // folders included, between two saves.
    FolderWalk walk;
    QString why;
    if (!walk.restart(why))
        return refuse(why);
    QList<QByteArray> names =
        (start.startsWith('/') ? start : QFile::encodeName(QDir::currentPath()) + '/' + start).split('/');
    int links = 0;
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        const bool last = names.isEmpty();
        if (name.isEmpty() || name == "." || name == "..") {
            if (last)
                return refuse(QStringLiteral("it leads to %1, which names no file")
                                  .arg(QFile::decodeName(walk.pathOf(name))));
            if (name == "..")
                walk.leave();
            continue;
        }
        const QString shown = QFile::decodeName(walk.pathOf(name));
        const bool stands = ::fstatat(walk.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!stands && errno != ENOENT)
            return refuse(
                QStringLiteral("it leads to %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
        if (stands && S_ISLNK(info.st_mode)) {
            if (links == kMaxOwnLinks)
                return refuse(QStringLiteral("more than %1 links in a row").arg(kMaxOwnLinks));
            ++links;
            if (!(why = linkNotTrusted(info, walk.info())).isEmpty())
                return refuse(QStringLiteral("the link %1 %2").arg(shown, why));
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t size = ::readlinkat(walk.fd(), name.constData(), target.data(), size_t(target.size()));
            if (size <= 0 || size >= target.size())
                return refuse(QStringLiteral("the link %1 cannot be read").arg(shown));
            target.truncate(int(size));
            if (target.startsWith('/') && !walk.restart(why))
                return refuse(why);
            names = target.split('/') + names;
            continue;
        }
        if (!last) {
            if (!stands)
                return refuse(QStringLiteral("it leads through %1, which is missing").arg(shown));
            if (!walk.enter(name, why))
                return refuse(why);
            continue;
        }
        // The end: a file of the user's own, or none yet, where only the user
        // can put one.
        if (stands && !S_ISREG(info.st_mode))
            return refuse(QStringLiteral("it leads to %1, which is no regular file").arg(shown));
        if (stands && !(why = notOwn(info, false)).isEmpty())
            return refuse(QStringLiteral("it leads to %1, %2").arg(shown, why));
        if (!(why = notOwn(walk.info(), true)).isEmpty())
            return refuse(QStringLiteral("it leads into %1: %2").arg(QFile::decodeName(walk.folderPath()), why));
        // No one else can change a folder on this path: the file read and
        // written by this name later is the one checked here.
        return shown;
    }
    return refuse(QStringLiteral("it names no file"));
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
    const QString standIn = privateRunFolder(QStringLiteral("%1/.Quillmere").arg(decided.size()));
    qWarning("The settings folder %s is not used, the settings are the defaults for this run (%s is not the "
             "user's own)",
             qUtf8Printable(folder), qUtf8Printable(why));
    decided.insert(home, standIn);
    return standIn;
}

QString privateRunFolder(const QString &name)
{
    static QMutex lock;
    QMutexLocker locker(&lock);
    static QTemporaryDir runFolders(QDir::tempPath() + QStringLiteral("/quillmere-settings-XXXXXX"));
    const QString folder = runFolders.path() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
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
