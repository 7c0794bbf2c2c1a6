#pragma once
// A real desktop for a test, started headless on buses of its own: GNOME
// Shell (gnome-shell --headless --wayland --no-x11 with virtual monitors,
// a second private bus as its system bus) or KWin (kwin_wayland --virtual,
// run from a copy of the binary, which a container lets start without the
// file capability Debian gives it). While the object lives, this process's
// DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE
// and XDG_CURRENT_DESKTOP name that desktop (DISPLAY is unset), so that the
// platform code under test and every program the test starts are its
// clients. Everything it started is ended by pid when it goes. A process
// keeps the session bus it first connected to: one desktop a test process.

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
    enum class Kind { Gnome, KWin };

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

    // Starts the buses and the compositor and waits, bounded, until the
    // compositor serves its interfaces; false with the reason in `*why`.
    bool start(QString *why);

    // The environment of a program of this desktop's session; `waylandClient`
    // makes a Qt program a Wayland client (else it runs offscreen).
    QProcessEnvironment environment(bool waylandClient) const;
    // A new connection of this process to the desktop's session bus.
    QDBusConnection connect();
    // Starts a program of the session; ended by pid with the desktop.
    QProcess *startProgram(const QString &program, const QStringList &arguments, bool waylandClient);

    // The compositor's log so far (for a failure's message).
    QString log() const;

private:
    bool startBus(QProcess &daemon, const QString &socket, QString *address, QString *why);
    void setProcessEnvironment();
    static void end(QProcess &process);

    Kind m_kind;
    int m_monitors;
    QTemporaryDir m_dir;
    QString m_home, m_runtime, m_socket;
    QProcess m_systemBus, m_sessionBus, m_compositor;
    QString m_systemAddress, m_sessionAddress;
    QStringList m_extensions;
    QStringList m_connections;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::vector<std::pair<QByteArray, QByteArray>> m_savedEnvironment; // name, value ("\0" when unset)
};

} // namespace quill::test
