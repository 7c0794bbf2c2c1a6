/*
 * Grants one process at a time a claim, by way of a record lock on a file. tryTake() holds the
 * folder's lock for its whole run: openCurrent() makes m_fd the file that has the name now,
 * F_SETLK tries to lock it, and F_GETLK asks who is in the way. The Rightful callback then judges
 * that holder, and replaceFile() puts a fresh, unlocked file at the name when the holder is
 * refused. Held and failed are both lasting states of the object, while HeldByOther may be asked
 * again. The free functions at the end supply the path and the callback.
 */
#include "platform/ProgramClaim.h"

#include "platform/PrivateFolders.h"
#include "platform/Processes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::platform {

namespace {

// The claim folder's lock, held while it lives: replacing the file and
// taking the record lock are one step for every start of the session.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // Our starts hold it for a moment only; a program that keeps it
        // longer does not stop an opening.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Tried without blocking so that the wait has a limit: 200 tries with 10 ms between
            // them, about 2 seconds.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            ::usleep(10000);
        }
        qWarning("The folder %s stays locked by another program: the claim is looked at without its lock",
                 qUtf8Printable(folder));
    }
    ~FolderLock()
    {
        // Closing the folder gives its lock up.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, and with it the lock of the first.
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

QString linkTarget(const QByteArray &file)
{
    char target[4096];
    const ssize_t n = ::readlink(file.constData(), target, sizeof target - 1);
    // readlink() writes no terminating zero, so the length comes from n.
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QStringLiteral("?");
}

} // namespace

ProgramClaim::ProgramClaim(const QString &path, Rightful rightful) : m_path(path), m_rightful(std::move(rightful)) {}

// The file itself stays at its name; the next start opens it and locks it anew.
ProgramClaim::~ProgramClaim()
{
    // Closing the file gives the record lock up.
    if (m_fd >= 0)
        ::close(m_fd);
}

void ProgramClaim::failOnce(const QString &line)
{
    if (!m_failed)
        qWarning("%s", qUtf8Printable(line));
    // Lasting: from here on tryTake() answers Unavailable without touching the file.
    m_failed = true;
}

// Unlinking takes only the name away: the old holder keeps its lock on the old inode, which no
// longer counts, and the new inode starts with no lock. O_EXCL makes the open fail if something
// else has appeared at the name in between.
bool ProgramClaim::replaceFile(const char *why)
{
    const QByteArray file = QFile::encodeName(m_path);
    if (::unlink(file.constData()) != 0 && errno != ENOENT) {
        failOnce(QStringLiteral("The claim %1 (%2) cannot be replaced: %3")
                     .arg(m_path, QLatin1String(why), QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        failOnce(QStringLiteral("The claim %1 cannot be made: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

bool ProgramClaim::openCurrent()
{
    const QByteArray file = QFile::encodeName(m_path);
    struct stat atPath {};
    const bool present = ::lstat(file.constData(), &atPath) == 0;
    if (m_fd >= 0) {
        struct stat opened {};
        // Device and inode together identify the file; the number cannot be reused while m_fd
        // keeps the old inode alive.
        if (present && ::fstat(m_fd, &opened) == 0 && opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino)
            return true;
        // Another start took the claim over since: what counts is the lock
        // on the file that has the name now.
        ::close(m_fd);
        m_fd = -1;
    }
    if (present && S_ISLNK(atPath.st_mode)) {
        qWarning("The claim %s was a link (to %s): a file of its own takes its place", qUtf8Printable(m_path),
                 qUtf8Printable(linkTarget(file)));
        return replaceFile("a link");
    }
    // Never through a link, never blocking on something that is no file.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        failOnce(QStringLiteral("The claim %1 cannot be opened: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat info {};
    // Checked on the open descriptor, not on the name, so what is judged is what will be locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        failOnce(QStringLiteral("The claim %1 is not a file of this user's: it is not used").arg(m_path));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

ProgramClaim::State ProgramClaim::tryTake()
{
    if (m_held)
        return State::Held;
    // An empty path sets m_failed here and so leaves by the next check.
    if (m_path.isEmpty())
        failOnce(QStringLiteral("The claim of this program cannot be kept: the user has no private folder for it"));
    if (m_failed)
        return State::Unavailable;
    // Held until the return, over all turns of the loop.
    const FolderLock folder(QFileInfo(m_path).path());
    // The holder may end between the calls; then the claim is free and
    // taken on the next turn, as it is once a holder that may not hold it
    // has lost the file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!openCurrent())
            return State::Unavailable;
        // l_start and l_len stay zero, which locks the whole file, whatever its size.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_SETLK, &lock) == 0) {
            // Record locks belong to the process: closing any other descriptor of this file in
            // this process would drop the claim, so nothing else here may open and close it.
            m_held = true;
            m_holder = ::getpid();
            return State::Held;
        }
        // POSIX allows either error for a lock that another process holds.
        if (errno != EACCES && errno != EAGAIN) {
            failOnce(QStringLiteral("The claim %1 cannot be taken: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            return State::Unavailable;
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_GETLK, &probe) != 0) {
            m_holder = 0;
            return State::HeldByOther;
        }
        // F_GETLK reports F_UNLCK when nothing is in the way any more: the holder ended after
        // F_SETLK failed.
        if (probe.l_type == F_UNLCK)
            continue;
        m_holder = probe.l_pid > 0 ? probe.l_pid : 0;
        if (!m_rightful || m_rightful(m_holder))
            return State::HeldByOther;
        // With a refused holder on the first turn, the second finds m_fd already on the new file
        // and locks it.
        if (!replaceFile("held by a process that may not hold it"))
            return State::Unavailable;
    }
    // Three turns did not settle it, so no holder is named.
    m_holder = 0;
    return State::HeldByOther;
}

QString sessionClaimPath(const QString &name)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return QString();
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus.isEmpty())
        return QStringLiteral("%1/quillmere-%2.lock").arg(folder, name);
    // A bus address may hold slashes and be long; 12 hex digits of its hash fit a file name.
    // "launcher" gives quillmere-launcher-<12 digits>.lock, or quillmere-launcher.lock without a
    // bus. Programs that are to exclude each other must derive the same name.
    const QByteArray session = QCryptographicHash::hash(bus, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1/quillmere-%2-%3.lock").arg(folder, name, QString::fromLatin1(session));
}

bool runsOwnExecutable(qint64 pid)
{
    Processes &procs = processes();
    if (pid <= 0)
        return false;
    const QString executable = procs.executablePath(pid);
    // Without the check for empty, two paths that cannot be read would count as equal.
    return !executable.isEmpty() && executable == procs.executablePath(procs.selfPid());
}

ProgramClaim::Rightful runsThisProgram(const QString &program, const QString &path)
{
    // Captured by value, since the claim keeps the callback beyond this call. A pid of 0 is
    // refused too, and logged as an unknown program.
    return [program, path](qint64 pid) {
        if (runsOwnExecutable(pid))
            return true;
        const QString executable = pid > 0 ? processes().executablePath(pid) : QString();
        qWarning("The %s's claim %s is held by process %lld (%s), which is not this %s: this one takes the claim "
                 "over with a file of its own",
                 qUtf8Printable(program), qUtf8Printable(path), pid,
                 executable.isEmpty() ? "an unknown program" : qUtf8Printable(executable), qUtf8Printable(program));
        return false;
    };
}

} // namespace quill::platform
