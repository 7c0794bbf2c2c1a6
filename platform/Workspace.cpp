#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDebug>
#include <QObject>

namespace quill::platform {

int Workspace::addObserver(WorkspaceEvent event, Observer observer)
{
    int id = m_nextId++;
    m_entries.append(Entry{id, event, std::move(observer)});
    return id;
}

void Workspace::removeObserver(int id)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            m_entries.removeAt(i);
            return;
        }
    }
}

void Workspace::raise(WorkspaceEvent event)
{
    const QList<Entry> entries = m_entries;
    for (const Entry &e : entries) {
        if (e.event == event)
            e.observer(event);
    }
}

// Follows logind's "Active" property of this process's login session.
class LinuxWorkspaceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LinuxWorkspaceWatcher(std::function<void()> becameActive) : m_becameActive(std::move(becameActive))
    {
        const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
        QDBusConnection bus = QDBusConnection::systemBus();
        if (sessionId.isEmpty() || !bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"));
        call << sessionId;
        QDBusReply<QDBusObjectPath> path = bus.call(call, QDBus::Block, 2000);
        if (!path.isValid())
            return;
        bus.connect(QStringLiteral("org.freedesktop.login1"), path.value().path(),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface != QLatin1String("org.freedesktop.login1.Session"))
            return;
        auto active = changed.constFind(QStringLiteral("Active"));
        if (active == changed.constEnd())
            return;
        bool nowActive = active.value().toBool();
        if (nowActive && !m_active)
            m_becameActive();
        m_active = nowActive;
    }

private:
    std::function<void()> m_becameActive;
    bool m_active = true;
};

class LinuxWorkspace::Watcher : public LinuxWorkspaceWatcher
{
    using LinuxWorkspaceWatcher::LinuxWorkspaceWatcher;
};

LinuxWorkspace::LinuxWorkspace()
    : m_watcher(new Watcher([this] { raise(WorkspaceEvent::SessionDidBecomeActive); }))
{
}

LinuxWorkspace::~LinuxWorkspace()
{
    delete m_watcher;
}

QString LinuxWorkspace::frontApplicationName() const
{
    // The active window's process under X11 is not looked up yet.
    return QString();
}

namespace {
Workspace *g_workspace = nullptr;
}

Workspace &workspace()
{
    static auto *linuxWorkspace = new LinuxWorkspace;
    return g_workspace ? *g_workspace : *linuxWorkspace;
}

void setWorkspace(Workspace *service)
{
    g_workspace = service;
}

} // namespace quill::platform

#include "Workspace.moc"
