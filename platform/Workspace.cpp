/*
 * Tells observers which application is in front, when the displays go dark, when the machine wakes
 * and when the login session becomes active again, and answers another process's request to
 * activate this one. D-Bus signals and X11 property changes reach a watcher in the main thread,
 * whose event loop they need, and go from there to the workspace's list of observers. A
 * compositor's report of the active window takes the place of the X11 one until its reporter
 * stops. Queries from callers use a second X connection, shared under a mutex.
 */
#include "platform/Workspace.h"

#include "platform/BusCallers.h"
#include "platform/FrontApplicationReports.h"
#include "platform/LogCategories.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

#include <QSocketNotifier>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#ifdef QUILLMERE_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif

#include "platform/X11Errors.h"
#endif

namespace quill::platform {

#ifdef QUILLMERE_HAVE_X11LIBS
// The first 32-bit item of a window property, or 0 when the window has none.
static unsigned long windowProperty(Display *dpy, Window window, const char *name, Atom type)
{
    // With True the atom is looked up and not created: a name that no client has interned yet
    // gives None, and then no window can carry the property.
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == None)
        return 0;
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    unsigned long value = 0;
    // The length of 1 counts 32-bit units. A property of another type still returns Success, with
    // its real type and no items, so the type, format and count are checked before the value is
    // read. Xlib stores format 32 items as unsigned long, 8 bytes wide on 64-bit Linux, hence the
    // cast.
    if (XGetWindowProperty(dpy, window, atom, 0, 1, False, type, &actualType, &format, &items, &after, &data)
            == Success
        && data && actualType == type && format == 32 && items == 1)
        value = *reinterpret_cast<unsigned long *>(data);
    // Xlib may allocate a buffer even when the property is empty or of another type, so it is
    // freed whatever the checks above decided.
    if (data)
        XFree(data);
    return value;
}

// The pid of the client that made `window`: from the X-Resource extension,
// which knows its local clients' pids (those of sandboxed applications too,
// whose _NET_WM_PID names a pid of their own namespace); else the window's
// _NET_WM_PID. 0 when neither knows.
static int64_t windowPid(Display *dpy, Window window)
{
    // Lets a caller pass on a windowProperty result unchecked, since its 0 for a missing property
    // equals None.
    if (window == None)
        return 0;
#ifdef QUILLMERE_HAVE_XRES
    // The extension names the client by the id's client bits alone: a
    // window that is gone would still name the client that made it.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes))
        return 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Client ids can be asked for from version 1.2 of the extension on: 1.2 and 2.0 pass this
    // test, 1.1 goes on to the window property below.
    if (XResQueryExtension(dpy, &eventBase, &errorBase) && XResQueryVersion(dpy, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 2))) {
        XResClientIdSpec spec;
        spec.client = window;
        spec.mask = XRES_CLIENT_ID_PID_MASK;
        long count = 0;
        XResClientIdValue *ids = nullptr;
        pid_t pid = -1;
        if (XResQueryClientIds(dpy, 1, &spec, &count, &ids) == Success) {
            // Stops at the first usable pid. The server knows no pid for a client on another
            // machine; pid then stays at or below 0 and the window property is read instead.
            for (long i = 0; i < count && pid <= 0; ++i) {
                if (ids[i].spec.mask == XRES_CLIENT_ID_PID_MASK)
                    pid = XResGetClientPid(&ids[i]);
            }
            XResClientIdsDestroy(count, ids);
        }
        if (pid > 0)
            return pid;
    }
#endif
    return static_cast<int64_t>(windowProperty(dpy, window, "_NET_WM_PID", XA_CARDINAL));
}
#endif

// Both kinds of observer draw their ids from one counter, so removeObserver needs no more than the
// id. An entry has one of its two callbacks set, and the notifying methods choose by which one
// that is.
int Workspace::addObserver(WorkspaceEvent event, Observer observer)
{
    int id = m_nextId++;
    m_entries.append(Entry{id, event, std::move(observer), {}});
    return id;
}

// The plain callback stays empty, which makes raise() pass this entry over: it has no path to
// give.
int Workspace::addApplicationObserver(WorkspaceEvent event, ApplicationObserver observer)
{
    int id = m_nextId++;
    m_entries.append(Entry{id, event, {}, std::move(observer)});
    return id;
}

// Reaches both kinds of observer of the event; those added by addObserver are told without the
// path.
void Workspace::announceApplication(WorkspaceEvent event, const QString &path)
{
    // The loop runs over a copy so that an observer may add or remove entries while it is called.
    // One removed during the loop is still called in this round, and one added waits for the next
    // event.
    const QList<Entry> entries = m_entries;
    for (const Entry &e : entries) {
        if (e.event != event)
            continue;
        if (e.applicationObserver)
            e.applicationObserver(event, path);
        else
            e.observer(event);
    }
}

// An unknown id, or one removed already, changes nothing.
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
    // Copied for the same reason as in announceApplication: callbacks may change m_entries.
    const QList<Entry> entries = m_entries;
    for (const Entry &e : entries) {
        if (e.event == event && e.observer)
            e.observer(event);
    }
}

// Follows logind's "Active" property of this process's login session, its
// sleep and wake, and the session's screen saver (the displays going dark).
class LinuxWorkspaceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LinuxWorkspaceWatcher(std::function<void(WorkspaceEvent)> raise) : m_raise(std::move(raise))
    {
        // The empty service name accepts the signal from whichever program provides the screen
        // saver on this desktop. The slot is found by its text, so its name and parameter types
        // must stay in step with the SLOT strings here and below.
        QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaver(bool)));
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected())
            system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                           SLOT(onPrepareForSleep(bool)));
        // From here on each early return gives up just the following of the session's Active
        // property; the screen saver and sleep signals are connected already.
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
        // Blocks the thread that first asks for the workspace, for up to two seconds if logind
        // does not answer.
        QDBusReply<QDBusObjectPath> path = bus.call(call, QDBus::Block, 2000);
        if (!path.isValid())
            return;
        bus.connect(QStringLiteral("org.freedesktop.login1"), path.value().path(),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }

    // Follows the window manager's _NET_ACTIVE_WINDOW on the root of a
    // connection of its own: each change is a PropertyNotify, read when the
    // connection's socket says so. `changed` gets the new front pid.
    void watchActiveWindow(std::function<void(int64_t)> changed)
    {
#ifdef QUILLMERE_HAVE_X11LIBS
        m_frontChanged = std::move(changed);
        Display *dpy = openX11Display();
        if (!dpy) {
            qWarning("Workspace: cannot open the X display; the front application is not followed");
            return;
        }
        m_x11 = dpy;
        // Created if missing, unlike in windowProperty: the window manager may start after this
        // program, and its later events are compared with this atom.
        m_activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(dpy, DefaultRootWindow(dpy), PropertyChangeMask);
        // Without the flush the selection could stay in Xlib's output buffer, and the server would
        // send no events to wake the notifier.
        XFlush(dpy);
        // The notifier has to be made in the thread the watcher lives in, which is why the
        // workspace calls this method through the watcher's event loop.
        m_notifier = new QSocketNotifier(ConnectionNumber(dpy), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { drainX11(); });
        // The application in front at start is announced too.
        QMetaObject::invokeMethod(this, [this] {
            // Waiting for the answers to this query can move events from the socket into Xlib's
            // queue, so a drain follows at once.
            m_frontChanged(activeWindowPid());
            drainX11();
        }, Qt::QueuedConnection);
#else
        Q_UNUSED(changed);
#endif
    }

    ~LinuxWorkspaceWatcher() override
    {
#ifdef QUILLMERE_HAVE_X11LIBS
        // Deleted by hand, before the connection closes: as a child it would go after this body
        // and until then watch a closed descriptor.
        delete m_notifier;
        if (m_x11)
            XCloseDisplay(static_cast<Display *>(m_x11));
#endif
    }

private slots:
    void onScreenSaver(bool active)
    {
        if (active)
            m_raise(WorkspaceEvent::ScreensDidSleep);
    }

    // logind sends true before the machine sleeps and false once it has resumed; just the second
    // is passed on.
    void onPrepareForSleep(bool start)
    {
        if (!start)
            m_raise(WorkspaceEvent::DidWake);
    }

    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        // The signal serves whichever interface of the session object has changed, so the others
        // are sorted out here.
        if (interface != QLatin1String("org.freedesktop.login1.Session"))
            return;
        // The map holds just the properties that changed; without Active in it the known state
        // stands.
        auto active = changed.constFind(QStringLiteral("Active"));
        if (active == changed.constEnd())
            return;
        bool nowActive = active.value().toBool();
        // Raised on the change from inactive to active alone. m_active starts as true, so a first
        // report of true raises nothing, while false on switching away and then true on coming
        // back raises the event once.
        if (nowActive && !m_active)
            m_raise(WorkspaceEvent::SessionDidBecomeActive);
        m_active = nowActive;
    }

private:
#ifdef QUILLMERE_HAVE_X11LIBS
    int64_t activeWindowPid()
    {
        Display *dpy = static_cast<Display *>(m_x11);
        const auto active =
            static_cast<Window>(windowProperty(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW));
        return active == None ? 0 : windowPid(dpy, active);
    }

    // Asking for the pid may pull further events into Xlib's queue, where
    // the socket would never tell of them: drained until none is left.
    void drainX11()
    {
        Display *dpy = static_cast<Display *>(m_x11);
        // Several changes read in one inner pass lead to one query: three waiting notifications
        // give a single call of m_frontChanged. If that query pulls in a fourth, the next round
        // finds it; a round without a change ends the loop.
        for (;;) {
            bool changed = false;
            // XPending also reads what has arrived on the socket, and XNextEvent is called just
            // while something is queued, so neither blocks the event loop.
            while (XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                if (ev.type == PropertyNotify && ev.xproperty.atom == m_activeAtom)
                    changed = true;
            }
            if (!changed)
                return;
            m_frontChanged(activeWindowPid());
        }
    }

    // Kept apart from the workspace's m_display, which needs a lock: this connection is read
    // without one, from the callbacks in the watcher's own thread.
    void *m_x11 = nullptr;
    unsigned long m_activeAtom = 0;
    QSocketNotifier *m_notifier = nullptr;
#endif
    std::function<void(int64_t)> m_frontChanged;
    std::function<void(WorkspaceEvent)> m_raise;
    bool m_active = true;
};

// Gives the nested type named in the header its body. The slots and Q_OBJECT stay in the base
// class because moc does not handle nested classes.
class LinuxWorkspace::Watcher : public LinuxWorkspaceWatcher
{
    using LinuxWorkspaceWatcher::LinuxWorkspaceWatcher;
};

namespace {
QString executableOf(int64_t pid);
}

LinuxWorkspace::LinuxWorkspace()
    : m_watcher(new Watcher([this](WorkspaceEvent event) { raise(event); }))
{
    // Its signals and notifier need the main thread's loop, whichever thread
    // asked for the workspace first.
    if (QCoreApplication *app = QCoreApplication::instance())
        m_watcher->moveToThread(app->thread());
    // Queued to the watcher, so it runs in the thread the watcher was moved to, and is dropped if
    // the watcher is deleted first.
    QMetaObject::invokeMethod(m_watcher, [this] {
        serveFrontApplicationReports(this);
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            m_watcher->watchActiveWindow([this](int64_t pid) {
                // Once a compositor reports, its word wins: it sees Wayland
                // and X11 windows alike.
                if (!m_reported.load())
                    frontChanged(pid);
            });
    }, Qt::QueuedConnection);
}

// Drops "no application" and repeats. With 120 announced last, the reports 120, 0, 120, 340
// announce 340 alone: 0 leaves m_lastFrontPid as it is, so focus coming back to the same
// application is not news.
void LinuxWorkspace::frontChanged(int64_t pid)
{
    if (pid <= 0 || pid == m_lastFrontPid.load())
        return;
    m_lastFrontPid = pid;
    announceApplication(WorkspaceEvent::DidActivateApplication, executableOf(pid));
}

void LinuxWorkspace::takeReport(int64_t pid, const QString &reporter)
{
    // Tested before m_reported is set, so a negative pid does not switch the source away from X11.
    if (pid < 0)
        return;
    // The exchange tells whether this is the first report since the start or since a reporter
    // stopped, so the source is logged once per switch.
    if (!m_reported.exchange(true))
        qCDebug(lcPlatform, "Workspace: the front application comes from %s", qUtf8Printable(reporter));
    // 0: no window has the focus; the reporter runs all the same.
    m_reportedPid = pid;
    frontChanged(pid);
}

void LinuxWorkspace::reporterStopped(const QString &reporter)
{
    // Without a report taken before, X11 is still the source and there is nothing to undo or warn
    // about.
    if (!m_reported.exchange(false))
        return;
    m_reportedPid = 0;
    qWarning("Workspace: %s no longer reports the active window: settings follow X11 windows",
             qUtf8Printable(reporter.isEmpty() ? QStringLiteral("the compositor") : reporter));
    // X11 changes were ignored while the reporter ran, and the next one may be long in coming, so
    // the current window is asked for now.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        frontChanged(x11FrontPid());
}

LinuxWorkspace::~LinuxWorkspace()
{
    forgetFrontApplicationReports(this);
    // Its callbacks use this object, so it goes while the members they read still exist.
    delete m_watcher;
#ifdef QUILLMERE_HAVE_X11LIBS
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
#endif
}

// For a workspace that knows just the name: the first process found under it is taken, even if
// several share it, and 0 means no name or no such process.
int64_t Workspace::frontApplicationPid() const
{
    const QString name = frontApplicationName();
    if (name.isEmpty())
        return 0;
    const QList<ProcessInfo> found = processes().findByName(name);
    return found.isEmpty() ? 0 : found.front().pid;
}

namespace {

QString executableOf(int64_t pid)
{
    // The result is empty when the process has ended or its link may not be read.
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // Linux adds this suffix to the link once the running file was removed or replaced, as by an
    // update. Cutting it off turns "/opt/app/app (deleted)" into "/opt/app/app", the path the
    // application had before.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return exe;
}

} // namespace

int64_t LinuxWorkspace::frontApplicationPid() const
{
    // A reported 0 is returned as it is, meaning no focused window, without asking X11.
    if (m_reported.load())
        return m_reportedPid.load();
    return x11FrontPid();
}

int64_t LinuxWorkspace::x11FrontPid() const
{
#ifdef QUILLMERE_HAVE_X11LIBS
    // Under X11 the front application is the process of the active window,
    // as the window manager announces it (_NET_ACTIVE_WINDOW).
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 0;
    // Held until the answers are in, so that callers in different threads neither open the
    // connection twice nor mix their requests on it.
    QMutexLocker locker(&m_xLock);
    // Opened on first use and then kept; after a failure the pointer stays null and the next call
    // tries again.
    if (!m_display)
        m_display = openX11Display();
    Display *dpy = static_cast<Display *>(m_display);
    if (!dpy)
        return 0;
    const Window active = static_cast<Window>(
        windowProperty(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW));
    return windowPid(dpy, active);
#else
    return 0;
#endif
}

QString LinuxWorkspace::frontApplicationName() const
{
    const int64_t pid = frontApplicationPid();
    return pid ? LinuxProcesses::processName(pid) : QString();
}

QString LinuxWorkspace::frontApplicationPath() const
{
    const int64_t pid = frontApplicationPid();
    return pid ? executableOf(pid) : QString();
}

QList<LaunchedApplication> LinuxWorkspace::launchedApplications() const
{
    QList<LaunchedApplication> apps;
    // Lists an executable once, however many windows or processes it has: pids 41 and 57 both
    // running /usr/bin/app give one entry named "app". A pid whose path cannot be read is left
    // out.
    const auto add = [&apps](int64_t pid) {
        const QString path = pid > 0 ? executableOf(pid) : QString();
        if (path.isEmpty())
            return;
        const bool known = std::any_of(apps.cbegin(), apps.cend(),
                                       [&](const LaunchedApplication &a) { return a.path == path; });
        if (!known)
            apps << LaunchedApplication{QFileInfo(path).fileName(), path};
    };
    // The compositor's reporter lists every window of the session, Wayland
    // and X11 ones alike; the X server's list adds what it does not know.
    QList<int64_t> pids;
    if (compositorWindowPids(&pids)) {
        for (int64_t pid : qAsConst(pids))
            add(pid);
    }
#ifdef QUILLMERE_HAVE_X11LIBS
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return apps;
    // Held through the whole list below, each window of which needs queries of its own; a call of
    // x11FrontPid from another thread waits meanwhile.
    QMutexLocker locker(&m_xLock);
    if (!m_display)
        m_display = openX11Display();
    Display *dpy = static_cast<Display *>(m_display);
    if (!dpy)
        return apps;
    const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
    if (list == None)
        return apps;
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // Reads at most 4096 windows from the start of the list; any beyond that are not looked at.
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), list, 0, 4096, False, XA_WINDOW, &actualType, &format,
                           &items, &after, &data)
            != Success
        || !data || actualType != XA_WINDOW || format != 32) {
        if (data)
            XFree(data);
        return apps;
    }
    // The items are unsigned long in memory although the format says 32 bits; stepping through
    // them as 32-bit integers would misread the list on 64-bit systems.
    const auto *windows = reinterpret_cast<const unsigned long *>(data);
    for (unsigned long i = 0; i < items; ++i)
        add(windowPid(dpy, static_cast<Window>(windows[i])));
    XFree(data);
#endif
    return apps;
}

QString LinuxWorkspace::desktopPicture(uint32_t) const
{
    // The desktops that say which picture they show keep it in one setting
    // for every display.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return QString();
    QProcess query;
    query.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                            QStringLiteral("picture-uri")});
    // waitForFinished is also false when the program could not be started. One still running after
    // two seconds is killed and waited for, so that it does not outlive the QProcess.
    if (!query.waitForFinished(2000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    QString uri = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (uri.size() >= 2 && uri.startsWith(QLatin1Char('\'')) && uri.endsWith(QLatin1Char('\'')))
        uri = uri.mid(1, uri.size() - 2);
    const QUrl url(uri);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // A picture that is not a local file left the path empty, which does not exist either, so both
    // cases return an empty string.
    return QFileInfo::exists(path) ? path : QString();
}

namespace {
// The replacement given to setWorkspace; null selects the Linux one. It is not owned, so it must
// outlive its use here or be reset first.
Workspace *g_workspace = nullptr;
}

Workspace &workspace()
{
    // Made on the first call, even while a replacement is set, and not destroyed at exit, so
    // references to it stay valid during static destruction.
    static auto *linuxWorkspace = new LinuxWorkspace;
    return g_workspace ? *g_workspace : *linuxWorkspace;
}

void setWorkspace(Workspace *service)
{
    g_workspace = service;
}

} // namespace quill::platform

namespace quill::platform {

// The object that answers a second start's request to activate this program.
class ActivationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillmere.Workspace")
public:
    using QObject::QObject;

public slots:
    Q_SCRIPTABLE void Activate()
    {
        // The caller's uid is asked of the bus once per connection, without
        // blocking; the answer follows it.
        const QDBusConnection bus = connection();
        // Copied, as connection() and message() are valid just while the slot runs and the uid may
        // come later.
        const QDBusMessage call = message();
        // Stops Qt from answering when the slot returns; both ways through the callback must
        // therefore send a reply, or the caller waits until its timeout.
        setDelayedReply(true);
        BusCallers::of(bus).whenKnown(call.service(), this, [this, bus, call](std::optional<uint> uid) {
            // A uid that could not be found out is refused like another user's.
            if (!uid || *uid != ::getuid()) {
                if (BusCallers::of(bus).firstRefusal(call.service()))
                    qWarning("Workspace: activation requests from %s (another user) refused",
                             qUtf8Printable(call.service()));
                bus.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not the session's user")));
                return;
            }
            // Answer first: the caller waits and ends right after.
            bus.send(call.createReply());
            // Queued, so the observers run on a later turn of the event loop. They are given this
            // program's own path, as if it had just come to the front.
            QMetaObject::invokeMethod(this, [] {
                workspace().announceApplication(WorkspaceEvent::DidActivateApplication,
                                                executableOf(QCoreApplication::applicationPid()));
            }, Qt::QueuedConnection);
        });
    }
};

bool serveActivation()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Set once serving has succeeded, which makes further calls return true without registering
    // again.
    static ActivationServer *server = nullptr;
    if (server)
        return true;
    // The pid gives each process a bus name of its own: process 4321 is com.quillmere.pid4321.
    // requestActivation builds the same name, object path and interface, so a change here must be
    // made there too.
    const QString name = QStringLiteral("com.quillmere.pid%1").arg(QCoreApplication::applicationPid());
    auto *candidate = new ActivationServer(QCoreApplication::instance());
    if (!bus.isConnected() || !bus.registerService(name)
        || !bus.registerObject(QStringLiteral("/com/quillmere/Workspace"), candidate,
                               QDBusConnection::ExportScriptableSlots)) {
        qWarning("Workspace: activation requests cannot be served on the session bus");
        // server stays null, so a later call may try again.
        delete candidate;
        return false;
    }
    server = candidate;
    return true;
}

// Blocks until the other process answers or timeoutMs has passed. A refusal, a timeout and a pid
// that serves no such name all come back as false, with the bus's message in `why` if one is
// given; on success `why` is left untouched.
bool requestActivation(qint64 pid, int timeoutMs, QString *why)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.quillmere.pid%1").arg(pid),
                                                      QStringLiteral("/com/quillmere/Workspace"),
                                                      QStringLiteral("com.quillmere.Workspace"),
                                                      QStringLiteral("Activate"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (why)
            *why = reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace quill::platform

// Xlib's Bool macro would rename the meta-type of the bool slots.
#undef Bool
#include "Workspace.moc"
