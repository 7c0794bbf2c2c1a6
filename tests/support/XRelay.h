#pragma once
// An X display of the test's own in front of a real X server: every client
// that connects to it is carried through to the server and back, until the
// server is to go at a request the test names. The first such request, on
// any connection, is not carried through: every connection closes then, and
// the display takes no more, as when the server ends while that client waits
// for its answer. So a test can have the server go while a program is in a
// given call, without a moment to hit.

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace quill::test {

class XRelay
{
public:
    // In front of the X server `serverDisplay` (":5").
    explicit XRelay(const QByteArray &serverDisplay);
    ~XRelay();
    XRelay(const XRelay &) = delete;
    XRelay &operator=(const XRelay &) = delete;

    // Takes a free display number and starts carrying; false when none was
    // free.
    bool start();
    // The relay's display (":N"), for DISPLAY.
    QByteArray display() const { return m_display; }

    // From now on, the first GetProperty request for the property of that
    // name ends the server; false when the server could not be asked for
    // the property's atom.
    bool goAtPropertyRequest(const char *property);
    // True once the server went so.
    bool gone() const { return m_gone.load(); }

private:
    struct Connection;
    void run();
    // Carries what the client sent, request by request; false once the
    // server is to go.
    bool carryRequests(Connection &c);
    void closeEverything();

    QByteArray m_serverDisplay, m_display, m_lockFile;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_gone{false};
    std::atomic<int64_t> m_atom{-1};
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace quill::test
