/*
 * Poses as an X server on a spare display number and copies bytes both ways between each client
 * and a fresh connection to the real server. One thread does all the carrying in a poll loop;
 * replies pass unread, but client bytes are cut into whole requests so that one can be recognised
 * and withheld. The owning thread speaks to it only through the atomics and a wake pipe, so the
 * sockets and the connection list need no lock. Call start() first, then goAtPropertyRequest()
 * once the clients may meet their end.
 */
#include "support/XRelay.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Last: Xlib's macros (None, Status, Bool) would rename what comes after.
#include <X11/Xlib.h>

namespace quill::test {

namespace {

// Display numbers far above those a server started with -displayfd takes.
constexpr int kFirstDisplay = 600, kLastDisplay = 699;
constexpr uint8_t kGetProperty = 20;

// The socket of display `number` in the abstract namespace, where X servers
// listen (and clients look first); `abstract` false: the one in /tmp.
sockaddr_un socketAddress(int number, bool abstract, socklen_t *length)
{
    // The zeroed structure supplies the leading null byte of an abstract name and the closing one
    // of a path. An abstract name is compared over its full length, so the length must count
    // exactly the bytes used: for display 600, the null and 19 characters after the family field.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    char *at = address.sun_path + (abstract ? 1 : 0);
    std::memcpy(at, path.constData(), size_t(path.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + size_t(path.size()));
    return address;
}

int connectToServer(int number)
{
    // Each attempt gets a new socket, the abstract name first and the path in /tmp second.
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        socklen_t length = 0;
        const sockaddr_un address = socketAddress(number, abstract, &length);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

bool writeAll(int fd, const char *data, size_t size)
{
    // A write may take only part of the data, so the rest is offered again until nothing is left;
    // an interrupted write is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Whether the process a display's lock file names has gone (a test killed
// by its time limit leaves its relay's lock), as X servers judge a lock.
bool lockHolderGone(const QByteArray &lock)
{
    QFile f(QString::fromLocal8Bit(lock));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const qint64 pid = f.readAll().trimmed().toLongLong(&number);
    // Only ESRCH proves the process gone. A process of another user gives EPERM and keeps its
    // lock, as does a file that cannot be read or holds no positive number.
    return number && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

size_t padded(size_t n)
{
    // Rounds up to a multiple of four, as the X protocol pads its fields: 5 becomes 8, and 8 stays
    // 8.
    return (n + 3) & ~size_t(3);
}

} // namespace

// One client and its own connection to the server. `pending` starts at the first byte of a request
// whenever carryRequests() looks at it; the byte order is settled by the client's setup message
// and holds for all its later requests.
struct XRelay::Connection
{
    int client = -1, server = -1;
    QByteArray pending; // from the client, not yet a whole request
    bool setUp = false;
    bool bigEndian = false;

    // Reads `size` bytes at `at` in the client's byte order, most significant first: bytes 01 02
    // give 258 from a big-endian client and 513 from a little-endian one. The caller makes sure
    // that many bytes are pending.
    uint32_t number(int at, int size) const
    {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            const uint32_t byte = uint8_t(pending[at + (bigEndian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }
};

XRelay::XRelay(const QByteArray &serverDisplay) : m_serverDisplay(serverDisplay) {}

XRelay::~XRelay()
{
    // The poll has no time limit, so the flag alone would not be seen; the byte in the pipe wakes
    // it. Joining comes before any closing because the thread uses these descriptors and the
    // connection list until it returns.
    if (m_thread.joinable()) {
        m_stop = true;
        const char byte = 1;
        ssize_t ignored = ::write(m_wake[1], &byte, 1);
        (void)ignored;
        m_thread.join();
    }
    closeEverything();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
    if (!m_lockFile.isEmpty())
        ::unlink(m_lockFile.constData());
}

bool XRelay::start()
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    for (int number = kFirstDisplay; number <= kLastDisplay && m_listener < 0; ++number) {
        // The lock file an X server takes for its number keeps servers away.
        const QByteArray lock = "/tmp/.X" + QByteArray::number(number) + "-lock";
        int lockFd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0 && lockHolderGone(lock)) {
            ::unlink(lock.constData());
            lockFd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        }
        if (lockFd < 0)
            continue;
        const QByteArray pid = QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n';
        ssize_t ignored = ::write(lockFd, pid.constData(), size_t(pid.size()));
        (void)ignored;
        ::close(lockFd);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = socketAddress(number, true, &length);
        // An X server may listen on the path in /tmp, which a bind in the abstract namespace would
        // not notice, so the path is checked as well. Whatever fails here, the lock is given back
        // before the next number is tried.
        if (fd >= 0 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 && ::listen(fd, 64) == 0) {
            m_listener = fd;
            m_lockFile = lock;
            m_display = ':' + QByteArray::number(number);
            break;
        }
        if (fd >= 0)
            ::close(fd);
        ::unlink(lock.constData());
    }
    if (m_listener < 0)
        return false;
    // Started last, since run() reads the listener without a lock.
    m_thread = std::thread([this] { run(); });
    return true;
}

bool XRelay::goAtPropertyRequest(const char *property)
{
    // Asked of the server itself: the atom is the same on every connection.
    ::Display *dpy = XOpenDisplay(m_serverDisplay.constData());
    if (!dpy)
        return false;
    const Atom atom = XInternAtom(dpy, property, False);
    XCloseDisplay(dpy);
    if (atom == None)
        return false;
    m_atom = int64_t(atom);
    return true;
}

void XRelay::run()
{
    bool ok = true;
    // Drops the colon, so ":5" gives 5. A display that is not a plain number after it, such as
    // ":5.0", leaves `ok` false, and each client is then closed as soon as it is accepted.
    const int server = m_serverDisplay.mid(1).toInt(&ok);
    while (!m_stop.load() && !m_gone.load()) {
        // Entry 0 is the wake pipe and entry 1 the listener; connection k has its client at 2 + 2k
        // and its server at 3 + 2k. The list is rebuilt each round to match m_connections.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto &c : m_connections) {
            fds.push_back({c->client, POLLIN, 0});
            fds.push_back({c->server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int toServer = client >= 0 && ok ? connectToServer(server) : -1;
            if (toServer >= 0) {
                auto c = std::make_unique<Connection>();
                c->client = client;
                c->server = toServer;
                m_connections.push_back(std::move(c));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        // What the poll saw belongs to the connections as they were.
        std::vector<Connection *> ended;
        // The bound comes from the polled entries, not from m_connections, since a client accepted
        // just now sits at the end without an entry. With six entries, i takes 0 and 2, for the
        // two older connections.
        for (size_t i = 0; i + 2 < fds.size() && !m_gone.load(); i += 2) {
            Connection &c = *m_connections[i / 2];
            char buffer[65536];
            if (fds[i + 2].revents) {
                const ssize_t n = ::read(c.client, buffer, sizeof buffer);
                if (n <= 0) {
                    ended.push_back(&c);
                    continue;
                }
                c.pending.append(buffer, int(n));
                if (!carryRequests(c)) {
                    m_gone = true;
                    break;
                }
            }
            if (fds[i + 3].revents) {
                const ssize_t n = ::read(c.server, buffer, sizeof buffer);
                if (n <= 0 || !writeAll(c.client, buffer, size_t(n)))
                    ended.push_back(&c);
            }
        }
        if (m_gone.load())
            break;
        // Removed only after the loop, because erasing earlier would shift the connections away
        // from their poll entries.
        for (Connection *e : ended) {
            for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
                if (it->get() == e) {
                    ::close(e->client);
                    ::close(e->server);
                    m_connections.erase(it);
                    break;
                }
            }
        }
    }
    if (m_gone.load())
        closeEverything();
}

// Sends on every whole request in `pending` and keeps an incomplete tail for the next read. True
// therefore also means that more bytes are awaited; false comes only from the chosen request,
// which stays unsent.
bool XRelay::carryRequests(Connection &c)
{
    for (;;) {
        int size = 0;
        if (!c.setUp) {
            // The setup: byte order, versions, then the authorization's name
            // and data, each padded.
            if (c.pending.size() < 12)
                return true;
            c.bigEndian = c.pending[0] == 'B';
            // An 18-byte name and 16 bytes of data make 12 + 20 + 16 = 48 bytes.
            size = int(12 + padded(c.number(6, 2)) + padded(c.number(8, 2)));
        } else {
            if (c.pending.size() < 4)
                return true;
            // Lengths count units of four bytes, header included: 6 means 24 bytes.
            size = int(c.number(2, 2)) * 4;
            if (size == 0) { // a big request's length follows
                if (c.pending.size() < 8)
                    return true;
                size = int(c.number(4, 4)) * 4;
            }
            // Guarantees that each pass takes something from `pending`, so a stated length of zero
            // cannot keep the loop in place.
            if (size < 4)
                size = 4;
        }
        if (c.pending.size() < size)
            return true;
        // The property's atom follows the four-byte header and the window, at byte 8. The setup
        // message is exempt, as its first byte is no opcode.
        const int64_t atom = m_atom.load();
        if (c.setUp && atom >= 0 && uint8_t(c.pending[0]) == kGetProperty && size >= 24
            && c.number(8, 4) == uint32_t(atom))
            return false;
        if (!writeAll(c.server, c.pending.constData(), size_t(size)))
            return true; // the server's side ends it
        c.pending.remove(0, size);
        c.setUp = true;
    }
}

// Runs on the relay's thread when the server goes, and again from the destructor after the join,
// so never on both at once. The cleared list and the -1 make a second call do nothing. The lock
// file stays until the destructor, which keeps the display number reserved.
void XRelay::closeEverything()
{
    for (const auto &c : m_connections) {
        ::close(c->client);
        ::close(c->server);
    }
    m_connections.clear();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

} // namespace quill::test
