// The installed programs in a temporary root, home and session bus, without
// a device: the launcher's first run through the real guide, the second
// start, the agent and the driver it opens, the delayed show and the quit.

#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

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
    void TearDown() override
    {
        // What the programs started: by pid, on this test's bus only.
        for (const QString &name : {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                    QStringLiteral("QuillmereDriver"), QStringLiteral("QuillmereGuide")}) {
            for (const platform::ProcessInfo &p : procs.findByName(name))
                procs.end(p.pid, true);
        }
    }
    qint64 pidOf(const QString &name) const
    {
        const QList<platform::ProcessInfo> found = procs.findByName(name);
        return found.isEmpty() ? 0 : found.front().pid;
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

    const QString show = QStringLiteral("OnShowTrueQuillmereUI");
    ASSERT_TRUE(spinUntil([&] { return log.count(show) >= 1; }, 30000));
    const qint64 delay = log.times[log.names.indexOf(show)] - residentSeen;
    EXPECT_GE(delay, 5000);
    EXPECT_LE(delay, 20000);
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

} // namespace

