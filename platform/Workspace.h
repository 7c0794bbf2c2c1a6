#pragma once
// The workspace (NSWorkspace of the design): the front application and the
// session's events. Observers are called on the main thread.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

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

class Workspace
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
// becoming active again (logind on the system bus, when there is one); the
// front application is the active window's process under X11.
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

private:
    class Watcher;
    Watcher *m_watcher = nullptr;
    mutable QMutex m_xLock;            // the worker and the main thread both ask
    mutable void *m_display = nullptr; // the X connection, opened on first use
    int64_t m_lastFrontPid = 0;        // for the activation events
};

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
// within `timeoutMs`.
bool requestActivation(qint64 pid, int timeoutMs = 5000);

} // namespace quill::platform
