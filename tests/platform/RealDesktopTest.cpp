// The platform layer against the real desktops, started headless: GNOME
// Shell and KWin turn displays as this system asks and the displays follow
// what the compositor did; their reporters (the GNOME Shell extension, the
// KWin script) tell every program of the session the front application,
// whenever it started. Each test skips, saying why, where the desktop is not
// installed.

#include "platform/DisplayRotation.h"
#include "platform/Displays.h"
#include "platform/DisplaysX11.h"

#include "support/DesktopScreens.h"
#include "support/RealDesktop.h"
#include "support/ScopedVariables.h"
#include "support/Spin.h"
#include "support/ThreadState.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace quill;
using namespace quill::platform;
using test::RealDesktop;

namespace {

const char *nameOf(RealDesktop::Kind kind)
{
    return kind == RealDesktop::Kind::Gnome ? "GNOME Shell" : "KWin";
}

#define START_OR_SKIP(desktop, kind)                                                                             \
    do {                                                                                                         \
        const QString gone = RealDesktop::missing(kind);                                                         \
        if (!gone.isEmpty())                                                                                     \
            GTEST_SKIP() << qPrintable(gone) << " not installed: " << nameOf(kind) << " is not tried";           \
        QString why;                                                                                             \
        ASSERT_TRUE((desktop).start(&why)) << qPrintable(why);                                                   \
    } while (0)

// The compositor's outputs as it says now.
QList<CompositorOutput> outputsOf(RealDesktop::Kind kind, RealDesktop &desktop)
{
    QList<CompositorOutput> outputs;
    const bool read = kind == RealDesktop::Kind::Gnome ? mutterOutputs(desktop.connect(), &outputs)
                                                       : kscreenDoctorOutputs(&outputs);
    EXPECT_TRUE(read);
    std::sort(outputs.begin(), outputs.end(),
              [](const CompositorOutput &a, const CompositorOutput &b) { return a.bounds.x() < b.bounds.x(); });
    return outputs;
}

// The layout as XWayland would give it: side by side, named after itself.
std::vector<DisplayRecord> xwaylandLayout(int monitors)
{
    std::vector<DisplayRecord> layout;
    for (int i = 0; i < monitors; ++i) {
        DisplayRecord d;
        d.info = {uint32_t(i + 1), 1280.0 * i, 0, 1280, 800, 0, i == 0, true};
        d.outputName = QStringLiteral("XWAYLAND%1").arg(i);
        d.productName = QStringLiteral("Monitor %1").arg(i);
        layout.push_back(d);
    }
    return layout;
}

// One desktop a test: the program's session bus is the desktop's while it
// lives, and is not given another.
void everyTurnIsAcceptedAndReadBack(RealDesktop::Kind kind, int monitors)
{
    {
        RealDesktop desktop(kind, monitors);
        START_OR_SKIP(desktop, kind);
        ASSERT_EQ(outputsOf(kind, desktop).size(), monitors) << qPrintable(desktop.log());
        StaticDisplays displays(xwaylandLayout(monitors));
        int changes = 0;
        displays.addReconfigurationCallback([&] { ++changes; });
        // The left one (display 1) each way round, and back upright.
        for (int degrees : {90, 180, 270, 0}) {
            SCOPED_TRACE(degrees);
            ASSERT_TRUE(displays.rotateDisplay(1, degrees));
            // Asked off the main thread: the layout follows once the
            // compositor has answered.
            EXPECT_TRUE(test::spinUntil([&] { return displays.layout()[0].info.rotation == degrees; }, 120000));
            const QList<CompositorOutput> outputs = outputsOf(kind, desktop);
            ASSERT_EQ(outputs.size(), monitors);
            const QSize turned = degrees % 180 ? QSize(800, 1280) : QSize(1280, 800);
            EXPECT_EQ(outputs[0].rotation, degrees);
            EXPECT_EQ(outputs[0].bounds, QRect(QPoint(0, 0), turned));
            if (monitors == 2) {
                // Still beside it, upright.
                EXPECT_EQ(outputs[1].bounds, QRect(QPoint(turned.width(), 0), QSize(1280, 800)));
                EXPECT_EQ(outputs[1].rotation, 0);
            }
            // The displays the pen maps onto are the compositor's.
            const std::vector<DisplayRecord> layout = displays.layout();
            EXPECT_EQ(layout[0].info.rotation, degrees);
            EXPECT_EQ(layout[0].info.width, turned.width());
            EXPECT_EQ(layout[0].outputName, outputs[0].name);
            if (monitors == 2) {
                EXPECT_EQ(layout[1].info.x, turned.width());
            }
        }
        EXPECT_GE(changes, 4);
    }
}

// Reads "<word> <number>" lines of `program` until one with `word` and, where
// given, `value`; the number read, or -1 after `ms`.
qint64 waitForLine(QProcess *program, const char *word, qint64 value, int ms)
{
    qint64 found = -1;
    test::spinUntil(
        [&] {
            while (program->canReadLine()) {
                const QList<QByteArray> parts = program->readLine().trimmed().split(' ');
                if (parts.size() == 2 && parts[0] == word && (value < 0 || parts[1].toLongLong() == value)) {
                    found = parts[1].toLongLong();
                    return true;
                }
            }
            return program->state() == QProcess::NotRunning;
        },
        ms);
    return found;
}

const QString kExtension = QStringLiteral("front-application@quillmere.com");

// Waits until GNOME Shell runs the extension (state 1), without an error.
void expectExtensionRuns(RealDesktop &desktop)
{
    QDBusMessage info = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    info << kExtension;
    QDBusConnection bus = desktop.connect();
    QVariantMap state;
    test::spinUntil(
        [&] {
            const QDBusReply<QVariantMap> reply = bus.call(info);
            state = reply.value();
            return state.value(QStringLiteral("state")).toDouble() == 1.0;
        },
        120000);
    ASSERT_EQ(state.value(QStringLiteral("state")).toDouble(), 1.0)
        << qPrintable(state.value(QStringLiteral("error")).toString());
}

void everyProgramLearnsTheFrontApplication(RealDesktop::Kind kind)
{
    RealDesktop desktop(kind);
    const QString extension = kExtension;
    if (kind == RealDesktop::Kind::Gnome) {
        ASSERT_TRUE(desktop.addGnomeExtension(
            QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/gnome-shell/extensions/") + extension, extension));
        // GNOME starts in its overview, with no window focused: the test's
        // window takes the focus once a user would have left it.
        ASSERT_TRUE(desktop.addGnomeExtension(
            QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/platform/helpers/leave-overview@quillmere.test"),
            QStringLiteral("leave-overview@quillmere.test")));
    }
    START_OR_SKIP(desktop, kind);

    if (kind == RealDesktop::Kind::Gnome) {
        ASSERT_NO_FATAL_FAILURE(expectExtensionRuns(desktop));
    }

    QElapsedTimer clock;
    clock.start();
    QProcess *before = desktop.startProgram(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), {}, false);
    ASSERT_NE(before, nullptr);
    ASSERT_GT(waitForLine(before, "ready", -1, 120000), 0);

    QProcess *window = desktop.startProgram(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), {QStringLiteral("--window")}, true);
    ASSERT_NE(window, nullptr);
    const qint64 windowPid = waitForLine(window, "ready", -1, 120000);
    ASSERT_GT(windowPid, 0) << window->readAllStandardError().constData();
    EXPECT_EQ(waitForLine(before, "front", windowPid, 120000), windowPid)
        << "a program started before the window: " << before->readAllStandardError().constData()
        << qPrintable(desktop.log());

    QProcess *after = desktop.startProgram(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), {}, false);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(waitForLine(after, "front", windowPid, 120000), windowPid)
        << "a program started after the window took the focus: " << after->readAllStandardError().constData();

    // A reporter runs: no program says that none does, however long it waits.
    while (clock.elapsed() < 7000)
        test::spinFor(200);
    for (QProcess *program : {before, after}) {
        const QByteArray log = program->readAllStandardError();
        EXPECT_FALSE(log.contains("no compositor reports")) << log.constData();
    }
}

// The applications with a window as `program`'s workspace lists them now;
// "(no answer)" when it does not answer.
QStringList listedApplications(QProcess *program)
{
    program->write("list\n");
    QStringList apps;
    bool answered = false;
    test::spinUntil(
        [&] {
            while (program->canReadLine()) {
                const QByteArray line = program->readLine().trimmed();
                if (line.startsWith("app "))
                    apps << QString::fromLocal8Bit(line.mid(4));
                else if (line.startsWith("listed "))
                    return answered = true;
            }
            return program->state() == QProcess::NotRunning;
        },
        60000);
    return answered ? apps : QStringList{QStringLiteral("(no answer)")};
}

// Whether `program` lists `path` (or, with `listed` false, does not), asked
// again until `ms` have passed.
bool listsWithin(QProcess *program, const QString &path, bool listed, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QStringList apps = listedApplications(program);
        if (!apps.contains(QStringLiteral("(no answer)")) && apps.contains(path) == listed)
            return true;
        if (clock.elapsed() > ms)
            return false;
        test::spinFor(250);
    }
}

// The running programs the add-application dialog offers: under Wayland, the
// Wayland windows the compositor's reporter lists, in the program that owns
// the reports and in one that asks it.
void everyProgramListsTheSessionsWaylandWindows(RealDesktop::Kind kind)
{
    RealDesktop desktop(kind);
    if (kind == RealDesktop::Kind::Gnome) {
        ASSERT_TRUE(desktop.addGnomeExtension(
            QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/gnome-shell/extensions/") + kExtension, kExtension));
    }
    START_OR_SKIP(desktop, kind);
    if (kind == RealDesktop::Kind::Gnome) {
        ASSERT_NO_FATAL_FAILURE(expectExtensionRuns(desktop));
    }

    // The probe without a window is no application with a window: only the
    // one that shows a window makes its program listed.
    const QString probe = QFileInfo(QStringLiteral(QUILLMERE_TEST_FRONTPROBE)).canonicalFilePath();
    QProcess *owner = desktop.startProgram(probe, {}, false);
    ASSERT_NE(owner, nullptr);
    ASSERT_GT(waitForLine(owner, "ready", -1, 120000), 0);
    EXPECT_FALSE(listedApplications(owner).contains(probe));

    QProcess *window = desktop.startProgram(probe, {QStringLiteral("--window")}, true);
    ASSERT_NE(window, nullptr);
    ASSERT_GT(waitForLine(window, "ready", -1, 120000), 0) << window->readAllStandardError().constData();
    EXPECT_TRUE(listsWithin(owner, probe, true, 60000))
        << listedApplications(owner).join(' ').toStdString() << owner->readAllStandardError().constData()
        << qPrintable(desktop.log());
    QProcess *asking = desktop.startProgram(probe, {}, false);
    ASSERT_NE(asking, nullptr);
    ASSERT_GT(waitForLine(asking, "ready", -1, 120000), 0);
    EXPECT_TRUE(listsWithin(asking, probe, true, 60000))
        << "a program that does not own the reports: " << listedApplications(asking).join(' ').toStdString()
        << asking->readAllStandardError().constData();

    // The window goes: its program is listed no more.
    window->closeWriteChannel();
    ASSERT_TRUE(window->waitForFinished(60000));
    EXPECT_TRUE(listsWithin(owner, probe, false, 60000)) << listedApplications(owner).join(' ').toStdString();
    EXPECT_TRUE(listsWithin(asking, probe, false, 60000)) << listedApplications(asking).join(' ').toStdString();
}


// Two monitors made to show one picture (mirrored), as the desktop's own
// settings make them: GNOME one logical monitor of both (a temporary
// configuration, which asks nobody to keep it), KDE the second output moved
// onto the first.
bool mirrorTwoMonitors(RealDesktop::Kind kind, RealDesktop &desktop, const QList<test::DesktopScreen> &screens)
{
    if (kind == RealDesktop::Kind::KWin) {
        QProcess doctor;
        doctor.setProcessEnvironment(desktop.environment(true));
        doctor.start(QStringLiteral("kscreen-doctor"), {QStringLiteral("output.%1.position.0,0").arg(screens[1].name)});
        return doctor.waitForFinished(60000) && doctor.exitCode() == 0;
    }
    registerMutterTypes();
    QDBusConnection bus = desktop.connect();
    const QDBusMessage state = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState")));
    if (state.arguments().size() != 4)
        return false;
    MutterApplyLogicalMonitor both;
    both.primary = true;
    for (const MutterMonitor &m : qdbus_cast<QList<MutterMonitor>>(state.arguments().at(1))) {
        for (const MutterMode &mode : m.modes) {
            if (mode.properties.value(QStringLiteral("is-current")).toBool())
                both.monitors.append({m.spec.connector, mode.id, {}});
        }
    }
    QDBusMessage apply = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("ApplyMonitorsConfig"));
    apply << state.arguments().at(0).toUInt() << 1u << QVariant::fromValue(QList<MutterApplyLogicalMonitor>{both})
          << QVariantMap();
    const QDBusMessage reply = bus.call(apply);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("GNOME did not mirror the monitors: %s", qUtf8Printable(reply.errorMessage()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The pen display mirrored with the other monitor, as the second of the two:
// XWayland has two outputs at one place, and the display service names them
// so that the pen display's connector is among them.
void aMirroredPenDisplayIsFound(RealDesktop::Kind kind)
{
    RealDesktop desktop(kind, 2);
    desktop.setXWayland(true);
    START_OR_SKIP(desktop, kind);
    const QList<test::DesktopScreen> apart = test::screensOf(kind, desktop);
    ASSERT_EQ(apart.size(), 2) << qPrintable(desktop.log());
    QTemporaryDir work;
    const QString sysfs = work.filePath(QStringLiteral("sys"));
    ASSERT_TRUE(test::addConnector(sysfs, apart[0].name, "Built-in"));
    ASSERT_TRUE(test::addConnector(sysfs, apart[1].name, "Pen DisplayZiruz"));
    const test::ScopedVariables sysfsVariable({{"QUILLMERE_SYSFS", sysfs.toLocal8Bit()}});

    ASSERT_TRUE(mirrorTwoMonitors(kind, desktop, apart));
    // The compositor's word: both connectors at one place.
    ASSERT_TRUE(test::spinUntil([&] {
        QStringList there;
        for (const test::DesktopScreen &s : test::screensOf(kind, desktop)) {
            if (s.rect.topLeft() == QPoint(0, 0))
                there << s.name << s.mirrors;
        }
        there.sort();
        QStringList both = {apart[0].name, apart[1].name};
        both.sort();
        return there == both;
    }, 120000)) << "the compositor did not mirror the monitors";
    // XWayland's: two outputs at one place.
    ASSERT_TRUE(test::spinUntil([&] {
        const QList<test::DesktopScreen> outputs = test::x11Screens(desktop.x11Display());
        return outputs.size() == 2 && outputs[0].rect == outputs[1].rect;
    }, 120000)) << "XWayland did not put its outputs at one place";

    std::unique_ptr<Displays> displays = createX11Displays();
    ASSERT_TRUE(displays);
    const auto names = [&] {
        QStringList connectors;
        for (const DisplayRecord &d : displays->layout())
            connectors << d.outputName + QLatin1Char('=') + d.productName;
        connectors.sort();
        return connectors;
    };
    const QStringList expected = {apart[0].name + QStringLiteral("=Built-in"),
                                  apart[1].name + QStringLiteral("=Pen DisplayZiruz")};
    EXPECT_TRUE(test::spinUntil([&] { return names() == expected; }, 120000))
        << qPrintable(names().join(QStringLiteral(", ")));
}
} // namespace

TEST(RealDesktop, GnomeAcceptsEveryTurnOfOneDisplay)
{
    everyTurnIsAcceptedAndReadBack(RealDesktop::Kind::Gnome, 1);
}

TEST(RealDesktop, GnomeAcceptsEveryTurnOfTheLeftOfTwoMonitors)
{
    everyTurnIsAcceptedAndReadBack(RealDesktop::Kind::Gnome, 2);
}

TEST(RealDesktop, KWinAcceptsEveryTurnOfOneDisplay)
{
    everyTurnIsAcceptedAndReadBack(RealDesktop::Kind::KWin, 1);
}

TEST(RealDesktop, KWinAcceptsEveryTurnOfTheLeftOfTwoMonitors)
{
    everyTurnIsAcceptedAndReadBack(RealDesktop::Kind::KWin, 2);
}

TEST(RealDesktop, GnomeTurningATurnBackLeavesTheDisplaysAsTheScreenIs)
{
    // Nobody answers GNOME's "Keep these display settings?": after about
    // 20 s GNOME turns the display back by itself.
    RealDesktop desktop(RealDesktop::Kind::Gnome, 2);
    START_OR_SKIP(desktop, RealDesktop::Kind::Gnome);
    StaticDisplays displays(xwaylandLayout(2));
    ASSERT_TRUE(displays.rotateDisplay(1, 90));
    ASSERT_TRUE(test::spinUntil([&] { return displays.layout()[0].info.rotation == 90; }, 120000));
    const bool back = test::spinUntil([&] { return displays.layout()[0].info.rotation == 0; }, 180000);
    const QList<CompositorOutput> outputs = outputsOf(RealDesktop::Kind::Gnome, desktop);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].rotation, 0);
    EXPECT_TRUE(back);
    EXPECT_EQ(displays.layout()[0].info.rotation, outputs[0].rotation);
    EXPECT_EQ(displays.layout()[0].info.width, 1280);
    EXPECT_EQ(displays.layout()[1].info.x, outputs[1].bounds.x());
}

TEST(RealDesktop, GnomeExtensionTellsProgramsStartedBeforeAndAfterTheFocus)
{
    everyProgramLearnsTheFrontApplication(RealDesktop::Kind::Gnome);
}

TEST(RealDesktop, KWinScriptTellsProgramsStartedBeforeAndAfterTheFocus)
{
    everyProgramLearnsTheFrontApplication(RealDesktop::Kind::KWin);
}

TEST(RealDesktop, GnomeExtensionListsTheSessionsWaylandWindows)
{
    everyProgramListsTheSessionsWaylandWindows(RealDesktop::Kind::Gnome);
}

TEST(RealDesktop, KWinScriptListsTheSessionsWaylandWindows)
{
    everyProgramListsTheSessionsWaylandWindows(RealDesktop::Kind::KWin);
}

// The extension disabled and enabled again through the shell's own
// interface, as the Extensions application and gnome-extensions do it: a
// program follows the X server's active window again once the extension is
// disabled (an X11 window on XWayland taking the focus is its front
// application) and says so once; once enabled again, it follows the
// extension again (a Wayland window taking the focus).
TEST(RealDesktop, GnomeExtensionDisabledGivesWayToX11FocusAndIsFollowedOnceEnabledAgain)
{
    RealDesktop desktop(RealDesktop::Kind::Gnome);
    ASSERT_TRUE(desktop.addGnomeExtension(
        QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/gnome-shell/extensions/") + kExtension, kExtension));
    ASSERT_TRUE(desktop.addGnomeExtension(
        QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/platform/helpers/leave-overview@quillmere.test"),
        QStringLiteral("leave-overview@quillmere.test")));
    desktop.setXWayland(true);
    START_OR_SKIP(desktop, RealDesktop::Kind::Gnome);
    ASSERT_NO_FATAL_FAILURE(expectExtensionRuns(desktop));
    QDBusConnection bus = desktop.connect();
    const auto extensions = [&](const char *method) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                                           QStringLiteral("/org/gnome/Shell"),
                                                           QStringLiteral("org.gnome.Shell.Extensions"),
                                                           QLatin1String(method));
        call << kExtension;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    };
    const auto window = [&](bool wayland) {
        QProcessEnvironment env = desktop.environment(wayland);
        if (!wayland)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess *shown = desktop.startProgram(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), {QStringLiteral("--window")}, env);
        return shown ? waitForLine(shown, "ready", -1, 20000) : -1;
    };

    QProcess *program = desktop.startProgram(QStringLiteral(QUILLMERE_TEST_FRONTPROBE), {}, false);
    ASSERT_NE(program, nullptr);
    ASSERT_GT(waitForLine(program, "ready", -1, 20000), 0);
    const qint64 first = window(true);
    ASSERT_GT(first, 0);
    ASSERT_EQ(waitForLine(program, "front", first, 30000), first) << qPrintable(desktop.log());

    ASSERT_TRUE(extensions("DisableExtension"));
    const qint64 x11 = window(false);
    ASSERT_GT(x11, 0);
    EXPECT_EQ(waitForLine(program, "front", x11, 30000), x11)
        << "the X11 window's focus was not followed: " << program->readAllStandardError().constData();
    const QByteArray said = program->readAllStandardError();
    EXPECT_EQ(said.count("no longer reports the active window"), 1) << said.constData();

    ASSERT_TRUE(extensions("EnableExtension"));
    ASSERT_NO_FATAL_FAILURE(expectExtensionRuns(desktop));
    const qint64 again = window(true);
    ASSERT_GT(again, 0);
    EXPECT_EQ(waitForLine(program, "front", again, 30000), again) << "the extension was not followed again";
}

TEST(RealDesktop, DesktopsOneAfterAnotherShareTheProcesssSessionBus)
{
    // Qt keeps the session bus this process first used: each desktop after
    // the first is served on it too, and the platform code's calls reach
    // that desktop's compositor.
    for (RealDesktop::Kind kind : {RealDesktop::Kind::KWin, RealDesktop::Kind::Gnome, RealDesktop::Kind::KWin}) {
        SCOPED_TRACE(nameOf(kind));
        RealDesktop desktop(kind);
        START_OR_SKIP(desktop, kind);
        StaticDisplays displays(xwaylandLayout(1));
        ASSERT_TRUE(displays.rotateDisplay(1, 180));
        EXPECT_TRUE(test::spinUntil([&] { return displays.layout()[0].info.rotation == 180; }, 120000))
            << qPrintable(desktop.log());
    }
}

TEST(RealDesktop, AKilledTestLeavesNothingOfItsDesktopRunning)
{
    const QString gone = RealDesktop::missing(RealDesktop::Kind::KWin);
    if (!gone.isEmpty())
        GTEST_SKIP() << qPrintable(gone) << " not installed: KWin is not tried";
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QStringLiteral(QUILLMERE_TEST_DESKTOPHOLDER), QStringList());
    ASSERT_TRUE(holder.waitForStarted(5000));
    QList<qint64> pids;
    bool ready = false;
    test::spinUntil(
        [&] {
            while (!ready && holder.canReadLine()) {
                const QByteArray line = holder.readLine().trimmed();
                ready = line == "ready";
                if (line.startsWith("pid "))
                    pids << line.mid(4).toLongLong();
            }
            return ready || holder.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(ready && holder.state() == QProcess::Running);
    // The reaper, the bus, KWin, XWayland and the session's program at least.
    EXPECT_GE(pids.size(), 5);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(60000));
    const auto running = [&] {
        QList<qint64> left;
        for (qint64 pid : pids) {
            if (!test::processGone(pid))
                left << pid;
        }
        return left;
    };
    EXPECT_TRUE(test::spinUntil([&] { return running().isEmpty(); }, 60000));
    for (qint64 pid : running()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "still running: " << pid << " " << cmdline.readAll().replace('\0', ' ').constData();
        ::kill(pid_t(pid), SIGKILL); // what this test started, by its pid
    }
}

TEST(RealDesktop, GnomeWithXWaylandAMirroredPenDisplayIsFound)
{
    aMirroredPenDisplayIsFound(RealDesktop::Kind::Gnome);
}

TEST(RealDesktop, KWinWithXWaylandAMirroredPenDisplayIsFound)
{
    aMirroredPenDisplayIsFound(RealDesktop::Kind::KWin);
}
