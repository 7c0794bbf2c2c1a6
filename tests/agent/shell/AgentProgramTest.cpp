// The installed agent in a temporary root, home and session bus: the settings
// folder of a fresh home, the driver started once, the bundle's version, the
// show notification, a second agent that leaves at once, a flood of
// front-application reports, the driver kept running: started again when it
// ends otherwise than on a quit request, its devices served again; and the
// session's end, with settings a full disk kept back or a key held.

#include "agent/shell/DriverKeeper.h"
#include "common/DriverCommands.h"
#include "platform/DBusAppleEvents.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/Bounds.h"
#include "support/CraftedXml.h"
#include "support/EventLogFile.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"
#include "support/StandInLogind.h"
#include "support/TempEnvironment.h"
#include "support/XInputState.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

using namespace quill;
using namespace quill::test;

namespace {

class AgentProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(installBuild(env.root()));
        const QString hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        qputenv("QUILLMERE_VIRTUAL_HID_DIR", QFile::encodeName(hid));
        qputenv("QUILLMERE_DISPLAYS", "1920x1080+0+0");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        agent = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent");
        infoPlist = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Info.plist");
    }
    void TearDown() override
    {
        // The agents first, which would start the driver again; then what
        // they started. By pid, on this test's bus only.
        for (const QString &name : {QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver")})
            for (const platform::ProcessInfo &p : procs.findByName(name))
                procs.end(p.pid, true);
    }
    int pidCount(const QString &name) const { return procs.findByName(name).size(); }
    // The one driver that runs; 0 when none or several do.
    qint64 driverPid() const
    {
        const QList<platform::ProcessInfo> drivers = procs.findByName(QStringLiteral("QuillmereDriver"));
        return drivers.size() == 1 ? drivers.front().pid : 0;
    }
    // Whether process `pid` serves on the test's bus.
    bool serving(qint64 pid)
    {
        if (!busView.isConnected())
            busView = bus.connect();
        return busView.interface()->isServiceRegistered(QStringLiteral("com.quillmere.pid%1").arg(pid)).value();
    }
    // The agent started with "/mini" and the keeper's trace lines on, where
    // it says what it decides.
    bool startTraced(QProcess &process)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
        traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillmere.agent.debug=true"));
        process.setProcessEnvironment(traced);
        process.start(agent, {QStringLiteral("/mini")});
        return process.waitForStarted(10000);
    }
    // The pid of the driver once it serves and the agent `process` has said
    // it saw so in `said`; 0 when that does not come.
    qint64 servingDriver(QProcess &process, QByteArray &said)
    {
        qint64 pid = 0;
        if (!spinUntil([&] { return (pid = driverPid()) && serving(pid); }, 30000))
            return 0;
        const QByteArray seen = "the driver serves (pid " + QByteArray::number(pid) + ")";
        return spinUntil([&] {
            said += process.readAll();
            return said.contains(seen);
        }, 30000) ? pid : 0;
    }
    // The agent `process` ended, then every driver.
    void endAgentAndDrivers(QProcess &process)
    {
        process.kill();
        process.waitForFinished(10000);
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
            procs.end(p.pid, true);
        ASSERT_TRUE(spinUntil([&] { return driverPid() == 0; }, 10000));
    }

    // The agent started with "/mini" and its output kept in `output`;
    // false when it did not start.
    bool startAgent(QProcess &process)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [&] { output += process.readAll(); });
        process.start(agent, {QStringLiteral("/mini")});
        return process.waitForStarted(10000);
    }
    // The agent started on `disk`, a filesystem of the test's own over
    // ~/.Quillmere (full first when `full`), once it has prepared the
    // settings folder as far as the disk lets it, and its driver runs.
    void startOnOwnDisk(QProcess &process, SmallFilesystem &disk, bool full)
    {
        ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
        if (full) {
            ASSERT_TRUE(disk.fill());
        }
        ASSERT_TRUE(startAgent(process));
        const QString defaults = env.home() + QStringLiteral("/.Quillmere/apps/Photoshop.xml");
        ASSERT_TRUE(spinUntil([&] {
            return full ? output.contains("No space left on device") : QFile::exists(defaults);
        }, 60000)) << output.constData();
        ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 1; }, 30000));
    }
    // A remote plugged in, its reports kept in `remoteReceived`.
    platform::VirtualHidDevice *plugRemote()
    {
        remote = std::make_unique<platform::VirtualHidDevice>(sampleDevice("5202"));
        QObject::connect(remote.get(), &platform::VirtualHidDevice::outputReport,
                         [this](const QByteArray &r) { remoteReceived << r; });
        EXPECT_TRUE(remote->plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("remote")));
        return remote.get();
    }
    QByteArray config() const
    {
        QFile f(env.home() + QStringLiteral("/.Quillmere/config.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    PrivateBus bus;
    QDBusConnection busView{QString()};
    TempEnvironment env;
    platform::LinuxProcesses procs;
    StartedPrograms programs;
    QString agent, infoPlist;
    QByteArray output;
    std::unique_ptr<platform::VirtualHidDevice> remote;
    QList<QByteArray> remoteReceived;
};

constexpr char kRemoteKey[] = "M5c1028bd5202";
constexpr char kTabletKey[] = "M5c1028bd5201";

// A system bus of the test's own, where a stand-in logind says how the
// session is and when the system woke: the agents started while it lives
// use it, and the test's session bus stays theirs.
struct OwnSystemBus
{
    explicit OwnSystemBus(PrivateBus &session)
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.address().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
        served = logind.serve(bus.connect());
        logind.setKnowsEveryProcess(true);
    }
    ~OwnSystemBus() { qunsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    PrivateBus bus;
    StandInLogind logind;
    bool served = false;
};

TEST_F(AgentProgram, AFreshHomeTheDriverOnceTheVersionAndASecondAgentThatLeaves)
{
    QVariantMap version;
    ASSERT_TRUE(platform::readPropertyList(infoPlist, version));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("1.3.5"));
    version.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.9"));
    version.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("1"));
    ASSERT_TRUE(platform::writePropertyList(infoPlist, version));

    NotificationLog log(bus.connect());
    QProcess *first = programs.start(agent, {QStringLiteral("/mini")});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("OnShowQuillmereAgent")) == 1; }, 60000));

    // The show is posted before the settings folder is prepared.
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(folder + QStringLiteral("/apps/Photoshop.xml")); }, 30000));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/config.xml")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Template.xml")));
    // Every file of the bundle's and no hidden one: what a copy in progress
    // writes beside a name is gone once the copy is done.
    const QStringList bundled =
        QDir(env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources/apps"))
            .entryList(QDir::Files);
    QStringList apps;
    EXPECT_TRUE(spinUntil([&] {
        apps = QDir(folder + QStringLiteral("/apps")).entryList(QDir::Files | QDir::Hidden);
        return apps == bundled;
    }, 10000)) << qPrintable(apps.join(QLatin1Char(' '))) << " / " << qPrintable(bundled.join(QLatin1Char(' ')));
    EXPECT_TRUE(apps.contains(QStringLiteral("Photoshop.xml")));

    EXPECT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 1; }, 20000));
    ASSERT_TRUE(platform::readPropertyList(infoPlist, version));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("1.3.5"));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("88"));

    // A second agent finds the first and leaves without a trace on the bus.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(agent, QStringList());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    spinFor(500);
    EXPECT_EQ(log.count(QStringLiteral("OnShowQuillmereAgent")), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(pidCount(QStringLiteral("QuillmereDriver")), 1);
}

// Property lists crafted against the reader, laid where the user's flags are
// read at every start: one nests 65,000 levels behind a document type's
// subset, one holds a NUL byte inside a string (the library's string getter
// asserts on it). The agent refuses each, names why, and runs with its
// defaults.
TEST_F(AgentProgram, ACraftedFlagFileIsRefusedAndTheAgentRunsWithItsDefaults)
{
    const struct
    {
        const char *what;
        QByteArray document;
        QByteArray refusal;
    } cases[] = {
        {"a subset, then 65,000 arrays", subsetPropertyList(),
         ": refused at line 2, column 1: a document type with an internal subset"},
        {"a NUL byte inside a string", nulPropertyList(), ": refused at line 2, column 53: a NUL byte"},
    };
    const QString guideFolder = env.home() + QStringLiteral("/.Quillmere/.guide");
    const QStringList flagFiles = {QStringLiteral("Info.plist"), QStringLiteral("com.quillmere.config_run.plist")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(env.home() + QStringLiteral("/.Quillmere")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(guideFolder));
        for (const QString &name : flagFiles) {
            QFile f(guideFolder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.document), c.document.size());
        }

        NotificationLog log(bus.connect());
        QProcess agentProcess;
        agentProcess.setProcessChannelMode(QProcess::MergedChannels);
        agentProcess.start(agent, {QStringLiteral("/mini")});
        ASSERT_TRUE(agentProcess.waitForStarted(10000));
        QByteArray output;
        const auto refusedEach = [&] {
            return std::all_of(flagFiles.begin(), flagFiles.end(),
                               [&](const QString &name) { return output.contains(name.toUtf8() + c.refusal); });
        };
        const bool refused = spinUntil([&] {
            output += agentProcess.readAll();
            return refusedEach() || agentProcess.state() == QProcess::NotRunning;
        }, 60000);
        EXPECT_TRUE(refused && refusedEach()) << output.constData();
        ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("OnShowQuillmereAgent")) == 1; }, 60000))
            << output.constData();
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(env.home() + QStringLiteral("/.Quillmere/apps/Photoshop.xml")); },
                              30000));
        // The window's pages read the flags again once built.
        spinFor(1000);
        output += agentProcess.readAll();
        EXPECT_EQ(agentProcess.state(), QProcess::Running) << output.constData();
        for (const QString &name : flagFiles) {
            QFile kept(guideFolder + QLatin1Char('/') + name);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.document) << qPrintable(name);
        }
        agentProcess.kill();
        agentProcess.waitForFinished(10000);
    }
}

// An agent that starts on a full disk cannot put the factory settings in
// place; once there is space, a remote plugged in is served (its settings
// made in config.xml, its keys lit) without a restart.
TEST_F(AgentProgram, StartedOnAFullDiskItServesADevicePluggedOnceThereIsSpace)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    SmallFilesystem disk(folder, 1024 * 1024);
    QProcess agentProcess;
    startOnOwnDisk(agentProcess, disk, true);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/config.xml")));

    disk.release();
    plugRemote();
    EXPECT_TRUE(spinUntil([&] { return config().contains(kRemoteKey); }, 60000)) << output.constData();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Template.xml")));
    // The agent lights the remote's keys once it holds its settings.
    EXPECT_TRUE(spinUntil([&] {
        return std::any_of(remoteReceived.begin(), remoteReceived.end(),
                           [](const QByteArray &r) { return r.startsWith(QByteArray::fromHex("02B401")); });
    }, 30000)) << output.constData();
    EXPECT_EQ(agentProcess.state(), QProcess::Running);
    agentProcess.kill();
    agentProcess.waitForFinished(10000);
}

// A remote's settings made while the disk is full wait in the agent; when the
// session ends (a SIGTERM and at once a SIGHUP, as logind sends them at
// logout) the agent puts them in place before it ends as the first of them
// ends it (the kernel hands over the lower-numbered SIGHUP first when both
// wait). The end's own try puts them there: the tries after a pause have
// failed until their pause is long, so none comes between the space coming
// back and the end.
TEST_F(AgentProgram, SettingsNotYetSavedArePutInPlaceAsTheSessionEnds)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    SmallFilesystem disk(env.home() + QStringLiteral("/.Quillmere"), 1024 * 1024);
    QProcess agentProcess;
    startOnOwnDisk(agentProcess, disk, false);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(config().contains("<Devices"));

    ASSERT_TRUE(disk.fill());
    plugRemote();
    ASSERT_TRUE(spinUntil([&] { return output.contains("settings not saved"); }, 30000)) << output.constData();
    EXPECT_FALSE(config().contains(kRemoteKey));
    ASSERT_TRUE(spinUntil([&] { return output.contains("tried again in 16 s"); }, 60000)) << output.constData();
    disk.release();
    ::kill(pid_t(agentProcess.processId()), SIGTERM);
    ::kill(pid_t(agentProcess.processId()), SIGHUP);
    ASSERT_TRUE(agentProcess.waitForFinished(30000));
    output += agentProcess.readAll();
    EXPECT_EQ(agentProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(agentProcess.exitCode() == SIGTERM || agentProcess.exitCode() == SIGHUP) << agentProcess.exitCode();
    EXPECT_EQ(output.count("QuillmereAgent: ends: SIG"), 1) << output.constData();
    EXPECT_TRUE(config().contains(kRemoteKey)) << output.constData();
    const int ends = output.indexOf("QuillmereAgent: ends: SIG");
    const int tried = output.indexOf("settings not yet saved are tried once more");
    EXPECT_GT(tried, ends) << "the end did not try: " << output.constData();
    EXPECT_GT(output.indexOf("settings saved:", tried), tried) << "the end's try did not save: " << output.constData();
    EXPECT_EQ(output.count("settings saved:"), 1) << output.constData();
}

// The session ends while the agent still builds its window, which takes long
// on a busy machine, and a remote's settings, made as the window found it on
// a full disk, wait to be saved: the agent does not end before its last work
// (before, an ending signal then ended it at once and the settings were
// lost). Here the window is held up by a logind that does not answer the
// question each device's arrival asks, until the agent gives it up.
TEST_F(AgentProgram, SettingsNotYetSavedArePutInPlaceWhenTheSessionEndsWhileTheWindowIsBuilt)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    SmallFilesystem disk(env.home() + QStringLiteral("/.Quillmere"), 1024 * 1024);
    {
        QProcess before;
        startOnOwnDisk(before, disk, false);
        if (HasFatalFailure())
            return;
        before.kill();
        before.waitForFinished(10000);
    }
    PrivateBus systemBus;
    ASSERT_TRUE(systemBus.isRunning());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8());
    StandInLogind logind;
    ASSERT_TRUE(logind.serve(systemBus.connect()));
    logind.setSilent(true);
    ASSERT_TRUE(disk.fill());
    plugRemote();
    // The driver serves the remote (switches it on) before the agent comes.
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(remoteReceived.begin(), remoteReceived.end(),
                           [](const QByteArray &r) { return r.startsWith(QByteArray::fromHex("02B004")); });
    }, 30000));

    output.clear();
    QProcess agentProcess;
    ASSERT_TRUE(startAgent(agentProcess));
    ASSERT_TRUE(spinUntil([&] { return output.contains("settings not saved") && logind.calls() > 0; }, 60000))
        << output.constData();
    disk.release();
    ::kill(pid_t(agentProcess.processId()), SIGTERM);
    ::kill(pid_t(agentProcess.processId()), SIGHUP);
    ASSERT_TRUE(agentProcess.waitForFinished(30000));
    output += agentProcess.readAll();
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(agentProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(output.count("QuillmereAgent: ends: SIG"), 1) << output.constData();
    // Saved, or, where building the rest of the window took longer than
    // the end may wait (the sanitizers' build on a loaded machine), the log
    // says that the last work was not done.
    EXPECT_TRUE(config().contains(kRemoteKey) || output.contains("its last work was not done within"))
        << output.constData();
}

// The agent ended by its session (a logout's SIGTERM or SIGHUP, an upgrade)
// while a tablet key holds its function down, posted through the X server's
// way (no uinput): it lets go of what the key holds before it ends.
TEST_F(AgentProgram, AKeyHeldAsTheSessionEndsIsLetGoOf)
{
    const struct
    {
        const char *what;
        int signal;
    } ends[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto &end : ends) {
        SCOPED_TRACE(end.what);
        output.clear();
        const QString events = env.path() + QStringLiteral("/events-%1.jsonl").arg(end.what);
        qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));
        // The agent makes its settings anew, the tablet's among them once it
        // holds the tablet.
        QFile::remove(env.home() + QStringLiteral("/.Quillmere/config.xml"));
        platform::VirtualHidDevice tablet(sampleDevice("5201"));
        ASSERT_TRUE(tablet.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("tablet")));
        QProcess agentProcess;
        ASSERT_TRUE(startAgent(agentProcess));
        // The agent holds the tablet's settings: its reports are acted on.
        ASSERT_TRUE(spinUntil([&] { return config().contains(kTabletKey); }, 60000)) << output.constData();
        // Key 3 zooms out: Command (Ctrl here) and "-" go down and stay. The
        // tablet reports the held key again until it is acted on: a report
        // that comes while the agent still takes up its driver is not.
        const QByteArray key3 = QByteArray::fromHex("02F004") + QByteArray(61, '\0');
        QTimer holding;
        QObject::connect(&holding, &QTimer::timeout, [&] { tablet.sendInputReport(key3); });
        tablet.sendInputReport(key3);
        holding.start(250);
        ASSERT_TRUE(spinUntil([&] { return !heldInEventLogs({events}).isEmpty(); }, 30000)) << output.constData();
        holding.stop();

        ::kill(pid_t(agentProcess.processId()), end.signal);
        ASSERT_TRUE(agentProcess.waitForFinished(30000));
        output += agentProcess.readAll();
        EXPECT_EQ(agentProcess.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(agentProcess.exitCode(), end.signal);
        EXPECT_EQ(output.count("QuillmereAgent: ends: "), 1) << output.constData();
        EXPECT_TRUE(heldInEventLogs({events}).isEmpty())
            << "still held: " << qPrintable(heldInEventLogs({events}).join(QLatin1Char(' '))) << "\n"
            << output.constData();
        // The next row's agent starts its own driver, which logs where it says.
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
            procs.end(p.pid, true);
        ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 0; }, 30000));
    }
}

// Whether the X server's XTest keyboard holds Ctrl and "-", as tablet key 3
// (zoom out) holds them through the X server's way.
bool zoomOutHeldInTheXServer()
{
    const QStringList held = heldOnXDevice(kXTestKeyboard);
    return held.contains(QStringLiteral("key Control_L")) && held.contains(QStringLiteral("key minus"));
}

// The agent killed (SIGKILL) or crashed (SIGSEGV) while a tablet key holds
// its function down through the X server's way (no uinput): it cannot let go
// itself, and the X server would keep Ctrl and "-" down for good (every click
// a Ctrl-click). The driver that runs lets go of them once the agent is
// gone, as the server's own XTest devices say; the event log has each press
// let go of, and a key the user holds on the server's own keyboard stays
// down.
TEST_F(AgentProgram, AKeyHeldAsTheAgentIsKilledOrCrashesIsLetGoOfByTheDriver)
{
    const struct
    {
        const char *what;
        int signal;
    } ends[] = {{"SIGKILL", SIGKILL}, {"SIGSEGV", SIGSEGV}};
    for (const auto &end : ends) {
        SCOPED_TRACE(end.what);
        Xvfb x(1280, 800);
        if (!x.start())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(pressOnXDevice(kXvfbKeyboard, "a", true));
        output.clear();
        const QString events = env.path() + QStringLiteral("/events-%1.jsonl").arg(end.what);
        qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));
        QFile::remove(env.home() + QStringLiteral("/.Quillmere/config.xml"));
        platform::VirtualHidDevice tablet(sampleDevice("5201"));
        ASSERT_TRUE(tablet.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("tablet")));
        QProcess agentProcess;
        ASSERT_TRUE(startAgent(agentProcess));
        ASSERT_TRUE(spinUntil([&] { return config().contains(kTabletKey); }, 60000)) << output.constData();
        // Reported again until the agent acts on it, as in the session's end.
        const QByteArray key3 = QByteArray::fromHex("02F004") + QByteArray(61, '\0');
        QTimer holding;
        QObject::connect(&holding, &QTimer::timeout, [&] { tablet.sendInputReport(key3); });
        tablet.sendInputReport(key3);
        holding.start(250);
        ASSERT_TRUE(spinUntil(zoomOutHeldInTheXServer, 30000)) << output.constData();
        holding.stop();
        const qint64 driver = driverPid();
        ASSERT_NE(driver, 0);

        ::kill(pid_t(agentProcess.processId()), end.signal);
        ASSERT_TRUE(agentProcess.waitForFinished(30000));
        EXPECT_TRUE(spinUntil([] { return heldOnXTestDevices().isEmpty(); }, 30000))
            << "still held: " << qPrintable(heldOnXTestDevices().join(QLatin1Char(' ')));
        EXPECT_TRUE(spinUntil([&] { return heldInEventLogs({events}).isEmpty(); }, 30000))
            << "still held: " << qPrintable(heldInEventLogs({events}).join(QLatin1Char(' ')));
        EXPECT_EQ(heldOnXDevice(kXvfbKeyboard), QStringList{QStringLiteral("key a")});
        EXPECT_EQ(driverPid(), driver) << "the driver let go, and runs on";
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
            procs.end(p.pid, true);
        ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 0; }, 30000));
    }
    qunsetenv("QUILLMERE_EVENT_LOG");
}

// The agent and its driver both gone without their last work (the driver
// stopped first, so that it never hears of the agent's end, then both
// killed), a tablet key's Ctrl and "-" left held in the X server; the next
// agent cannot start a driver (its program is missing from the
// installation), and lets go of them itself as it starts.
TEST_F(AgentProgram, AnAgentThatStartsWithNoDriverRunningLetsGoOfWhatTheOneBeforeLeft)
{
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(pressOnXDevice(kXvfbKeyboard, "a", true));
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));
    platform::VirtualHidDevice tablet(sampleDevice("5201"));
    ASSERT_TRUE(tablet.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("tablet")));
    QProcess before;
    ASSERT_TRUE(startAgent(before));
    ASSERT_TRUE(spinUntil([&] { return config().contains(kTabletKey); }, 60000)) << output.constData();
    const QByteArray key3 = QByteArray::fromHex("02F004") + QByteArray(61, '\0');
    QTimer holding;
    QObject::connect(&holding, &QTimer::timeout, [&] { tablet.sendInputReport(key3); });
    tablet.sendInputReport(key3);
    holding.start(250);
    ASSERT_TRUE(spinUntil(zoomOutHeldInTheXServer, 30000)) << output.constData();
    holding.stop();
    const qint64 driver = driverPid();
    ASSERT_NE(driver, 0);
    ::kill(pid_t(driver), SIGSTOP);
    before.kill();
    ASSERT_TRUE(before.waitForFinished(30000));
    ::kill(pid_t(driver), SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return driverPid() == 0; }, 30000));
    ASSERT_TRUE(zoomOutHeldInTheXServer()) << "nothing was left held";
    const QString driverProgram =
        env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver");
    ASSERT_TRUE(QFile::rename(driverProgram, driverProgram + QStringLiteral(".gone")));

    QProcess next;
    ASSERT_TRUE(startAgent(next));
    EXPECT_TRUE(spinUntil([] { return heldOnXTestDevices().isEmpty(); }, 60000))
        << "still held: " << qPrintable(heldOnXTestDevices().join(QLatin1Char(' '))) << "\n" << output.constData();
    EXPECT_TRUE(spinUntil([&] { return heldInEventLogs({events}).isEmpty(); }, 30000))
        << "still held: " << qPrintable(heldInEventLogs({events}).join(QLatin1Char(' ')));
    EXPECT_EQ(heldOnXDevice(kXvfbKeyboard), QStringList{QStringLiteral("key a")});
    EXPECT_EQ(pidCount(QStringLiteral("QuillmereDriver")), 0);
    next.kill();
    next.waitForFinished(10000);
    qunsetenv("QUILLMERE_EVENT_LOG");
}

// A config.xml linked into the user's dotfiles before that folder exists is
// a link the agent does not follow. As with a settings folder that is not the
// user's own, it runs with its defaults for the session: a remote plugged in
// is served, the user is told once in a box (the window itself stays hidden
// on a login start), and the link stays as it is, nothing made where it leads.
TEST_F(AgentProgram, ARefusedSettingsLinkLeavesTheDefaultsServingAndTheUserToldOnce)
{
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString link = env.home() + QStringLiteral("/.Quillmere/config.xml");
    const QString target = env.home() + QStringLiteral("/dotfiles/later/config.xml");
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(target, link));

    QProcess agentProcess;
    ASSERT_TRUE(startAgent(agentProcess));
    ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 1; }, 30000));
    const auto boxes = [&] {
        return viewableWindowsOf(agentProcess.processId()).filter(QStringLiteral("'Dialog' 432x275"));
    };
    const auto keysLit = [&] {
        return std::any_of(remoteReceived.begin(), remoteReceived.end(),
                           [](const QByteArray &r) { return r.startsWith(QByteArray::fromHex("02B401")); });
    };
    // Plugged, and once more after it left: each time its settings are made
    // and saved, and no second word.
    for (int plugged = 0; plugged < 2; ++plugged) {
        SCOPED_TRACE(plugged);
        remoteReceived.clear();
        plugRemote();
        ASSERT_TRUE(spinUntil(keysLit, 60000)) << output.constData();
        ASSERT_TRUE(spinUntil([&] { return !boxes().isEmpty(); }, 30000)) << output.constData();
        EXPECT_EQ(boxes().size(), 1) << qPrintable(viewableWindowsOf(agentProcess.processId()).join(QLatin1Char(' ')));
        remote->unplug();
    }
    EXPECT_EQ(agentProcess.state(), QProcess::Running);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(env.home() + QStringLiteral("/dotfiles")));
    agentProcess.kill();
    agentProcess.waitForFinished(10000);
}

} // namespace

namespace {

TEST(DriverKeeper, AFewTriesAMinuteAtMostTheFirstAfterASecond)
{
    const struct
    {
        int64_t sinceLastTryMs; // -1: no try yet
        int pauseMs;
    } cases[] = {
        {-1, 1000}, {0, kDriverTryIntervalMs}, {1000, kDriverTryIntervalMs - 1000}, {14500, 1000},
        {kDriverTryIntervalMs, 1000}, {600000, 1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(driverRestartPauseMs(c.sinceLastTryMs), c.pauseMs) << c.sinceLastTryMs;
}

// The installed agent keeps the installed driver running. However the
// driver ends, but on a quit request or while the login session ends, the
// agent starts it again and, once it serves, the pen display plugged in is
// served again (the agent asks it for its status, as at its arrival); the
// agent says so in one line. A driver asked to quit stays ended, and so
// does one that ends with the session.
TEST_F(AgentProgram, ADriverThatEndsIsStartedAgainUnlessAskedToQuitOrTheSessionEnds)
{
    OwnSystemBus system(bus);
    ASSERT_TRUE(system.served);
    StandInLogind &logind = system.logind;

    platform::VirtualHidDevice display(sampleDevice("520A"));
    ASSERT_TRUE(display.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("520A")));
    const QByteArray statusQuestion = QByteArray::fromHex("02B50010F0");
    int questions = 0;
    QObject::connect(&display, &platform::VirtualHidDevice::outputReport, [&](const QByteArray &report) {
        questions += report.startsWith(statusQuestion);
    });
    platform::DBusAppleEventClient client(bus.connect());

    enum class End { Signal, QuitCommand, QuitEvent };
    const struct
    {
        const char *what;
        End end;
        int signal;
        bool sessionCloses;
        bool startedAgain;
    } rows[] = {
        {"killed", End::Signal, SIGKILL, false, true},
        {"crashed", End::Signal, SIGSEGV, false, true},
        {"ended by a signal", End::Signal, SIGTERM, false, true},
        {"asked to quit by its command", End::QuitCommand, 0, false, false},
        {"asked to quit by the standard quit event", End::QuitEvent, 0, false, false},
        {"killed as the session closes", End::Signal, SIGKILL, true, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        logind.setState(QStringLiteral("active"));
        QProcess agentProcess;
        // Counted from before the start: the display may be asked before
        // the driver is first seen serving.
        const int questionsBefore = questions;
        ASSERT_TRUE(startTraced(agentProcess));
        QByteArray said;
        const auto read = [&] { said += agentProcess.readAll(); };
        // The agent has seen this driver serve: its end is seen too.
        const qint64 first = servingDriver(agentProcess, said);
        ASSERT_TRUE(first) << said.constData();
        ASSERT_TRUE(spinUntil([&] { return questions > questionsBefore; }, 30000)) << "the pen display was not served";

        // Counted from before the end: a driver started again may ask
        // before its predecessor is seen gone.
        const int questionsAfterEnd = questions;
        if (r.sessionCloses)
            logind.setState(QStringLiteral("closing"));
        switch (r.end) {
        case End::Signal:
            ::kill(pid_t(first), r.signal);
            break;
        case End::QuitCommand:
            client.send(QStringLiteral("QuillmereDriver"),
                        {QStringLiteral("tBcl"), QStringLiteral("tbCt"),
                         {{QStringLiteral("tbCm"), platform::codeData(commands::Quit)}}});
            break;
        case End::QuitEvent:
            client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("aevt"), QStringLiteral("quit"), {}});
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return !serving(first) && driverPid() != first; }, 30000));
        if (r.startedAgain) {
            qint64 again = 0;
            EXPECT_TRUE(spinUntil([&] { return (again = driverPid()) && serving(again); }, 60000))
                << "no driver was started again: " << said.constData();
            EXPECT_TRUE(spinUntil([&] { return questions > questionsAfterEnd; }, 30000))
                << "the pen display was not served again";
            read();
            EXPECT_EQ(said.count("ended without being asked to quit: it is started again"), 1) << said.constData();
        } else {
            // The keeper says so where it would have started the driver
            // again. What it did up to its end is all read: a driver started
            // then would still run.
            const QByteArray why = r.sessionCloses ? "the login session ends: the driver is not started again"
                                                   : "quit on request: it stays ended";
            EXPECT_TRUE(spinUntil([&] {
                read();
                return said.contains(why);
            }, 30000)) << said.constData();
            agentProcess.terminate();
            EXPECT_TRUE(agentProcess.waitForFinished(scaledMs(30000)));
            read();
            EXPECT_TRUE(said.contains("QuillmereAgent: ends: SIGTERM")) << said.constData();
            EXPECT_EQ(driverPid(), 0) << said.constData();
            EXPECT_FALSE(said.contains("it is started again")) << said.constData();
        }
        endAgentAndDrivers(agentProcess);
    }
}

// The lines of `log` that the program wrote as warnings and that hold `text`.
int warningsWith(const QByteArray &log, const QByteArray &text)
{
    int count = 0;
    for (const QByteArray &line : log.split('\n'))
        count += line.startsWith("QuillmereAgent: ") && line.contains(text);
    return count;
}

// A driver that stays away, its program gone from the installation or one
// that ends at once: the agent tries again at every interval, silently after
// a first line (two when the first try started a driver that then ended),
// and the calls it makes to the driver meanwhile (at each wake of the
// system, say) fail with one line, not one each. Once the program is back,
// the next try starts it, said in one line, and so is the driver's return
// to the calls.
TEST_F(AgentProgram, ADriverThatStaysAwayIsSaidOnceNotAtEveryTry)
{
    OwnSystemBus system(bus);
    ASSERT_TRUE(system.served);
    StandInLogind &logind = system.logind;

    const QString bundle = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app");
    const QString moved = bundle + QStringLiteral(".moved");
    const QString starts = env.path() + QStringLiteral("/stand-in starts");
    const struct
    {
        const char *what;
        bool endsAtOnce;
        int driverLines; // the keeper's, while it stays away
    } rows[] = {
        {"its program missing", false, 1},
        {"its program ending at once", true, 2},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QProcess agentProcess;
        ASSERT_TRUE(startTraced(agentProcess));
        QByteArray said;
        const auto read = [&] { said += agentProcess.readAll(); };
        const qint64 first = servingDriver(agentProcess, said);
        ASSERT_TRUE(first) << said.constData();

        // The running driver keeps its name: its folder is moved, not it.
        ASSERT_TRUE(QDir().rename(bundle, moved));
        if (r.endsAtOnce) {
            const QString program = bundle + QStringLiteral("/Contents/MacOS/QuillmereDriver");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
            QFile script(program);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho started >> '" + QFile::encodeName(starts) + "'\n");
            script.close();
            ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        }
        read();
        const int sinceEnd = said.size();
        ::kill(pid_t(first), SIGKILL);
        ASSERT_TRUE(spinUntil([&] {
            read();
            return said.indexOf("left the bus", sinceEnd) >= 0;
        }, 30000)) << said.constData();
        // Each wake has the agent ask the driver for its devices.
        for (int wake = 1; wake <= 3; ++wake) {
            logind.announceWake();
            ASSERT_TRUE(spinUntil([&] {
                read();
                return said.mid(sinceEnd).count("ReceviceWakeUpAppHandleNoti: 1") == wake;
            }, 30000)) << said.constData();
        }
        // A first try and two more at the interval, each made.
        ASSERT_TRUE(spinUntil([&] {
            read();
            return said.indexOf("try 3", sinceEnd) >= 0;
        }, 90000)) << said.constData();
        if (r.endsAtOnce) {
            EXPECT_TRUE(spinUntil([&] {
                QFile started(starts);
                return started.open(QIODevice::ReadOnly) && started.readAll().count("started") >= 3;
            }, 30000)) << "the tries did not start the stand-in";
        }
        const QByteArray away = said.mid(sinceEnd);
        EXPECT_EQ(warningsWith(away, "The driver"), r.driverLines) << away.constData();
        EXPECT_EQ(warningsWith(away, "Open:"), 0) << away.constData();
        EXPECT_EQ(warningsWith(away, "no process named QuillmereDriver"), 1) << away.constData();

        ASSERT_TRUE(QDir(bundle).removeRecursively());
        ASSERT_TRUE(QDir().rename(moved, bundle));
        qint64 again = 0;
        EXPECT_TRUE(spinUntil([&] {
            read();
            return (again = driverPid()) && serving(again) && said.contains("The driver serves again")
                   && said.contains("a process named QuillmereDriver runs again");
        }, 60000)) << said.constData();
        const QByteArray back = said.mid(sinceEnd);
        EXPECT_EQ(back.count("The driver serves again (pid " + QByteArray::number(again) + ")"), 1) << back.constData();
        EXPECT_EQ(back.count("a process named QuillmereDriver runs again"), 1) << back.constData();
        EXPECT_EQ(warningsWith(back, "no process named QuillmereDriver"), 1) << back.constData();

        endAgentAndDrivers(agentProcess);
        QFile::remove(starts);
    }
}

} // namespace

namespace {

// A report of the remote's ring speed: part of what the agent pushes to a
// remote when the application in front changes, or the remote arrives.
bool isSpeedReport(const QByteArray &report)
{
    return report.size() > 2 && uint8_t(report[1]) == 0xB4 && uint8_t(report[2]) == 0x04;
}

// A flood of front-application reports from the name's owner (here this
// test, which takes the name before the agent starts, as any program of the
// user's can), switching between an application with settings of its own
// and one without, each switch a push of the profiles to the devices (a
// remote's takes 20 ms): the agent takes every report at once and acts on
// the latest only, so it does not grow with the flood, a pen display
// plugged halfway is served while the flood goes on, and the report after
// the flood is acted on.
TEST_F(AgentProgram, AFloodOfFrontApplicationReportsNeitherGrowsTheAgentNorHoldsUpADevice)
{
    QStringList applications;
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QString &name : {QStringLiteral("Painter"), QStringLiteral("Notes"), QStringLiteral("Sketcher")}) {
        const QString copy = env.path() + QStringLiteral("/apps/") + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        running.push_back(std::make_unique<QProcess>());
        running.back()->start(copy, {QStringLiteral("600")});
        ASSERT_TRUE(running.back()->waitForStarted(5000));
        applications << QFileInfo(copy).canonicalFilePath();
    }
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile factory(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/config.xml"));
    ASSERT_TRUE(factory.open(QIODevice::ReadOnly));
    QByteArray config = factory.readAll();
    ASSERT_TRUE(config.contains("<AppList/>"));
    config.replace("<AppList/>", "<AppList><path>" + applications[0].toUtf8() + "</path><path>" + applications[2].toUtf8()
                                     + "</path></AppList>");
    QFile seeded(folder + QStringLiteral("/config.xml"));
    ASSERT_TRUE(seeded.open(QIODevice::WriteOnly));
    ASSERT_EQ(seeded.write(config), config.size());
    seeded.close();

    QDBusConnection owner = bus.connect();
    ASSERT_TRUE(owner.registerService(QLatin1String(platform::kFrontApplicationService)));
    const QString hid = env.path() + QStringLiteral("/hid");
    platform::VirtualHidDevice remote(sampleDevice("5202"));
    int pushes = 0;
    QObject::connect(&remote, &platform::VirtualHidDevice::outputReport,
                     [&](const QByteArray &report) { pushes += isSpeedReport(report); });
    ASSERT_TRUE(remote.plugIn(hid, QStringLiteral("5202")));
    QProcess *agentProcess = programs.start(agent, {QStringLiteral("/mini")});
    ASSERT_TRUE(agentProcess->waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return pushes > 0; }, 60000)) << "the remote was not served";
    const qint64 agentPid = agentProcess->processId();
    spinFor(1000);

    const test::MemoryWatch memory(agentPid);
    const auto report = [&](qint64 pid) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(platform::kFrontApplicationPath),
                                                         QLatin1String(platform::kFrontApplicationInterface),
                                                         QStringLiteral("FrontApplicationChanged"));
        signal << pid << QStringLiteral("flood");
        owner.send(signal);
    };
    // 5,000 reports a second for 10 s, far beyond what the agent can push
    // to the devices (a remote's push alone takes 20 ms), well within what
    // it and the bus can read.
    constexpr int kReportsPerMs = 5;
    constexpr qint64 kFloodMs = 10000;
    const qint64 pids[] = {running[0]->processId(), running[1]->processId()};
    platform::VirtualHidDevice display(sampleDevice("520A"));
    const QByteArray statusQuestion = QByteArray::fromHex("02B50010F0");
    bool asked = false;
    QObject::connect(&display, &platform::VirtualHidDevice::outputReport,
                     [&](const QByteArray &r) { asked = asked || r.startsWith(statusQuestion); });
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0, pluggedMs = -1, servedMs = -1;
    for (qint64 now = 0; now < kFloodMs; now = clock.elapsed()) {
        for (; sent < now * kReportsPerMs; ++sent)
            report(pids[sent % 2]);
        // Sent, not piled up in this process; a pen display plugged halfway.
        QCoreApplication::processEvents();
        if (pluggedMs < 0 && now >= kFloodMs / 2) {
            ASSERT_TRUE(display.plugIn(hid, QStringLiteral("520A")));
            pluggedMs = clock.elapsed();
        }
        if (asked && servedMs < 0)
            servedMs = clock.elapsed();
    }
    report(pids[0]);
    EXPECT_TRUE(spinUntil([&] { return asked; }, 60000)) << "the pen display plugged during the flood was not served";
    if (servedMs < 0)
        servedMs = clock.elapsed();
    std::fprintf(stderr, "flood: %lld reports in %lld ms; the pen display, plugged at %lld ms, was asked for its status at %lld ms\n",
                 static_cast<long long>(sent + 1), static_cast<long long>(kFloodMs), static_cast<long long>(pluggedMs),
                 static_cast<long long>(servedMs));
    // The latest report is acted on: a third application with settings of
    // its own, never in front before, gets its profiles pushed.
    const int pushesAfterFlood = pushes;
    report(running[2]->processId());
    EXPECT_TRUE(spinUntil([&] { return pushes > pushesAfterFlood; }, 60000)) << "the last switch was not acted on";
    test::expectGrowthBelow(memory, 24 << 20, "the agent through a flood of front-application reports");
    EXPECT_EQ(agentProcess->state(), QProcess::Running);
}

} // namespace
