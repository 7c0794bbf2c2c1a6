#pragma once
// A session bus of the test's own: a dbus-daemon on a socket in a temporary
// folder. While it lives, DBUS_SESSION_BUS_ADDRESS names it, for the test and
// for every program the test starts, so tests running side by side never see
// each other's programs or names. Made as a system bus (where a stand-in
// logind serves), DBUS_SYSTEM_BUS_ADDRESS names it instead and the session
// bus stays the test's: a program started then still meets the test's
// programs, and the test still finds it to end it.

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quill::test {

class PrivateBus
{
public:
    enum class Kind { Session, System };
    explicit PrivateBus(Kind kind = Kind::Session);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // A new connection of this process to the bus (each call a separate one).
    QDBusConnection connect();
    // Ends the bus as a session's end does; the address stays set.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    const char *m_variable;
    QByteArray m_oldAddress;
    bool m_hadAddress;
    QStringList m_connections;
};

} // namespace quill::test
