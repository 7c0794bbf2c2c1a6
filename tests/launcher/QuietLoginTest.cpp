// The log a user's session gets from a login: the launcher as the autostart
// entry runs it, the agent and the driver it brings up, a tablet attached, a
// pen stroke and ten window switches. By default nothing below a warning is
// written, and every line that is written names its program.

#include "platform/Workspace.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quill;
using namespace quill::test;

namespace {

// The programs of this test's session: those whose environment carries its
// mark (the launcher, what it started, the tablet), never another test's.
QList<qint64> sessionPids(const QString &session)
{
    QList<qint64> pids;
    const QByteArray mark = "QUILLMERE_TEST_SESSION=" + QFile::encodeName(session) + '\0';
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(mark))
            pids << pid;
    }
    return pids;
}

} // namespace

TEST(QuietLogin, ALoginWithADeviceAStrokeAndTenSwitchesLogsNothingBelowAWarning)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    TempEnvironment env;
    ASSERT_TRUE(installBuild(env.root()));
    // Not the first run: the settings folder is there, so no guide comes.
    ASSERT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/.Quillmere")));
    const QString hid = env.path() + QStringLiteral("/hid");
    ASSERT_TRUE(QDir().mkpath(hid));
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    const QString logFile = env.path() + QStringLiteral("/session.log");

    // The session's environment as a login gives it: no logging rules.
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
    pe.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), events);
    pe.insert(QStringLiteral("QUILLMERE_DISPLAYS"), QStringLiteral("1920x1080+0+0"));
    pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    pe.remove(QStringLiteral("DISPLAY"));
    pe.remove(QStringLiteral("QT_LOGGING_RULES"));
    pe.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    pe.insert(QStringLiteral("QUILLMERE_TEST_SESSION"), env.path());

    QProcess tablet;
    tablet.setProcessEnvironment(pe);
    tablet.start(QStringLiteral(QUILLMERE_SIMULATOR), {QStringLiteral("--product"), QStringLiteral("0x5201"),
                                                        QStringLiteral("--dir"), hid, QStringLiteral("--script"),
                                                        QStringLiteral("-")});
    ASSERT_TRUE(tablet.waitForStarted(5000));

    // Whatever the launcher and the programs it starts write, standard
    // output and error alike, goes to one file.
    QProcess launcher;
    launcher.setProcessEnvironment(pe);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.setStandardOutputFile(logFile);
    QDBusConnection connection = bus.connect();
    NotificationLog notifications(connection);
    // The autostart entry's line.
    launcher.start(env.root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
                   {QStringLiteral("/mini")});
    ASSERT_TRUE(launcher.waitForStarted(10000));

    QByteArray said;
    ASSERT_TRUE(spinUntil([&] {
        said += tablet.readAllStandardOutput();
        return said.toLower().replace(" ", "").contains("02b004");
    }, 60000)) << "the driver did not switch the tablet on: " << said.constData();

    EXPECT_TRUE(drawStroke(tablet, events)) << "the stroke left no proximity out";

    // Ten window switches, as a compositor's reporter tells them; the last
    // brings the launcher itself to the front, which it answers by asking
    // for the settings window: its switches are all taken by then.
    ASSERT_TRUE(waitForBusName(connection, QLatin1String(platform::kFrontApplicationService)));
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    const auto report = [&](qint64 pid) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(platform::kFrontApplicationService), QLatin1String(platform::kFrontApplicationPath),
            QLatin1String(platform::kFrontApplicationInterface), QStringLiteral("ActiveWindowChanged"));
        call << QString::number(pid) << QStringLiteral("test");
        return connection.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    };
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(report(i % 2 ? other.processId() : tablet.processId())) << i;
    const int showsBefore = notifications.count(QStringLiteral("OnShowTrueQuillmereUI"));
    ASSERT_TRUE(report(launcher.processId()));
    EXPECT_TRUE(spinUntil([&] { return notifications.count(QStringLiteral("OnShowTrueQuillmereUI")) > showsBefore; },
                          10000));

    // The session ends: every program it started, by pid.
    tablet.write("quit\n");
    tablet.waitForFinished(5000);
    other.kill();
    other.waitForFinished(3000);
    for (qint64 pid : sessionPids(env.path()))
        ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(spinUntil([&] { return sessionPids(env.path()).isEmpty(); }, 10000));
    for (qint64 pid : sessionPids(env.path()))
        ::kill(pid_t(pid), SIGKILL);
    launcher.waitForFinished(3000);

    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each line written is a warning or an error, led by its program's name.
    const QStringList programs{QStringLiteral("Quillmere: "), QStringLiteral("QuillmereAgent: "),
                               QStringLiteral("QuillmereDriver: ")};
    for (const QString &line : lines) {
        bool named = false;
        for (const QString &program : programs)
            named |= line.startsWith(program);
        EXPECT_TRUE(named) << "a line below a warning, or of no program: " << line.toStdString();
    }
    EXPECT_TRUE(lines.filter(QStringLiteral("ActiveName")).isEmpty());
}
