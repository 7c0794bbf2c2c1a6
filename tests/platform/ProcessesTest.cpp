#include "platform/Processes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quill::platform;

namespace {

// A copy of `sleep` under a name longer than the kernel's 15-character
// "comm", started with the given session bus address.
struct Sleeper
{
    QProcess process;
    Sleeper(const QString &program, const QByteArray &busAddress)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(busAddress));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("30")});
        process.waitForStarted();
    }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
};

struct BusAddress
{
    QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    bool had = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    QByteArray ours = "unix:path=/tmp/quillmere-test-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    BusAddress() { qputenv("DBUS_SESSION_BUS_ADDRESS", ours); }
    ~BusAddress() { had ? qputenv("DBUS_SESSION_BUS_ADDRESS", old) : qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

} // namespace

TEST(Processes, FindsTheSessionsProcessesByFullNameWithoutCase)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("QuillmereLongProgramName"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);

    BusAddress bus;
    LinuxProcesses processes;
    Sleeper ours(program, bus.ours);
    Sleeper otherSession(program, bus.ours + "-other");

    QList<ProcessInfo> found = processes.findByName(QStringLiteral("quillmerelongprogramname"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].pid, ours.process.processId());
    EXPECT_EQ(processes.countByName(QStringLiteral("QUILLMERELONGPROGRAMNAME")), 1);

    // The calling process is never "another one" of its name.
    EXPECT_EQ(LinuxProcesses::processName(getpid()), QStringLiteral("test_platform"));
    EXPECT_EQ(processes.countByName(QStringLiteral("test_platform")), 0);

    EXPECT_TRUE(processes.end(ours.process.processId(), true));
    ASSERT_TRUE(ours.process.waitForFinished(5000));
    EXPECT_EQ(ours.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(processes.countByName(QStringLiteral("QuillmereLongProgramName")), 0);
}

TEST(Processes, StartsByArgumentVectorWithoutAShell)
{
    QTemporaryDir dir;
    LinuxProcesses processes;
    const QString marker = dir.filePath(QStringLiteral("a b; echo $(id)"));
    // The whole text is one argument: no shell splits or expands it.
    EXPECT_EQ(processes.startAndWait(QStringLiteral("/usr/bin/touch"), {marker}, 5000), 0);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(processes.startAndWait(QStringLiteral("/bin/false"), {}, 5000), 1);
    EXPECT_EQ(processes.startAndWait(dir.filePath(QStringLiteral("missing")), {}, 5000), -1);

    // Read: what it printed, the same argument vector and exit status.
    QByteArray output = "old";
    EXPECT_EQ(processes.startAndRead(QStringLiteral("/bin/echo"), {QStringLiteral("a b; $(id)")}, 5000, &output), 0);
    EXPECT_EQ(output, QByteArray("a b; $(id)\n"));
    EXPECT_EQ(processes.startAndRead(QStringLiteral("/bin/false"), {}, 5000, &output), 1);
    EXPECT_TRUE(output.isEmpty());
    output = "old";
    EXPECT_EQ(processes.startAndRead(dir.filePath(QStringLiteral("missing")), {}, 5000, &output), -1);
    EXPECT_TRUE(output.isEmpty());
}

TEST(Processes, AProgramIsKnownByItsExecutableUnderTheInstallRootAndNotByTheNameItGivesItself)
{
    // The install root is the folder this test runs from; a copy of `sleep`
    // outside it is not one of the installation's programs, whatever it is
    // called, and neither is one that only names itself so.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString root = QFileInfo(self).absolutePath();
    const QByteArray oldRoot = qgetenv("QUILLMERE_ROOT");
    qputenv("QUILLMERE_ROOT", root.toUtf8());

    QTemporaryDir outside;
    const QString impostor = outside.filePath(QStringLiteral("QuillmereDriver"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), impostor));
    QFile::setPermissions(impostor, QFile::ReadOwner | QFile::ExeOwner);
    QTemporaryDir inside(root + QStringLiteral("/programs-XXXXXX"));
    const QString installed = inside.filePath(QStringLiteral("QuillmereDriver"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), installed));
    QFile::setPermissions(installed, QFile::ReadOwner | QFile::ExeOwner);

    LinuxProcesses processes;
    Sleeper stranger(impostor, qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    Sleeper own(installed, qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QProcess named;
    named.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("exec -a QuillmereDriver sleep 30")});
    ASSERT_TRUE(named.waitForStarted());

    EXPECT_FALSE(processes.isProgram(stranger.process.processId(), QStringLiteral("QuillmereDriver")));
    EXPECT_FALSE(processes.isProgram(named.processId(), QStringLiteral("QuillmereDriver")));
    EXPECT_TRUE(processes.isProgram(own.process.processId(), QStringLiteral("quillmeredriver")));
    EXPECT_FALSE(processes.isProgram(own.process.processId(), QStringLiteral("QuillmereAgent")));
    EXPECT_FALSE(processes.isProgram(0, QStringLiteral("QuillmereDriver")));

    // Asked again (every notification asks), the answer comes from the
    // cache until the pid belongs to another process.
    const qint64 pid = own.process.processId();
    own.process.kill();
    own.process.waitForFinished();
    EXPECT_FALSE(processes.isProgram(pid, QStringLiteral("QuillmereDriver")));

    named.kill();
    named.waitForFinished();
    qputenv("QUILLMERE_ROOT", oldRoot);
    if (oldRoot.isEmpty())
        qunsetenv("QUILLMERE_ROOT");
}
