// The installed agent in a temporary root, home and session bus: the settings
// folder of a fresh home, the driver started once, the bundle's version, the
// show notification, a second agent that leaves at once, a flood of
// front-application reports, and the driver kept running: started again
// when it ends otherwise than on a quit request, its devices served again.

#include "agent/shell/DriverKeeper.h"
#include "common/DriverCommands.h"
#include "platform/DBusAppleEvents.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/Bounds.h"
#include "support/CraftedXml.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"
#include "support/StandInLogind.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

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
    TempEnvironment env;
    platform::LinuxProcesses procs;
    StartedPrograms programs;
    QString agent, infoPlist;
    QByteArray output;
    std::unique_ptr<platform::VirtualHidDevice> remote;
    QList<QByteArray> remoteReceived;
};

constexpr char kRemoteKey[] = "M5c1028bd5202";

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
// wait).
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
    // Tries fail meanwhile, and their pause grows past the moments below.
    spinFor(4000);
    disk.release();
    ::kill(pid_t(agentProcess.processId()), SIGTERM);
    ::kill(pid_t(agentProcess.processId()), SIGHUP);
    ASSERT_TRUE(agentProcess.waitForFinished(30000));
    output += agentProcess.readAll();
    EXPECT_EQ(agentProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(agentProcess.exitCode() == SIGTERM || agentProcess.exitCode() == SIGHUP) << agentProcess.exitCode();
    EXPECT_EQ(output.count("QuillmereAgent: ends: SIG"), 1) << output.constData();
    EXPECT_TRUE(config().contains(kRemoteKey)) << output.constData();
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
    // A system bus of the test's own, where logind says how the session is.
    PrivateBus systemBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8());
    StandInLogind logind;
    ASSERT_TRUE(logind.serve(systemBus.connect()));
    logind.setKnowsEveryProcess(true);

    platform::VirtualHidDevice display(sampleDevice("520A"));
    ASSERT_TRUE(display.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("520A")));
    const QByteArray statusQuestion = QByteArray::fromHex("02B50010F0");
    int questions = 0;
    QObject::connect(&display, &platform::VirtualHidDevice::outputReport, [&](const QByteArray &report) {
        questions += report.startsWith(statusQuestion);
    });
    platform::DBusAppleEventClient client(bus.connect());
    QDBusConnection connection = bus.connect();
    const auto serving = [&](qint64 pid) {
        return connection.interface()->isServiceRegistered(QStringLiteral("com.quillmere.pid%1").arg(pid)).value();
    };
    const auto driverPid = [&] {
        const QList<platform::ProcessInfo> drivers = procs.findByName(QStringLiteral("QuillmereDriver"));
        return drivers.size() == 1 ? drivers.front().pid : 0;
    };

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
        agentProcess.setProcessChannelMode(QProcess::MergedChannels);
        // What the agent's keeper decides is among its trace lines.
        QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
        traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillmere.agent.debug=true"));
        agentProcess.setProcessEnvironment(traced);
        // Counted from before the start: the display may be asked before
        // the driver is first seen serving.
        const int questionsBefore = questions;
        agentProcess.start(agent, {QStringLiteral("/mini")});
        ASSERT_TRUE(agentProcess.waitForStarted(10000));
        QByteArray said;
        const auto read = [&] { said += agentProcess.readAll(); };
        qint64 first = 0;
        ASSERT_TRUE(spinUntil([&] { return (first = driverPid()) && serving(first); }, 30000));
        ASSERT_TRUE(spinUntil([&] { return questions > questionsBefore; }, 30000)) << "the pen display was not served";
        // The agent has seen this driver serve: its end is seen too.
        ASSERT_TRUE(spinUntil([&] {
            read();
            return said.contains("the driver serves (pid " + QByteArray::number(first) + ")");
        }, 30000)) << said.constData();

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
            // The keeper decides as the driver leaves; nothing is started after.
            const QByteArray why = r.sessionCloses ? "the login session ends: the driver is not started again"
                                                   : "quit on request: it stays ended";
            EXPECT_TRUE(spinUntil([&] {
                read();
                return said.contains(why);
            }, 30000)) << said.constData();
            spinFor(2000);
            read();
            EXPECT_EQ(driverPid(), 0) << said.constData();
            EXPECT_FALSE(said.contains("it is started again")) << said.constData();
        }
        agentProcess.kill();
        agentProcess.waitForFinished(10000);
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
            procs.end(p.pid, true);
        ASSERT_TRUE(spinUntil([&] { return driverPid() == 0; }, 10000));
    }
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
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
