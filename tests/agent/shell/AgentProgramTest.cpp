// The installed agent in a temporary root, home and session bus: the settings
// folder of a fresh home, the driver started once, the bundle's version, the
// show notification, a second agent that leaves at once, a flood of
// front-application reports, the driver kept running: started again when it
// ends otherwise than on a quit request, its devices served again; and the
// session's end, with settings a full disk kept back or a key held.

#include "agent/shell/DriverKeeper.h"
#include "common/DriverCommands.h"
#include "platform/DBusAppleEvents.h"
#include "platform/PrivateFolders.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/Bounds.h"
#include "support/CraftedXml.h"
#include "support/EventLogFile.h"
#include "support/NotificationLog.h"
#include "support/LongPathChain.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/ScopedVariables.h"
#include "support/SecondUser.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"
#include "support/StandInLogind.h"
#include "support/TempEnvironment.h"
#include "support/XInputState.h"
#include "support/XRelay.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using namespace quill::test;

namespace {

// The lines of `log` that the program wrote as warnings and that hold `text`.
int warningsWith(const QByteArray &log, const QByteArray &text)
{
    int count = 0;
    for (const QByteArray &line : log.split('\n'))
        count += line.startsWith("QuillmereAgent: ") && line.contains(text);
    return count;
}

// How a row ends the agent: a signal, or its X server going first.
enum class AgentEnd { Sigterm, Sighup, XServer };

// A link the agent does not follow on the way to the user's settings, made
// by a row of a refused-link test.
struct RefusedLink
{
    const char *what;
    // Makes the link; answers its path and fills `leadsTo` with the folder
    // where it leads, which must keep what it holds (nothing, when missing).
    std::function<QString(QString &leadsTo)> make;
    // The one line the agent says it with.
    QByteArray line;
    AgentEnd end;
};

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
        // they started. By pid, on this test's bus, again until nothing of
        // this installation runs.
        const bool ended = spinUntil([&] {
            for (const QString &name : {QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver")})
                for (const platform::ProcessInfo &p : procs.findByName(name))
                    procs.end(p.pid, true);
            return programsRunningFrom(env.root()).isEmpty();
        }, 30000);
        if (ended)
            return;
        // What runs still runs where the test did not look (a program
        // started on another bus): a fault of the test, which would outlive
        // it. Ended by its pid.
        const QMap<qint64, QString> left = programsRunningFrom(env.root());
        QStringList said;
        for (auto p = left.cbegin(); p != left.cend(); ++p) {
            said << QStringLiteral("%1 %2").arg(p.key()).arg(p.value());
            ::kill(pid_t(p.key()), SIGKILL);
        }
        ADD_FAILURE() << "left running, on no bus the test ends its programs on: "
                      << qPrintable(said.join(QStringLiteral(", ")));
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
    // Whether process `pid` has a connection of its own to the test's bus,
    // as an agent has once it hears the session's notifications.
    bool onTheBus(qint64 pid)
    {
        if (!busView.isConnected())
            busView = bus.connect();
        QDBusConnectionInterface *daemon = busView.interface();
        const QStringList names = daemon->registeredServiceNames().value();
        return std::any_of(names.begin(), names.end(), [&](const QString &name) {
            return name.startsWith(QLatin1Char(':')) && daemon->servicePid(name).value() == uint(pid);
        });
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
    void refusedLinkRow(const RefusedLink &row, int index);
    // The agent started with the sample tablet `tablet` plugged in, once it
    // acts on the tablet's reports, and the tablet's key 3 then held down
    // (it zooms out: Command, Ctrl here, and "-"), as the event log at
    // `events` shows.
    void startWithAKeyHeld(platform::VirtualHidDevice &tablet, QProcess &process, const QString &events);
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

void AgentProgram::startWithAKeyHeld(platform::VirtualHidDevice &tablet, QProcess &process, const QString &events)
{
    ASSERT_TRUE(tablet.plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("tablet")));
    ASSERT_TRUE(startAgent(process));
    ASSERT_TRUE(spinUntil([&] { return config().contains(kTabletKey); }, 60000)) << output.constData();
    const QByteArray key3 = tabletKeysReport(0x04);
    ASSERT_TRUE(holdKeysUntil(tablet, key3, [&] { return !heldInEventLogs({events}).isEmpty(); }))
        << output.constData();
}

// A system bus of the test's own, where a stand-in logind says how the
// session is and when the system woke: the agents started while it lives
// use it, and the test's session bus stays theirs.
struct OwnSystemBus
{
    OwnSystemBus()
    {
        served = logind.serve(bus.connect());
        logind.setKnowsEveryProcess(true);
    }

    PrivateBus bus{PrivateBus::Kind::System};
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

// Agents started at the same moment, as two openings of the launcher, or the
// login start and a click, start them: exactly one stays and serves on the
// bus, and every other ends at once, saying why, before it reads or writes
// the settings or builds a window (which would say so on the bus). Before,
// each counted the agents in the process list: two at once both ran, or
// each found the other and none was left.
TEST_F(AgentProgram, AgentsStartedAtTheSameMomentLeaveExactlyOne)
{
    // The settings folder made and the driver running, as a session has
    // them before its next opening.
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    {
        const QStringList bundled =
            QDir(env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources/apps"))
                .entryList(QDir::Files);
        QProcess before;
        ASSERT_TRUE(startAgent(before));
        ASSERT_TRUE(spinUntil([&] {
            const qint64 driver = driverPid();
            return driver && serving(driver) && onTheBus(before.processId())
                && QFile::exists(folder + QStringLiteral("/config.xml"))
                && QDir(folder + QStringLiteral("/apps")).entryList(QDir::Files | QDir::Hidden) == bundled;
        }, 60000)) << output.constData();
        before.kill();
        before.waitForFinished(10000);
    }
    // Every entry of the settings folder by its name, identity and last
    // change: a file written beside itself and put in place has another.
    const auto settingsState = [&] {
        QStringList state;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            state << QStringLiteral("%1 inode %2 changed %3.%4 size %5")
                         .arg(path.mid(folder.size()))
                         .arg(info.st_ino)
                         .arg(info.st_mtim.tv_sec)
                         .arg(info.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'))
                         .arg(info.st_size);
        }
        state.sort();
        return state;
    };
    const QStringList settings = settingsState();
    ASSERT_TRUE(settings.filter(QRegularExpression(QStringLiteral("^/config.xml "))).size() == 1)
        << qPrintable(settings.join(QLatin1Char('\n')));
    const QByteArray ends = "QuillmereAgent: ends: another agent runs in this session";

    const struct
    {
        int agents;
        int rounds;
    } rows[] = {{2, 20}, {5, 20}};
    for (const auto &r : rows) {
        for (int round = 0; round < r.rounds; ++round) {
            SCOPED_TRACE(testing::Message() << r.agents << " agents, round " << round);
            NotificationLog log(bus.connect());
            // Each waits at a gate, a line on its input, and then becomes
            // the agent in its own process: released together, they find
            // the session within moments of each other.
            std::vector<std::unique_ptr<QProcess>> agents;
            std::vector<QByteArray> said(size_t(r.agents));
            for (int i = 0; i < r.agents; ++i) {
                agents.push_back(std::make_unique<QProcess>());
                agents.back()->setProcessChannelMode(QProcess::MergedChannels);
                agents.back()->start(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QStringLiteral("echo ready; read go && exec \"$0\""), agent});
                ASSERT_TRUE(agents.back()->waitForStarted(30000));
            }
            for (const auto &p : agents)
                ASSERT_TRUE(spinUntil([&] { return p->canReadLine(); }, 60000));
            for (size_t i = 0; i < agents.size(); ++i) {
                ASSERT_EQ(agents[i]->readLine().trimmed(), QByteArray("ready"));
                agents[i]->write("\n");
            }
            for (const auto &p : agents)
                p->waitForBytesWritten(10000);

            // The state that lasts: one is on the bus with its window
            // built, every other has ended and said why; or none is left.
            QList<qint64> running;
            const auto settled = [&] {
                running.clear();
                for (size_t i = 0; i < agents.size(); ++i) {
                    said[i] += agents[i]->readAll();
                    if (agents[i]->state() != QProcess::NotRunning)
                        running << agents[i]->processId();
                }
                if (running.isEmpty())
                    return true;
                if (running.size() > 1 || log.count(QStringLiteral("OnShowQuillmereAgent")) == 0
                    || !onTheBus(running.front()))
                    return false;
                for (size_t i = 0; i < agents.size(); ++i) {
                    if (agents[i]->processId() != running.front() && !said[i].contains(ends))
                        return false;
                }
                return true;
            };
            const bool settledInTime = spinUntil(settled, 120000);
            QByteArray all;
            for (size_t i = 0; i < agents.size(); ++i)
                all += "--- agent " + QByteArray::number(int(i)) + ":\n" + said[i];
            ASSERT_TRUE(settledInTime) << running.size() << " run, none alone with its window:\n" << all.constData();
            ASSERT_EQ(running.size(), 1) << "none was left:\n" << all.constData();
            const qint64 survivor = running.front();
            EXPECT_EQ(pidCount(QStringLiteral("QuillmereAgent")), 1) << all.constData();
            for (size_t i = 0; i < agents.size(); ++i) {
                if (agents[i]->processId() == survivor)
                    continue;
                EXPECT_EQ(agents[i]->exitStatus(), QProcess::NormalExit) << all.constData();
                EXPECT_EQ(agents[i]->exitCode(), 0) << all.constData();
                EXPECT_EQ(said[i].count("QuillmereAgent: ends: "), 1) << all.constData();
            }
            // The survivor's window told the session once; no other agent
            // got as far as a window.
            EXPECT_EQ(log.count(QStringLiteral("OnShowQuillmereAgent")), 1) << all.constData();
            EXPECT_EQ(settingsState(), settings) << all.constData();

            for (const auto &p : agents) {
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(10000);
                }
            }
        }
    }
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
    PrivateBus systemBus(PrivateBus::Kind::System);
    ASSERT_TRUE(systemBus.isRunning());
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
        QProcess agentProcess;
        ASSERT_NO_FATAL_FAILURE(startWithAKeyHeld(tablet, agentProcess, events));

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

// The X server lost while the packet worker asks it which application is in
// front (each tablet key's report does, to take that application's
// settings), holding its connection's lock: the worker goes on out of its
// call, and the agent's last work is done, letting go of the key held before.
// Before, the worker stopped there for good, and what its key held stayed
// down in the event log. The server goes at that request itself: a display of
// the test's own carries the agent's connections to an Xvfb and closes them
// all when it comes.
TEST_F(AgentProgram, TheXServerLostWhileTheWorkerAsksForTheFrontApplicationLeavesTheLastWorkDone)
{
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    XRelay relay(x.display());
    ASSERT_TRUE(relay.start()) << "no free display for the relay";
    qputenv("DISPLAY", relay.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));
    platform::VirtualHidDevice tablet(sampleDevice("5201"));
    QProcess agentProcess;
    ASSERT_NO_FATAL_FAILURE(startWithAKeyHeld(tablet, agentProcess, events));

    // The property the worker asks for: the active window's.
    ASSERT_TRUE(relay.goAtPropertyRequest("_NET_ACTIVE_WINDOW"));
    // Key 2 (zoom in, a chord too) pressed beside it: its report asks for
    // the front application.
    tablet.sendInputReport(QByteArray::fromHex("02F006") + QByteArray(61, '\0'));
    ASSERT_TRUE(spinUntil([&] { return relay.gone(); }, 60000)) << "the worker did not ask: " << output.constData();
    ASSERT_TRUE(agentProcess.waitForFinished(60000));
    output += agentProcess.readAll();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    EXPECT_EQ(agentProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agentProcess.exitCode(), 1);
    EXPECT_EQ(output.count("QuillmereAgent: ends: "), 1) << output.constData();
    EXPECT_TRUE(output.contains("QuillmereAgent: ends: its connection to the X server " + relay.display() + " was lost"))
        << output.constData();
    EXPECT_TRUE(heldInEventLogs({events}).isEmpty())
        << "still held: " << qPrintable(heldInEventLogs({events}).join(QLatin1Char(' '))) << "\n" << output.constData();
    EXPECT_FALSE(output.contains("are not let go of")) << output.constData();
    EXPECT_FALSE(output.contains("its last work was not done")) << output.constData();
    const QStringList crashes = crashLines(QString::fromLocal8Bit(output));
    EXPECT_TRUE(crashes.isEmpty()) << qPrintable(crashes.join(QLatin1Char('\n')));
}

// The run folders (quillmere-settings-XXXXXX) standing in `temp`.
QStringList runFoldersIn(const QString &temp)
{
    return QDir(temp).entryList({QStringLiteral("quillmere-settings-*")}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
}

// What a folder holds, every entry below it by its path and its bytes (a
// link by its target), or nothing for a missing folder or none named.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> found;
    if (folder.isEmpty())
        return found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QFile file(path);
        found.insert(path, info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                           : info.isDir()   ? QByteArray("(folder)")
                           : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                            : QByteArray("(unreadable)"));
    }
    return found;
}

// Runs `row` with the installed agent on an X server of its own: the agent
// runs with its defaults for the session, a remote plugged in is served
// (plugged twice), the user is told once in a box (the window itself stays
// hidden on a login start), the refusal is one line, and the link stays as
// it is, nothing made or changed where it leads. The agent's folder of the
// run, in a temporary folder of the row's own, goes as the agent ends the
// row's way.
void AgentProgram::refusedLinkRow(const RefusedLink &row, int index)
{
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString temp = env.path() + QStringLiteral("/tmp-%1").arg(index);
    QDir().mkpath(temp);
    const ScopedVariables variables({{"QT_QPA_PLATFORM", "xcb"}, {"TMPDIR", QFile::encodeName(temp)}});
    QString leadsTo;
    const QString link = row.make(leadsTo);
    ASSERT_FALSE(HasFatalFailure());
    const QString target = QFile::symLinkTarget(link);
    ASSERT_FALSE(target.isEmpty()) << qPrintable(link);
    const QMap<QString, QByteArray> before = contentsOf(leadsTo);

    output.clear();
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
    EXPECT_EQ(warningsWith(output, row.line), 1) << output.constData();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), target);
    EXPECT_EQ(contentsOf(leadsTo), before);
    EXPECT_EQ(runFoldersIn(temp).size(), 1) << qPrintable(runFoldersIn(temp).join(QLatin1Char(' ')));

    if (row.end == AgentEnd::XServer)
        x.stop();
    else
        ::kill(pid_t(agentProcess.processId()), row.end == AgentEnd::Sigterm ? SIGTERM : SIGHUP);
    ASSERT_TRUE(agentProcess.waitForFinished(30000));
    output += agentProcess.readAll();
    EXPECT_EQ(output.count("QuillmereAgent: ends: "), 1) << output.constData();
    EXPECT_TRUE(crashLines(QString::fromLocal8Bit(output)).isEmpty()) << output.constData();
    EXPECT_TRUE(runFoldersIn(temp).isEmpty()) << qPrintable(runFoldersIn(temp).join(QLatin1Char(' '))) << "\n"
                                              << output.constData();
    for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
        procs.end(p.pid, true);
    ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 0; }, 30000));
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
        QProcess agentProcess;
        ASSERT_NO_FATAL_FAILURE(startWithAKeyHeld(tablet, agentProcess, events));
        ASSERT_TRUE(spinUntil(zoomOutHeldInTheXServer, 30000)) << output.constData();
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
    QProcess before;
    ASSERT_NO_FATAL_FAILURE(startWithAKeyHeld(tablet, before, events));
    ASSERT_TRUE(spinUntil(zoomOutHeldInTheXServer, 30000)) << output.constData();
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

// A config.xml linked into the user's dotfiles before that folder exists,
// and one linked by a chain of the user's own to a path longer than the
// system opens (before, every read and write by that path failed, and a
// remote plugged in was not served), are links the agent does not follow.
// As with a settings folder that is not the user's own, it runs with its
// defaults for the session (see refusedLinkRow).
TEST_F(AgentProgram, ARefusedSettingsLinkLeavesTheDefaultsServingAndTheUserToldOnce)
{
    const QString config = env.home() + QStringLiteral("/.Quillmere/config.xml");
    std::unique_ptr<LongPathChain> chain;
    const RefusedLink rows[] = {
        {"into a folder not made yet",
         [&](QString &leadsTo) {
             leadsTo = env.home() + QStringLiteral("/dotfiles");
             QDir().mkpath(QFileInfo(config).path());
             EXPECT_TRUE(QFile::link(leadsTo + QStringLiteral("/later/config.xml"), config));
             return config;
         },
         "config.xml: the link there is not followed: it leads through", AgentEnd::Sigterm},
        {"by a chain to a path of 4,459 bytes",
         [&](QString &) {
             const QString deep = QFileInfo(env.path()).canonicalFilePath() + QStringLiteral("/deep");
             QDir().mkpath(deep);
             chain = std::make_unique<LongPathChain>(deep, 4459, "config.xml");
             EXPECT_TRUE(chain->made());
             QDir().mkpath(QFileInfo(config).path());
             EXPECT_TRUE(chain->linkFrom(config));
             return config;
         },
         "config.xml: the link there is not followed: it leads to a path of 4459 bytes, over the system's limit",
         AgentEnd::XServer},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].what);
        QDir(env.home() + QStringLiteral("/.Quillmere")).removeRecursively();
        refusedLinkRow(rows[i], i);
        if (HasFatalFailure())
            return;
    }
}

// The settings folder ~/.Quillmere linked by the user to a folder in a
// shared folder, which another user has made lead to the user's ~/Documents:
// by a link of their own, or by moving the user's own link to ~/Documents
// into the way (there only the folder it stands in says that no one but the
// user chose it). Before, the agent then wrote Template.xml, apps/ and a
// .bad- copy there and replaced another program's config.xml with its
// factory settings. The link is refused as a config.xml link is (see
// refusedLinkRow); the box names ~/.Quillmere.
TEST_F(AgentProgram, ARefusedSettingsFolderLinkLeavesTheDefaultsServingAndNothingWrittenWhereItLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user (CI runs as root)";
    // The second user reaches the shared folder.
    ASSERT_EQ(::chmod(QFile::encodeName(env.path()).constData(), 0755), 0);
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    const QString documents = env.home() + QStringLiteral("/Documents");
    // ~/Documents with another program's settings and a document of the
    // user's, and a shared folder of `mode` by `name`.
    const auto share = [&](const QString &name, mode_t mode) {
        QDir().mkpath(documents);
        QFile config(documents + QStringLiteral("/config.xml"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<settings of=\"another program\"/>\n");
        QFile letter(documents + QStringLiteral("/letter.txt"));
        EXPECT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("the user's own document\n");
        const QString shared = env.path() + QLatin1Char('/') + name;
        QDir().mkpath(shared);
        EXPECT_EQ(::chmod(QFile::encodeName(shared).constData(), mode), 0);
        return shared;
    };
    const RefusedLink rows[] = {
        {"through another user's link in a sticky shared folder",
         [&](QString &leadsTo) {
             leadsTo = documents;
             const QString shared = share(QStringLiteral("shared-1"), 01777);
             EXPECT_TRUE(QFile::link(shared + QStringLiteral("/mine"), folder));
             EXPECT_TRUE(asSecondUser([&] {
                 return ::symlink(QFile::encodeName(documents).constData(),
                                  QFile::encodeName(shared + QStringLiteral("/mine")).constData())
                     == 0;
             }));
             return folder;
         },
         "The settings folder " + QFile::encodeName(folder)
             + " is not used, the settings are the defaults for this run (its link is not followed: the link "
             + QFile::encodeName(env.path()) + "/shared-1/mine is owned by uid " + QByteArray::number(kSecondUser) + ")",
         AgentEnd::Sighup},
        {"through the user's own link, moved into the way in a shared folder",
         [&](QString &leadsTo) {
             leadsTo = documents;
             const QString shared = share(QStringLiteral("shared-2"), 0777);
             EXPECT_TRUE(QFile::link(documents, shared + QStringLiteral("/docs")));
             EXPECT_TRUE(QFile::link(shared + QStringLiteral("/mine"), folder));
             EXPECT_TRUE(asSecondUser([&] {
                 return ::rename(QFile::encodeName(shared + QStringLiteral("/docs")).constData(),
                                 QFile::encodeName(shared + QStringLiteral("/mine")).constData())
                     == 0;
             }));
             return folder;
         },
         "The settings folder " + QFile::encodeName(folder)
             + " is not used, the settings are the defaults for this run (its link is not followed: it leads through "
             + QFile::encodeName(env.path()) + "/shared-2, writable by everyone)",
         AgentEnd::Sigterm},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].what);
        QFile::remove(folder);
        QDir(documents).removeRecursively();
        refusedLinkRow(rows[i], i);
        if (HasFatalFailure())
            return;
    }
}

// An agent killed (or crashed) leaves its folder of the run behind; the
// next agent's start removes it, but leaves a run folder that a program of
// the user's still runs with (here this test's own), another user's, and
// what is not a run folder of ours.
TEST_F(AgentProgram, ARunFolderAKilledAgentLeftGoesAtTheNextStartAndNoOtherDoes)
{
    const QString temp = env.path() + QStringLiteral("/tmp");
    QDir().mkpath(temp);
    const ScopedVariables variables({{"TMPDIR", QFile::encodeName(temp)}});
    const QString config = env.home() + QStringLiteral("/.Quillmere/config.xml");
    QDir().mkpath(QFileInfo(config).path());
    ASSERT_TRUE(QFile::link(env.home() + QStringLiteral("/dotfiles/later/config.xml"), config));

    QProcess first;
    ASSERT_TRUE(startAgent(first));
    ASSERT_TRUE(spinUntil([&] { return runFoldersIn(temp).size() == 1; }, 60000)) << output.constData();
    const QString left = temp + QLatin1Char('/') + runFoldersIn(temp).front();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(left + QStringLiteral("/settings/config.xml")); }, 60000))
        << output.constData();
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(left + QStringLiteral("/settings/config.xml")));

    // This test's own, in use.
    platform::removePrivateRunFolder();
    const QString held = QFileInfo(platform::privateRunFolder(QStringLiteral("held"))).path();
    ASSERT_EQ(QFileInfo(held).path(), temp);
    QStringList staying{QFileInfo(held).fileName(), QStringLiteral("quillmere-other-abcdef")};
    QDir().mkpath(temp + QLatin1Char('/') + staying.back());
    if (::geteuid() == 0) {
        staying << QStringLiteral("quillmere-settings-Other1");
        const QString theirs = temp + QLatin1Char('/') + staying.back();
        QDir().mkpath(theirs + QStringLiteral("/settings"));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kSecondUser, kSecondUsersGroup), 0);
    }

    output.clear();
    QProcess second;
    ASSERT_TRUE(startAgent(second));
    QStringList made;
    // The one left gone first, then the new agent's own there.
    ASSERT_TRUE(spinUntil([&] {
        if (QFileInfo::exists(left))
            return false;
        made = runFoldersIn(temp);
        for (const QString &name : qAsConst(staying))
            made.removeAll(name);
        made.removeAll(QFileInfo(left).fileName());
        return made.size() == 1;
    }, 60000)) << qPrintable(runFoldersIn(temp).join(QLatin1Char(' '))) << "\n"
               << output.constData();
    for (const QString &name : qAsConst(staying))
        EXPECT_TRUE(QFileInfo::exists(temp + QLatin1Char('/') + name)) << qPrintable(name);
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_FALSE(QFileInfo::exists(temp + QLatin1Char('/') + made.front())) << output.constData();
    EXPECT_TRUE(QFileInfo::exists(held));
    platform::removePrivateRunFolder();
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
    OwnSystemBus system;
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


// A driver that stays away, its program gone from the installation or one
// that ends at once: the agent tries again at every interval, silently after
// a first line (two when the first try started a driver that then ended),
// and the calls it makes to the driver meanwhile (at each wake of the
// system, say) fail with one line, not one each. Once the program is back,
// the next try starts it, said in one line, and so is the driver's return
// to the calls.
TEST_F(AgentProgram, ADriverThatStaysAwayIsSaidOnceNotAtEveryTry)
{
    OwnSystemBus system;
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
