/*
 * Brings up a private desktop for a test, a headless GNOME Shell or KWin or an Xephyr or Xvfb
 * server, and points the test process's environment at it. start() checks what is installed, makes
 * sure of the process-wide session (reaper and session bus), then starts the system bus where
 * needed, the compositor and, if wanted, XWayland. The processes started here join the reaper's
 * process group, so they end even when the test process dies. The destructor ends this desktop's
 * processes and restores the environment, while the session stays for the next desktop.
 */
#include "support/RealDesktop.h"

#include "support/Spin.h"
#include "support/ThreadState.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace quill::test {

namespace {

constexpr int kStartMs = 60000; // a loaded machine starts a shell slowly
constexpr int kEndMs = 5000;

// Looks the program up in PATH; an empty string means it is not installed, which missing() turns
// into a name for the message.
QString compositorProgram(RealDesktop::Kind kind)
{
    switch (kind) {
    case RealDesktop::Kind::Gnome: return QStandardPaths::findExecutable(QStringLiteral("gnome-shell"));
    case RealDesktop::Kind::KWin: return QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    case RealDesktop::Kind::X11: return QStandardPaths::findExecutable(QStringLiteral("Xephyr"));
    case RealDesktop::Kind::Xvfb: return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    }
    return QString();
}

bool isWayland(RealDesktop::Kind kind)
{
    return kind == RealDesktop::Kind::Gnome || kind == RealDesktop::Kind::KWin;
}

// The size of the X11 desktop's panel: Xephyr turns its output only into the
// sizes it lists (none beyond 1600x1200) and its own, so the panel stands
// upright as 800x1280 and turns to 1280x800.
constexpr int kPanelWidth = 800, kPanelHeight = 1280;

// Copies a folder with its subfolders and stops at the first failure, leaving what was copied so
// far. Hidden entries are not listed and so not copied, and QFile::copy does not overwrite, so a
// target that already holds the files makes it fail.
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

// A process of the tests' desktops: it joins the reaper's process group
// before it runs its program (group 0: a group of its own, the reaper's).
class GroupedProcess final : public QProcess
{
public:
    explicit GroupedProcess(pid_t group) : m_group(group) {}

protected:
    // Runs in the child between fork and exec, so that whatever the program starts inherits the
    // group. With group 0 the child's own pid becomes the group's id.
    void setupChildProcess() override { ::setpgid(0, m_group); }

private:
    pid_t m_group;
};

// Asks with SIGTERM first, then kills; each step waits at most kEndMs, so a stuck process holds
// the test up for ten seconds at most.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate(); // by its own pid
    if (!process.waitForFinished(kEndMs)) {
        process.kill();
        process.waitForFinished(kEndMs);
    }
}

// Starts a bus daemon on `socket` and reads its address.
bool startBus(QProcess &daemon, const QProcessEnvironment &environment, const QString &socket, QString *address,
              QString *why)
{
    daemon.setProcessEnvironment(environment); // what it starts runs in the session
    // Standard output must carry the address alone; a warning from standard error would otherwise
    // be read as the address.
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + socket});
    if (!daemon.waitForStarted(5000)) {
        *why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    // The limit is for each wait, not for the whole loop: output that has no line end yet starts a
    // new ten seconds.
    while (!daemon.canReadLine()) {
        if (!daemon.waitForReadyRead(10000)) {
            *why = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
    }
    *address = QString::fromUtf8(daemon.readLine()).trimmed();
    return true;
}

// The display an X server started with "-displayfd 1" took: it prints the
// number once it takes clients. Empty when it ended or said nothing in time.
QString displayOf(QProcess &server)
{
    QByteArray number;
    spinUntil(
        [&] {
            // The number may come in several reads and is whole only with its line end, so a "1"
            // is not taken for the start of "12". With the line end, 12 becomes ":12".
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() == QProcess::NotRunning;
        },
        kStartMs);
    return number.contains('\n') ? QLatin1Char(':') + QString::fromLatin1(number.trimmed()) : QString();
}

// The test process's session: the reaper, leader of the process group of
// everything its desktops start, and the session bus they share. Started at
// first use and never ended from here: once this process is gone, however it
// goes, the reaper's standard input ends, and it ends the group and removes
// the session's folder.
class ProcessSession
{
public:
    static ProcessSession *get(QString *why)
    {
        static QString failure;
        // A failure is kept: later desktops get the same reason at once and no second start is
        // tried.
        if (!s_session && failure.isEmpty()) {
            auto started = new ProcessSession;
            if (started->start(&failure))
                s_session = started;
            else
                delete started; // what it started ends with its objects
        }
        if (!s_session)
            *why = failure;
        return s_session;
    }

    // The session when one was started; null otherwise (nothing is started).
    static ProcessSession *existing() { return s_session; }

    // Made in the session's group, so the reaper ends it with the rest. The caller owns it and
    // starts it.
    std::unique_ptr<QProcess> process() const { return std::make_unique<GroupedProcess>(m_group); }
    pid_t group() const { return m_group; }
    QString busAddress() const { return m_busAddress; }

private:
    // The reaper must run before the bus, because its pid is the group that process() gives to
    // everything made after it.
    bool start(QString *why)
    {
        m_dir.setAutoRemove(false); // the reaper removes it, after the last process
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        // The shell ignores TERM, since the signal to its own group reaches it too and it has work
        // left. read returns when the write end of its input closes. The group then has a second
        // to end, the folder goes, and the last KILL takes whatever remains, the reaper included.
        const char *script = "trap '' TERM INT HUP\n"
                             "read -r _\n"
                             "kill -TERM -$$ 2>/dev/null\n"
                             "sleep 1\n"
                             "rm -rf -- \"$1\"\n"
                             "kill -KILL -$$\n";
        // After -c and the script come $0, a name for the process, and $1, the folder to remove.
        m_reaper.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QLatin1String(script), QStringLiteral("quillmere-desktop-reaper"), m_dir.path()});
        if (!m_reaper.waitForStarted(5000)) {
            *why = QStringLiteral("the reaper did not start");
            // With no reaper to do it, the folder goes back to being removed by its own object.
            m_dir.setAutoRemove(true);
            return false;
        }
        m_group = pid_t(m_reaper.processId());
        m_bus = process();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Services started by this bus must not find the desktop the tests were started from.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QLatin1String(name));
        return startBus(*m_bus, env, m_dir.filePath(QStringLiteral("bus")), &m_busAddress, why);
    }

    ProcessSession() = default;
    // Runs only for a session whose start failed. Closing the reaper's input sets it going; the
    // wait leaves it time for its one-second pause.
    ~ProcessSession()
    {
        if (m_bus)
            end(*m_bus);
        m_reaper.closeWriteChannel();
        m_reaper.waitForFinished(5000);
    }

    static inline ProcessSession *s_session = nullptr;
    QTemporaryDir m_dir;
    GroupedProcess m_reaper{0};
    pid_t m_group = 0;
    std::unique_ptr<QProcess> m_bus;
    QString m_busAddress;
};

} // namespace

RealDesktop::RealDesktop(Kind kind, int monitors) : m_kind(kind), m_monitors(monitors)
{
    static int counter = 0;
    m_home = m_dir.filePath(QStringLiteral("home"));
    m_runtime = m_dir.filePath(QStringLiteral("run"));
    // Process id and counter keep the name apart from that of other desktops and test programs:
    // the second desktop of process 4321 gets quillmere-desktop-4321-2.
    m_socket = QStringLiteral("quillmere-desktop-%1-%2").arg(::getpid()).arg(++counter);
    QDir().mkpath(m_home);
    QDir().mkpath(m_runtime);
    // XDG_RUNTIME_DIR has to be a folder that its owner alone can enter.
    QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Each thing ends before what it depends on: bus connections, the programs, the compositor they
// draw on, the server that shows Xephyr's window, the system bus, and then the clients still on
// the shared bus. The environment is put back last.
RealDesktop::~RealDesktop()
{
    for (const QString &name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    for (auto &program : m_programs)
        end(*program);
    if (m_compositor)
        end(*m_compositor);
    if (m_panelServer)
        end(*m_panelServer);
    if (m_systemBus)
        end(*m_systemBus);
    endSessionClients();
    for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
        // A lone zero byte stands for a variable that was not set; no real value can hold one, so
        // it cannot be confused with an empty variable.
        if (it->second == QByteArray("\0", 1))
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

// Finds leftovers by asking the shared bus for the pid behind each connection, so only processes
// still connected to it are reached. The bus itself stays, since the next desktop uses it.
void RealDesktop::endSessionClients()
{
    ProcessSession *session = ProcessSession::existing();
    if (!session || !m_compositor)
        return; // this desktop never ran
    // Services the bus started for the session (and anything else of it
    // still there) are the desktop's: none may serve the next one.
    const QString name = QStringLiteral("quillmere-desktop-end");
    QList<qint64> pids;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(session->busAddress(), name);
        const QStringList names = bus.interface()->registeredServiceNames().value();
        for (const QString &n : names) {
            // Every connection has a unique name starting with a colon, so these names also cover
            // clients that own no well-known name.
            if (!n.startsWith(QLatin1Char(':')))
                continue;
            const qint64 pid = bus.interface()->servicePid(n).value();
            // The test process may have connections of its own here and must not signal itself; a
            // process with several connections is listed once.
            if (pid > 0 && pid != ::getpid() && !pids.contains(pid))
                pids << pid;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    const auto allGone = [&] { return std::all_of(pids.begin(), pids.end(), processGone); };
    if (!spinUntil(allGone, kEndMs)) {
        for (qint64 pid : pids) {
            if (!processGone(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
        spinUntil(allGone, kEndMs);
    }
}

// Joins the names of what the kind needs and lacks, such as "kwin_wayland, kscreen-doctor"; an
// empty string means start() can go on.
QString RealDesktop::missing(Kind kind)
{
    QStringList gone;
    if (compositorProgram(kind).isEmpty()) {
        gone << (kind == Kind::Gnome  ? QStringLiteral("gnome-shell")
                 : kind == Kind::KWin ? QStringLiteral("kwin_wayland")
                 : kind == Kind::X11  ? QStringLiteral("Xephyr")
                                      : QStringLiteral("Xvfb"));
    }
    // Xephyr's window goes on an Xvfb.
    if (kind == Kind::X11 && QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        gone << QStringLiteral("Xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        gone << QStringLiteral("dbus-daemon");
    if (!isWayland(kind))
        return gone.join(QStringLiteral(", "));
    if (kind == Kind::KWin && QStandardPaths::findExecutable(QStringLiteral("kscreen-doctor")).isEmpty())
        gone << QStringLiteral("kscreen-doctor");
    // The test's windows and kscreen-doctor are Qt's Wayland clients.
    if (!QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::PluginsPath)
                           + QStringLiteral("/platforms/libqwayland-generic.so")))
        gone << QStringLiteral("Qt's Wayland platform (qtwayland5)");
    return gone.join(QStringLiteral(", "));
}

// Has to come before start(), which writes the list of enabled extensions before it starts the
// shell. The uuid is remembered only when the copy is complete.
bool RealDesktop::addGnomeExtension(const QString &folder, const QString &uuid)
{
    const QString target = m_home + QStringLiteral("/.local/share/gnome-shell/extensions/") + uuid;
    if (!copyFolder(folder, target))
        return false;
    m_extensions << uuid;
    return true;
}

// Needs the session, which start() has made by then. Once the address is filled in, environment()
// passes it on.
bool RealDesktop::startSystemBus(QString *why)
{
    m_systemBus = ProcessSession::existing()->process();
    return startBus(*m_systemBus, environment(true), m_dir.filePath(QStringLiteral("system_bus")), &m_systemAddress, why);
}

// Builds the environment from the desktop's present state: DISPLAY and XAUTHORITY appear only once
// they are known, so a result taken before the X server is up lacks them. `waylandClient` decides
// only the Qt platform, wayland or offscreen.
QProcessEnvironment RealDesktop::environment(bool waylandClient) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    if (!isWayland(m_kind)) {
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    } else {
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"),
                   m_kind == Kind::Gnome ? QStringLiteral("GNOME") : QStringLiteral("KDE"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    }
    // Removed first, so that the display of the surrounding session does not show through while
    // this desktop has none.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    if (!m_x11Display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_x11Display);
    if (!m_xauthority.isEmpty())
        env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    // The desktop's settings in a file of its home, without dconf's service.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    // No accessibility bus: nothing the test would have to end.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
    if (ProcessSession *session = ProcessSession::existing())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session->busAddress());
    if (!m_systemAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), waylandClient ? QStringLiteral("wayland") : QStringLiteral("offscreen"));
    return env;
}

// start() calls this before the compositor, for services the bus launches early, and again once an
// X display is known. A value that is empty for this kind of desktop unsets the variable.
void RealDesktop::setProcessEnvironment()
{
    const QByteArray bus = ProcessSession::existing()->busAddress().toUtf8();
    const bool wayland = isWayland(m_kind);
    // WAYLAND_DISPLAY is a full path here, where environment() gives the bare socket name, to be
    // looked up in XDG_RUNTIME_DIR; Wayland clients take both.
    const QList<QPair<QByteArray, QByteArray>> values = {
        {"DBUS_SESSION_BUS_ADDRESS", bus},
        {"WAYLAND_DISPLAY", wayland ? (m_runtime + QLatin1Char('/') + m_socket).toUtf8() : QByteArray()},
        {"XDG_RUNTIME_DIR", m_runtime.toUtf8()},
        {"XDG_SESSION_TYPE", wayland ? "wayland" : "x11"},
        {"XDG_CURRENT_DESKTOP", m_kind == Kind::Gnome ? "GNOME" : m_kind == Kind::KWin ? "KDE" : ""},
        {"DISPLAY", m_x11Display.toUtf8()},
        {"XAUTHORITY", m_xauthority.toUtf8()},
    };
    for (const auto &v : values) {
        // What the process had before the first desktop set anything.
        const bool saved = std::any_of(m_savedEnvironment.begin(), m_savedEnvironment.end(),
                                       [&](const auto &s) { return s.first == v.first; });
        // The second call must not save what the first one set, or the destructor would restore
        // the desktop's own values.
        if (!saved)
            m_savedEnvironment.emplace_back(v.first, qEnvironmentVariableIsSet(v.first.constData())
                                                         ? qgetenv(v.first.constData())
                                                         : QByteArray("\0", 1));
        if (v.second.isEmpty())
            qunsetenv(v.first.constData());
        else
            qputenv(v.first.constData(), v.second);
    }
    // What the bus starts for the session runs in it too.
    QMap<QString, QString> activation;
    const QProcessEnvironment env = environment(true);
    for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY",
                             "DBUS_SYSTEM_BUS_ADDRESS", "GSETTINGS_BACKEND", "NO_AT_BRIDGE"}) {
        // Names without a value are left out, as the bus call below can set variables but not
        // remove them.
        if (env.contains(QLatin1String(name)))
            activation.insert(QLatin1String(name), env.value(QLatin1String(name)));
    }
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("UpdateActivationEnvironment"));
    // QtDBus can send the map only after its type is registered; the static does it once for the
    // process.
    static const int registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    update << QVariant::fromValue(activation);
    connect().call(update, QDBus::Block, 5000);
}

// Starts the program for the kind and returns true only when it is usable. The X servers are ready
// when they print a display; the Wayland compositors when their bus names, their socket and, for
// KWin, the scripting object are there.
bool RealDesktop::startCompositor(QString *why)
{
    QString program = compositorProgram(m_kind);
    QStringList arguments;
    switch (m_kind) {
    case Kind::Gnome:
        arguments << QStringLiteral("--headless") << QStringLiteral("--wayland");
        if (!m_xwayland)
            arguments << QStringLiteral("--no-x11");
        for (int i = 0; i < m_monitors; ++i)
            arguments << QStringLiteral("--virtual-monitor") << QStringLiteral("1280x800");
        arguments << QStringLiteral("--wayland-display") << m_socket;
        break;
    case Kind::KWin: {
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
        if (m_xwayland)
            arguments << QStringLiteral("--xwayland");
        break;
    }
    case Kind::X11:
        if (m_monitors != 1) {
            *why = QStringLiteral("Xephyr turns one output");
            return false;
        }
        if (!startPanel(why))
            return false;
        // -displayfd: the server takes a free display and says which once it
        // takes clients; -noreset keeps what a test sets on it (an EDID), and
        // spares Xephyr 21.1 its crash at a reset after a turn.
        arguments << QStringLiteral("-displayfd") << QStringLiteral("1") << QStringLiteral("-screen")
                  << QStringLiteral("%1x%2").arg(kPanelWidth).arg(kPanelHeight) << QStringLiteral("-sw-cursor")
                  << QStringLiteral("-nolisten") << QStringLiteral("tcp") << QStringLiteral("-noreset");
        break;
    case Kind::Xvfb:
        if (m_monitors != 1) {
            *why = QStringLiteral("Xvfb gives one output");
            return false;
        }
        arguments << QStringLiteral("-displayfd") << QStringLiteral("1") << QStringLiteral("-screen") << QStringLiteral("0")
                  << QStringLiteral("1280x800x24") << QStringLiteral("-nolisten") << QStringLiteral("tcp")
                  << QStringLiteral("-noreset");
        break;
    }
    m_compositor = ProcessSession::existing()->process();
    QProcessEnvironment compositorEnvironment = environment(false);
    compositorEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM")); // KWin picks its own
    if (m_kind == Kind::X11)
        compositorEnvironment.insert(QStringLiteral("DISPLAY"), m_panelDisplay); // where its window goes
    m_compositor->setProcessEnvironment(compositorEnvironment);
    // An X server prints its display number on standard output, which its log must not mix into;
    // of the Wayland ones only the log is read, so one stream will do.
    m_compositor->setProcessChannelMode(isWayland(m_kind) ? QProcess::MergedChannels : QProcess::SeparateChannels);
    m_compositor->start(program, arguments);
    if (!m_compositor->waitForStarted(10000)) {
        *why = program + QStringLiteral(" did not start");
        return false;
    }
    if (!isWayland(m_kind)) {
        m_x11Display = displayOf(*m_compositor);
        if (m_x11Display.isEmpty())
            *why = QFileInfo(program).fileName() + QStringLiteral(" did not come up: ") + log();
        return !m_x11Display.isEmpty();
    }

    QDBusConnection bus = connect();
    const QStringList names = m_kind == Kind::Gnome
        ? QStringList{QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("org.gnome.Shell")}
        : QStringList{QStringLiteral("org.kde.KWin")};
    const bool up = spinUntil(
        [&] {
            // Ends the wait early for a program that died; the check after the loop tells this
            // from success.
            if (m_compositor->state() == QProcess::NotRunning)
                return true;
            for (const QString &name : names) {
                if (!bus.interface()->isServiceRegistered(name).value())
                    return false;
            }
            // KWin takes its name before it serves its scripting object.
            if (m_kind == Kind::KWin) {
                const QDBusMessage introspect = bus.call(QDBusMessage::createMethodCall(
                    QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                    QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
                if (!introspect.arguments().value(0).toString().contains(QLatin1String("org.kde.kwin.Scripting")))
                    return false;
            }
            // A name on the bus does not yet mean that Wayland clients can connect; the socket has
            // to be there too.
            return QFileInfo::exists(m_runtime + QLatin1Char('/') + m_socket);
        },
        kStartMs);
    if (!up || m_compositor->state() == QProcess::NotRunning) {
        *why = QStringLiteral("%1 did not come up: %2").arg(QFileInfo(program).fileName(), log().right(2000));
        return false;
    }
    return true;
}

bool RealDesktop::startPanel(QString *why)
{
    // Xephyr's window fills this server's screen, which is then the panel:
    // Xephyr paints the picture into it turned as its output is.
    m_panelServer = ProcessSession::existing()->process();
    QProcessEnvironment env = environment(false);
    env.remove(QStringLiteral("DISPLAY"));
    m_panelServer->setProcessEnvironment(env);
    m_panelServer->setProcessChannelMode(QProcess::SeparateChannels);
    m_panelServer->start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(kPanelWidth).arg(kPanelHeight), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (m_panelServer->waitForStarted(10000))
        m_panelDisplay = displayOf(*m_panelServer);
    if (m_panelDisplay.isEmpty())
        *why = QStringLiteral("Xvfb did not come up: ") + QString::fromUtf8(m_panelServer->readAllStandardError());
    return !m_panelDisplay.isEmpty();
}

// Searches /proc for a child of the compositor named Xwayland and reads the display and the
// authority file from its command line. The second is stored only if the option is there;
// environment() and setProcessEnvironment() pick both up afterwards.
bool RealDesktop::waitForXWayland(QString *why)
{
    // The compositor starts XWayland as its child and tells it its display
    // ("Xwayland :1 ... -auth <file> ...").
    const qint64 parent = m_compositor->processId();
    const bool found = spinUntil(
        [&] {
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool number = false;
                entry.toLongLong(&number);
                if (!number)
                    continue;
                QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
                if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray s = stat.readAll();
                // The program's name stands in brackets and may itself hold spaces or brackets, so
                // the split begins after the last one. From "42 (my (x) y) S 17 ..." come the
                // fields S and 17: the state and the parent's pid.
                const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
                if (fields.size() < 2 || fields[1].toLongLong() != parent)
                    continue;
                const QList<QByteArray> args = cmdline.readAll().split('\0');
                if (args.isEmpty() || QFileInfo(QString::fromLocal8Bit(args[0])).fileName() != QLatin1String("Xwayland"))
                    continue;
                for (int i = 1; i < args.size(); ++i) {
                    if (args[i].startsWith(':') && m_x11Display.isEmpty())
                        m_x11Display = QString::fromLatin1(args[i]);
                    if (args[i] == "-auth" && i + 1 < args.size())
                        m_xauthority = QString::fromLocal8Bit(args[i + 1]);
                }
                return !m_x11Display.isEmpty();
            }
            // True also when the compositor is gone, to stop waiting; the empty display then marks
            // the failure.
            return m_compositor->state() == QProcess::NotRunning;
        },
        kStartMs);
    if (!found || m_x11Display.isEmpty()) {
        *why = QStringLiteral("no XWayland came up: ") + log().right(2000);
        return false;
    }
    return true;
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
    // The steps below use ProcessSession::existing() without a check, so the session has to be
    // made here.
    if (!ProcessSession::get(why))
        return false;
    if (!m_extensions.isEmpty()) {
        QDir().mkpath(m_home + QStringLiteral("/.config/glib-2.0/settings"));
        QFile keyfile(m_home + QStringLiteral("/.config/glib-2.0/settings/keyfile"));
        if (!keyfile.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the desktop's settings");
            return false;
        }
        // With the extensions a and b the line reads enabled-extensions=['a', 'b']. environment()
        // selects the keyfile backend, which reads this file under XDG_CONFIG_HOME.
        keyfile.write("[org/gnome/shell]\nenabled-extensions=['" + m_extensions.join(QStringLiteral("', '")).toUtf8()
                      + "']\n");
    }
    // Comes before setProcessEnvironment(), so that the services the session bus starts get the
    // address of this system bus.
    if (m_kind == Kind::Gnome && !startSystemBus(why))
        return false;
    setProcessEnvironment();
    if (!startCompositor(why))
        return false;
    if (isWayland(m_kind) && m_xwayland && !waitForXWayland(why))
        return false;
    if (m_x11Display.isEmpty())
        return true;
    // XOpenDisplay below finds the authority file through XAUTHORITY of this process, so the
    // variables have to be set before it.
    setProcessEnvironment();
    // The server takes clients (XWayland may still be starting).
    const QByteArray display = m_x11Display.toLatin1();
    const bool takes = spinUntil(
        [&] {
            ::Display *dpy = XOpenDisplay(display.constData());
            if (dpy && m_kind == Kind::X11) {
                // Xephyr's RandR (a driver's of before RandR 1.2) has no
                // output or CRTC until a client first probes it, as a
                // session's display settings do at login; the current
                // resources, which the programs read, stay empty till then.
                if (XRRScreenResources *res = XRRGetScreenResources(dpy, DefaultRootWindow(dpy)))
                    XRRFreeScreenResources(res);
            }
            if (dpy)
                XCloseDisplay(dpy);
            return dpy != nullptr;
        },
        kStartMs);
    if (!takes)
        *why = QStringLiteral("the X server %1 takes no client").arg(m_x11Display);
    return takes;
}

// Each call opens a connection under a new name. The names are kept because Qt holds a named
// connection open until it is disconnected by that name, which the destructor does.
QDBusConnection RealDesktop::connect()
{
    static int counter = 0;
    const QString name = QStringLiteral("quillmere-desktop-bus-%1").arg(++counter);
    m_connections << name;
    QString why;
    ProcessSession *session = ProcessSession::get(&why);
    return QDBusConnection::connectToBus(session ? session->busAddress() : QString(), name);
}

QProcess *RealDesktop::startProgram(const QString &program, const QStringList &arguments, bool waylandClient)
{
    return startProgram(program, arguments, environment(waylandClient));
}

// The desktop keeps the process and ends it in its destructor, so the pointer must not be used
// after the desktop is gone. Null means that there is no session or that the program did not
// start.
QProcess *RealDesktop::startProgram(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    QString why;
    ProcessSession *session = ProcessSession::get(&why);
    if (!session)
        return nullptr;
    std::unique_ptr<QProcess> process = session->process();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setReadChannel(QProcess::StandardOutput);
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    m_programs.push_back(std::move(process));
    return m_programs.back().get();
}

// Lists the living processes of the group, which all desktops of this test process share: the
// reaper and the session bus are among them, and so is what the programs started themselves,
// unless it left the group.
QList<qint64> RealDesktop::processIds()
{
    QList<qint64> pids;
    const ProcessSession *session = ProcessSession::existing();
    if (!session)
        return pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && !processGone(pid) && ::getpgid(pid_t(pid)) == session->group())
            pids << pid;
    }
    return pids;
}

// Reading empties the buffers, so a second call returns only what was printed since the first.
// With merged channels the first part is empty and the text comes from readAll().
QString RealDesktop::log() const
{
    if (!m_compositor)
        return QString();
    return QString::fromUtf8(m_compositor->readAllStandardError() + m_compositor->readAll());
}

} // namespace quill::test
