#include "platform/FrontApplicationReports.h"

#include "common/SanitizerLocks.h"
#include "platform/BusCallers.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/SmallFiles.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDebug>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace quill::platform {

QByteArray kwinReporterScript()
{
    // KWin 6 names windows "window", KWin 5 "client"; both give the pid.
    // KWin 5 runs scripts in an ECMAScript 5 engine.
    return QByteArrayLiteral(R"js(// Quillmere: tells the Quillmere programs which window is active, and
// which programs have a window.
// A pid of 0 says that no window is active: the script runs all the same.
function report(window) {
    callDBus("com.quillmere.FrontApplication", "/com/quillmere/FrontApplication",
             "com.quillmere.FrontApplication", "ActiveWindowChanged",
             String(window && window.pid > 0 ? window.pid : 0), "kwin");
}
// The pids of the programs with a window of the taskbar's, each once; a
// window that is leaving may still be listed while it leaves.
function reportWindows(gone) {
    var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
    var pids = [];
    for (var i = 0; i < windows.length; ++i) {
        var w = windows[i];
        if (w !== gone && w.pid > 0 && !w.skipTaskbar && pids.indexOf(w.pid) < 0)
            pids.push(w.pid);
    }
    callDBus("com.quillmere.FrontApplication", "/com/quillmere/FrontApplication",
             "com.quillmere.FrontApplication", "WindowsChanged", pids.join(" "), "kwin");
}
function added() {
    reportWindows(null);
}
if (workspace.windowActivated) {
    workspace.windowActivated.connect(report);
    workspace.windowAdded.connect(added);
    workspace.windowRemoved.connect(reportWindows);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    workspace.clientAdded.connect(added);
    workspace.clientRemoved.connect(reportWindows);
    report(workspace.activeClient);
}
reportWindows(null);
)js");
}

// Where the KWin script is written: never a folder others share, where a
// name could be taken first or stand as a link.
QString kwinScriptFolder()
{
    return runtimeFolder();
}

namespace {

constexpr char kKWinPluginName[] = "quillmere-front-application";

QList<LinuxWorkspace *> &reportListeners()
{
    static QList<LinuxWorkspace *> listeners;
    return listeners;
}

bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// The name owner's side: a reporter's call, checked and passed on to every
// program as the signal.
class FrontApplicationObject final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &path) const override
    {
        if (path != QLatin1String(kFrontApplicationPath))
            return QString();
        return QStringLiteral(
            "<interface name=\"com.quillmere.FrontApplication\">"
            "<method name=\"ActiveWindowChanged\"><arg name=\"pid\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"reporter\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"Query\"><arg name=\"pid\" type=\"x\" direction=\"out\"/>"
            "<arg name=\"reporter\" type=\"s\" direction=\"out\"/></method>"
            "<method name=\"WindowsChanged\"><arg name=\"pids\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"reporter\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"Windows\"><arg name=\"pids\" type=\"s\" direction=\"out\"/>"
            "<arg name=\"reporter\" type=\"s\" direction=\"out\"/></method>"
            "<method name=\"ReporterStopped\"><arg name=\"reporter\" type=\"s\" direction=\"in\"/></method>"
            "<signal name=\"FrontApplicationChanged\"><arg name=\"pid\" type=\"x\"/>"
            "<arg name=\"reporter\" type=\"s\"/></signal>"
            "<signal name=\"Query\"/>"
            "<signal name=\"ReporterStopped\"><arg name=\"reporter\" type=\"s\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage
            || (!message.interface().isEmpty() && message.interface() != QLatin1String(kFrontApplicationInterface)))
            return false;
        const QString member = message.member();
        if (member != QLatin1String("ActiveWindowChanged") && member != QLatin1String("Query")
            && member != QLatin1String("WindowsChanged") && member != QLatin1String("Windows")
            && member != QLatin1String("ReporterStopped"))
            return false;
        // The caller's uid is asked of the bus once per connection, never
        // per call: a flood of reports costs one question.
        const QDBusConnection bus(connection);
        BusCallers::of(bus).whenKnown(message.service(), this, [this, bus, message](std::optional<uint> uid) {
            answer(bus, message, uid);
        });
        return true;
    }

private:
    void answer(QDBusConnection bus, const QDBusMessage &message, std::optional<uint> uid)
    {
        if (!uid || *uid != ::getuid()) {
            if (BusCallers::of(bus).firstRefusal(message.service()))
                qWarning("Workspace: reports of the active window from %s (another user) refused",
                         qUtf8Printable(message.service()));
            if (message.isReplyRequired())
                bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not the session's user")));
            return;
        }
        if (message.member() == QLatin1String("Windows")) {
            QString windows, reporter;
            if (!lastWindows(&windows, &reporter))
                bus.send(message.createErrorReply(QStringLiteral("com.quillmere.FrontApplication.Error.NoReport"),
                                                  QStringLiteral("no reporter has listed the windows yet")));
            else
                bus.send(message.createReply(QVariantList{windows, reporter}));
            return;
        }
        if (message.member() == QLatin1String("WindowsChanged")) {
            const QVariantList args = message.arguments();
            QList<int64_t> pids;
            if (args.isEmpty() || !parseWindowPids(args.first().toString(), &pids)) {
                if (message.isReplyRequired())
                    bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a list of pids")));
                return;
            }
            const QString reporter = args.size() > 1 ? args.at(1).toString().left(64) : QStringLiteral("a reporter");
            {
                SanitizedLocker<QMutex> lock(&m_windowsLock);
                m_hasWindows = true;
                m_windows = args.first().toString();
                m_windowsReporter = reporter;
            }
            follow(bus, message.service(), reporter);
            // Answered once the list is kept: a reporter (or the program
            // itself) that asks for the windows after the answer has it.
            if (message.isReplyRequired())
                bus.send(message.createReply());
            return;
        }
        if (message.member() == QLatin1String("ReporterStopped")) {
            // Only the reporter in use stops the reports; one that stopped
            // before another took over changes nothing.
            if (m_reporterConnection.isEmpty() || message.service() == m_reporterConnection) {
                const QVariantList args = message.arguments();
                stopped(bus, args.isEmpty() ? m_reporterName : args.first().toString().left(64));
            }
            if (message.isReplyRequired())
                bus.send(message.createReply());
            return;
        }
        if (message.member() == QLatin1String("Query")) {
            // A program that starts after the last report learns it here:
            // a KWin script hears no signal to report again.
            if (!m_hasReport)
                bus.send(message.createErrorReply(QStringLiteral("com.quillmere.FrontApplication.Error.NoReport"),
                                                  QStringLiteral("no reporter has spoken yet")));
            else
                bus.send(message.createReply(QVariantList{QVariant::fromValue(m_pid), m_reporter}));
            return;
        }
        const QVariantList args = message.arguments();
        bool ok = false;
        // A string from our reporters; a number is taken too. 0: nothing is
        // focused (GNOME starts in its overview), which says a reporter runs.
        const qlonglong pid = args.isEmpty() ? 0 : args.first().toLongLong(&ok);
        if (!ok || pid < 0) {
            if (message.isReplyRequired())
                bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no pid")));
            return;
        }
        const QString reporter = args.size() > 1 ? args.at(1).toString().left(64) : QStringLiteral("a reporter");
        // Only the latest report of a burst is passed on, once the loop has
        // read what waits: every program hears of the front application as
        // it is, not of each report a flood made. A Query is answered with
        // the latest at once.
        m_hasReport = true;
        m_pid = pid;
        m_reporter = reporter;
        follow(bus, message.service(), reporter);
        if (message.isReplyRequired())
            bus.send(message.createReply());
        if (m_relayPending)
            return;
        m_relayPending = true;
        QTimer::singleShot(0, this, [this, bus]() mutable {
            m_relayPending = false;
            // The reporter stopped meanwhile: its last word is no report.
            if (!m_hasReport)
                return;
            QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kFrontApplicationPath),
                                                             QLatin1String(kFrontApplicationInterface),
                                                             QStringLiteral("FrontApplicationChanged"));
            signal << m_pid << m_reporter;
            bus.send(signal);
        });
    }

    // The reporter in use is watched: a reporter that leaves the bus (the
    // desktop ended or restarts) reports no more, as one that says it
    // stopped (the GNOME Shell extension being disabled).
    void follow(QDBusConnection bus, const QString &connection, const QString &reporter)
    {
        m_reporterName = reporter;
        if (connection == m_reporterConnection)
            return;
        m_reporterConnection = connection;
        if (!m_reporterWatch) {
            m_reporterWatch = new QDBusServiceWatcher(this);
            m_reporterWatch->setConnection(bus);
            m_reporterWatch->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
            QObject::connect(m_reporterWatch, &QDBusServiceWatcher::serviceUnregistered, this,
                             [this, bus](const QString &gone) {
                                 if (gone == m_reporterConnection)
                                     stopped(bus, m_reporterName);
                             });
        }
        m_reporterWatch->setWatchedServices({connection});
    }

    // Nobody reports any more: the programs go back to what they see
    // themselves, and a program that starts now hears of no report.
    void stopped(QDBusConnection bus, const QString &reporter)
    {
        m_hasReport = false;
        {
            SanitizedLocker<QMutex> lock(&m_windowsLock);
            m_hasWindows = false;
        }
        m_reporterConnection.clear();
        if (m_reporterWatch)
            m_reporterWatch->setWatchedServices({});
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kFrontApplicationPath),
                                                         QLatin1String(kFrontApplicationInterface),
                                                         QStringLiteral("ReporterStopped"));
        signal << reporter;
        bus.send(signal);
    }

    bool m_hasReport = false;
    qlonglong m_pid = 0;
    QString m_reporter;
    bool m_relayPending = false;
    // The connection the reports come from now, and its reporter's name.
    QString m_reporterConnection;
    QString m_reporterName;
    QDBusServiceWatcher *m_reporterWatch = nullptr;
    // The last list of the programs with a window, as its reporter gave it;
    // the program's main thread reads it too.
    mutable QMutex m_windowsLock;
    bool m_hasWindows = false;
    QString m_windows;
    QString m_windowsReporter;

public:
    // That list and its reporter; false before the first (any thread).
    bool lastWindows(QString *windows, QString *reporter = nullptr) const
    {
        SanitizedLocker<QMutex> lock(&m_windowsLock);
        *windows = m_windows;
        if (reporter)
            *reporter = m_windowsReporter;
        return m_hasWindows;
    }
};

// The relayed signals on the reports' thread: each costs a look at its
// sender and a store. Only the owner's latest word is kept, and the
// program's main thread is woken once for it, however many came meanwhile;
// so a flood of reports neither piles up in the program nor holds up the
// main thread's work (the devices' notifications, the driver's answers).
class ReportReader : public QObject
{
    Q_OBJECT
public:
    struct Word
    {
        enum Kind { None, Report, Stopped } kind = None;
        qlonglong pid = 0;
        QString reporter;
        QString sender;
    };

    explicit ReportReader(std::function<void()> wake) : m_wake(std::move(wake)) {}

    // Follows the owner of the name from the reports' thread, in order with
    // the signals it sends.
    void watchOwner(QDBusConnection bus)
    {
        const QString service = QLatin1String(kFrontApplicationService);
        auto *watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) {
                    SanitizedLocker<QMutex> lock(&m_lock);
                    m_owner = owner;
                });
        const QDBusReply<QString> owner = bus.interface()->serviceOwner(service);
        SanitizedLocker<QMutex> lock(&m_lock);
        if (owner.isValid())
            m_owner = owner.value();
    }

    QString owner() const
    {
        SanitizedLocker<QMutex> lock(&m_lock);
        return m_owner;
    }

    // The latest word of the owner and the last sender refused since the
    // last take, both taken (main thread).
    Word take(QString *refused)
    {
        SanitizedLocker<QMutex> lock(&m_lock);
        m_woken = false;
        *refused = std::exchange(m_refused, QString());
        return std::exchange(m_latest, Word{});
    }

    // A word from `sender` (any thread).
    void keep(Word word)
    {
        {
            SanitizedLocker<QMutex> lock(&m_lock);
            if (!word.sender.isEmpty() && word.sender == m_owner)
                m_latest = std::move(word);
            else
                m_refused = word.sender.isEmpty() ? QStringLiteral("(unknown)") : word.sender;
            if (m_woken)
                return;
            m_woken = true;
        }
        m_wake();
    }

public slots:
    void onChanged(qlonglong pid, const QString &reporter, const QDBusMessage &message)
    {
        keep(Word{Word::Report, pid, reporter, message.service()});
    }
    void onStopped(const QString &reporter, const QDBusMessage &message)
    {
        keep(Word{Word::Stopped, 0, reporter, message.service()});
    }

private:
    std::function<void()> m_wake;
    mutable QMutex m_lock;
    QString m_owner; // the unique name that owns the service now
    Word m_latest;
    QString m_refused;
    bool m_woken = false;
};

// The signals the name's owner relays, and the reader's slot for each.
struct Relayed
{
    const char *signal;
    const char *slot;
};
const QVector<Relayed> &relayed()
{
    static const QVector<Relayed> all = {
        {"FrontApplicationChanged", SLOT(onChanged(qlonglong, QString, QDBusMessage))},
        {"ReporterStopped", SLOT(onStopped(QString, QDBusMessage))},
    };
    return all;
}

// Every workspace's side: the signal, the queue for the name, and the KWin
// script for the name's owner. Its reports' thread ends with it.
class FrontApplicationReports : public QObject
{
    Q_OBJECT
public:
    explicit FrontApplicationReports(QObject *parent)
        : QObject(parent),
          m_object(new FrontApplicationObject),
          // Woken by the slot's name: the call Qt queues is then Qt's own,
          // with nothing of ours made on the reports' thread and read on
          // the main thread.
          m_reader(new ReportReader([this] { QMetaObject::invokeMethod(this, "act", Qt::QueuedConnection); }))
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Reports, and the reporters' calls to the name's owner, are read on
        // a thread of their own: the main thread blocks while it waits for
        // the driver, and a flood read there would pile up meanwhile. What
        // lives there goes with the thread's end, on the thread.
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("front-application reports"));
        connect(m_thread, &QThread::finished, [object = m_object, reader = m_reader, thread = m_thread] {
            handOverTo(thread);
            delete object;
            delete reader;
            BusCallers::forgetThread();
            handOverFrom(thread);
        });
        m_thread->start();
        m_object->moveToThread(m_thread);
        m_reader->moveToThread(m_thread);
        QMetaObject::invokeMethod(m_reader, [reader = m_reader, bus] { reader->watchOwner(bus); },
                                  Qt::BlockingQueuedConnection);
        // The relayed signal counts only from the name's owner, and only when
        // that owner runs as this user: whoever else can reach the bus does
        // not choose whose settings apply. The bus filters by the name too.
        for (const Relayed &r : relayed())
            bus.connect(QLatin1String(kFrontApplicationService), QLatin1String(kFrontApplicationPath),
                        QLatin1String(kFrontApplicationInterface), QLatin1String(r.signal), m_reader, r.slot);
        m_registered = bus.registerVirtualObject(QLatin1String(kFrontApplicationPath), m_object);
        if (m_registered) {
            connect(bus.interface(), &QDBusConnectionInterface::serviceRegistered, this,
                    [this](const QString &name) {
                        if (name == QLatin1String(kFrontApplicationService))
                            owned();
                    });
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
                QLatin1String(kFrontApplicationService), QDBusConnectionInterface::QueueService,
                QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
                owned();
        }
        // The name's owner tells the last report; the reporters that run
        // already (those that hear signals) tell again.
        if (!m_owned) {
            bus.callWithCallback(QDBusMessage::createMethodCall(QLatin1String(kFrontApplicationService),
                                                                QLatin1String(kFrontApplicationPath),
                                                                QLatin1String(kFrontApplicationInterface),
                                                                QStringLiteral("Query")),
                                 this, SLOT(onQueried(qlonglong, QString, QDBusMessage)), SLOT(onQueryUnanswered(QDBusError)),
                                 2000);
        }
        bus.send(QDBusMessage::createSignal(QLatin1String(kFrontApplicationPath),
                                            QLatin1String(kFrontApplicationInterface), QStringLiteral("Query")));
        if (waylandSession()) {
            QTimer::singleShot(5000, this, [] {
                for (LinuxWorkspace *w : reportListeners())
                    if (w->reported())
                        return;
                sayNoReporter();
            });
        }
    }

    ~FrontApplicationReports() override { end(); }

    // Ends the reports' thread, once: nothing is handed to it any more, it
    // is asked to quit and waited for. What it served is gone after.
    void end()
    {
        if (!m_thread) {
            // Never started (no bus), or ended: what is left is here.
            delete std::exchange(m_object, nullptr);
            delete std::exchange(m_reader, nullptr);
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_registered) {
            bus.unregisterObject(QLatin1String(kFrontApplicationPath));
            // The bus's own thread lets go of its connections at exit.
            disconnect(bus.interface(), nullptr, this, nullptr);
        }
        for (const Relayed &r : relayed())
            bus.disconnect(QLatin1String(kFrontApplicationService), QLatin1String(kFrontApplicationPath),
                           QLatin1String(kFrontApplicationInterface), QLatin1String(r.signal), m_reader, r.slot);
        // What this thread did with them is done before the thread ends.
        handOverFrom(m_thread);
        m_thread->quit();
        m_object = nullptr;
        m_reader = nullptr;
        QThread *thread = std::exchange(m_thread, nullptr);
        // One that does not end in time is left to the program's end: it
        // needs nothing of this object to end later.
        if (!thread->wait(kEndMs)) {
            qWarning("Workspace: the front application's reports did not end in %d ms", kEndMs);
            return;
        }
        handOverTo(thread);
        delete thread;
    }

    // The pids of the last list of windows: this program's when it owns the
    // name, else the owner's.
    bool windowPids(QList<int64_t> *pids, int timeoutMs)
    {
        if (!m_reader)
            return false;
        if (m_owned) {
            QString windows;
            return m_object->lastWindows(&windows) && parseWindowPids(windows, pids);
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString owner = m_reader->owner();
        if (!bus.isConnected() || owner.isEmpty())
            return false;
        // Only an owner that runs as this user says which programs run.
        const QDBusReply<uint> uid = bus.interface()->serviceUid(owner);
        if (!uid.isValid() || uid.value() != ::getuid())
            return false;
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(owner, QLatin1String(kFrontApplicationPath),
                                                                          QLatin1String(kFrontApplicationInterface),
                                                                          QStringLiteral("Windows")),
                                            QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        return parseWindowPids(reply.arguments().first().toString(), pids);
    }

    static void sayNoReporter()
    {
        static bool said = false;
        if (said)
            return;
        said = true;
        qWarning("Workspace: no compositor reports the active window (on GNOME enable the extension "
                 "front-application@quillmere.com, see the README); settings follow X11 windows only");
    }

private slots:
    // No owner yet, or no report yet: the next signal brings it.
    void onQueryUnanswered(const QDBusError &) {}

    void onQueried(qlonglong pid, const QString &reporter, const QDBusMessage &reply)
    {
        if (m_reader)
            m_reader->keep(ReportReader::Word{ReportReader::Word::Report, pid, reporter, reply.service()});
    }

    // The owner's latest word, acted on once the main thread comes round.
    void act()
    {
        if (!m_reader)
            return;
        QString refused;
        const ReportReader::Word word = m_reader->take(&refused);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!refused.isEmpty() && BusCallers::of(bus).firstRefusal(refused))
            qWarning("Workspace: a front application from %s, which does not own %s, ignored",
                     qUtf8Printable(refused), kFrontApplicationService);
        if (word.kind == ReportReader::Word::None)
            return;
        BusCallers::of(bus).whenKnown(word.sender, this, [this, word, bus](std::optional<uint> uid) {
            // The owner may have changed while its uid was asked.
            if (!m_reader || !uid || *uid != ::getuid() || word.sender != m_reader->owner()) {
                if (BusCallers::of(bus).firstRefusal(word.sender))
                    qWarning("Workspace: a front application from %s (another user) ignored",
                             qUtf8Printable(word.sender));
                return;
            }
            const QList<LinuxWorkspace *> listeners = reportListeners();
            for (LinuxWorkspace *w : listeners) {
                if (word.kind == ReportReader::Word::Report)
                    w->takeReport(word.pid, word.reporter);
                else
                    w->reporterStopped(word.reporter);
            }
        });
    }

private:
    void owned()
    {
        if (m_owned)
            return;
        m_owned = true;
        if (waylandSession() && qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE")))
            loadKWinScript();
    }

    // Loads the reporter into KWin: written where KWin can read it, loaded
    // (again, when an older copy is loaded) and started.
    void loadKWinScript()
    {
        const QString folder = kwinScriptFolder();
        const QString path = folder + QStringLiteral("/quillmere-front-application.js");
        if (folder.isEmpty() || !writeSmallFile(path, kwinReporterScript())) {
            qWarning("Workspace: cannot write the KWin script to %s", qUtf8Printable(path));
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString kwin = QStringLiteral("org.kde.KWin");
        const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
        auto call = [&](const QString &objectPath, const QString &interface, const QString &method,
                        const QVariantList &args) {
            QDBusMessage m = QDBusMessage::createMethodCall(kwin, objectPath, interface, method);
            m.setArguments(args);
            return bus.call(m, QDBus::Block, 2000);
        };
        const QString plugin = QLatin1String(kKWinPluginName);
        const QDBusMessage loaded = call(QStringLiteral("/Scripting"), scripting, QStringLiteral("isScriptLoaded"), {plugin});
        if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty() && loaded.arguments().first().toBool())
            call(QStringLiteral("/Scripting"), scripting, QStringLiteral("unloadScript"), {plugin});
        const QDBusMessage id = call(QStringLiteral("/Scripting"), scripting, QStringLiteral("loadScript"), {path, plugin});
        if (id.type() != QDBusMessage::ReplyMessage || id.arguments().isEmpty()) {
            qWarning("Workspace: KWin did not load the script: %s", qUtf8Printable(id.errorMessage()));
            return;
        }
        const int number = id.arguments().first().toInt();
        // Plasma 5.24 and later name the script /Scripting/Script<n>, older ones /<n>.
        for (const QString &objectPath : {QStringLiteral("/Scripting/Script%1").arg(number), QStringLiteral("/%1").arg(number)}) {
            if (call(objectPath, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {}).type()
                == QDBusMessage::ReplyMessage) {
                qCDebug(lcPlatform, "Workspace: the KWin script reports the active window");
                return;
            }
        }
        qWarning("Workspace: KWin did not start the script");
    }

    // A thread that does not end in time is left to the program's end.
    static constexpr int kEndMs = 10000;
    QThread *m_thread = nullptr;
    // On m_thread while it runs; none once it ended.
    FrontApplicationObject *m_object;
    ReportReader *m_reader;
    bool m_registered = false;
    bool m_owned = false;
};

FrontApplicationReports *g_reports = nullptr;

} // namespace

void serveFrontApplicationReports(LinuxWorkspace *workspace)
{
    if (!reportListeners().contains(workspace))
        reportListeners().append(workspace);
    if (g_reports)
        return;
    // The application owns the reports: its end, as main returns, ends
    // their thread before any of the program's static objects go.
    g_reports = new FrontApplicationReports(QCoreApplication::instance());
    QObject::connect(g_reports, &QObject::destroyed, [] { g_reports = nullptr; });
    // In a program that calls exit() instead, an exit handler ends it:
    // registered once they run, it comes before the static objects made
    // until then go.
    static const bool endedAtExit = std::atexit([] {
        if (g_reports)
            g_reports->end();
    }) == 0;
    (void)endedAtExit;
}

void forgetFrontApplicationReports(LinuxWorkspace *workspace)
{
    reportListeners().removeAll(workspace);
}

bool compositorWindowPids(QList<int64_t> *pids, int timeoutMs)
{
    pids->clear();
    return g_reports && g_reports->windowPids(pids, timeoutMs);
}

bool parseWindowPids(const QString &text, QList<int64_t> *pids)
{
    pids->clear();
    constexpr int kMostPids = 4096;
    const QVector<QStringRef> words = text.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() > kMostPids)
        return false;
    for (const QStringRef &word : words) {
        bool ok = false;
        const qlonglong pid = word.toLongLong(&ok);
        if (!ok || pid <= 0 || pid > INT32_MAX || !word.front().isDigit()) {
            pids->clear();
            return false;
        }
        pids->append(pid);
    }
    return true;
}

} // namespace quill::platform

#include "FrontApplicationReports.moc"
