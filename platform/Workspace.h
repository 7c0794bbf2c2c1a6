#pragma once
// The workspace (NSWorkspace of the design): the front application and the
// session's events. Observers are called on the main thread.

#include <QList>
#include <QString>

#include <functional>

namespace quill::platform {

enum class WorkspaceEvent {
    SessionDidBecomeActive, // the user's login session became active again
};

class Workspace
{
public:
    using Observer = std::function<void(WorkspaceEvent)>;

    virtual ~Workspace() = default;
    // The process name of the front application; empty when unknown.
    virtual QString frontApplicationName() const = 0;

    int addObserver(WorkspaceEvent event, Observer observer);
    void removeObserver(int id);

protected:
    void raise(WorkspaceEvent event);

private:
    struct Entry
    {
        int id;
        WorkspaceEvent event;
        Observer observer;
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

private:
    class Watcher;
    Watcher *m_watcher = nullptr;
    mutable void *m_display = nullptr; // the X connection, opened on first use
};

// A workspace whose front application and events a test sets and raises.
class TestWorkspace final : public Workspace
{
public:
    QString frontApplicationName() const override { return m_front; }
    void setFrontApplicationName(const QString &name) { m_front = name; }
    void raiseEvent(WorkspaceEvent event) { raise(event); }

private:
    QString m_front;
};

Workspace &workspace();
void setWorkspace(Workspace *service); // nullptr restores the Linux one

} // namespace quill::platform
