#pragma once
// A system log of a test's own: a datagram socket at /dev/log, where the
// programs' syslog lines go, in a test that runs in a mount namespace of its
// own (QUILL_RUN_WITH_OWN_MOUNTS). /dev is a tmpfs while it lives, with the
// real null, zero, full, random, urandom, tty, pts and shm put back.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quill::test {

class SystemLogSocket
{
public:
    SystemLogSocket();
    ~SystemLogSocket();
    SystemLogSocket(const SystemLogSocket &) = delete;
    SystemLogSocket &operator=(const SystemLogSocket &) = delete;

    bool listening() const { return m_socket >= 0; }
    QString error() const { return m_error; }
    // Every message that arrived so far, one entry each.
    QStringList lines();

private:
    QTemporaryDir m_saved;
    QStringList m_savedNames;
    QStringList m_lines;
    QString m_error;
    bool m_devMounted = false;
    int m_socket = -1;
};

} // namespace quill::test
