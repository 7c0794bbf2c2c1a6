// UninstallQuillmere's window on an installation from `make install` in a
// temporary root, with the authorization double and stand-in programs on a
// private bus.

#include "guide/FlagFiles.h"
#include "platform/Authorization.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/VirtualHidDevice.h"
#include "support/CapturedLog.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"
#include "support/XInputState.h"
#include "support/Xvfb.h"
#include "uninstaller/AppDelegate.h"
#include "uninstaller/Localization.h"
#include "uninstaller/Removal.h"
#include "ui_AppDelegate.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QDirIterator>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using namespace quill;
using namespace quill::uninstaller;

namespace {

// The real process list, with the ends recorded in their order.
class RecordingProcesses final : public platform::Processes
{
public:
    QList<platform::ProcessInfo> list() const override
    {
        const QList<platform::ProcessInfo> running = m_real.list();
        if (afterList)
            afterList(running);
        return running;
    }
    qint64 startDetached(const QString &p, const QStringList &a) override { return m_real.startDetached(p, a); }
    int startAndWait(const QString &p, const QStringList &a, int t) override { return m_real.startAndWait(p, a, t); }
    bool end(qint64 pid, bool force) override
    {
        ended << qMakePair(pid, force);
        const bool done = m_real.end(pid, force);
        if (afterEnd)
            afterEnd(pid);
        return done;
    }
    qint64 selfPid() const override { return m_real.selfPid(); }
    QString executablePath(qint64 pid) const override { return m_real.executablePath(pid); }

    QList<QPair<qint64, bool>> ended;
    // Called after each end, as the uninstaller goes on to its next step.
    std::function<void(qint64 pid)> afterEnd;
    // Called after each look at the processes, with what it found, before
    // the uninstaller sees it.
    std::function<void(const QList<platform::ProcessInfo> &running)> afterList;

private:
    platform::LinuxProcesses m_real;
};

QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(root.size());
    entries.sort();
    return entries;
}

class UninstallProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        env = std::make_unique<test::TempEnvironment>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, env->home() + QStringLiteral("/.config"));
        ASSERT_TRUE(test::installBuild(env->root()));
        platform::setProcesses(&procs);
        platform::setAuthorization(&auth);
        qputenv("QUILLMERE_RESOURCES_DIR", QFile::encodeName(QStringLiteral(QUILLMERE_SOURCE_DIR "/uninstaller")));
        QDir().mkpath(env->home() + QStringLiteral("/.Quillmere/apps"));
        QFile config(env->home() + QStringLiteral("/.Quillmere/config.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<Config/>");
        config.close();
        QVariantMap flags{{QStringLiteral("guide"), qlonglong(1)}, {QStringLiteral("KeyBoard"), qlonglong(4)},
                          {QStringLiteral("other"), QStringLiteral("kept")}};
        QDir().mkpath(env->home() + QStringLiteral("/.Quillmere/.guide"));
        ASSERT_TRUE(platform::writePropertyList(guide::runFlagFile(), flags));
        window = std::make_unique<AppDelegate>();
        window->reportStayed = [this](const QStringList &paths) { stayed << paths; };
        window->reportOutcome = [this](AppDelegate::Outcome outcome, const QString &cause) {
            outcomes << outcome;
            causes << cause;
        };
        QObject::connect(window.get(), &AppDelegate::finished, [this](int code) { exitCodes << code; });
        window->applicationDidFinishLaunching({QStringLiteral("en-GB")});
    }
    void TearDown() override
    {
        window.reset();
        for (QProcess *p : standIns) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        platform::setAuthorization(nullptr);
        platform::setProcesses(nullptr);
        qunsetenv("QUILLMERE_RESOURCES_DIR");
        qunsetenv("QUILLMERE_VIRTUAL_HID_DIR");
        env.reset();
    }

    // A copy of sleep under `name` in the installation (or in `folder`), running.
    qint64 startStandIn(const QString &name, const QString &program = QString(), const QStringList &args = {},
                        const QString &folder = QString())
    {
        QString exe = program;
        if (exe.isEmpty()) {
            const QString bin = folder.isEmpty() ? env->root() + QStringLiteral("/bin") : folder;
            QDir().mkpath(bin);
            exe = bin + QLatin1Char('/') + name;
            if (!QFile::exists(exe))
                QFile::copy(QStringLiteral("/bin/sleep"), exe);
        }
        auto *p = new QProcess;
        p->start(exe, args.isEmpty() ? QStringList{QStringLiteral("300")} : args);
        p->waitForStarted(5000);
        standIns << p;
        const qint64 pid = p->processId();
        test::spinUntil([&] { return platform::LinuxProcesses::processName(pid) == QFileInfo(exe).canonicalFilePath().section(QLatin1Char('/'), -1); }, 5000);
        return pid;
    }
    bool alive(qint64 pid) const
    {
        for (QProcess *p : standIns) {
            if (p->processId() == pid)
                return p->state() != QProcess::NotRunning && !p->waitForFinished(0);
        }
        return false;
    }
    QString at(const QString &path) const { return env->root() + path; }
    // The installation's programs run on the test's own virtual devices.
    void useVirtualDevices()
    {
        const QString hid = env->path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        qputenv("QUILLMERE_VIRTUAL_HID_DIR", QFile::encodeName(hid));
    }
    // The processes named `name` that run from this installation.
    QList<qint64> running(const QString &name) const
    {
        const QString root = QFileInfo(env->root()).canonicalFilePath() + QLatin1Char('/');
        QList<qint64> pids;
        for (const platform::ProcessInfo &p : real.findByName(name))
            if (real.executablePath(p.pid).startsWith(root))
                pids << p.pid;
        return pids;
    }
    // dpkg's list of the package's files, with this installation's
    // uninstaller: the installation counts as the package's.
    QString usePackageDatabase()
    {
        const QString database = env->path() + QStringLiteral("/dpkg-info");
        QDir().mkpath(database);
        QFile list(database + QStringLiteral("/quillmere.list"));
        if (list.open(QIODevice::WriteOnly))
            list.write("/.\n" + QFile::encodeName(at(QStringLiteral("/Applications/Quillmere/UninstallQuillmere.app")))
                       + "\n/usr/lib/udev/rules.d/70-quillmere.rules\n");
        window->packageDatabase = database;
        return database;
    }
    QList<int> requestedEntries() const
    {
        QList<int> entries;
        for (const QByteArray &r : auth.requests)
            entries << r.toInt();
        return entries;
    }

    test::PrivateBus bus;
    std::unique_ptr<test::TempEnvironment> env;
    RecordingProcesses procs;
    platform::LinuxProcesses real;
    platform::TestAuthorization auth;
    std::unique_ptr<AppDelegate> window;
    QList<QProcess *> standIns;
    QStringList stayed;
    QList<AppDelegate::Outcome> outcomes;
    QStringList causes;
    QList<int> exitCodes;
};

TEST_F(UninstallProgram, GrantedItEndsTheProgramsResetsTheFlagAndRemovesInOrder)
{
    const qint64 driver1 = startStandIn(QStringLiteral("QuillmereDriver"));
    const qint64 driver2 = startStandIn(QStringLiteral("QuillmereDriver"));
    const qint64 agent = startStandIn(QStringLiteral("QuillmereAgent"));
    const qint64 guidePid = startStandIn(QStringLiteral("QuillmereGuide"));
    const qint64 launcher = startStandIn(QStringLiteral("quillmere"));
    // A program whose command line names the agent; it waits on its input
    // with no child of its own, so nothing outlives the test.
    const qint64 other = startStandIn(QStringLiteral("sh"), QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"), QStringLiteral("read wait; : QuillmereAgent")});
    // A run flag file an earlier installation kept in its own folder.
    ASSERT_TRUE(platform::writePropertyList(at(QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config_run.plist")),
                                            {{QStringLiteral("guide"), qlonglong(1)}}));
    QVariantMap atFirstRemoval;
    auth.beforeEach = [&](const QByteArray &request) {
        if (request == "0")
            platform::readPropertyList(guide::runFlagFile(), atFirstRemoval);
    };

    window->form()->checkBtn->setChecked(true);
    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(auth.obtained, 1);
    EXPECT_TRUE(auth.released);
    // The agent first: it would start a driver ended before it again.
    ASSERT_EQ(procs.ended.size(), 5);
    EXPECT_EQ(procs.ended[0].first, agent);
    const QSet<qint64> drivers{procs.ended[1].first, procs.ended[2].first};
    EXPECT_EQ(drivers, (QSet<qint64>{driver1, driver2}));
    EXPECT_EQ(procs.ended[3].first, guidePid);
    EXPECT_EQ(procs.ended[4].first, launcher);
    // Each asked to end (SIGTERM), which ended it.
    for (const auto &e : procs.ended)
        EXPECT_FALSE(e.second) << e.first;
    EXPECT_TRUE(test::spinUntil([&] { return !alive(driver1) && !alive(launcher); }));
    EXPECT_TRUE(alive(other));

    EXPECT_EQ(atFirstRemoval.value(QStringLiteral("guide")), QVariant(qlonglong(0)));
    EXPECT_EQ(atFirstRemoval.value(QStringLiteral("other")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(requestedEntries(), (QList<int>{RunFlagFile, InstalledFlagFile, LaunchAgent, UdevRule, SecondDriver,
                                              SecondDriverFolder, Launcher, Guide, Agent, FlagFolder, DriverFolder,
                                              InstallationFolder}));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/lib/udev/rules.d/70-quillmere.rules"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Library/Application Support/Quillmere"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist"))));
    EXPECT_FALSE(QFileInfo::exists(env->home() + QStringLiteral("/.Quillmere")));
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join(' ').toStdString();
    EXPECT_EQ(outcomes, QList<AppDelegate::Outcome>{AppDelegate::Outcome::Removed});
}

// A program is asked to end first (SIGTERM), so that its last work lets go of
// what it holds in the X server; one that stays on when asked (here the
// guide, which ignores SIGTERM) is killed once the time the programs give
// their last work is up, and only then.
TEST_F(UninstallProgram, AProgramIsAskedToEndFirstAndKilledOnlyWhenItStaysOn)
{
    const qint64 agent = startStandIn(QStringLiteral("QuillmereAgent"));
    const QString guideProgram = at(QStringLiteral("/bin/QuillmereGuide"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), guideProgram));
    auto *deaf = new QProcess;
    standIns << deaf;
    deaf->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec \"$0\" 300"), guideProgram});
    ASSERT_TRUE(deaf->waitForStarted(10000));
    const qint64 guidePid = deaf->processId();
    ASSERT_TRUE(test::spinUntil([&] {
        return platform::LinuxProcesses::processName(guidePid) == QLatin1String("QuillmereGuide");
    }, 30000));

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    const QList<QPair<qint64, bool>> expected{{agent, false}, {guidePid, false}, {guidePid, true}};
    EXPECT_EQ(procs.ended, expected);
    EXPECT_TRUE(test::spinUntil([&] { return !alive(agent) && !alive(guidePid); }));
}

// A program that becomes one of the installation's right after a look found
// none (a child that had not yet become the program it runs, a driver the
// agent was starting) is found by the second look, a moment later, and
// ended: with one look it would run on from the removed installation.
TEST_F(UninstallProgram, AProgramThatComesRightAfterALookFoundNoneIsFoundByTheSecondLook)
{
    const qint64 agent = startStandIn(QStringLiteral("QuillmereAgent"));
    const qint64 launcher = startStandIn(QStringLiteral("Quillmere"));
    const QString driverProgram = at(QStringLiteral("/bin/QuillmereDriver"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), driverProgram));
    // The launcher is ended last; its end is waited for with looks at the
    // processes until it is gone. The look after that is the first of the
    // two that find none.
    bool launcherEnded = false, launcherGone = false;
    qint64 late = 0;
    procs.afterEnd = [&](qint64 pid) { launcherEnded = launcherEnded || pid == launcher; };
    procs.afterList = [&](const QList<platform::ProcessInfo> &running) {
        if (!launcherEnded || late)
            return;
        if (!launcherGone) {
            launcherGone = std::none_of(running.begin(), running.end(),
                                        [&](const platform::ProcessInfo &p) { return p.pid == launcher; });
            return;
        }
        auto *comes = new QProcess;
        standIns << comes;
        comes->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" 300"), driverProgram});
        if (!comes->waitForStarted(10000))
            return;
        late = comes->processId();
        // It is the installation's driver before the uninstaller goes on.
        QDeadlineTimer deadline(30000);
        while (platform::LinuxProcesses::processName(late) != QLatin1String("QuillmereDriver") && !deadline.hasExpired())
            QThread::msleep(10);
    };

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    ASSERT_NE(late, 0) << "no look came after the launcher's end";
    EXPECT_TRUE(std::any_of(procs.ended.begin(), procs.ended.end(), [&](const QPair<qint64, bool> &e) {
        return e.first == late;
    })) << "the driver that came after the first look runs on";
    EXPECT_TRUE(test::spinUntil([&] { return !alive(agent) && !alive(launcher) && !alive(late); }));
}

TEST_F(UninstallProgram, OnlyTheProgramsOfItsOwnInstallationAreEnded)
{
    // Another installation of the same programs, started first, so that
    // its launcher is the first of the name in the process list.
    const QString other = env->path() + QStringLiteral("/other-root");
    const QString otherPrograms = other + QStringLiteral("/Applications/Quillmere/Driver");
    const qint64 otherLauncher = startStandIn(QStringLiteral("Quillmere"), QString(), {}, other + QStringLiteral("/Applications/Quillmere"));
    const qint64 otherDriver = startStandIn(QStringLiteral("QuillmereDriver"), QString(), {}, otherPrograms);
    const qint64 otherAgent = startStandIn(QStringLiteral("QuillmereAgent"), QString(), {}, otherPrograms);
    const qint64 driver = startStandIn(QStringLiteral("QuillmereDriver"));
    const qint64 launcher = startStandIn(QStringLiteral("Quillmere"));

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    ASSERT_EQ(procs.ended.size(), 2);
    EXPECT_EQ(procs.ended[0].first, driver);
    EXPECT_EQ(procs.ended[1].first, launcher);
    EXPECT_TRUE(test::spinUntil([&] { return !alive(driver) && !alive(launcher); }));
    EXPECT_TRUE(alive(otherLauncher));
    EXPECT_TRUE(alive(otherDriver));
    EXPECT_TRUE(alive(otherAgent));
}

// The installation's own agent and driver running: the agent starts a
// driver that ends without a quit request again, and the uninstaller takes
// its time between its steps, as on a busy machine. Once the installation
// is removed, no program of it runs, and no driver started from it.
TEST_F(UninstallProgram, NoDriverIsStartedAgainFromTheInstallationBeingRemoved)
{
    useVirtualDevices();
    QProcess agent;
    agent.setProcessChannelMode(QProcess::MergedChannels);
    // The agent says in a trace line when it has seen the driver serve.
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillmere.agent.debug=true"));
    agent.setProcessEnvironment(traced);
    agent.start(at(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent")),
                {QStringLiteral("/mini")});
    ASSERT_TRUE(agent.waitForStarted(10000));
    // Running both, the agent having seen the driver serve.
    QList<qint64> first;
    QByteArray said;
    ASSERT_TRUE(test::spinUntil([&] {
        said += agent.readAll();
        first = running(QStringLiteral("QuillmereDriver"));
        return first.size() == 1 && said.contains("the driver serves (pid " + QByteArray::number(first.front()) + ")");
    }, 60000)) << said.constData();
    // After the driver's end, the next step waits while the agent runs, until
    // the agent has had the chance to start a driver again.
    procs.afterEnd = [&](qint64 pid) {
        if (pid != first.front() || running(QStringLiteral("QuillmereAgent")).isEmpty())
            return;
        test::spinUntil([&] {
            const QList<qint64> now = running(QStringLiteral("QuillmereDriver"));
            return !now.isEmpty() && now != first;
        }, 20000);
    };

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere"))));
    EXPECT_TRUE(test::spinUntil([&] {
        return running(QStringLiteral("QuillmereDriver")).isEmpty() && running(QStringLiteral("QuillmereAgent")).isEmpty();
    }, 10000)) << "still running: drivers " << running(QStringLiteral("QuillmereDriver")).size() << ", agents "
               << running(QStringLiteral("QuillmereAgent")).size();
    for (qint64 pid : running(QStringLiteral("QuillmereDriver")))
        real.end(pid, true);
    agent.waitForFinished(5000);
}

// The installation's launcher, agent and driver running, and the user opens
// Quillmere right after the uninstaller ended the agent: the launcher,
// ended last, starts the agent again for the window, which starts a driver.
// Once the installation is removed, none of them runs.
TEST_F(UninstallProgram, AnOpeningWhileTheProgramsEndLeavesNoneRunning)
{
    useVirtualDevices();
    const QString launcher = at(QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"));
    // The login start, serving the openings once its loop runs; ended with
    // the stand-ins if the test stops early.
    auto *session = new QProcess;
    standIns << session;
    session->setProcessChannelMode(QProcess::MergedChannels);
    session->start(launcher, {QStringLiteral("/mini")});
    ASSERT_TRUE(session->waitForStarted(10000));
    QDBusConnection connection = bus.connect();
    QByteArray said;
    ASSERT_TRUE(test::spinUntil([&] {
        said += session->readAll();
        return running(QStringLiteral("QuillmereAgent")).size() == 1 && running(QStringLiteral("QuillmereDriver")).size() == 1
               && connection.interface()->isServiceRegistered(QStringLiteral("com.quillmere.pid%1").arg(session->processId()));
    }, 60000)) << said.constData();
    const qint64 first = running(QStringLiteral("QuillmereAgent")).front();
    qint64 again = 0;
    procs.afterEnd = [&](qint64 pid) {
        if (pid != first)
            return;
        ASSERT_TRUE(test::spinUntil([&] { return running(QStringLiteral("QuillmereAgent")).isEmpty(); }, 10000));
        QProcess opening;
        opening.start(launcher, QStringList());
        ASSERT_TRUE(opening.waitForFinished(60000));
        EXPECT_EQ(opening.exitCode(), 0);
        ASSERT_TRUE(test::spinUntil([&] {
            const QList<qint64> agents = running(QStringLiteral("QuillmereAgent"));
            again = agents.isEmpty() ? 0 : agents.front();
            return again != 0;
        }, 30000)) << "the opening started no agent";
    };

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    ASSERT_EQ(exitCodes, QList<int>{0});
    ASSERT_NE(again, 0);
    EXPECT_TRUE(std::any_of(procs.ended.begin(), procs.ended.end(), [&](const QPair<qint64, bool> &e) {
        return e.first == again;
    })) << "the agent started for the opening was not ended";
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere"))));
    // Each end was waited for: whatever runs now was missed.
    for (const QString &name : {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                QStringLiteral("QuillmereDriver")}) {
        const QList<qint64> left = running(name);
        EXPECT_TRUE(left.isEmpty()) << name.toStdString() << " still runs";
        for (qint64 pid : left)
            real.end(pid, true);
    }
}

// A package installation's agent and driver posting through the X server's
// way (no uinput) while a tablet key holds Ctrl and a key down, and the user
// removes the package: the programs asked to end let go of it, so nothing
// stays held in the X server (its own XTest devices say so) and no program
// of the installation runs afterwards. Half the tries remove it 0 to 1.8 s
// after the driver crashed, while the agent starts a driver again, whose
// tablet then holds the key again. What the user holds on the server's own
// keyboard stays down.
TEST_F(UninstallProgram, ARemovalWithATabletKeyHeldLeavesNothingHeldAndNoProgramRunning)
{
    test::Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    useVirtualDevices();
    usePackageDatabase();
    ASSERT_TRUE(test::pressOnXDevice(test::kXvfbKeyboard, "a", true));
    platform::VirtualHidDevice tablet(test::sampleDevice("5201"));
    ASSERT_TRUE(tablet.plugIn(env->path() + QStringLiteral("/hid"), QStringLiteral("tablet")));
    // Key 3 zooms out: Command (Ctrl here) and a key the user's keyboard
    // layout names. The tablet says it is held again and again, so that a
    // driver started again hears it too.
    const QByteArray key3 = test::tabletKeysReport(0x04);
    QTimer holding;
    QObject::connect(&holding, &QTimer::timeout, [&] { tablet.sendInputReport(key3); });
    const auto keyHeld = [] {
        const QStringList held = test::heldOnXDevice(test::kXTestKeyboard);
        return held.contains(QStringLiteral("key Control_L")) && held.size() == 2;
    };
    const QStringList names{QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver"),
                            QStringLiteral("Quillmere")};
    const QString agentProgram =
        at(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent"));
    const QString config = env->home() + QStringLiteral("/.Quillmere/config.xml");
    for (int i = 0; i < 20; ++i) {
        const bool crash = i % 2 == 1;
        const int delayMs = (i / 2) * 200;
        SCOPED_TRACE(crash ? QStringLiteral("removed %1 ms after the driver crashed").arg(delayMs).toStdString()
                           : std::string("removed with the driver running"));
        const QString events = env->path() + QStringLiteral("/events-%1.jsonl").arg(i);
        qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));
        // The agent makes the tablet's settings anew once it holds the
        // tablet; its reports are acted on from then on.
        QFile::remove(config);
        QProcess agent;
        agent.setProcessChannelMode(QProcess::MergedChannels);
        agent.start(agentProgram, {QStringLiteral("/mini")});
        ASSERT_TRUE(agent.waitForStarted(10000));
        QByteArray said;
        ASSERT_TRUE(test::spinUntil([&] {
            said += agent.readAll();
            QFile file(config);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("M5c1028bd5201");
        }, 90000)) << said.constData();
        tablet.sendInputReport(key3);
        holding.start(250);
        ASSERT_TRUE(test::spinUntil([&] {
            said += agent.readAll();
            return keyHeld();
        }, 60000)) << "held: " << qPrintable(test::heldOnXTestDevices().join(QLatin1Char(' '))) << "\n" << said.constData();
        if (crash) {
            const QList<qint64> drivers = running(QStringLiteral("QuillmereDriver"));
            ASSERT_EQ(drivers.size(), 1);
            ::kill(pid_t(drivers.front()), SIGSEGV);
            test::spinFor(delayMs);
        }
        holding.stop();

        QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

        said += agent.readAll();
        agent.waitForFinished(10000);
        said += agent.readAll();
        EXPECT_TRUE(test::spinUntil([&] { return test::heldOnXTestDevices().isEmpty(); }, 30000))
            << "still held: " << qPrintable(test::heldOnXTestDevices().join(QLatin1Char(' '))) << "\n" << said.constData();
        EXPECT_TRUE(test::heldInEventLogs({events}).isEmpty())
            << "still held: " << qPrintable(test::heldInEventLogs({events}).join(QLatin1Char(' ')));
        for (const QString &name : names) {
            const QList<qint64> left = running(name);
            EXPECT_TRUE(left.isEmpty()) << name.toStdString() << " still runs";
            for (qint64 pid : left)
                real.end(pid, true);
        }
        EXPECT_EQ(test::heldOnXDevice(test::kXvfbKeyboard), QStringList{QStringLiteral("key a")});
        if (HasFailure())
            break;
    }
    qunsetenv("QUILLMERE_EVENT_LOG");
}

TEST(UninstallerScope, AProgramBelongsToTheInstallationItRunsFrom)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/root");
    QDir().mkpath(root);
    QDir().mkpath(root + QStringLiteral("-other"));
    QFile::link(root, dir.path() + QStringLiteral("/link"));
    const struct
    {
        QString executable, root;
        bool ours;
    } cases[] = {
        {root + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"), root, true},
        {root + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
         dir.path() + QStringLiteral("/link"), true},
        {root + QStringLiteral("-other/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"), root, false},
        {QStringLiteral("/usr/bin/Quillmere"), root, false},
        {QString(), root, false},
        {QStringLiteral("Quillmere"), QString(), false},
        {QStringLiteral("/opt/quillmere/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"), QString(), true},
        {root + QStringLiteral("/bin/Quillmere"), root + QStringLiteral("/missing"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsUnderInstallRoot(c.executable, c.root), c.ours) << c.executable.toStdString() << " in " << c.root.toStdString();
}

TEST_F(UninstallProgram, WithoutTheFlagFolderOrTheSecondDriverTheirFoldersStay)
{
    QDir(at(QStringLiteral("/Applications/Quillmere/.guide"))).removeRecursively();
    QDir(at(QStringLiteral("/Library/Application Support/Quillmere/QuillmereDriver.app"))).removeRecursively();
    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    EXPECT_EQ(requestedEntries(), (QList<int>{LaunchAgent, UdevRule, Launcher, Guide, Agent, Uninstaller}));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere/UninstallQuillmere.app"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere/Quillmere.app"))));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("/Library/Application Support/Quillmere"))).isDir());
    // Not ticked: the user's settings stay, the run flag file among them,
    // saying that the guide is to run again.
    EXPECT_TRUE(QFileInfo::exists(env->home() + QStringLiteral("/.Quillmere/config.xml")));
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(guide::runFlagFile(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 0);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(UninstallProgram, CancelOrARefusedPromptChangesNothing)
{
    const qint64 driver = startStandIn(QStringLiteral("QuillmereDriver"));
    const QStringList before = tree(env->path());
    QTest::mouseClick(window->form()->cancelLabel, Qt::LeftButton);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(auth.obtained, 0);

    auth.grant = false;
    window->form()->checkBtn->setChecked(true);
    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);
    EXPECT_EQ(exitCodes, (QList<int>{0, 0}));
    EXPECT_EQ(auth.obtained, 1);
    EXPECT_TRUE(auth.requests.isEmpty());
    EXPECT_TRUE(procs.ended.isEmpty());
    EXPECT_TRUE(alive(driver));
    EXPECT_EQ(tree(env->path()), before);
    EXPECT_EQ(outcomes, QList<AppDelegate::Outcome>{AppDelegate::Outcome::Cancelled});
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(guide::runFlagFile(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
}

TEST_F(UninstallProgram, AnInstallationFromThePackageIsRemovedByThePackageSystem)
{
    const QString database = usePackageDatabase();
    const QStringList installation = tree(at(QStringLiteral("/Applications")));

    // Refused at the prompt: nothing changes.
    auth.grant = false;
    window->form()->checkBtn->setChecked(true);
    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(QFileInfo::exists(env->home() + QStringLiteral("/.Quillmere/config.xml")));
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(guide::runFlagFile(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);

    auth.grant = true;
    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);
    EXPECT_EQ(exitCodes, (QList<int>{0, 0}));
    const QStringList dpkgRemove{QStringLiteral("/usr/bin/dpkg"), QStringLiteral("--remove"), QStringLiteral("quillmere")};
    EXPECT_EQ(auth.elevatedCommands, (QList<QStringList>{dpkgRemove, dpkgRemove}));
    // No removal of its own: the package's files are the package system's.
    EXPECT_EQ(auth.obtained, 0);
    EXPECT_TRUE(auth.requests.isEmpty());
    EXPECT_EQ(tree(at(QStringLiteral("/Applications"))).size(), installation.size());
    // The user's own choice still holds, with the user's rights.
    EXPECT_FALSE(QFileInfo::exists(env->home() + QStringLiteral("/.Quillmere")));
    EXPECT_TRUE(stayed.isEmpty()) << stayed.join(' ').toStdString();

    // Another installation, not the package's, goes the usual way.
    EXPECT_FALSE(InstalledByPackage(env->root() + QStringLiteral("/other"), database));
    EXPECT_FALSE(InstalledByPackage(env->root(), env->path() + QStringLiteral("/no-database")));
}

// The box the user sees at the end, with the real pkexec's answers played
// by one on PATH: granted (for the package: dpkg's removal done), a cancelled
// prompt, no one to ask or a user who may not be asked, dpkg failing with
// its own message. Only a removal that happened ends the programs and takes
// the settings.
TEST_F(UninstallProgram, EachEndIsToldInABoxAndOnlyARemovalChangesAnything)
{
    const QString bin = env->path() + QStringLiteral("/fake-bin");
    QDir().mkpath(bin);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{oldPath};
    // The texts lie in the installation, which a granted removal takes.
    const QString resources = env->path() + QStringLiteral("/resources");
    QDir().mkpath(resources + QStringLiteral("/en.lproj"));
    platform::SystemAuthorization system;
    system.asRoot = false;
    platform::setAuthorization(&system);
    window->reportOutcome = [this](AppDelegate::Outcome outcome, const QString &cause) { window->showOutcome(outcome, cause); };

    // What dpkg says while another package manager runs.
    const QByteArray dpkgLocked = "dpkg: error: dpkg frontend lock was locked by another process with pid 4242\n"
                                  "Note: removing the lock file is always wrong, and can end up damaging the\n"
                                  "locked area and the entire system. See <https://wiki.debian.org/Teams/Dpkg/FAQ#db-lock>.";
    const struct
    {
        const char *what;
        bool package;
        int pkexecAnswer;
        QByteArray pkexecSays; // on its standard error
        QMessageBox::Icon icon;
        QStringList says;
        bool removed;
        const char *logged; // a line the log holds
    } rows[] = {
        {"package, granted", true, 0, "", QMessageBox::Information, {"has been removed"}, true, nullptr},
        {"package, prompt cancelled", true, 126, "Error executing command as another user: Request dismissed",
         QMessageBox::Warning, {"password was not given"}, false, "cancelled at the password prompt"},
        {"package, no authentication agent", true, 127, "Error executing command as another user: No authentication agent found.",
         QMessageBox::Warning, {"no authentication agent", "may not act as an administrator", "An administrator can",
                                "sudo apt-get remove quillmere", "No authentication agent found."}, false, "Copy Rights Unsuccessful: 127"},
        {"package, a user who may not be asked", true, 127,
         "Error executing command as another user: Not authorized\n\nThis incident has been reported.",
         QMessageBox::Warning, {"may not act as an administrator", "Not authorized"}, false, "Copy Rights Unsuccessful: 127"},
        {"package, dpkg's lock held by another package manager", true, 2, dpkgLocked, QMessageBox::Warning,
         {"package system could not remove", "dpkg frontend lock was locked by another process with pid 4242", "status 2"},
         false, "dpkg --remove quillmere ended with 2"},
        {"package, dpkg fails without a word", true, 1, "", QMessageBox::Warning,
         {"package system could not remove", "ended with status 1"}, false, "dpkg --remove quillmere ended with 1"},
        {"own installation, prompt cancelled", false, 126, "", QMessageBox::Warning, {"password was not given"}, false,
         "cancelled at the password prompt"},
        {"own installation, no authentication agent", false, 127, "Error executing command as another user: No authentication agent found.",
         QMessageBox::Warning, {"sudo \"/", "may not act as an administrator", "No authentication agent found."}, false,
         "Copy Rights Unsuccessful: 127"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QFile pkexec(bin + QStringLiteral("/pkexec"));
        ASSERT_TRUE(pkexec.open(QIODevice::WriteOnly));
        QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/uninstaller/en.lproj/Localizable.strings"),
                    resources + QStringLiteral("/en.lproj/Localizable.strings"));
        qputenv("QUILLMERE_RESOURCES_DIR", QFile::encodeName(resources));
        pkexec.write("#!/bin/sh\n" + QByteArray(r.pkexecAnswer == 0 ? "rm -f \"$QUILLMERE_RESOURCES_DIR/en.lproj/Localizable.strings\"\n" : "")
                     + (r.pkexecSays.isEmpty() ? QByteArray() : "cat >&2 <<'EOF'\n" + r.pkexecSays + "\nEOF\n")
                     + "exit " + QByteArray::number(r.pkexecAnswer) + "\n");
        pkexec.close();
        pkexec.setPermissions(pkexec.permissions() | QFile::ExeOwner);
        if (r.package)
            usePackageDatabase();
        else
            window->packageDatabase = env->path() + QStringLiteral("/no-database");
        QDir().mkpath(env->home() + QStringLiteral("/.Quillmere/.guide"));
        ASSERT_TRUE(platform::writePropertyList(guide::runFlagFile(), {{QStringLiteral("guide"), qlonglong(1)}}));
        const QStringList installation = tree(at(QStringLiteral("/Applications")));
        const QList<qint64> programs{startStandIn(QStringLiteral("QuillmereDriver")),
                                     startStandIn(QStringLiteral("QuillmereAgent")),
                                     startStandIn(QStringLiteral("Quillmere"))};

        // The real box, closed by the user once it shows.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                icon = box->icon();
                text = box->text();
                box->accept();
            }
        });
        user.start(10);
        exitCodes.clear();
        procs.ended.clear();
        window->form()->checkBtn->setChecked(true);
        test::CapturedLog log;
        QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);
        user.stop();

        EXPECT_EQ(exitCodes, QList<int>{0});
        EXPECT_EQ(icon, r.icon);
        for (const QString &part : r.says)
            EXPECT_TRUE(text.contains(part)) << "\"" << part.toStdString() << "\" not in: " << text.toStdString();
        if (r.logged) {
            EXPECT_FALSE(log.matching(QLatin1String(r.logged)).isEmpty()) << log.lines().join('\n').toStdString();
        }
        if (r.pkexecAnswer == 126) {
            EXPECT_TRUE(log.matching(QStringLiteral("Copy Rights Unsuccessful")).isEmpty()) << "a cancel is no refusal";
        }
        EXPECT_EQ(QFileInfo::exists(env->home() + QStringLiteral("/.Quillmere")), !r.removed);
        EXPECT_EQ(tree(at(QStringLiteral("/Applications"))), installation) << "the package system removes, or nothing does";
        EXPECT_TRUE(stayed.isEmpty()) << stayed.join(' ').toStdString();
        if (r.removed) {
            EXPECT_EQ(procs.ended.size(), programs.size());
            EXPECT_TRUE(test::spinUntil([&] {
                return std::none_of(programs.begin(), programs.end(), [&](qint64 pid) { return alive(pid); });
            }));
        } else {
            EXPECT_TRUE(procs.ended.isEmpty());
            for (qint64 pid : programs)
                EXPECT_TRUE(alive(pid)) << pid;
            QVariantMap flags;
            ASSERT_TRUE(platform::readPropertyList(guide::runFlagFile(), flags));
            EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1) << "the run flag was reset";
        }
    }
    platform::setAuthorization(&auth);
}

TEST_F(UninstallProgram, ALinkOnTheWayIsNeverFollowedAndALinkAtTheEntryGoesAsALink)
{
    const QString outside = env->path() + QStringLiteral("/outside");
    const QString driverFolder = at(QStringLiteral("/Applications/Quillmere/Driver"));
    ASSERT_TRUE(QDir(driverFolder).rename(driverFolder, outside));
    ASSERT_TRUE(QFile::link(outside, driverFolder));
    const QStringList inside = tree(outside);
    ASSERT_FALSE(inside.isEmpty());

    QTest::mouseClick(window->form()->uninstallLabel, Qt::LeftButton);

    EXPECT_EQ(tree(outside), inside);
    EXPECT_FALSE(QFileInfo(driverFolder).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Applications/Quillmere"))));
    // The guide and the agent lay behind the link: named as staying.
    EXPECT_EQ(stayed, (QStringList{at(QStringLiteral("/Applications/Quillmere/Driver/QuillmereGuide.app")),
                                   at(QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app"))}));
}

TEST_F(UninstallProgram, TheElevatedSideTakesOnlyEntryNumbers)
{
    EXPECT_EQ(AnswerRemoval(env->root(), "/etc/passwd"), QByteArray("error no such entry"));
    EXPECT_EQ(AnswerRemoval(env->root(), "13"), QByteArray("error no such entry"));
    EXPECT_EQ(AnswerRemoval(env->root(), "-1"), QByteArray("error no such entry"));
    EXPECT_EQ(AnswerRemoval(env->root(), "2"), QByteArray("ok"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist"))));
    EXPECT_EQ(AnswerRemoval(env->root(), "2"), QByteArray("ok")); // nothing left there
}

TEST_F(UninstallProgram, LanguagesAndTexts)
{
    const struct
    {
        const char *preferred, *code;
    } cases[] = {{"en-GB", "en"}, {"zh-Hant-TW", "zh-Hant"}, {"pt-BR", "pt"}, {"ja", "ja"},
                 {"zh-HK", "en"}, {"es-419", "en"},          {"zh-Hans-CN", "zh-Hans"}, {"x", "en"}};
    for (const auto &c : cases)
        EXPECT_EQ(ChooseLanguage({QString::fromLatin1(c.preferred), QStringLiteral("fr")}), QLatin1String(c.code))
            << c.preferred;
    EXPECT_TRUE(ChooseLanguage({}).isNull());

    // English is shipped; the window stays above the others.
    EXPECT_EQ(window->form()->uninstallLabel->text(), QStringLiteral("Uninstall"));
    EXPECT_EQ(window->form()->cancelLabel->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(window->form()->contentLabel->text().startsWith(QStringLiteral("Actions")));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(StoredLanguage(), QStringLiteral("en"));

    // A language without its own texts shows the English ones, never keys.
    const QString english = window->form()->contentLabel->text();
    window->initWithLanguage({QStringLiteral("ja-JP")});
    EXPECT_EQ(StoredLanguage(), QStringLiteral("ja"));
    EXPECT_EQ(window->form()->contentLabel->text(), english);
    EXPECT_EQ(window->form()->cancelLabel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(window->form()->uninstallLabel->text(), QStringLiteral("Uninstall"));
    EXPECT_EQ(window->form()->checkBtn->text(), QStringLiteral("Also remove my settings"));
    for (QString text : {window->form()->tipLabel->text(), window->form()->checkBtn->text()})
        EXPECT_FALSE(text.startsWith(QStringLiteral("Actions."))) << text.toStdString();

    // A language file that lacks a text: that one text falls back to English.
    QTemporaryDir resources;
    QDir().mkpath(resources.path() + QStringLiteral("/en.lproj"));
    QDir().mkpath(resources.path() + QStringLiteral("/de.lproj"));
    QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/uninstaller/en.lproj/Localizable.strings"),
                resources.path() + QStringLiteral("/en.lproj/Localizable.strings"));
    QFile german(resources.path() + QStringLiteral("/de.lproj/Localizable.strings"));
    ASSERT_TRUE(german.open(QIODevice::WriteOnly));
    german.write("\"Actions.2\" = \"Abbrechen\";\n\"Actions.3\" = \"\";\n");
    german.close();
    qputenv("QUILLMERE_RESOURCES_DIR", QFile::encodeName(resources.path()));
    window->initWithLanguage({QStringLiteral("de-DE")});
    EXPECT_EQ(window->form()->cancelLabel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(window->form()->uninstallLabel->text(), QStringLiteral("Uninstall"));
    EXPECT_EQ(window->form()->contentLabel->text(), english);
    qputenv("QUILLMERE_RESOURCES_DIR", QFile::encodeName(QStringLiteral(QUILLMERE_SOURCE_DIR "/uninstaller")));
    window->initWithLanguage({QStringLiteral("ja-JP")});

    window->initWithLanguage({}); // an empty list stores nothing
    EXPECT_EQ(StoredLanguage(), QStringLiteral("ja"));
}

TEST(UninstallerStrings, TablesWithCommentsEscapesAndDamage)
{
    QHash<QString, QString> table;
    ASSERT_TRUE(ParseStrings("/* c */\n\"a\" = \"x \\\"y\\\"\";\n// line\n\"b\"=\"\\n\";", table));
    EXPECT_EQ(table.value(QStringLiteral("a")), QStringLiteral("x \"y\""));
    EXPECT_EQ(table.value(QStringLiteral("b")), QStringLiteral("\n"));
    for (const char *bad : {"\"a\" = \"x\"", "\"a\" \"x\";", "\"a\" = \"x;", "a = \"x\";"})
        EXPECT_FALSE(ParseStrings(bad, table)) << bad;
    EXPECT_EQ(table.size(), 2); // a damaged table changes nothing
}

} // namespace

namespace {

// The installed program's elevated side, reached through a pkexec that a
// test puts first on PATH: one that runs what it is given, or one that
// refuses as a cancelled prompt does.
class ElevatedRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::installBuild(env.root()));
        bin = env.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        program = env.root() + QStringLiteral("/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere");
    }
    void TearDown() override { qputenv("PATH", oldPath); }
    void fakePkexec(const QByteArray &body)
    {
        QFile f(bin + QStringLiteral("/pkexec"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    test::TempEnvironment env;
    QString bin, program;
    QByteArray oldPath;
};

TEST_F(ElevatedRemoval, TheElevatedCopyRemovesByNumberUnderItsOwnRoot)
{
    fakePkexec("exec \"$@\"");
    // Whatever the environment names as the root, the copy works in the
    // installation it belongs to.
    test::TempEnvironment elsewhere;
    QDir().mkpath(elsewhere.root() + QStringLiteral("/Library/LaunchAgents"));
    QFile decoy(elsewhere.root() + QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist"));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.close();

    platform::SystemAuthorization auth;
    auth.asRoot = false;
    ASSERT_TRUE(auth.obtain(program, {QStringLiteral("--remove-elevated")}, nullptr));
    EXPECT_EQ(auth.request("2"), QByteArray("ok"));
    EXPECT_EQ(auth.request("../../etc"), QByteArray("error no such entry"));
    auth.release();
    EXPECT_FALSE(QFileInfo::exists(env.root() + QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist")));
    EXPECT_TRUE(decoy.exists());
}

TEST_F(ElevatedRemoval, ARefusedPromptGivesNoRights)
{
    fakePkexec("exit 126");
    platform::SystemAuthorization auth;
    auth.asRoot = false;
    EXPECT_FALSE(auth.obtain(program, {QStringLiteral("--remove-elevated")}, nullptr));
    EXPECT_TRUE(auth.request("2").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(env.root() + QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist")));
}

TEST_F(ElevatedRemoval, OutsideItsInstalledBundleTheElevatedSideRefusesToStart)
{
    QProcess p;
    p.start(QStringLiteral(QUILLMERE_UNINSTALLER), {QStringLiteral("--remove-elevated")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty()); // never "ready"
}

// What another local user can do to the removal: their folder in the tree,
// a folder of the tree they may write, a link swapped in while it runs.
TEST(RemovalAgainstAnotherUser, NothingOutsideTheTreeIsTouchedAndTheirFolderIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user (CI runs as root)";
    const uid_t other = 65534; // nobody
    test::TempEnvironment env;
    const QString root = env.path() + QStringLiteral("/root");
    const QString flagFolder = root + QStringLiteral("/Applications/Quillmere/.guide");
    const QString outside = env.path() + QStringLiteral("/outside");
    const QString precious = outside + QStringLiteral("/precious");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root's own");
    file.close();
    // The test's temporary folder lies under /tmp: the root and the outside
    // folder are made the elevated side's own.
    ASSERT_EQ(::chmod(QFile::encodeName(env.path()).constData(), 0755), 0);

    // As the second user, in a process of their own.
    const auto asOther = [other](const std::function<void()> &step) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(other) != 0 || ::setuid(other) != 0)
                ::_exit(2);
            step();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const auto swapInLink = [&](const QString &folder) {
        return asOther([&] {
            const QByteArray path = QFile::encodeName(folder);
            if (::rename(path.constData(), (path + ".old").constData()) != 0
                || ::symlink(QFile::encodeName(outside).constData(), path.constData()) != 0)
                ::_exit(3);
        });
    };

    const struct
    {
        const char *name;
        mode_t flagFolderMode;
        bool subOwnedByOther;
        QString named; // the folder the refusal names; empty: removed
    } rows[] = {
        {"the folder open to every user, as an earlier installation left it", 0777, false, flagFolder},
        {"a folder of the second user's inside the root's", 0755, true, flagFolder + QStringLiteral("/sub")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QDir(root).removeRecursively();
        const QString sub = flagFolder + QStringLiteral("/sub");
        ASSERT_TRUE(QDir().mkpath(sub + QStringLiteral("/inner")));
        ASSERT_EQ(::chmod(QFile::encodeName(flagFolder).constData(), r.flagFolderMode), 0);
        if (r.subOwnedByOther) {
            ASSERT_EQ(::chown(QFile::encodeName(sub).constData(), other, other), 0);
            ASSERT_EQ(::chown(QFile::encodeName(sub + QStringLiteral("/inner")).constData(), other, other), 0);
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0777), 0);
        }

        platform::TestAuthorization auth;
        platform::setAuthorization(&auth);
        // The swap comes after the uninstaller has looked and before the
        // elevated side removes.
        bool swapped = false;
        auth.beforeEach = [&](const QByteArray &) { swapped = swapInLink(sub + QStringLiteral("/inner")); };
        ASSERT_TRUE(auth.obtain(QString(), {}, [&](const QByteArray &request) { return AnswerRemoval(root, request); }));
        const QByteArray answer = auth.request(QByteArray::number(FlagFolder));
        platform::setAuthorization(nullptr);

        EXPECT_TRUE(swapped);
        EXPECT_TRUE(answer.startsWith("error ")) << answer.constData();
        EXPECT_TRUE(answer.contains(QFile::encodeName(r.named + QStringLiteral(" can be written")))) << answer.constData();
        EXPECT_TRUE(QFileInfo(precious).isFile());
        EXPECT_EQ(QFileInfo(precious).ownerId(), 0u);
        EXPECT_TRUE(QFileInfo(outside).isDir());
    }
}

TEST(RemovalAgainstAnotherUser, ALinkInsideAnUnsharedTreeGoesAsALinkOnly)
{
    test::TempEnvironment env;
    const QString root = env.path() + QStringLiteral("/root");
    const QString flagFolder = root + QStringLiteral("/Applications/Quillmere/.guide");
    const QString outside = env.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(flagFolder + QStringLiteral("/deep/er")));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/kept")));
    ASSERT_TRUE(QFile::link(outside, flagFolder + QStringLiteral("/deep/er/away")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/kept"), flagFolder + QStringLiteral("/dir-link")));
    for (const QString &folder : {env.path(), root, root + QStringLiteral("/Applications"),
                                  root + QStringLiteral("/Applications/Quillmere")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QString error;
    EXPECT_TRUE(RemoveEntry(root, FlagFolder, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(flagFolder));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/kept")).isDir());
}

TEST(InstalledLayout, TheFlagFolderIsTheInstallersWithTheInstalledFlagsAndTheLaunchAgent)
{
    test::TempEnvironment env;
    // An earlier installation opened the folder to everyone: installing
    // again closes it.
    ASSERT_TRUE(QDir().mkpath(env.root() + QStringLiteral("/Applications/Quillmere/.guide")));
    ASSERT_TRUE(QFile::setPermissions(env.root() + QStringLiteral("/Applications/Quillmere/.guide"),
                                      QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(test::installBuild(env.root()));
    const QFileInfo folder(env.root() + QStringLiteral("/Applications/Quillmere/.guide"));
    ASSERT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.permissions().testFlag(QFile::WriteOther));
    EXPECT_FALSE(folder.permissions().testFlag(QFile::WriteGroup));
    EXPECT_TRUE(folder.permissions().testFlag(QFile::ReadOther));
    EXPECT_TRUE(folder.permissions().testFlag(QFile::ExeOther));
    EXPECT_EQ(folder.ownerId(), ::geteuid());
    const QFileInfo installedFlags(folder.filePath() + QStringLiteral("/com.quillmere.config.plist"));
    EXPECT_FALSE(installedFlags.permissions() & (QFile::WriteOther | QFile::WriteGroup));
    if (::geteuid() == 0) {
        // A second user can neither add a file there nor change the installed one.
        for (const QString &open : {env.path(), env.root()})
            ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
        const QByteArray planted = QFile::encodeName(folder.filePath() + QStringLiteral("/Info.plist"));
        const QByteArray flags = QFile::encodeName(installedFlags.filePath());
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const bool added = ::open(planted.constData(), O_WRONLY | O_CREAT, 0644) >= 0;
            const bool changed = ::open(flags.constData(), O_WRONLY) >= 0;
            ::_exit(added || changed ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second user wrote to the flag folder";
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(planted)));
    }
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(folder.filePath() + QStringLiteral("/com.quillmere.config.plist"), flags));
    EXPECT_EQ(flags, (QVariantMap{{QStringLiteral("guide"), qlonglong(0)}, {QStringLiteral("KeyBoard"), qlonglong(0)}}));
    QVariantMap agent;
    ASSERT_TRUE(platform::readPropertyList(
        env.root() + QStringLiteral("/Library/LaunchAgents/com.quillmere.quillmeretablet.plist"), agent));
    EXPECT_EQ(agent.value(QStringLiteral("Label")).toString(), QStringLiteral("com.quillmere.quillmeretablet"));
    EXPECT_TRUE(QFileInfo(env.root() + QStringLiteral("/Applications/Quillmere/UninstallQuillmere.app/Contents/Resources/en.lproj/Localizable.strings")).isFile());
}

} // namespace
