#include "platform/PrivateFolders.h"

#include "platform/LogCategories.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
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

// What a chain of links is walked to: a settings file, or the settings
// folder itself.
enum class LinkEnd { File, Folder };

// The walk of followOwnLink from the link at `start` (lstat'ed as a link) to
// a file or a folder: the end's path without links, or empty with the reason
// in `why`.
QByteArray walkOwnLink(const QByteArray &start, LinkEnd end, QString &why)
{
    // Every folder on the way is checked, from "/": a folder someone else
    // may change could be swapped for a link to anywhere, the user's own
    // folders included, between two saves.
    FolderWalk walk;
    if (!walk.restart(why))
        return QByteArray();
    const auto refuse = [&why](const QString &reason) {
        why = reason;
        return QByteArray();
    };
    QList<QByteArray> names =
        (start.startsWith('/') ? start : QFile::encodeName(QDir::currentPath()) + '/' + start).split('/');
    // The end as a folder, the one the walk stands in: a folder of the
    // user's own, as a settings folder that is no link must be.
    const auto endInFolder = [&]() {
        const QByteArray folder = walk.folderPath();
        if (!(why = notOwn(walk.info(), true)).isEmpty())
            return refuse(QStringLiteral("it leads to %1, %2").arg(QFile::decodeName(folder), why));
        // Every file kept below it would be named by a path the system does
        // not open: nothing could be read or saved there.
        if (folder.size() + kRoomBelowSettingsFolder >= PATH_MAX)
            return refuse(QStringLiteral("it leads to a folder whose path of %1 bytes leaves the files in it "
                                         "over the system's limit of %2 bytes")
                              .arg(folder.size())
                              .arg(PATH_MAX));
        return folder;
    };
    int links = 0;
    struct stat info {};
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        const bool last = names.isEmpty();
        if (name.isEmpty() || name == "." || name == "..") {
            if (name == "..")
                walk.leave();
            if (!last)
                continue;
            if (end == LinkEnd::Folder)
                return endInFolder();
            return refuse(QStringLiteral("it leads to %1, which names no file").arg(QFile::decodeName(walk.pathOf(name))));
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
                return QByteArray();
            names = target.split('/') + names;
            continue;
        }
        if (!last) {
            if (!stands)
                return refuse(QStringLiteral("it leads through %1, which is missing").arg(shown));
            if (!walk.enter(name, why))
                return QByteArray();
            continue;
        }
        if (end == LinkEnd::Folder) {
            if (!stands || !S_ISDIR(info.st_mode))
                return refuse(QStringLiteral("it leads to %1, which is %2")
                                  .arg(shown, stands ? QStringLiteral("no folder") : QStringLiteral("missing")));
            if (!walk.enter(name, why))
                return QByteArray();
            return endInFolder();
        }
        // The end: a file of the user's own, or none yet, where only the user
        // can put one.
        if (stands && !S_ISREG(info.st_mode))
            return refuse(QStringLiteral("it leads to %1, which is no regular file").arg(shown));
        if (stands && !(why = notOwn(info, false)).isEmpty())
            return refuse(QStringLiteral("it leads to %1, %2").arg(shown, why));
        if (!(why = notOwn(walk.info(), true)).isEmpty())
            return refuse(QStringLiteral("it leads into %1: %2").arg(QFile::decodeName(walk.folderPath()), why));
        // A path the system does not open: every read and write by it
        // would fail.
        const QByteArray file = walk.pathOf(name);
        if (file.size() >= PATH_MAX)
            return refuse(QStringLiteral("it leads to a path of %1 bytes, over the system's limit of %2 bytes")
                              .arg(file.size())
                              .arg(PATH_MAX));
        // No one else can change a folder on this path: the file read and
        // written by this name later is the one checked here.
        return file;
    }
    return refuse(QStringLiteral("it names no file"));
}

} // namespace

QString followOwnLink(const QString &path)
{
    const QByteArray start = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(start.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    QString why;
    const QByteArray end = walkOwnLink(start, LinkEnd::File, why);
    if (!end.isEmpty())
        return QFile::decodeName(end);
    // A settings file is opened at every change: a link refused for the same
    // reason as before is not named again.
    static QMutex lock;
    static QHash<QString, QString> refused; // path -> why
    QMutexLocker locker(&lock);
    if (refused.value(path) != why) {
        refused.insert(path, why);
        qWarning("%s: the link there is not followed: %s", start.constData(), qUtf8Printable(why));
    }
    return path;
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

namespace {

// What settingsFolderIn decided for a home folder.
struct SettingsDecision
{
    QString folder;
    bool linkRefused = false;
};

QMutex g_settingsLock;
QHash<QString, SettingsDecision> g_settingsDecided; // home -> the decision

} // namespace

QString settingsFolderIn(const QString &home)
{
    const QString folder = home + QStringLiteral("/.Quillmere");
    QMutexLocker locker(&g_settingsLock);
    const auto known = g_settingsDecided.constFind(home);
    if (known != g_settingsDecided.constEnd())
        return known.value().folder;
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    const bool stands = ::lstat(name.constData(), &info) == 0;
    // Missing: its programs make it, and the next start looks again. No
    // folder at all (a file in the way): they fail to make it, as before.
    if (!stands && errno == ENOENT)
        return folder;
    QString why;
    QString used = folder;
    bool linkRefused = false;
    if (stands && S_ISLNK(info.st_mode)) {
        // Whoever may change a link on the way chooses where the settings
        // are read and written: walked as a settings file's link is.
        const QByteArray end = walkOwnLink(name, LinkEnd::Folder, why);
        linkRefused = end.isEmpty();
        if (linkRefused)
            why = QStringLiteral("its link is not followed: ") + why;
        else
            used = QFile::decodeName(end);
    } else if (::stat(name.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        return folder;
    }
    if (!linkRefused) {
        if (isOwnFolder(used, &why)) {
            int checked = 0;
            why = foreignEntry(QFile::encodeName(used), 2, checked);
            if (why.isEmpty()) {
                g_settingsDecided.insert(home, {used, false});
                return used;
            }
        } else {
            why = used + QStringLiteral(": ") + why;
        }
        why += QStringLiteral(" is not the user's own");
    }
    // A stand-in of this run only: what is in the refused folder, and where
    // a refused link leads, stays as it is, for its owner to mend.
    const QString standIn = privateRunFolder(QStringLiteral("%1/.Quillmere").arg(g_settingsDecided.size()));
    qWarning("The settings folder %s is not used, the settings are the defaults for this run (%s)",
             qUtf8Printable(folder), qUtf8Printable(why));
    g_settingsDecided.insert(home, {standIn, linkRefused});
    return standIn;
}

bool settingsFolderLinkRefused(const QString &home)
{
    settingsFolderIn(home);
    QMutexLocker locker(&g_settingsLock);
    return g_settingsDecided.value(home).linkRefused;
}

namespace {

constexpr char kRunFolderPrefix[] = "quillmere-settings-";
// mkdtemp's and QTemporaryDir's six characters after it.
constexpr int kRunFolderNameSize = sizeof kRunFolderPrefix - 1 + 6;

// Deeper than the programs ever nest their stand-ins; a folder below this is
// left.
constexpr int kMaxRunFolderDepth = 16;

// Removes all that is in the folder open at `fd`, through descriptors: a
// link goes as a link, and a folder is entered only as the folder opened.
// False, with one log line, when something stays.
bool emptyFolder(int fd, const QByteArray &shown, int depth)
{
    const int listed = ::dup(fd);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        qWarning("%s cannot be emptied: %s", shown.constData(), std::strerror(errno));
        return false;
    }
    bool emptied = true;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = shown + '/' + name;
        struct stat info {};
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int inner = depth < kMaxRunFolderDepth
                ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1;
            if (inner >= 0) {
                emptied = emptyFolder(inner, path, depth + 1) && emptied;
                ::close(inner);
            }
        }
        if (::unlinkat(fd, name.constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            qWarning("%s cannot be removed: %s", path.constData(), std::strerror(errno));
            emptied = false;
        }
    }
    ::closedir(dir);
    return emptied;
}

// Whether the folder open at `fd` is still the one at `path`.
bool standsAt(int fd, const QByteArray &path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// This program's run folder, made at the first need and locked while the
// program runs: a start that looks for stale ones passes a locked one by.
class RunFolder
{
public:
    ~RunFolder() { remove(); }

    // Empty, with one log line, when none can be made.
    QByteArray path()
    {
        if (m_fd >= 0 || m_failed)
            return m_path;
        const QByteArray pattern = QFile::encodeName(QDir::tempPath()) + '/' + kRunFolderPrefix + "XXXXXX";
        // A start that looks for stale folders may take the lock of one just
        // made, before its maker does, and remove it: then another is made.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QByteArray made = pattern;
            if (!::mkdtemp(made.data())) {
                qWarning("A private folder for this run cannot be made in %s: %s", qUtf8Printable(QDir::tempPath()),
                         std::strerror(errno));
                break;
            }
            const int fd = ::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const int error = errno;
            if (locked && standsAt(fd, made)) {
                m_fd = fd;
                m_path = made;
                return m_path;
            }
            if (fd >= 0)
                ::close(fd);
            if (!locked && error != EWOULDBLOCK) {
                qWarning("A private folder for this run cannot be kept in %s: %s", qUtf8Printable(QDir::tempPath()),
                         std::strerror(error));
                ::rmdir(made.constData());
                break;
            }
        }
        m_failed = true;
        return m_path;
    }

    void remove()
    {
        if (m_fd < 0)
            return;
        if (emptyFolder(m_fd, m_path, 0) && ::rmdir(m_path.constData()) != 0)
            qWarning("%s cannot be removed: %s", m_path.constData(), std::strerror(errno));
        // Closing it gives its lock up.
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_failed = false;
};

QMutex g_runFolderLock;

RunFolder &runFolder()
{
    static RunFolder folder;
    return folder;
}

} // namespace

QString privateRunFolder(const QString &name)
{
    QMutexLocker locker(&g_runFolderLock);
    const QString folder = QFile::decodeName(runFolder().path()) + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

void removePrivateRunFolder()
{
    QMutexLocker locker(&g_runFolderLock);
    runFolder().remove();
}

void removeStaleRunFolders()
{
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    const int tempFd = ::open(temp.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = tempFd >= 0 ? ::fdopendir(tempFd) : nullptr;
    if (!dir) {
        if (tempFd >= 0)
            ::close(tempFd);
        return;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(kRunFolderPrefix) || name.size() != kRunFolderNameSize)
            continue;
        const int fd = ::openat(tempFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        const QByteArray path = temp + '/' + name;
        // The lock of a folder a program still runs with is held, this
        // program's own too.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && emptyFolder(fd, path, 0)) {
            if (::unlinkat(tempFd, name.constData(), AT_REMOVEDIR) == 0)
                qCDebug(lcPlatform, "%s, left by a program that ended without removing it, is removed",
                        path.constData());
            else
                qWarning("%s cannot be removed: %s", path.constData(), std::strerror(errno));
        }
        ::close(fd);
    }
    ::closedir(dir);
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
