/*
 * Starts a dbus-daemon, reads the address it prints and puts that address into the environment
 * variable of the chosen bus kind. The address is stored only once it was read, so after a failed
 * start isRunning() is false and the environment is untouched. Connections made by connect() are
 * remembered by name, so that stop() can close them before it ends the daemon.
 */
#include "support/PrivateBus.h"

#include <QDBusError>
#include <QDebug>

namespace quill::test {

PrivateBus::PrivateBus(Kind kind)
    : m_variable(kind == Kind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS"),
      m_oldAddress(qgetenv(m_variable)), m_hadAddress(qEnvironmentVariableIsSet(m_variable))
{
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:path=%1/bus").arg(m_dir.path())});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        qWarning("Could not start dbus-daemon");
        return;
    }
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000)) {
            qWarning("dbus-daemon printed no address");
            return;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv(m_variable, m_address.toUtf8());
}

PrivateBus::~PrivateBus()
{
    stop();
    // A variable that was not set is unset again rather than left empty; m_hadAddress tells the
    // two apart, which qgetenv alone could not.
    m_hadAddress ? qputenv(m_variable, m_oldAddress) : qunsetenv(m_variable);
}

// The destructor calls this again after an explicit stop(); the second call finds no connections
// and no running daemon.
void PrivateBus::stop()
{
    for (const QString &name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_connections.clear();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(2000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }
}

QDBusConnection PrivateBus::connect()
{
    static int counter = 0;
    const QString name = QStringLiteral("quillmere-test-%1").arg(++counter);
    m_connections << name;
    QDBusConnection connection = QDBusConnection::connectToBus(m_address, name);
    if (!connection.isConnected())
        qWarning("Could not connect to the private bus: %s", qUtf8Printable(connection.lastError().message()));
    return connection;
}

} // namespace quill::test
