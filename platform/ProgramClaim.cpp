#include "platform/ProgramClaim.h"

#include "platform/PrivateFolders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::platform {

ProgramClaim::ProgramClaim(const QString &path) : m_path(path) {}

ProgramClaim::~ProgramClaim()
{
    // Closing the file gives the record lock up.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProgramClaim::open()
{
    if (m_fd >= 0)
        return true;
    if (m_failed)
        return false;
    m_failed = true;
    if (m_path.isEmpty()) {
        qWarning("The claim of this program cannot be kept: the user has no private folder for it");
        return false;
    }
    // Never through a link, never blocking on something that is no file.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        qWarning("The claim %s cannot be opened: %s", qUtf8Printable(m_path), std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        qWarning("The claim %s is not a file of this user's: it is not used", qUtf8Printable(m_path));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_failed = false;
    return true;
}

ProgramClaim::State ProgramClaim::tryTake()
{
    if (m_held)
        return State::Held;
    if (!open())
        return State::Unavailable;
    // The holder may end between the two calls; then the claim is free and
    // taken on the next turn.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_SETLK, &lock) == 0) {
            m_held = true;
            m_holder = ::getpid();
            return State::Held;
        }
        if (errno != EACCES && errno != EAGAIN) {
            qWarning("The claim %s cannot be taken: %s", qUtf8Printable(m_path), std::strerror(errno));
            return State::Unavailable;
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_GETLK, &probe) != 0) {
            m_holder = 0;
            return State::HeldByOther;
        }
        if (probe.l_type != F_UNLCK) {
            m_holder = probe.l_pid > 0 ? probe.l_pid : 0;
            return State::HeldByOther;
        }
    }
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
    const QByteArray session = QCryptographicHash::hash(bus, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1/quillmere-%2-%3.lock").arg(folder, name, QString::fromLatin1(session));
}

} // namespace quill::platform
