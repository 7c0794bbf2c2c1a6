// The real QuillmereGuide: a first run without devices, and "/MINI" beside
// the real driver holding the same simulated tablet.

#include "GuideFixture.h"

#include "platform/PropertyList.h"
#include "support/CraftedXml.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Spin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace quill;
using namespace quill::test;

namespace {

// Runs the real programs as child processes against the fixture's temporary folders. The driver,
// the simulator and the guide share one environment, whose HID folder is where they meet, and the
// tests judge them from outside: by exit codes, output and the files they leave.
class GuideProgram : public GuideFixture
{
protected:
    void SetUp() override
    {
        GuideFixture::SetUp();
        ASSERT_TRUE(bus.isRunning());
        installFiles();
        hidDir = env->path() + QStringLiteral("/hid");
        QDir().mkpath(hidDir);
        // A launcher that leaves a mark when it is started.
        const QString launcher = env->root() + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS");
        QDir().mkpath(launcher);
        QFile program(launcher + QStringLiteral("/Quillmere"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\ntouch \"$HOME/launcher-started\"\n");
        program.close();
        // A newly written file has no execute permission, and without it the script could not be
        // started as a program.
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        // This is a snapshot: later changes to the test's own environment do not reach the
        // children, so additions have to go into this member before a process starts.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hidDir);
        environment.insert(QStringLiteral("QUILLMERE_DISPLAYS"), QStringLiteral("1920x1080+0+0"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
    }
    void TearDown() override
    {
        // The children go before the base TearDown removes the folders they work in. A test that
        // started neither process passes straight through.
        for (QProcess *p : {&driver, &simulator}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        GuideFixture::TearDown();
    }
    int runGuide(const QStringList &arguments)
    {
        QProcess guide;
        guide.setProcessEnvironment(environment);
        guide.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        guide.start(QStringLiteral(QUILLMERE_GUIDE), arguments);
        // A guide that never started, ran past a minute or crashed gives -1, so callers comparing
        // with 0 need no separate check. The killed process is waited for, so that it is gone
        // before its QProcess is destroyed.
        if (!guide.waitForFinished(60000)) {
            guide.kill();
            guide.waitForFinished(3000);
            return -1;
        }
        return guide.exitStatus() == QProcess::NormalExit ? guide.exitCode() : -1;
    }
    QString runFlags() const
    {
        return env->home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist");
    }

    PrivateBus bus;
    QString hidDir;
    QProcessEnvironment environment;
    QProcess driver;
    QProcess simulator;
};

} // namespace

TEST_F(GuideProgram, WithoutDevicesTheFirstRunEndsAtOnceAndOpensTheLauncher)
{
    ASSERT_EQ(runGuide({}), 0);
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(runFlags(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 0);
    // The launcher is a process of its own and may leave its mark after the guide has exited,
    // hence the wait.
    EXPECT_TRUE(spinUntil([this] { return QFile::exists(env->home() + QStringLiteral("/launcher-started")); }, 10000));
}

TEST_F(GuideProgram, MiniInCapitalsBesideTheDriverOpensTheTabletButShowsAndWritesNothing)
{
    const QString log = env->path() + QStringLiteral("/events.jsonl");
    QProcessEnvironment driverEnvironment = environment;
    // The log path goes into a copy, so the guide started later from the shared environment does
    // not write to the driver's log.
    driverEnvironment.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), log);
    driver.setProcessEnvironment(driverEnvironment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(QUILLMERE_DRIVER), QStringList());
    ASSERT_TRUE(driver.waitForStarted(5000));
    simulator.setProcessEnvironment(environment);
    simulator.start(QStringLiteral(QUILLMERE_SIMULATOR), {QStringLiteral("--product"), QStringLiteral("0x5201"),
                                                          QStringLiteral("--dir"), hidDir, QStringLiteral("--script"),
                                                          QStringLiteral("-")});
    ASSERT_TRUE(simulator.waitForStarted(5000));
    QByteArray written;
    // Output arrives in arbitrary pieces, so the whole text is kept and counted afresh on each
    // call; a line split between two reads still counts once. Case and spaces are dropped first,
    // so "02 B0 04 00" matches as "02b00400".
    auto starts = [&] {
        written += simulator.readAllStandardOutput();
        int n = 0;
        for (const QByteArray &line : written.split('\n'))
            n += line.toLower().replace(" ", "").startsWith("02b004") ? 1 : 0;
        return n;
    };
    // The driver must have opened the tablet before the guide runs. Otherwise a late start report
    // of the driver could be taken for the guide's.
    ASSERT_TRUE(spinUntil([&] { return starts() >= 1; }, 10000)) << written.constData();
    const int driverStarts = starts();
    // Both files are read before the guide runs, so the comparisons below show byte for byte that
    // it wrote to neither.
    const QByteArray installed =
        readFile(env->root() + QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config.plist"));
    const QByteArray config = readFile(env->home() + QStringLiteral("/.Quillmere/config.xml"));
    ASSERT_FALSE(config.isEmpty());
    ASSERT_FALSE(config.contains("5201>")); // the tablet has no section yet

    ASSERT_EQ(runGuide({QStringLiteral("/MINI")}), 0);
    // A count above the driver's own shows that the guide opened the tablet too, although it
    // showed nothing and left no file.
    ASSERT_TRUE(spinUntil([&] { return starts() > driverStarts; }, 10000)) << written.constData();
    bool tenBytes = false;
    // Twenty hex digits are ten bytes: 02, b0, 04 and seven zeros. The exact comparison also rules
    // out a longer or shorter report, which the prefix count above would accept.
    for (const QByteArray &line : written.split('\n'))
        tenBytes |= line.toLower().replace(" ", "") == "02b00400000000000000";
    EXPECT_TRUE(tenBytes) << written.constData();
    EXPECT_FALSE(QFile::exists(runFlags()));
    EXPECT_EQ(readFile(env->root() + QStringLiteral("/Applications/Quillmere/.guide/com.quillmere.config.plist")), installed);
    EXPECT_FALSE(QFile::exists(env->home() + QStringLiteral("/launcher-started")));
    EXPECT_EQ(readFile(env->home() + QStringLiteral("/.Quillmere/config.xml")), config);

    // The driver still has the tablet: a pen coming into range is posted.
    simulator.write("hover 16384 9000\nleave\n");
    EXPECT_TRUE(spinUntil([&] {
        for (const QJsonObject &e : readEventLog(log)) {
            if (e[QStringLiteral("kind")].toString() == QLatin1String("proximity"))
                return true;
        }
        return false;
    }, 10000));
}

// Property lists crafted against the reader, laid as the user's flag files:
// one nests 65,000 levels behind a document type's subset, one holds a NUL
// byte inside a string (the library's string getter asserts on it). The
// guide refuses each and runs its first run as without any.
TEST_F(GuideProgram, ACraftedFlagFileIsRefusedAndTheGuideRunsWithItsDefaults)
{
    const struct
    {
        const char *what;
        QByteArray document;
        const char *refusal;
    } cases[] = {
        {"a subset, then 65,000 arrays", test::subsetPropertyList(),
         "com.quillmere.config_run.plist: refused at line 2, column 1: a document type with an internal subset"},
        {"a NUL byte inside a string", test::nulPropertyList(),
         "com.quillmere.config_run.plist: refused at line 2, column 53: a NUL byte"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The mark of the previous case would satisfy the wait at the end of this one, even if the
        // guide had started no launcher.
        QFile::remove(env->home() + QStringLiteral("/launcher-started"));
        for (const QString &name : {QStringLiteral("Info.plist"), QStringLiteral("com.quillmere.config_run.plist")}) {
            const QString path = env->home() + QStringLiteral("/.Quillmere/.guide/") + name;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(c.document), c.document.size());
        }
        QProcess guide;
        guide.setProcessEnvironment(environment);
        // The refusal is searched for in the guide's output, so both channels are collected here.
        // runGuide passes the error channel through to the test's own and could not show it.
        guide.setProcessChannelMode(QProcess::MergedChannels);
        guide.start(QStringLiteral(QUILLMERE_GUIDE), QStringList());
        ASSERT_TRUE(guide.waitForFinished(60000));
        const QByteArray output = guide.readAll();
        EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(guide.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains(c.refusal)) << output.constData();
        // The refused file has to stay as it was laid. QByteArray compares by length, so the bytes
        // after the NUL count as well.
        EXPECT_EQ(readFile(runFlags()), c.document);
        EXPECT_TRUE(
            spinUntil([this] { return QFile::exists(env->home() + QStringLiteral("/launcher-started")); }, 10000));
    }
}
