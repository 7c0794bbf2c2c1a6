// The installed programs in a temporary root, home and session bus: the
// launcher's first run through the real guide without a device, the second
// start, the agent and the driver it opens, the delayed show and the quit;
// and the login start as the session runs it, with a tablet, on a private X
// server, and every way that session ends.

#include "platform/Processes.h"
#include "platform/ProgramClaim.h"
#include "platform/PropertyList.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"
#include "support/SystemLogSocket.h"
#include "support/TempEnvironment.h"

#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <signal.h>

using namespace quill;
using namespace quill::test;

namespace {

class LauncherProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(installBuild(env.root()));
        ASSERT_TRUE(QFile::exists(env.root()
            + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent")));
        const QString hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        qputenv("QUILLMERE_VIRTUAL_HID_DIR", QFile::encodeName(hid));
        qputenv("QUILLMERE_DISPLAYS", "1920x1080+0+0");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        launcher = env.root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere");
    }
    void TearDown() override { endPrograms(); }

public:
    // What the programs started: by pid, and only those that run from this
    // test's installation (other tests may run programs of the same names).
    void endPrograms()
    {
        for (const QString &name : {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                    QStringLiteral("QuillmereDriver"), QStringLiteral("QuillmereGuide")}) {
            while (const qint64 pid = pidOf(name)) {
                procs.end(pid, true);
                spinUntil([&] { return pidOf(name) != pid; }, 3000);
            }
        }
    }
    qint64 pidOf(const QString &name) const
    {
        const QString root = QFileInfo(env.root()).canonicalFilePath() + QLatin1Char('/');
        for (const platform::ProcessInfo &p : procs.findByName(name)) {
            if (procs.executablePath(p.pid).startsWith(root))
                return p.pid;
        }
        return 0;
    }

    // This installation's agents that run now.
    QList<qint64> agents() const
    {
        const QString root = QFileInfo(env.root()).canonicalFilePath() + QLatin1Char('/');
        QList<qint64> pids;
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereAgent"))) {
            if (procs.executablePath(p.pid).startsWith(root))
                pids << p.pid;
        }
        return pids;
    }

    // This installation's launchers that run now.
    QList<qint64> launchers() const
    {
        const QString exe = QFileInfo(launcher).canonicalFilePath();
        QList<qint64> pids;
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("Quillmere"))) {
            if (procs.executablePath(p.pid) == exe)
                pids << p.pid;
        }
        return pids;
    }

protected:
    void firstRunDone()
    {
        ASSERT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/.Quillmere/.guide")));
        ASSERT_TRUE(platform::writePropertyList(env.home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"),
                                                {{QStringLiteral("guide"), qlonglong(1)}, {QStringLiteral("KeyBoard"), qlonglong(0)}}));
    }
    // A launcher started as the desktop starts it, what it says kept.
    std::unique_ptr<QProcess> open(const QStringList &arguments = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(launcher, arguments);
        p->waitForStarted(5000);
        return p;
    }
    // Serving on the bus: past its start, its event loop running.
    bool serving(qint64 pid)
    {
        return connection.interface()->isServiceRegistered(QStringLiteral("com.quillmere.pid%1").arg(pid));
    }

    int runLauncher()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(launcher, QStringList());
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(3000);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    PrivateBus bus;
    TempEnvironment env;
    platform::LinuxProcesses procs;
    QString launcher;
    QDBusConnection connection = bus.connect();
};

TEST_F(LauncherProgram, FirstRunThroughTheGuideThenTheAgentOneDelayedShowAndNoForeignQuit)
{
    NotificationLog log(bus.connect());
    ASSERT_EQ(runLauncher(), 0);
    EXPECT_TRUE(QFile::exists(env.home() + QStringLiteral("/.Quillmere/config.xml")));
    EXPECT_TRUE(QFile::exists(env.home() + QStringLiteral("/.Quillmere/Template.xml")));

    // The guide finds no device, marks the first run as done and opens the
    // launcher again, which starts the agent, which starts the driver.
    qint64 resident = 0;
    ASSERT_TRUE(spinUntil([&] { return (resident = pidOf(QStringLiteral("Quillmere"))) != 0; }, 60000));
    const qint64 residentSeen = log.clock.elapsed();
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(
        env.home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 0);
    EXPECT_TRUE(spinUntil([&] { return pidOf(QStringLiteral("QuillmereAgent")) && pidOf(QStringLiteral("QuillmereDriver")); }, 20000));

    // Six seconds after the agent was started: never sooner, and later only
    // as much as the machine's load makes it.
    const QString show = QStringLiteral("OnShowTrueQuillmereUI");
    ASSERT_TRUE(spinUntil([&] { return log.count(show) >= 1; }, 60000));
    const qint64 delay = log.times[log.names.indexOf(show)] - residentSeen;
    EXPECT_GE(delay, 5000);
    std::fprintf(stderr, "the window was asked for %lld ms after the launcher stayed\n", static_cast<long long>(delay));
    spinFor(1500);
    EXPECT_EQ(log.count(show), 1);

    // Opening it again activates the running one: one more show.
    EXPECT_EQ(runLauncher(), 0);
    EXPECT_TRUE(spinUntil([&] { return log.count(show) == 2; }, 10000));
    EXPECT_EQ(pidOf(QStringLiteral("Quillmere")), resident);

    // A quit request from a program other than this installation's agent
    // (this test) changes nothing; the agent's own is checked in the unit
    // test, with the sender's executable given.
    const qint64 agent = pidOf(QStringLiteral("QuillmereAgent"));
    const qint64 driver = pidOf(QStringLiteral("QuillmereDriver"));
    ASSERT_TRUE(log.post(QStringLiteral("OnQuitQuillmereUI")));
    spinFor(1500);
    EXPECT_EQ(pidOf(QStringLiteral("Quillmere")), resident);
    EXPECT_EQ(log.count(QStringLiteral("OnHideTrueQuillmereUI")), 0);
    EXPECT_EQ(pidOf(QStringLiteral("QuillmereAgent")), agent);
    EXPECT_EQ(pidOf(QStringLiteral("QuillmereDriver")), driver);
}

// A launcher that takes no activation: one on its way out (the first run's,
// while it ends), or one stopped or hung. The opening takes its place either
// way: at once when it ends, after a few seconds (and saying so) when it
// stays.
TEST_F(LauncherProgram, AnOpeningBesideALauncherThatDoesNotAnswerTakesItsPlace)
{
    firstRunDone();
    NotificationLog log(bus.connect());
    const QString show = QStringLiteral("OnShowTrueQuillmereUI");
    const struct
    {
        const char *what;
        int endsAfterMs; // -1: stays stopped
        bool saysSo;
    } rows[] = {
        {"it ends while the opening asks", 1000, false},
        {"it stays stopped", -1, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        endPrograms();
        const auto first = open();
        ASSERT_TRUE(spinUntil([&] {
            return pidOf(QStringLiteral("QuillmereAgent")) && pidOf(QStringLiteral("QuillmereDriver"))
                   && serving(first->processId());
        }, 30000));
        const qint64 stopped = first->processId();
        ::kill(pid_t(stopped), SIGSTOP);
        const int showsBefore = log.count(show);

        QElapsedTimer took;
        took.start();
        const auto opened = open();
        QByteArray said;
        if (r.endsAfterMs >= 0) {
            spinFor(r.endsAfterMs);
            ::kill(pid_t(stopped), SIGKILL);
        }
        // The opened one is the only launcher, and asks for the window.
        EXPECT_TRUE(spinUntil([&] {
            said += opened->readAll();
            return launchers() == QList<qint64>{opened->processId()} && log.count(show) > showsBefore;
        }, 15000)) << said.constData();
        EXPECT_EQ(opened->state(), QProcess::Running);
        // At once when the stopped one ends, without waiting out its answer.
        std::fprintf(stderr, "the opening took its place in %lld ms\n", static_cast<long long>(took.elapsed()));
        EXPECT_EQ(said.contains("did not answer"), r.saysSo) << said.constData();
        if (r.saysSo) {
            EXPECT_TRUE(said.contains(QByteArray::number(stopped))) << said.constData();
        }
        first->waitForFinished(5000);
    }
}

// Any program of the user's may bear the launcher's name, any program may
// hold the file the launchers' claim lives in, and a link may stand at its
// name: none stops an opening or the login start, the last two are said,
// and the next opening finds the launcher that runs, however the claim
// stood before.
TEST_F(LauncherProgram, NoOtherProgramStopsAnOpeningOrTheLoginStart)
{
    firstRunDone();
    // Copies of sleep named as the launcher, in both cases, running.
    std::vector<std::unique_ptr<QProcess>> namesakes;
    for (const QString &name : {QStringLiteral("Quillmere"), QStringLiteral("quillmere")}) {
        const QString copy = env.path() + QStringLiteral("/namesake-") + name + QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        namesakes.push_back(std::make_unique<QProcess>());
        namesakes.back()->start(copy, {QStringLiteral("600")});
        ASSERT_TRUE(namesakes.back()->waitForStarted(5000));
    }
    ASSERT_TRUE(spinUntil([&] { return procs.findByName(QStringLiteral("Quillmere")).size() == 2; }));

    const QString claimPath = platform::sessionClaimPath(QStringLiteral("launcher"));
    const QString linkTarget = env.path() + QStringLiteral("/elsewhere");
    const struct
    {
        const char *what;
        QStringList arguments;
        bool claimTaken; // this test, no launcher, holds the claim's file
        bool link;       // a link stands at the claim's name
    } rows[] = {
        {"an opening", {}, false, false},
        {"the login start", {QStringLiteral("/mini")}, false, false},
        {"an opening, the claim held by another program", {}, true, false},
        {"the login start, the claim held by another program", {QStringLiteral("/mini")}, true, false},
        {"an opening, a link at the claim's name", {}, false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        endPrograms();
        std::unique_ptr<platform::ProgramClaim> taken;
        QFile::remove(claimPath);
        if (r.claimTaken) {
            taken = std::make_unique<platform::ProgramClaim>(claimPath);
            ASSERT_EQ(taken->tryTake(), platform::ProgramClaim::State::Held);
        }
        if (r.link) {
            ASSERT_TRUE(QFile::link(linkTarget, claimPath));
        }
        const auto opened = open(r.arguments);
        QByteArray said;
        // Resident at once, and bringing up the agent.
        EXPECT_TRUE(spinUntil([&] {
            said += opened->readAll();
            return pidOf(QStringLiteral("QuillmereAgent")) != 0;
        }, 10000)) << said.constData();
        EXPECT_EQ(opened->state(), QProcess::Running) << said.constData();
        EXPECT_EQ(launchers(), QList<qint64>{opened->processId()});
        EXPECT_EQ(said.contains("not this launcher"), r.claimTaken) << said.constData();
        EXPECT_EQ(said.contains("was a link"), r.link) << said.constData();
        EXPECT_FALSE(QFileInfo::exists(linkTarget)) << "the link was followed";

        // The next opening finds the one that runs, and adds none.
        ASSERT_TRUE(spinUntil([&] { return serving(opened->processId()); }, 30000));
        EXPECT_EQ(runLauncher(), 0);
        EXPECT_EQ(launchers(), QList<qint64>{opened->processId()});
        EXPECT_EQ(opened->state(), QProcess::Running);
    }
    for (const auto &p : namesakes)
        EXPECT_EQ(p->state(), QProcess::Running) << "a program of the launcher's name was ended";
}

// A private X server for the programs a test starts: they end before it
// does, and the tests' own platform comes back after.
class ProgramsOnX
{
public:
    explicit ProgramsOnX(LauncherProgram *test) : m_test(test), m_x(1280, 800) {}
    ~ProgramsOnX()
    {
        if (!m_started)
            return;
        m_test->endPrograms();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ProgramsOnX(const ProgramsOnX &) = delete;
    ProgramsOnX &operator=(const ProgramsOnX &) = delete;

    bool start()
    {
        m_started = m_x.start();
        if (m_started)
            qputenv("QT_QPA_PLATFORM", "xcb");
        return m_started;
    }

private:
    LauncherProgram *m_test;
    Xvfb m_x;
    bool m_started = false;
};

// A process a test started, ended by its own pid when the test ends, however
// it ends.
struct EndProcess
{
    void operator()(QProcess *p) const
    {
        p->kill();
        p->waitForFinished(5000);
        delete p;
    }
};
using Started = std::unique_ptr<QProcess, EndProcess>;

// The Exec line of a desktop entry, as the session runs it.
QString execLine(const QString &entry, QString *tryExec)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString exec;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("TryExec="))
            *tryExec = QString::fromUtf8(line.mid(8));
    }
    return exec;
}

TEST_F(LauncherProgram, TheLoginStartShowsNothingAndTheMenuLineThenShowsTheGuideOrTheWindow)
{
    ProgramsOnX x(this);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    NotificationLog log(bus.connect());
    const QString show = QStringLiteral("OnShowTrueQuillmereUI");

    QString loginTry, menuTry;
    const QString login = execLine(env.root() + QStringLiteral("/etc/xdg/autostart/quillmere.desktop"), &loginTry);
    const QString menu = execLine(env.root() + QStringLiteral("/share/applications/quillmere.desktop"), &menuTry);
    ASSERT_TRUE(login.endsWith(QLatin1String(" /mini"))) << login.toStdString();
    ASSERT_EQ(loginTry, launcher);
    ASSERT_EQ(menuTry, launcher);
    const auto runLine = [&](const QString &line) {
        Started p(new QProcess);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + line});
        return p;
    };

    // A new user's first login, a tablet plugged in.
    Started tablet(new QProcess);
    tablet->start(QStringLiteral(QUILLMERE_SIMULATOR),
                  {QStringLiteral("--product"), QStringLiteral("0x5201"), QStringLiteral("--dir"),
                   qEnvironmentVariable("QUILLMERE_VIRTUAL_HID_DIR"), QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(tablet->waitForStarted(5000));
    const auto session = runLine(login);
    ASSERT_TRUE(spinUntil([&] { return pidOf(QStringLiteral("QuillmereAgent")) && pidOf(QStringLiteral("QuillmereDriver")); }, 60000))
        << "the login start did not bring the agent and the driver";
    QByteArray said;
    EXPECT_TRUE(spinUntil([&] {
        said += tablet->readAllStandardOutput();
        return said.toLower().replace(" ", "").contains("02b004");
    }, 30000)) << "the driver did not switch the tablet on";
    const qint64 resident = pidOf(QStringLiteral("Quillmere"));
    const qint64 agent = pidOf(QStringLiteral("QuillmereAgent"));
    ASSERT_NE(resident, 0);
    // Past the 6 s after which an opened launcher asks for the window.
    spinFor(8000);
    EXPECT_EQ(log.count(show), 0);
    for (const qint64 pid : {agent, resident}) {
        const QStringList shown = viewableWindowsOf(pid);
        EXPECT_TRUE(shown.isEmpty()) << pid << " shows " << shown.join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_EQ(pidOf(QStringLiteral("QuillmereGuide")), 0) << "the first-run guide waits for the user's first opening";
    EXPECT_TRUE(QFile::exists(env.home() + QStringLiteral("/.Quillmere/config.xml")));

    // A second login start (a session that runs the entry twice) changes nothing.
    auto again = runLine(login);
    EXPECT_TRUE(again->waitForFinished(30000));
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(pidOf(QStringLiteral("Quillmere")), resident);

    // The first opening from the menu: the first-run guide.
    auto opened = runLine(menu);
    EXPECT_TRUE(opened->waitForFinished(30000));
    EXPECT_EQ(opened->exitCode(), 0);
    ASSERT_TRUE(spinUntil([&] { return pidOf(QStringLiteral("QuillmereGuide")) != 0; }, 30000)) << "no first-run guide";
    EXPECT_EQ(log.count(show), 0);
    // The user leaves the guide finished, as its last page does.
    procs.end(pidOf(QStringLiteral("QuillmereGuide")), true);
    ASSERT_TRUE(platform::writePropertyList(env.home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"),
                                            {{QStringLiteral("guide"), qlonglong(1)}, {QStringLiteral("KeyBoard"), qlonglong(0)}}));

    // Opened again: the agent's window.
    opened = runLine(menu);
    EXPECT_TRUE(opened->waitForFinished(30000));
    EXPECT_EQ(opened->exitCode(), 0);
    EXPECT_TRUE(spinUntil([&] { return log.count(show) >= 1; }, 20000));
    EXPECT_TRUE(spinUntil([&] { return !viewableWindowsOf(pidOf(QStringLiteral("QuillmereAgent"))).isEmpty(); }, 30000))
        << "the menu line did not show the window";
    EXPECT_EQ(pidOf(QStringLiteral("Quillmere")), resident);
}

// The agent ends while the login start's launcher stays: killed, crashed or
// ended by a signal. Opening Quillmere again (the menu line, which activates
// the running launcher) starts the agent as the launcher's start does, and
// its window comes with the tablet listed; the launcher stays the same one
// and a single agent runs. On a private X server, where the window is seen
// mapped; the agent says in a trace line when it lists a device's page.
TEST_F(LauncherProgram, AfterTheAgentEndedAnOpeningShowsItsWindowWithTheDevicesListed)
{
    ProgramsOnX x(this);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    firstRunDone();
    QProcessEnvironment traced = QProcessEnvironment::systemEnvironment();
    traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillmere.agent.debug=true"));
    Started tablet(new QProcess);
    tablet->setStandardOutputFile(QProcess::nullDevice());
    tablet->start(QStringLiteral(QUILLMERE_SIMULATOR),
                  {QStringLiteral("--product"), QStringLiteral("0x5201"), QStringLiteral("--dir"),
                   qEnvironmentVariable("QUILLMERE_VIRTUAL_HID_DIR"), QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(tablet->waitForStarted(5000));
    // The login start; the agents it starts write to its output.
    Started session(new QProcess);
    session->setProcessEnvironment(traced);
    session->setProcessChannelMode(QProcess::MergedChannels);
    session->start(launcher, {QStringLiteral("/mini")});
    ASSERT_TRUE(session->waitForStarted(5000));
    QByteArray said;
    const QByteArray listed = "InsertTabletWidgetUI";
    ASSERT_TRUE(spinUntil([&] {
        said += session->readAll();
        return pidOf(QStringLiteral("QuillmereDriver")) && said.contains(listed);
    }, 60000)) << "the login start did not list the tablet: " << said.constData();
    const qint64 resident = pidOf(QStringLiteral("Quillmere"));
    ASSERT_EQ(resident, session->processId());

    const struct
    {
        const char *what;
        int signal;
    } rows[] = {
        {"killed", SIGKILL},
        {"crashed", SIGSEGV},
        {"ended by SIGTERM", SIGTERM},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const qint64 ended = pidOf(QStringLiteral("QuillmereAgent"));
        ASSERT_NE(ended, 0);
        ::kill(pid_t(ended), r.signal);
        ASSERT_TRUE(spinUntil([&] { return pidOf(QStringLiteral("QuillmereAgent")) == 0; }, 30000));
        said += session->readAll();
        const int listedBefore = said.count(listed);

        EXPECT_EQ(runLauncher(), 0);
        qint64 started = 0;
        EXPECT_TRUE(spinUntil([&] {
            QThread::msleep(20); // a look at the X server now and then, not in a busy loop
            said += session->readAll();
            started = pidOf(QStringLiteral("QuillmereAgent"));
            return started && !viewableWindowsOf(started).isEmpty() && said.count(listed) > listedBefore;
        }, 60000)) << "no window with the tablet listed: " << said.mid(said.size() - 4000).constData();
        EXPECT_NE(started, ended);
        EXPECT_EQ(agents().size(), 1);
        EXPECT_EQ(pidOf(QStringLiteral("Quillmere")), resident);
        EXPECT_FALSE(said.contains("has no settings; no page")) << said.constData();
    }
}

// Openings at once, as a double-click on the menu entry makes them: one
// launcher stays each time, and the window comes as soon as after a single
// opening: neither opening waits out the other's answer and ends it. On a
// private X server, where the window is seen mapped; the times to the window
// are printed.
TEST_F(LauncherProgram, TwoOpeningsAtOnceLeaveOneLauncherAndTheWindowAsSoonAsOne)
{
    ProgramsOnX x(this);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    firstRunDone();
    const auto windowShown = [&] {
        QThread::msleep(20); // a look at the X server now and then, not in a busy loop
        const qint64 agent = pidOf(QStringLiteral("QuillmereAgent"));
        return agent && !viewableWindowsOf(agent).isEmpty();
    };
    // From nothing running: the agent is started and its window asked for.
    // The time to the window, and the openings that ended by themselves.
    const auto openFromNothing = [&](int openings, qint64 *ms, std::vector<std::unique_ptr<QProcess>> &opened) {
        endPrograms();
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < openings; ++i) {
            opened.push_back(std::make_unique<QProcess>());
            opened.back()->setStandardOutputFile(QProcess::nullDevice());
            opened.back()->start(launcher, QStringList());
        }
        const bool shown = spinUntil(windowShown, 120000);
        *ms = took.elapsed();
        return shown;
    };
    // What the openings said, passed on to the test's log.
    const auto endAll = [&](std::vector<std::unique_ptr<QProcess>> &opened) {
        endPrograms();
        QByteArray said;
        for (const auto &p : opened) {
            p->waitForFinished(5000);
            said += p->readAllStandardError();
        }
        std::fprintf(stderr, "%s", said.constData());
        return said;
    };

    // A single opening before each round, under the same load as the round.
    QStringList singles, rounds;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        qint64 ms = 0;
        {
            std::vector<std::unique_ptr<QProcess>> opened;
            ASSERT_TRUE(openFromNothing(1, &ms, opened)) << "a single opening showed no window";
            singles << QString::number(ms);
            endAll(opened);
        }
        // Every agent that builds a window says so on the bus.
        NotificationLog windows(bus.connect());
        std::vector<std::unique_ptr<QProcess>> opened;
        EXPECT_TRUE(openFromNothing(2, &ms, opened)) << "no window";
        rounds << QString::number(ms);
        // One ends at once, having activated the other, which stays.
        EXPECT_TRUE(spinUntil([&] {
            QThread::msleep(10);
            return std::count_if(opened.begin(), opened.end(), [](const std::unique_ptr<QProcess> &p) {
                       return p->state() == QProcess::Running;
                   }) == 1;
        }, 60000));
        const auto staying = std::find_if(opened.begin(), opened.end(), [](const std::unique_ptr<QProcess> &p) {
            return p->state() == QProcess::Running;
        });
        ASSERT_NE(staying, opened.end()) << "no launcher stayed";
        EXPECT_EQ(launchers(), QList<qint64>{(*staying)->processId()});
        for (const auto &p : opened) {
            if (p != *staying) {
                EXPECT_EQ(p->exitCode(), 0);
            }
        }
        // One agent stays, the one whose window is shown: one the openings
        // started beside it has ended before it built a window.
        QList<qint64> running;
        EXPECT_TRUE(spinUntil([&] {
            QThread::msleep(10);
            running = agents();
            return running.size() == 1 && !viewableWindowsOf(running.front()).isEmpty();
        }, 60000)) << running.size() << " agents run";
        EXPECT_EQ(windows.count(QStringLiteral("OnShowQuillmereAgent")), 1);
        // The one that ended found the other answering: it neither waited
        // out an answer nor ended the other to take its place.
        const QByteArray said = endAll(opened);
        EXPECT_FALSE(said.contains("did not answer")) << said.constData();
        EXPECT_FALSE(said.contains("runs without the claim")) << said.constData();
    }
    qInfo("The window after one opening: %s ms; after two at once: %s ms", qUtf8Printable(singles.join(QStringLiteral(", "))),
          qUtf8Printable(rounds.join(QStringLiteral(", "))));
}

} // namespace

// The end of a session as a user's look saw it: the launcher opened on a
// private X server, through the first-run guide to the resident launcher, the
// agent and the driver; their standard error is a pipe whose reader left
// after the first line, as a session's may. When the session bus and then
// the X server go, each program still says why it ended, in the system log
// where a user's journal finds it (a socket of the test's own stands in for
// /dev/log in a mount namespace of the test's own).
TEST_F(LauncherProgram, WhenTheSessionEndsEveryProgramSaysWhyEvenWithNoOneReadingItsErrors)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    if (!test::mountsAreTheTestsOwn())
        GTEST_SKIP() << "no mount namespace of the test's own for a system log of its own";
    test::SystemLogSocket systemLog;
    ASSERT_TRUE(systemLog.listening()) << qPrintable(systemLog.error());
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Opened with its output and errors going to a reader that leaves once
    // the programs run: each keeps that pipe as its standard error.
    QProcess opening;
    QProcess reader;
    opening.setProcessChannelMode(QProcess::MergedChannels);
    opening.setStandardOutputProcess(&reader);
    reader.setStandardOutputFile(QProcess::nullDevice());
    reader.start(QStringLiteral("cat"), QStringList());
    opening.start(launcher, QStringList());
    ASSERT_TRUE(opening.waitForFinished(60000));
    ASSERT_TRUE(spinUntil([&] {
        return pidOf(QStringLiteral("Quillmere")) && pidOf(QStringLiteral("QuillmereAgent"))
            && pidOf(QStringLiteral("QuillmereDriver"));
    }, 60000)) << "the first run did not end in the launcher, the agent and the driver: "
               << qPrintable(systemLog.lines().join(QLatin1Char('\n')));
    const qint64 pids[] = {pidOf(QStringLiteral("Quillmere")), pidOf(QStringLiteral("QuillmereAgent")),
                           pidOf(QStringLiteral("QuillmereDriver"))};
    reader.kill();
    reader.waitForFinished(3000);
    spinFor(2000);

    bus.stop();
    spinFor(1000);
    x.stop();
    EXPECT_TRUE(spinUntil([&] {
        return !pidOf(QStringLiteral("Quillmere")) && !pidOf(QStringLiteral("QuillmereAgent"))
            && !pidOf(QStringLiteral("QuillmereDriver"));
    }, 20000)) << "a program outlived its session";
    const QStringList lines = systemLog.lines();
    const struct
    {
        const char *program;
        qint64 pid;
    } programs[] = {{"Quillmere", pids[0]}, {"QuillmereAgent", pids[1]}, {"QuillmereDriver", pids[2]}};
    for (const auto &p : programs) {
        SCOPED_TRACE(p.program);
        const QString lead = QStringLiteral("%1[%2]: ends: ").arg(QLatin1String(p.program)).arg(p.pid);
        const QStringList said = lines.filter(lead);
        ASSERT_EQ(said.size(), 1) << qPrintable(lines.join(QLatin1Char('\n')));
        EXPECT_TRUE(said.front().contains(QLatin1String("its connection to the X server"))
                    || said.front().contains(QLatin1String("SIGTERM from itself")))
            << qPrintable(said.front());
    }
}

namespace {

// How a session ends: its X server first (a logout under Xorg, XWayland's
// end), or a signal to every program of the session.
struct SessionEnd
{
    const char *name;
    int signal; // 0: the X server ends first
};

std::ostream &operator<<(std::ostream &os, const SessionEnd &e)
{
    return os << e.name;
}

class EndOfASession : public LauncherProgram, public ::testing::WithParamInterface<SessionEnd>
{
};

const SessionEnd kSessionEnds[] = {
    {"the X server first", 0},
    {"SIGTERM to every program", SIGTERM},
    {"SIGHUP to every program", SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Ways, EndOfASession, ::testing::ValuesIn(kSessionEnds));

} // namespace

// A login's session as the installed programs run it on a private X server:
// the launcher's login start, the agent and the driver it brings up serving
// a tablet that has drawn a stroke, the first-run guide and the uninstaller
// opened beside them. However the session ends, every program ends, saying
// why in one line, and nothing any of them prints tells of a crash (before,
// the driver crashed whenever its X server went first, in the exit() that
// Xlib's lost connection made, as its static objects closed their dead
// connections).
TEST_P(EndOfASession, EveryProgramEndsWithoutACrash)
{
    const SessionEnd &end = GetParam();
    firstRunDone();
    Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    qputenv("QUILLMERE_EVENT_LOG", QFile::encodeName(events));

    QProcess tablet;
    tablet.start(QStringLiteral(QUILLMERE_SIMULATOR),
                 {QStringLiteral("--product"), QStringLiteral("0x5201"), QStringLiteral("--dir"),
                  qEnvironmentVariable("QUILLMERE_VIRTUAL_HID_DIR"), QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(tablet.waitForStarted(5000));
    // Whatever each program and those it starts print, standard output and
    // error alike, goes to a file: it outlives the program that started them.
    const auto run = [&](QProcess &p, const QString &program, const QStringList &arguments, const QString &file) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setStandardOutputFile(file);
        p.start(program, arguments);
        return p.waitForStarted(10000);
    };
    const QString installed = env.root() + QStringLiteral("/Applications/Quillmere/");
    const QStringList outputs{env.path() + QStringLiteral("/session.log"), env.path() + QStringLiteral("/guide.log"),
                              env.path() + QStringLiteral("/uninstaller.log")};
    QProcess login, guide, uninstaller;
    ASSERT_TRUE(run(login, launcher, {QStringLiteral("/mini")}, outputs[0]));
    QByteArray said;
    ASSERT_TRUE(spinUntil([&] {
        said += tablet.readAllStandardOutput();
        return said.toLower().replace(" ", "").contains("02b004");
    }, 60000)) << "the driver did not switch the tablet on";
    ASSERT_TRUE(drawStroke(tablet, events)) << "the stroke left no proximity out";
    ASSERT_TRUE(run(guide, installed + QStringLiteral("Driver/QuillmereGuide.app/Contents/MacOS/QuillmereGuide"),
                    {QStringLiteral("/mini")}, outputs[1]));
    ASSERT_TRUE(run(uninstaller, installed + QStringLiteral("UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere"),
                    {}, outputs[2]));
    const QStringList names{QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                            QStringLiteral("QuillmereDriver"), QStringLiteral("QuillmereGuide"),
                            QStringLiteral("UninstallQuillmere")};
    // Each window program shows its window: its connection to the server
    // is up and its event loop runs.
    for (const qint64 pid : {guide.processId(), uninstaller.processId()}) {
        ASSERT_TRUE(spinUntil([&] { return !viewableWindowsOf(pid).isEmpty(); }, 60000)) << pid << " shows no window";
    }
    QList<qint64> pids;
    for (const QString &name : names) {
        pids << pidOf(name);
        ASSERT_NE(pids.back(), 0) << qPrintable(name) << " does not run";
    }

    if (end.signal == 0) {
        x.stop();
    } else {
        for (const qint64 pid : qAsConst(pids))
            ::kill(pid_t(pid), end.signal);
    }
    const bool ended = spinUntil([&] {
        return std::none_of(names.begin(), names.end(), [&](const QString &name) { return pidOf(name) != 0; });
    }, 20000);
    tablet.write("quit\n");
    tablet.waitForFinished(5000);
    for (QProcess *p : {&login, &guide, &uninstaller})
        p->waitForFinished(5000);
    QString output;
    for (const QString &path : outputs) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            output += QString::fromLocal8Bit(f.readAll());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(ended) << "a program outlived its session: " << qPrintable(output);
    // Every line read: none of a crash.
    const QStringList crashes = crashLines(output);
    EXPECT_TRUE(crashes.isEmpty()) << qPrintable(crashes.join(QLatin1Char('\n'))) << "\nin:\n" << qPrintable(output);
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(qPrintable(names[i]));
        QStringList lines;
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(names[i] + QStringLiteral(": ends: ")))
                lines << line;
        }
        ASSERT_EQ(lines.size(), 1) << qPrintable(output);
        const QString why = end.signal == 0 ? QStringLiteral("its connection to the X server %1 was lost").arg(QString::fromLatin1(x.display()))
                                            : QStringLiteral("%1 from process %2").arg(QLatin1String(end.signal == SIGTERM ? "SIGTERM" : "SIGHUP"), self);
        EXPECT_TRUE(lines.front().startsWith(names[i] + QStringLiteral(": ends: ") + why)) << qPrintable(lines.front());
    }
}
