#include "platform/Workspace.h"

#include "support/CapturedLog.h"
#include "support/PrivateBus.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Waits until this process's workspace owns the reports' bus name: reporters
// reach it from then on.
bool servesTheReportsName()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return quill::test::spinUntil([&] {
        return bus.interface()->serviceOwner(QLatin1String(quill::platform::kFrontApplicationService)).value()
               == bus.baseService();
    });
}

} // namespace

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace quill::platform;

namespace {

void setCardinal(Display *dpy, Window w, const char *name, Atom type, unsigned long value)
{
    const Atom atom = XInternAtom(dpy, name, False);
    XChangeProperty(dpy, w, atom, type, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&value), 1);
}

} // namespace

// A private X server with one window of ours, announced by nobody yet, and a
// bus of its own: a Wayland reporter of a test beside it is not this
// session's.
class X11Workspace : public ::testing::Test
{
protected:
    quill::test::PrivateBus privateBus;

    void SetUp() override
    {
        if (!xvfb.start())
            GTEST_SKIP() << "no Xvfb here";
        dpy = XOpenDisplay(xvfb.display().constData());
        ASSERT_TRUE(dpy);
        root = DefaultRootWindow(dpy);
        window = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    // The window manager's words: this window is active and belongs to us.
    void announceOurWindowActive()
    {
        setCardinal(dpy, window, "_NET_WM_PID", XA_CARDINAL, static_cast<unsigned long>(getpid()));
        setCardinal(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, window);
        XSync(dpy, False);
    }

    quill::test::Xvfb xvfb{800, 600};
    Display *dpy = nullptr;
    Window root = None;
    Window window = None;
};

TEST(TestWorkspaceEvents, ApplicationEventsReachBothKindsOfObserverOfTheirEventOnly)
{
    TestWorkspace workspace;
    QStringList seen;
    workspace.addObserver(WorkspaceEvent::DidActivateApplication, [&](WorkspaceEvent) { seen << QStringLiteral("plain"); });
    const int hidden = workspace.addApplicationObserver(
        WorkspaceEvent::DidHideApplication, [&](WorkspaceEvent, const QString &path) { seen << QStringLiteral("hid ") + path; });
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { seen << path; });
    workspace.announceApplication(WorkspaceEvent::DidActivateApplication, QStringLiteral("/usr/bin/krita"));
    workspace.announceApplication(WorkspaceEvent::DidHideApplication, QStringLiteral("/usr/bin/gimp"));
    workspace.removeObserver(hidden);
    workspace.announceApplication(WorkspaceEvent::DidHideApplication, QStringLiteral("/usr/bin/gimp"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("plain"), QStringLiteral("/usr/bin/krita"), QStringLiteral("hid /usr/bin/gimp")}));
}

TEST_F(X11Workspace, TheFrontApplicationIsTheActiveWindowsProcess)
{
    LinuxWorkspace workspace;
    // No active window announced: unknown.
    EXPECT_EQ(workspace.frontApplicationName(), QString());

    announceOurWindowActive();
    EXPECT_EQ(workspace.frontApplicationName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST_F(X11Workspace, TheFrontPathPidLaunchedApplicationsAndActivation)
{
    LinuxWorkspace workspace;
    int activations = 0;
    workspace.addObserver(WorkspaceEvent::DidActivateApplication, [&](WorkspaceEvent) { ++activations; });
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    EXPECT_EQ(workspace.frontApplicationPath(), QString());
    EXPECT_TRUE(workspace.launchedApplications().isEmpty());

    announceOurWindowActive();
    unsigned long clients[] = {window, window};
    XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(clients), 2);
    XSync(dpy, False);

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(workspace.frontApplicationPid(), getpid());
    EXPECT_EQ(workspace.frontApplicationPath(), self);
    const QList<LaunchedApplication> apps = workspace.launchedApplications();
    ASSERT_EQ(apps.size(), 1); // once, however many windows
    EXPECT_EQ(apps[0].path, self);
    EXPECT_EQ(apps[0].name, QFileInfo(self).fileName());

    // Our window coming to the front is announced.
    EXPECT_TRUE(quill::test::spinUntil([&] { return activated.contains(self); }, 30000))
        << activated.join(' ').toStdString();
    EXPECT_GE(activations, 1);
}

#ifdef QUILLMERE_TEST_XCLIENT
// A second X client taking the active window, as a window manager names it.
class SecondClient
{
public:
    explicit SecondClient(const QStringList &args = {})
    {
        m_process.start(QStringLiteral(QUILLMERE_TEST_XCLIENT), args);
    }
    ~SecondClient()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // Waits until the window is named active.
    bool ready()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(5000))
                return false;
        }
        return m_process.readLine().trimmed() == "ready";
    }
    QString path() const { return QFileInfo(QStringLiteral(QUILLMERE_TEST_XCLIENT)).canonicalFilePath(); }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

TEST_F(X11Workspace, ASecondClientTakingTheActiveWindowIsAnnouncedAtOnceWithItsPidFromXRes)
{
    LinuxWorkspace workspace;
    QStringList activated;
    QElapsedTimer timer;
    qint64 announcedAfter = -1;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication, [&](WorkspaceEvent, const QString &path) {
        activated << path;
        if (announcedAfter < 0 && timer.isValid())
            announcedAfter = timer.elapsed();
    });
    quill::test::spinFor(100); // the workspace is watching

    // Its _NET_WM_PID names pid 1, as a sandboxed application's own
    // namespace would: the X server's word (XRes) is taken instead.
    SecondClient client({QStringLiteral("1")});
    ASSERT_TRUE(client.ready());
    timer.start();
    // No polling: the PropertyNotify is taken when the connection's socket
    // says so, with no timer of the loop run meanwhile.
    ASSERT_TRUE(quill::test::spinUntilWithoutTimers([&] { return announcedAfter >= 0; }, 30000));
    std::fprintf(stderr, "announced %lld ms after the window was named active\n", static_cast<long long>(announcedAfter));
    EXPECT_EQ(activated.last(), client.path());
    EXPECT_EQ(workspace.frontApplicationPid(), client.pid());
    EXPECT_EQ(workspace.frontApplicationPath(), client.path());

    // Our own window back in front: a switch again.
    announceOurWindowActive();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_TRUE(quill::test::spinUntil([&] { return activated.last() == self; }, 30000));
}
#endif

TEST_F(X11Workspace, TheApplicationInFrontAtStartIsAnnounced)
{
    announceOurWindowActive();
    LinuxWorkspace workspace;
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    ASSERT_TRUE(quill::test::spinUntil([&] { return !activated.isEmpty(); }, 30000));
    EXPECT_EQ(activated, QStringList{self}) << "once, with nothing changed since";
}

// A compositor's reporter that stops (the GNOME Shell extension disabled)
// or leaves the bus (the desktop ends) gives way to the X server's active
// window: the workspace follows it again at once and says so once, and the
// name's owner forgets the last report and list of windows, so that a
// program starting now follows X11 windows too. A stop said by a connection
// that is not the reporter in use changes nothing.
TEST_F(X11Workspace, AReporterThatStopsOrLeavesGivesWayToTheActiveX11Window)
{
    QProcess app; // an application in front, as a compositor would name it
    app.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(app.waitForStarted());
    const QString appPath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(app.processId())).canonicalFilePath();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    announceOurWindowActive();
    LinuxWorkspace workspace;
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    ASSERT_TRUE(servesTheReportsName());
    ASSERT_TRUE(quill::test::spinUntil([&] { return activated.contains(self); }, 30000));

    const auto call = [](QDBusConnection &from, const QString &member, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kFrontApplicationService),
                                                       QLatin1String(kFrontApplicationPath),
                                                       QLatin1String(kFrontApplicationInterface), member);
        m.setArguments(args);
        QDBusPendingCall pending = from.asyncCall(m, 30000);
        quill::test::spinUntil([&] { return pending.isFinished(); }, 35000);
        return pending.reply();
    };
    const struct
    {
        const char *what;
        bool leavesTheBus;
    } rows[] = {{"it says it stopped", false}, {"it leaves the bus", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        auto reporter = std::make_unique<QDBusConnection>(privateBus.connect());
        QDBusConnection other = privateBus.connect();
        ASSERT_EQ(call(*reporter, QStringLiteral("ActiveWindowChanged"), {QString::number(app.processId()), QStringLiteral("stand-in")})
                      .type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_EQ(call(*reporter, QStringLiteral("WindowsChanged"), {QString::number(app.processId()), QStringLiteral("stand-in")})
                      .type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_TRUE(quill::test::spinUntil([&] { return activated.last() == appPath; }, 30000));
        EXPECT_TRUE(workspace.reported());

        // Not the reporter in use: the owner still has the last report.
        ASSERT_EQ(call(other, QStringLiteral("ReporterStopped"), {QStringLiteral("another")}).type(),
                  QDBusMessage::ReplyMessage);
        EXPECT_EQ(call(other, QStringLiteral("Query"), {}).arguments().value(0).toLongLong(), app.processId());

        const quill::test::CapturedLog log(QStringLiteral("no longer reports the active window"));
        if (r.leavesTheBus) {
            // The connection closes once nothing holds it.
            const QString name = reporter->name();
            reporter.reset();
            QDBusConnection::disconnectFromBus(name);
        } else {
            ASSERT_EQ(call(*reporter, QStringLiteral("ReporterStopped"), {QStringLiteral("stand-in")}).type(),
                      QDBusMessage::ReplyMessage);
        }
        EXPECT_TRUE(quill::test::spinUntil([&] { return activated.last() == self; }, 30000))
            << activated.join(' ').toStdString();
        EXPECT_FALSE(workspace.reported());
        EXPECT_EQ(workspace.frontApplicationPid(), getpid());
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(call(other, QStringLiteral("Query"), {}).type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(call(other, QStringLiteral("Windows"), {}).type(), QDBusMessage::ErrorMessage);
    }
    app.kill();
    app.waitForFinished();
}

TEST_F(X11Workspace, AnActiveWindowThatIsGoneIsNoFrontApplication)
{
    announceOurWindowActive();
    // The window closes before the window manager names another: asking it
    // for its process is an X error, which must not end the program.
    XDestroyWindow(dpy, window);
    XSync(dpy, False);

    // Nor is it worth a warning: a window that closes as it is followed is
    // what happens every time a dialog shuts.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg || type == QtCriticalMsg)
                warnings.append(text);
        });
    {
        LinuxWorkspace workspace;
        EXPECT_EQ(workspace.frontApplicationName(), QString());
        EXPECT_EQ(workspace.frontApplicationName(), QString());
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("X11")).isEmpty()) << warnings.join('\n').toStdString();
}
#endif

namespace {

// The executable of `pid`, as the workspace names applications.
QString executableOfPid(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

} // namespace

TEST(WaylandReporters, AStandInSenderOnTheBusSetsTheFrontApplication)
{
    using namespace quill::platform;
    // Its reports reach the workspaces of this bus only.
    quill::test::PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus here";
    QProcess app; // an application in front, as a compositor would name it
    app.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(app.waitForStarted());

    LinuxWorkspace workspace;
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    quill::test::spinFor(100); // the workspace serves the name

    // What the KWin script and the GNOME Shell extension call, from a
    // connection of their own; the workspace answers on this thread.
    QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in"));
    ASSERT_TRUE(sender.isConnected());
    auto report = [&](const QVariant &pid, const QString &reporter) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(kFrontApplicationService), QLatin1String(kFrontApplicationPath),
            QLatin1String(kFrontApplicationInterface), QStringLiteral("ActiveWindowChanged"));
        call << pid << reporter;
        QDBusPendingCall pending = sender.asyncCall(call, 30000);
        quill::test::spinUntil([&] { return pending.isFinished(); }, 35000);
        return pending.reply();
    };
    QDBusMessage reply = report(QString::number(app.processId()), QStringLiteral("stand-in"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(quill::test::spinUntil([&] { return !activated.isEmpty(); }, 30000));
    EXPECT_EQ(activated.last(), executableOfPid(app.processId()));
    EXPECT_TRUE(workspace.reported());
    EXPECT_EQ(workspace.frontApplicationPid(), app.processId());
    EXPECT_EQ(workspace.frontApplicationName(), QStringLiteral("sleep"));

    // A number does as well (KWin's scripts may send one); the same pid
    // again is no switch.
    reply = report(QVariant::fromValue(uint(QCoreApplication::applicationPid())), QStringLiteral("stand-in"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(quill::test::spinUntil([&] { return activated.size() == 2; }, 30000));
    EXPECT_EQ(activated.last(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    report(QVariant::fromValue(uint(QCoreApplication::applicationPid())), QStringLiteral("stand-in"));
    quill::test::spinFor(100);
    EXPECT_EQ(activated.size(), 2);

    // The name's owner answers Query with the last report, for a program
    // that starts after it; "nothing focused" (0) is a report too.
    auto query = [&] {
        QDBusPendingCall pending = sender.asyncCall(
            QDBusMessage::createMethodCall(QLatin1String(kFrontApplicationService), QLatin1String(kFrontApplicationPath),
                                           QLatin1String(kFrontApplicationInterface), QStringLiteral("Query")),
            30000);
        quill::test::spinUntil([&] { return pending.isFinished(); }, 35000);
        return pending.reply();
    };
    QDBusMessage last = query();
    ASSERT_EQ(last.type(), QDBusMessage::ReplyMessage) << last.errorMessage().toStdString();
    EXPECT_EQ(last.arguments().value(0).toLongLong(), QCoreApplication::applicationPid());
    EXPECT_EQ(last.arguments().value(1).toString(), QStringLiteral("stand-in"));
    ASSERT_EQ(report(QStringLiteral("0"), QStringLiteral("stand-in")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(query().arguments().value(0).toLongLong(), 0);
    ASSERT_TRUE(quill::test::spinUntil([&] { return workspace.frontApplicationPid() == 0; }, 30000));
    EXPECT_TRUE(workspace.reported());

    // No pid, or a negative one, is refused.
    for (const QString &bad : {QStringLiteral("none"), QStringLiteral("-5")}) {
        reply = report(bad, QStringLiteral("stand-in"));
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(bad);
    }
    EXPECT_EQ(query().arguments().value(0).toLongLong(), 0);
    app.kill();
    app.waitForFinished();
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
}

TEST(WaylandReporters, OnlyTheNameOwnersRelayedSignalCounts)
{
    using namespace quill::platform;
    quill::test::PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning());
    LinuxWorkspace workspace;
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    ASSERT_TRUE(servesTheReportsName());

    // Another connection sends the relay's signal itself, as anyone who
    // can reach the bus could: it is no owner, so nothing changes.
    QDBusConnection intruder = privateBus.connect();
    for (int i = 0; i < 3; ++i) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kFrontApplicationPath),
                                                         QLatin1String(kFrontApplicationInterface),
                                                         QStringLiteral("FrontApplicationChanged"));
        signal << qlonglong(::getppid()) << QStringLiteral("intruder");
        ASSERT_TRUE(intruder.send(signal));
    }
    // The owner's own relay, sent after, arrives after them: when it is
    // seen, the intruder's were seen too.
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kFrontApplicationService),
                                                      QLatin1String(kFrontApplicationPath),
                                                      QLatin1String(kFrontApplicationInterface),
                                                      QStringLiteral("ActiveWindowChanged"));
    call << QString::number(QCoreApplication::applicationPid()) << QStringLiteral("stand-in");
    QDBusPendingCall pending = intruder.asyncCall(call, 30000);
    ASSERT_TRUE(quill::test::spinUntil([&] { return !activated.isEmpty(); }, 30000));
    EXPECT_EQ(activated, QStringList{QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()});
    EXPECT_EQ(workspace.frontApplicationPid(), QCoreApplication::applicationPid());
    // The answer comes back after the report was taken.
    ASSERT_TRUE(quill::test::spinUntil([&] { return pending.isFinished(); }, 35000));
    EXPECT_EQ(pending.reply().type(), QDBusMessage::ReplyMessage);
}

TEST(WaylandReporters, AStandInsListOfWindowsIsWhatTheWorkspaceListsAndABadOneIsRefused)
{
    using namespace quill::platform;
    quill::test::PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning());
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY"); // the compositor's list alone
    QProcess app; // a program with a window, as a compositor would list it
    app.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(app.waitForStarted());
    LinuxWorkspace workspace;
    ASSERT_TRUE(servesTheReportsName());
    QDBusConnection sender = privateBus.connect();
    const auto call = [&](const QString &member, const QVariantList &args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kFrontApplicationService),
                                                       QLatin1String(kFrontApplicationPath),
                                                       QLatin1String(kFrontApplicationInterface), member);
        m.setArguments(args);
        QDBusPendingCall pending = sender.asyncCall(m, 30000);
        quill::test::spinUntil([&] { return pending.isFinished(); }, 35000);
        return pending.reply();
    };
    const auto paths = [&] {
        QStringList out;
        for (const LaunchedApplication &a : workspace.launchedApplications())
            out << a.path;
        return out;
    };
    EXPECT_EQ(call(QStringLiteral("Windows"), {}).type(), QDBusMessage::ErrorMessage) << "no list before the first";
    EXPECT_TRUE(paths().isEmpty());

    // In the reporter's order, each program once.
    const QString list = QStringLiteral("%1  %2 %1").arg(app.processId()).arg(QCoreApplication::applicationPid());
    QDBusMessage reply = call(QStringLiteral("WindowsChanged"), {list, QStringLiteral("stand-in")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QStringList listed{executableOfPid(app.processId()),
                             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()};
    EXPECT_EQ(paths(), listed);
    reply = call(QStringLiteral("Windows"), {});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toString(), list);
    EXPECT_EQ(reply.arguments().value(1).toString(), QStringLiteral("stand-in"));

    // What is no list of pids is refused whole, and the last list stays.
    QStringList tooMany;
    for (int i = 1; i <= 4097; ++i)
        tooMany << QString::number(i);
    const QString refused[] = {QStringLiteral("12 x"), QStringLiteral("-4"), QStringLiteral("+4"), QStringLiteral("0"),
                               QStringLiteral("1.5"), QStringLiteral("99999999999"), QStringLiteral("12,13"),
                               tooMany.join(QLatin1Char(' '))};
    for (const QString &bad : refused) {
        reply = call(QStringLiteral("WindowsChanged"), {bad, QStringLiteral("stand-in")});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(bad.left(40));
    }
    EXPECT_EQ(paths(), listed);

    // No window left: nothing listed.
    ASSERT_EQ(call(QStringLiteral("WindowsChanged"), {QString(), QStringLiteral("stand-in")}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(paths().isEmpty());
    app.kill();
    app.waitForFinished();
    if (!display.isNull())
        qputenv("DISPLAY", display);
}

TEST(WaylandReporters, TheKWinScriptCallsTheInterface)
{
    const QByteArray script = quill::platform::kwinReporterScript();
    EXPECT_TRUE(script.contains("callDBus(\"com.quillmere.FrontApplication\", \"/com/quillmere/FrontApplication\""));
    EXPECT_TRUE(script.contains("\"ActiveWindowChanged\""));
    EXPECT_TRUE(script.contains("\"WindowsChanged\""));
    EXPECT_TRUE(script.contains("workspace.windowActivated")) << "KWin 6";
    EXPECT_TRUE(script.contains("workspace.clientActivated")) << "KWin 5";
}

TEST(WaylandReporters, TheGnomeShellExtensionCallsTheInterface)
{
    const QString dir = QStringLiteral(QUILLMERE_SOURCE_DIR)
                        + QStringLiteral("/resources/gnome-shell/extensions/front-application@quillmere.com");
    QFile metadata(dir + QStringLiteral("/metadata.json"));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    const QJsonObject meta = QJsonDocument::fromJson(metadata.readAll()).object();
    EXPECT_EQ(meta[QStringLiteral("uuid")].toString(), QStringLiteral("front-application@quillmere.com"));
    EXPECT_TRUE(meta[QStringLiteral("shell-version")].toArray().contains(QStringLiteral("43"))) << "Debian 12's GNOME";
    QFile extension(dir + QStringLiteral("/extension.js"));
    ASSERT_TRUE(extension.open(QIODevice::ReadOnly));
    const QByteArray js = extension.readAll();
    for (const char *needle : {"com.quillmere.FrontApplication", "/com/quillmere/FrontApplication",
                               "'ActiveWindowChanged'", "'WindowsChanged'", "'Query'", "'ReporterStopped'",
                               "function enable()", "function disable()"})
        EXPECT_TRUE(js.contains(needle)) << needle;
}

// A program's workspace reads the compositors' reports on a thread of its
// own, which uses the program's static objects: it ends before they go,
// whether the program returns from main or calls exit(). A program that
// ends by a signal runs no exit handler at all.
TEST(FrontApplicationReports, TheirThreadEndsBeforeTheProgramsStaticObjectsGo)
{
    quill::test::PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning());
    const struct
    {
        const char *how;
        QStringList arguments;
    } rows[] = {
        {"returning from main", {}},
        {"through exit()", {QStringLiteral("--exit")}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.how);
        QProcess probe;
        probe.start(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), r.arguments);
        ASSERT_TRUE(probe.waitForStarted(10000));
        QByteArray said;
        ASSERT_TRUE(quill::test::spinUntil([&] {
            said += probe.readAllStandardOutput();
            return said.contains("ready ");
        }, 30000)) << said.constData();
        probe.closeWriteChannel();
        ASSERT_TRUE(quill::test::spinUntil([&] { return probe.state() == QProcess::NotRunning; }, 30000));
        said += probe.readAllStandardOutput();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_TRUE(said.contains("reports' thread: ended")) << said.constData() << probe.readAllStandardError().constData();
    }
}
