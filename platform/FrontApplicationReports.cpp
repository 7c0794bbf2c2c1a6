#include "platform/FrontApplicationReports.h"

#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <unistd.h>

namespace quill::platform {

QByteArray kwinReporterScript()
{
    // KWin 6 names windows "window", KWin 5 "client"; both give the pid.
    return QByteArrayLiteral(R"js(// Quillmere: tells the Quillmere programs which window is active.
// A pid of 0 says that no window is active: the script runs all the same.
function report(window) {
    callDBus("com.quillmere.FrontApplication", "/com/quillmere/FrontApplication",
             "com.quillmere.FrontApplication", "ActiveWindowChanged",
             String(window && window.pid > 0 ? window.pid : 0), "kwin");
}
if (workspace.windowActivated) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
)js");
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
            "<signal name=\"FrontApplicationChanged\"><arg name=\"pid\" type=\"x\"/>"
            "<arg name=\"reporter\" type=\"s\"/></signal>"
            "<signal name=\"Query\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage
            || (!message.interface().isEmpty() && message.interface() != QLatin1String(kFrontApplicationInterface)))
            return false;
        QDBusConnection bus(connection);
        if (message.member() == QLatin1String("Query")) {
            // A program that starts after the last report learns it here:
            // a KWin script hears no signal to report again.
            if (!m_hasReport)
                bus.send(message.createErrorReply(QStringLiteral("com.quillmere.FrontApplication.Error.NoReport"),
                                                  QStringLiteral("no reporter has spoken yet")));
            else
                bus.send(message.createReply(QVariantList{QVariant::fromValue(m_lastPid), m_lastReporter}));
            return true;
        }
        if (message.member() != QLatin1String("ActiveWindowChanged"))
            return false;
        const QDBusReply<uint> uid = bus.interface()->serviceUid(message.service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            qWarning("Workspace: a report of the active window from another user refused");
            bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not the session's user")));
            return true;
        }
        const QVariantList args = message.arguments();
        bool ok = false;
        // A string from our reporters; a number is taken too. 0: nothing is
        // focused (GNOME starts in its overview), which says a reporter runs.
        const qlonglong pid = args.isEmpty() ? 0 : args.first().toLongLong(&ok);
        if (!ok || pid < 0) {
            bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no pid")));
            return true;
        }
        const QString reporter = args.size() > 1 ? args.at(1).toString().left(64) : QStringLiteral("a reporter");
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kFrontApplicationPath),
                                                         QLatin1String(kFrontApplicationInterface),
                                                         QStringLiteral("FrontApplicationChanged"));
        signal << pid << reporter;
        m_hasReport = true;
        m_lastPid = pid;
        m_lastReporter = reporter;
        bus.send(signal);
        bus.send(message.createReply());
        return true;
    }

private:
    bool m_hasReport = false;
    qlonglong m_lastPid = 0;
    QString m_lastReporter;
};

// Every workspace's side: the signal, the queue for the name, and the KWin
// script for the name's owner.
class FrontApplicationReports : public QObject
{
    Q_OBJECT
public:
    FrontApplicationReports()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(QString(), QLatin1String(kFrontApplicationPath), QLatin1String(kFrontApplicationInterface),
                    QStringLiteral("FrontApplicationChanged"), this, SLOT(onChanged(qlonglong, QString)));
        if (bus.registerVirtualObject(QLatin1String(kFrontApplicationPath), &m_object)) {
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
                                 this, SLOT(onChanged(qlonglong, QString)), SLOT(onQueryUnanswered(QDBusError)), 2000);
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

    void onChanged(qlonglong pid, const QString &reporter)
    {
        const QList<LinuxWorkspace *> listeners = reportListeners();
        for (LinuxWorkspace *w : listeners)
            w->takeReport(pid, reporter);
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
        QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (dir.isEmpty())
            dir = QDir::tempPath();
        const QString path = dir + QStringLiteral("/quillmere-front-application.js");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(kwinReporterScript()) < 0) {
            qWarning("Workspace: cannot write the KWin script to %s", qUtf8Printable(path));
            return;
        }
        file.close();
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
                qInfo("Workspace: the KWin script reports the active window");
                return;
            }
        }
        qWarning("Workspace: KWin did not start the script");
    }

    FrontApplicationObject m_object;
    bool m_owned = false;
};

FrontApplicationReports *g_reports = nullptr;

} // namespace

void serveFrontApplicationReports(LinuxWorkspace *workspace)
{
    if (!reportListeners().contains(workspace))
        reportListeners().append(workspace);
    if (!g_reports)
        g_reports = new FrontApplicationReports;
}

void forgetFrontApplicationReports(LinuxWorkspace *workspace)
{
    reportListeners().removeAll(workspace);
}

} // namespace quill::platform

#include "FrontApplicationReports.moc"
