#include "platform/Workspace.h"

#include "platform/Processes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDebug>
#include <QObject>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/X11Errors.h"
#endif

namespace quill::platform {

#ifdef QUILLMERE_HAVE_X11LIBS
// The first 32-bit item of a window property, or 0 when the window has none.
static unsigned long windowProperty(Display *dpy, Window window, const char *name, Atom type)
{
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return 0;
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(dpy, window, atom, 0, 1, False, type, &actualType, &format, &items, &after, &data)
            == Success
        && data && actualType == type && format == 32 && items == 1)
        value = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return value;
}
#endif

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
        if (sessionId.isEmpty())
            return;
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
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
#ifdef QUILLMERE_HAVE_X11LIBS
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
#endif
}

QString LinuxWorkspace::frontApplicationName() const
{
#ifdef QUILLMERE_HAVE_X11LIBS
    // Under X11 the front application is the process of the active window,
    // as the window manager announces it (_NET_ACTIVE_WINDOW, _NET_WM_PID).
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QString();
    if (!m_display)
        m_display = openX11Display();
    Display *dpy = static_cast<Display *>(m_display);
    if (!dpy)
        return QString();
    const Window active = static_cast<Window>(
        windowProperty(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW));
    if (active == None)
        return QString();
    const unsigned long pid = windowProperty(dpy, active, "_NET_WM_PID", XA_CARDINAL);
    return pid ? LinuxProcesses::processName(static_cast<qint64>(pid)) : QString();
#else
    return QString();
#endif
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
