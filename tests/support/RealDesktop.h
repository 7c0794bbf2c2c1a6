#pragma once
// A real desktop for a test, started headless: GNOME Shell (gnome-shell
// --headless --wayland with virtual monitors, a private bus as its system
// bus) or KWin (kwin_wayland --virtual, run from a copy of the binary, which
// a container lets start without the file capability Debian gives it), each
// with XWayland where asked; or a plain X server: Xephyr, whose RandR turns
// its one output, shown in the window it opens on an Xvfb of its own, or
// Xvfb, whose one output does not turn. While the object lives, this process's
// DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE,
// XDG_CURRENT_DESKTOP, DISPLAY and XAUTHORITY name that desktop, so that the
// platform code under test and every program the test starts are its
// clients.
//
// The session bus is the test process's: one for every desktop it starts,
// since Qt keeps a process's session bus connection for the process's life.
// What a desktop's session leaves on it (services the bus started) is ended
// with the desktop. Everything started here runs in one process group beside
// a reaper, which ends the group as soon as the test process is gone, killed
// or not; while it runs, each desktop ends what it started by pid.

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quill::test {

class RealDesktop
{
public:
    enum class Kind { Gnome, KWin, X11, Xvfb };

    RealDesktop(Kind kind, int monitors = 1);
    ~RealDesktop();
    RealDesktop(const RealDesktop &) = delete;
    RealDesktop &operator=(const RealDesktop &) = delete;

    // What is missing here to run the desktop (its programs); empty when all
    // is installed.
    static QString missing(Kind kind);

    // Installs a GNOME Shell extension (the folder holding metadata.json) in
    // the desktop's home and enables it; before start().
    bool addGnomeExtension(const QString &folder, const QString &uuid);

    // GNOME Shell and KWin start XWayland too (the X server X11 clients such
    // as the driver and the agent see); before start().
    void setXWayland(bool on) { m_xwayland = on; }

    // Starts the compositor (or X server) and waits, bounded, until it serves
    // its interfaces (and its X server takes clients); false with the reason
    // in `*why`.
    bool start(QString *why);

    // The X server of the desktop (":1") and the authority file its clients
    // need (empty where it takes any local client); empty without one.
    QString x11Display() const { return m_x11Display; }
    QString xauthority() const { return m_xauthority; }
    // Under plain X11, the X server whose screen is the panel: it shows the
    // picture as the turned output puts it on the panel. Empty otherwise.
    QString panelDisplay() const { return m_panelDisplay; }

    // The environment of a program of this desktop's session; `waylandClient`
    // makes a Qt program a Wayland client (else it runs offscreen).
    QProcessEnvironment environment(bool waylandClient) const;
    // A new connection of this process to the desktop's session bus.
    QDBusConnection connect();
    // Starts a program of the session; ended by pid with the desktop.
    QProcess *startProgram(const QString &program, const QStringList &arguments, bool waylandClient);
    QProcess *startProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);

    // The compositor's log so far (for a failure's message).
    QString log() const;
    // The compositor's (or X server's) pid, for a test that ends it as a
    // crash would; 0 before start().
    qint64 compositorProcessId() const { return m_compositor ? m_compositor->processId() : 0; }

    // Every process of the test process's desktops now: the reaper, the
    // buses, the compositors and what they started, the programs.
    static QList<qint64> processIds();

private:
    bool startSystemBus(QString *why);
    bool startCompositor(QString *why);
    bool startPanel(QString *why);
    bool waitForXWayland(QString *why);
    void setProcessEnvironment();
    void endSessionClients();

    Kind m_kind;
    int m_monitors;
    bool m_xwayland = false;
    QTemporaryDir m_dir;
    QString m_home, m_runtime, m_socket;
    std::unique_ptr<QProcess> m_systemBus, m_compositor, m_panelServer;
    QString m_systemAddress;
    QString m_x11Display, m_xauthority, m_panelDisplay;
    QStringList m_extensions;
    QStringList m_connections;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::vector<std::pair<QByteArray, QByteArray>> m_savedEnvironment; // name, value ("\0" when unset)
};

} // namespace quill::test
