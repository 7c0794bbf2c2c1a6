/*
 * Puts a test's own datagram socket at /dev/log by covering /dev with a tmpfs. The constructor
 * first binds the needed nodes into a temporary folder, then mounts the tmpfs and binds them back
 * from there, and last creates the socket. lines() collects what has arrived, and the destructor
 * undoes the mounts in reverse.
 */
#include "support/SystemLogSocket.h"

#include "support/SmallFilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quill::test {

namespace {

const char *const kKept[] = {"null", "zero", "full", "random", "urandom", "tty", "pts", "shm"};

// A bind mount needs a target of the same kind: a folder for pts and shm, an empty file for the
// device nodes.
bool bindOnto(const QString &from, const QString &to)
{
    if (QFileInfo(from).isDir())
        QDir().mkpath(to);
    else
        QFile(to).open(QIODevice::WriteOnly);
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND | MS_REC,
                   nullptr)
        == 0;
}

} // namespace

SystemLogSocket::SystemLogSocket()
{
    // Checked before anything is mounted: root's fallback runs in the namespace it was started in,
    // where covering /dev would reach other programs.
    if (!mountsAreTheTestsOwn()) {
        m_error = QStringLiteral("/dev is changed only in a mount namespace of the test's own");
        return;
    }
    // The device nodes the programs use, kept aside before /dev is covered.
    for (const char *name : kKept) {
        const QString real = QStringLiteral("/dev/") + QLatin1String(name);
        // Only names that were really bound are remembered, so the later loops touch nothing else.
        if (QFileInfo::exists(real) && bindOnto(real, m_saved.filePath(QLatin1String(name))))
            m_savedNames << QLatin1String(name);
    }
    if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0) {
        m_error = QStringLiteral("mounting a tmpfs on /dev failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_devMounted = true;
    for (const QString &name : qAsConst(m_savedNames))
        bindOnto(m_saved.filePath(name), QStringLiteral("/dev/") + name);
    // Non-blocking, so that lines() ends when the queue is empty instead of waiting for another
    // message.
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        m_error = QStringLiteral("binding /dev/log failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (m_socket >= 0)
            ::close(m_socket);
        // Makes listening() answer false; /dev stays covered until the destructor runs.
        m_socket = -1;
        return;
    }
    ::chmod("/dev/log", 0666);
}

SystemLogSocket::~SystemLogSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_devMounted)
        ::umount2("/dev", MNT_DETACH);
    // Has to happen here: m_saved deletes its folder after this body, and with the binds still in
    // place that would reach through them into the real pts and shm.
    for (const QString &name : qAsConst(m_savedNames))
        ::umount2(QFile::encodeName(m_saved.filePath(name)).constData(), MNT_DETACH);
}

QStringList SystemLogSocket::lines()
{
    char message[4096];
    for (;;) {
        // Each recv takes one whole datagram and drops what goes past 4096 bytes. Without a socket
        // the loop ends at once, and what was read earlier stays in m_lines.
        const ssize_t n = m_socket >= 0 ? ::recv(m_socket, message, sizeof message, 0) : -1;
        if (n < 0)
            break;
        m_lines << QString::fromUtf8(message, int(n)).trimmed();
    }
    return m_lines;
}

} // namespace quill::test
