#pragma once
// The workspace (NSWorkspace of the design): the front application and the
// session's events. Observers are called on the main thread.

#include "platform/ServiceLifetime.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

#include <functional>

namespace quill::platform {

enum class WorkspaceEvent {
    SessionDidBecomeActive, // the user's login session became active again
    DidActivateApplication, // another application came to the front
    DidWake,                // the system woke from sleep
    ScreensDidSleep,        // the displays went dark
    DidHideApplication,     // an application hid its windows (no source on Linux)
};

// One running application: its name (the executable's file name) and path.
struct LaunchedApplication
{
    QString name;
    QString path;
};

class Workspace : public ServiceLifetime
{
public:
    using Observer = std::function<void(WorkspaceEvent)>;
    // For the application events: the application's executable path too.
    using ApplicationObserver = std::function<void(WorkspaceEvent, const QString &path)>;

    virtual ~Workspace() = default;
    // The process name of the front application; empty when unknown.
    virtual QString frontApplicationName() const = 0;
    // Its executable's path; empty when unknown.
    virtual QString frontApplicationPath() const = 0;
    // Its pid; 0 when unknown. By default the oldest process of its name.
    virtual int64_t frontApplicationPid() const;
    // The applications with a window, each once, in the desktop's order.
    virtual QList<LaunchedApplication> launchedApplications() const = 0;
    // The picture file shown on a display's desktop; empty when none is known.
    virtual QString desktopPicture(uint32_t displayId) const = 0;

    int addObserver(WorkspaceEvent event, Observer observer);
    int addApplicationObserver(WorkspaceEvent event, ApplicationObserver observer);
    void removeObserver(int id);

    // Raises an application event for the application at `path`; the plain
    // observers of the event are called as well.
    void announceApplication(WorkspaceEvent event, const QString &path);

protected:
    void raise(WorkspaceEvent event);

private:
    struct Entry
    {
        int id;
        WorkspaceEvent event;
        Observer observer;
        ApplicationObserver applicationObserver;
    };
    QList<Entry> m_entries;
    int m_nextId = 1;
};

// The Linux workspace: the session's return is the login manager's session
// becoming active again (logind on the system bus, when there is one). The
// front application is the process of the active window:
// - under X11, as the window manager names it (_NET_ACTIVE_WINDOW on the
//   root, followed by its PropertyNotify, no polling), the pid from the
//   X-Resource extension (the server knows its local clients' pids, those of
//   sandboxed applications too), else the window's _NET_WM_PID;
// - under Wayland, as a compositor's reporter tells it over the session bus
//   (see kFrontApplicationService): a KWin script the workspace loads into
//   KWin, or our GNOME Shell extension. Once one has reported, its word wins
//   until it stops (the extension disabled, the desktop gone from the bus).
// The applications with a window are those the compositor's reporter lists
// (Wayland and X11 windows), then the X server's other clients (_NET_CLIENT_LIST).
// The application in front at start is announced as well. Under Wayland,
// when no reporter has spoken a few seconds after the start, the log says
// once that settings follow X11 windows only.
class LinuxWorkspace final : public Workspace
{
public:
    LinuxWorkspace();
    ~LinuxWorkspace() override;
    QString frontApplicationName() const override;
    QString frontApplicationPath() const override;
    int64_t frontApplicationPid() const override;
    QList<LaunchedApplication> launchedApplications() const override;
    QString desktopPicture(uint32_t displayId) const override;

    // Takes the active window's pid as a compositor's reporter gave it
    // (main thread); announces the application when it changed.
    void takeReport(int64_t pid, const QString &reporter);
    // The reporter stopped or left the bus (main thread): the X server's
    // active window is followed again, and announced when it changed.
    void reporterStopped(const QString &reporter);
    // Whether a compositor's reporter has spoken.
    bool reported() const { return m_reported.load(); }

private:
    friend class LinuxWorkspaceWatcher;
    // The front process changed to `pid` (main thread): announce it.
    void frontChanged(int64_t pid);
    int64_t x11FrontPid() const;

    class Watcher;
    Watcher *m_watcher = nullptr;
    mutable QMutex m_xLock;            // the worker and the main thread both ask
    mutable void *m_display = nullptr; // the X connection, opened on first use
    std::atomic<int64_t> m_lastFrontPid{0}; // the last one announced
    std::atomic<int64_t> m_reportedPid{0};
    std::atomic<bool> m_reported{false};
};

// The compositors' reporters of the active window (wire): they call
// ActiveWindowChanged(s pid, s reporter) (the pid may also come as a number)
// on the bus name com.quillmere.FrontApplication, path
// /com/quillmere/FrontApplication, interface com.quillmere.FrontApplication.
// Every program with a workspace queues for that name; the owner (the next in
// the queue when it ends) checks that the caller is of the session's user and
// passes the report on as the signal FrontApplicationChanged(x pid,
// s reporter), which every program's workspace follows; pid 0 says that no
// window has the focus. The owner answers the method Query() -> (x pid,
// s reporter) with the last report (an error before the first), which each
// workspace that does not own the name asks as it starts; the signal Query
// (no arguments), sent by each workspace as it starts, asks the reporters
// that hear signals to report again.
// A reporter that stops calls ReporterStopped(s reporter) (the GNOME Shell
// extension when it is disabled); the owner takes it from the connection
// that reported last, and takes that connection leaving the bus the same
// way: it forgets the last report and list and sends the signal
// ReporterStopped(s reporter), on which every workspace follows what it sees
// itself again (the X server's active window).
// The reporters also call WindowsChanged(s pids, s reporter) with the pids of
// the programs that have a window in the session (decimal numbers above 0,
// separated by blanks, each once, at most 4096) whenever that list changes
// and when they start (those that hear signals also on Query); the owner
// keeps the last list and answers Windows() -> (s pids, s reporter) with it
// (an error before the first).
constexpr char kFrontApplicationService[] = "com.quillmere.FrontApplication";
constexpr char kFrontApplicationPath[] = "/com/quillmere/FrontApplication";
constexpr char kFrontApplicationInterface[] = "com.quillmere.FrontApplication";
// The KWin script the workspace loads over D-Bus (org.kde.KWin /Scripting
// org.kde.kwin.Scripting.loadScript) under a Plasma Wayland session.
QByteArray kwinReporterScript();

// A workspace whose front application and events a test sets and raises.
class TestWorkspace final : public Workspace
{
public:
    QString frontApplicationName() const override { return m_front; }
    void setFrontApplicationName(const QString &name) { m_front = name; }
    QString frontApplicationPath() const override { return m_frontPath; }
    void setFrontApplicationPath(const QString &path) { m_frontPath = path; }
    int64_t frontApplicationPid() const override { return m_frontPid ? m_frontPid : Workspace::frontApplicationPid(); }
    void setFrontApplicationPid(int64_t pid) { m_frontPid = pid; }
    QList<LaunchedApplication> launchedApplications() const override { return launched; }
    QString desktopPicture(uint32_t displayId) const override { return pictures.value(displayId); }
    void raiseEvent(WorkspaceEvent event) { raise(event); }

    QList<LaunchedApplication> launched;
    QMap<uint32_t, QString> pictures;

private:
    QString m_front;
    QString m_frontPath;
    int64_t m_frontPid = 0;
};

Workspace &workspace();
void setWorkspace(Workspace *service); // nullptr restores the Linux one

// Opening a program that already runs activates the running one. On the
// session bus the running program serves "Activate" on its bus name
// com.quillmere.pid<PID>, path /com/quillmere/Workspace, interface
// com.quillmere.Workspace; a call from a process of another user is refused.
// An accepted call raises DidActivateApplication with the running program's
// own executable path. False with a log line when the bus refuses.
bool serveActivation();
// Asks the process `pid` to activate itself; false when it did not answer
// within `timeoutMs` (at once when it serves no activation, or not yet),
// with the bus's reason in `why` when given. Nothing is logged: a caller
// that asks again as the process comes up says what it gave up on.
bool requestActivation(qint64 pid, int timeoutMs = 5000, QString *why = nullptr);

} // namespace quill::platform
