#include "support/RealDesktop.h"

#include "support/Spin.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace quill::test {

namespace {

constexpr int kStartMs = 60000; // a loaded machine starts a shell slowly

QString compositorProgram(RealDesktop::Kind kind)
{
    return QStandardPaths::findExecutable(kind == RealDesktop::Kind::Gnome ? QStringLiteral("gnome-shell")
                                                                           : QStringLiteral("kwin_wayland"));
}

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

RealDesktop::RealDesktop(Kind kind, int monitors) : m_kind(kind), m_monitors(monitors)
{
    static int counter = 0;
    m_home = m_dir.filePath(QStringLiteral("home"));
    m_runtime = m_dir.filePath(QStringLiteral("run"));
    m_socket = QStringLiteral("quillmere-desktop-%1-%2").arg(::getpid()).arg(++counter);
    QDir().mkpath(m_home);
    QDir().mkpath(m_runtime);
    QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

RealDesktop::~RealDesktop()
{
    for (const QString &name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    for (auto &program : m_programs)
        end(*program);
    end(m_compositor);
    end(m_sessionBus);
    end(m_systemBus);
    for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
        if (it->second == QByteArray("\0", 1))
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

void RealDesktop::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate(); // by its own pid
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString RealDesktop::missing(Kind kind)
{
    QStringList gone;
    if (compositorProgram(kind).isEmpty())
        gone << (kind == Kind::Gnome ? QStringLiteral("gnome-shell") : QStringLiteral("kwin_wayland"));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        gone << QStringLiteral("dbus-daemon");
    if (kind == Kind::KWin && QStandardPaths::findExecutable(QStringLiteral("kscreen-doctor")).isEmpty())
        gone << QStringLiteral("kscreen-doctor");
    // The test's windows and kscreen-doctor are Qt's Wayland clients.
    if (!QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::PluginsPath)
                           + QStringLiteral("/platforms/libqwayland-generic.so")))
        gone << QStringLiteral("Qt's Wayland platform (qtwayland5)");
    return gone.join(QStringLiteral(", "));
}

bool RealDesktop::addGnomeExtension(const QString &folder, const QString &uuid)
{
    const QString target = m_home + QStringLiteral("/.local/share/gnome-shell/extensions/") + uuid;
    if (!copyFolder(folder, target))
        return false;
    m_extensions << uuid;
    return true;
}

bool RealDesktop::startBus(QProcess &daemon, const QString &socket, QString *address, QString *why)
{
    QProcessEnvironment env = environment(true);
    daemon.setProcessEnvironment(env); // what it activates runs in the session
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
    if (!daemon.waitForStarted(5000)) {
        *why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    while (!daemon.canReadLine()) {
        if (!daemon.waitForReadyRead(10000)) {
            *why = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
    }
    *address = QString::fromUtf8(daemon.readLine()).trimmed();
    return true;
}

QProcessEnvironment RealDesktop::environment(bool waylandClient) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), m_kind == Kind::Gnome ? QStringLiteral("GNOME") : QStringLiteral("KDE"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.remove(QStringLiteral("DISPLAY"));
    // The desktop's settings in a file of its home, without dconf's service.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    // No accessibility bus: nothing the test would have to end.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    if (!m_sessionAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    if (!m_systemAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), waylandClient ? QStringLiteral("wayland") : QStringLiteral("offscreen"));
    return env;
}

void RealDesktop::setProcessEnvironment()
{
    const QList<QPair<QByteArray, QByteArray>> values = {
        {"DBUS_SESSION_BUS_ADDRESS", m_sessionAddress.toUtf8()},
        {"WAYLAND_DISPLAY", (m_runtime + QLatin1Char('/') + m_socket).toUtf8()},
        {"XDG_RUNTIME_DIR", m_runtime.toUtf8()},
        {"XDG_SESSION_TYPE", "wayland"},
        {"XDG_CURRENT_DESKTOP", m_kind == Kind::Gnome ? "GNOME" : "KDE"},
        {"DISPLAY", QByteArray()},
    };
    for (const auto &v : values) {
        m_savedEnvironment.emplace_back(v.first, qEnvironmentVariableIsSet(v.first.constData())
                                                     ? qgetenv(v.first.constData())
                                                     : QByteArray("\0", 1));
        if (v.second.isEmpty())
            qunsetenv(v.first.constData());
        else
            qputenv(v.first.constData(), v.second);
    }
}

bool RealDesktop::start(QString *why)
{
    const QString gone = missing(m_kind);
    if (!gone.isEmpty()) {
        *why = gone + QStringLiteral(" not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    if (!m_extensions.isEmpty()) {
        QDir().mkpath(m_home + QStringLiteral("/.config/glib-2.0/settings"));
        QFile keyfile(m_home + QStringLiteral("/.config/glib-2.0/settings/keyfile"));
        if (!keyfile.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the desktop's settings");
            return false;
        }
        keyfile.write("[org/gnome/shell]\nenabled-extensions=['" + m_extensions.join(QStringLiteral("', '")).toUtf8()
                      + "']\n");
    }
    if (m_kind == Kind::Gnome
        && !startBus(m_systemBus, m_dir.filePath(QStringLiteral("system_bus")), &m_systemAddress, why))
        return false;
    if (!startBus(m_sessionBus, m_dir.filePath(QStringLiteral("session_bus")), &m_sessionAddress, why))
        return false;
    setProcessEnvironment();

    QString program = compositorProgram(m_kind);
    QStringList arguments;
    if (m_kind == Kind::Gnome) {
        arguments << QStringLiteral("--headless") << QStringLiteral("--wayland") << QStringLiteral("--no-x11");
        for (int i = 0; i < m_monitors; ++i)
            arguments << QStringLiteral("--virtual-monitor") << QStringLiteral("1280x800");
        arguments << QStringLiteral("--wayland-display") << m_socket;
    } else {
        // A copy carries no file capability, which a container would refuse.
        const QString copy = m_dir.filePath(QStringLiteral("kwin_wayland"));
        if (!QFile::copy(program, copy)) {
            *why = QStringLiteral("cannot copy kwin_wayland");
            return false;
        }
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        program = copy;
        arguments << QStringLiteral("--virtual") << QStringLiteral("--width") << QStringLiteral("1280")
                  << QStringLiteral("--height") << QStringLiteral("800") << QStringLiteral("--output-count")
                  << QString::number(m_monitors) << QStringLiteral("--socket") << m_socket
                  << QStringLiteral("--no-lockscreen") << QStringLiteral("--no-global-shortcuts");
    }
    QProcessEnvironment compositorEnvironment = environment(false);
    compositorEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM")); // KWin picks its own
    m_compositor.setProcessEnvironment(compositorEnvironment);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.start(program, arguments);
    if (!m_compositor.waitForStarted(10000)) {
        *why = program + QStringLiteral(" did not start");
        return false;
    }

    QDBusConnection bus = connect();
    const QStringList names = m_kind == Kind::Gnome
        ? QStringList{QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("org.gnome.Shell")}
        : QStringList{QStringLiteral("org.kde.KWin")};
    const bool up = spinUntil(
        [&] {
            if (m_compositor.state() == QProcess::NotRunning)
                return true;
            for (const QString &name : names) {
                if (!bus.interface()->isServiceRegistered(name).value())
                    return false;
            }
            return QFileInfo::exists(m_runtime + QLatin1Char('/') + m_socket);
        },
        kStartMs);
    if (!up || m_compositor.state() == QProcess::NotRunning) {
        *why = QStringLiteral("%1 did not come up: %2").arg(QFileInfo(program).fileName(), log().right(2000));
        return false;
    }
    return true;
}

QDBusConnection RealDesktop::connect()
{
    static int counter = 0;
    const QString name = QStringLiteral("quillmere-desktop-bus-%1").arg(++counter);
    m_connections << name;
    return QDBusConnection::connectToBus(m_sessionAddress, name);
}

QProcess *RealDesktop::startProgram(const QString &program, const QStringList &arguments, bool waylandClient)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(waylandClient));
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    m_programs.push_back(std::move(process));
    return m_programs.back().get();
}

QString RealDesktop::log() const
{
    return QString::fromUtf8(const_cast<QProcess &>(m_compositor).readAll());
}

} // namespace quill::test
