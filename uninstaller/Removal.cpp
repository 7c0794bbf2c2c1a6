#include "uninstaller/Removal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

// A folder that anyone but root and the remover can change under the
// removal: an entry renamed and a link put in its place there would lead the
// removal out of the tree.
bool othersCanWrite(const struct stat &info)
{
    const uid_t self = ::geteuid();
    if (info.st_uid != 0 && info.st_uid != self)
        return true;
    if (info.st_mode & S_IWOTH)
        return true;
    return (info.st_mode & S_IWGRP) && info.st_gid != 0 && info.st_gid != ::getegid();
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the folder `name` in `parent` without following a link; checks that
// no one else can write it. `shown` is its path for messages; `missing` says
// that nothing stands there.
int openFolder(int parent, const QByteArray &name, const QString &shown, QString *error, bool *missing = nullptr)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (missing)
            *missing = e == ENOENT;
        *error = e == ELOOP || e == ENOTDIR ? QStringLiteral("%1 is a symbolic link or no folder").arg(shown)
                                            : QStringLiteral("%1: %2").arg(shown, errnoText(e));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || othersCanWrite(info)) {
        ::close(fd);
        *error = QStringLiteral("%1 can be written by users other than root; nothing below it is removed").arg(shown);
        return -1;
    }
    return fd;
}

// How deep the removal descends: the installation's trees are shallow.
constexpr int kMaxTreeDepth = 128;

// Removes the folder `name` in `parent` with everything in it, through
// descriptors only: every entry is looked at without following it, a link
// is removed as a link, and a folder is entered only as the folder opened.
bool removeTree(int parent, const QByteArray &name, const QString &shown, int depth, QString *error)
{
    if (depth > kMaxTreeDepth) {
        *error = QStringLiteral("%1 nests too deep").arg(shown);
        return false;
    }
    Fd folder(openFolder(parent, name, shown, error));
    if (folder.fd < 0)
        return false;
    const int listed = ::dup(folder.fd);
    DIR *entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        *error = QStringLiteral("%1: %2").arg(shown, errnoText(errno));
        return false;
    }
    bool ok = true;
    while (dirent *entry = ::readdir(entries)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        const QString childShown = shown + QLatin1Char('/') + QFile::decodeName(child);
        struct stat info {};
        if (::fstatat(folder.fd, child.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            *error = QStringLiteral("%1: %2").arg(childShown, errnoText(errno));
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!removeTree(folder.fd, child, childShown, depth + 1, error)) {
                ok = false;
                break;
            }
        } else if (::unlinkat(folder.fd, child.constData(), 0) != 0 && errno != ENOENT) {
            *error = QStringLiteral("%1: %2").arg(childShown, errnoText(errno));
            ok = false;
            break;
        }
    }
    ::closedir(entries);
    if (!ok)
        return false;
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        *error = QStringLiteral("%1: %2").arg(shown, errnoText(errno));
        return false;
    }
    return true;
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
    // The root is the installation's own place (where this program lies);
    // below it nothing is followed and no path string is used again.
    const QString rootShown = root.isEmpty() ? QStringLiteral("/") : root;
    Fd folder(::open(QFile::encodeName(rootShown).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        *error = QStringLiteral("%1: %2").arg(rootShown, errnoText(errno));
        return false;
    }
    struct stat rootInfo {};
    if (::fstat(folder.fd, &rootInfo) != 0 || othersCanWrite(rootInfo)) {
        *error = QStringLiteral("%1 can be written by users other than root; nothing below it is removed").arg(rootShown);
        return false;
    }
    QString shown = root;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); ++i) {
        shown += QLatin1Char('/') + parts[i];
        bool missing = false;
        const int next = openFolder(folder.fd, QFile::encodeName(parts[i]), shown, error, &missing);
        if (next < 0)
            return missing;
        ::close(folder.fd);
        folder.fd = next;
    }
    const QByteArray last = QFile::encodeName(parts.last());
    shown += QLatin1Char('/') + parts.last();
    struct stat info {};
    if (::fstatat(folder.fd, last.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        *error = QStringLiteral("%1: %2").arg(shown, errnoText(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode))
        return removeTree(folder.fd, last, shown, 0, error);
    // A file or a link: the name goes, a link's target stays.
    if (::unlinkat(folder.fd, last.constData(), 0) != 0 && errno != ENOENT) {
        *error = QStringLiteral("%1: %2").arg(shown, errnoText(errno));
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
