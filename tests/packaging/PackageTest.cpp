// build/quillmere_<version>_<arch>.deb as a user gets it: its contents, its
// checks, and the programs extracted from it started by their paths with
// nothing but a home folder, a session bus and a tablet.

#include "platform/Processes.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace quill;

namespace {

const QString kRoot = QStringLiteral("/opt/quillmere");

// The package `make package` left in the build folder; empty, with the
// reason, when there is none built from the current programs.
QString builtPackage(QString *why)
{
    const QDir build(QStringLiteral(QUILLMERE_BUILD_DIR));
    const QFileInfoList debs = build.entryInfoList({QStringLiteral("quillmere_*.deb")}, QDir::Files, QDir::Time);
    if (debs.isEmpty()) {
        *why = QStringLiteral("no package in %1: run make package").arg(build.path());
        return QString();
    }
    if (debs.front().lastModified() < QFileInfo(QStringLiteral(QUILLMERE_DRIVER)).lastModified()) {
        *why = QStringLiteral("%1 is older than the programs: run make package").arg(debs.front().fileName());
        return QString();
    }
    return debs.front().filePath();
}

struct Ran {
    int code = -1;
    QByteArray out, err;
};

Ran run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    Ran r;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

class Package : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        deb = builtPackage(&why);
        if (deb.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    QString deb;
};

} // namespace

TEST_F(Package, HoldsTheProgramsTheRuleTheEntriesAndPassesItsChecks)
{
    const Ran listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(listing.code, 0) << listing.err.constData();
    const QString contents = QString::fromUtf8(listing.out);
    for (const QString &path :
         {QStringLiteral("./usr/lib/udev/rules.d/70-quillmere.rules"), QStringLiteral("./usr/share/applications/quillmere.desktop"),
          QStringLiteral("./etc/xdg/autostart/quillmere.desktop"),
          QStringLiteral("./usr/share/icons/hicolor/scalable/apps/quillmere.svg"),
          QStringLiteral("./etc/modules-load.d/quillmere.conf"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereGuide.app/Contents/MacOS/QuillmereGuide"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"),
          QStringLiteral("./opt/quillmere/Library/LaunchAgents/com.quillmere.quillmeretablet.plist")}) {
        EXPECT_TRUE(contents.contains(QRegularExpression(QStringLiteral(" ") + QRegularExpression::escape(path) + QStringLiteral("$"),
                                                         QRegularExpression::MultilineOption)))
            << path.toStdString();
    }
    EXPECT_FALSE(contents.contains(QStringLiteral("quillmere-simulator"))) << "the test tools stay out";
    EXPECT_FALSE(contents.contains(QStringLiteral("./opt/quillmere/lib/"))) << "the rule lies where udev reads it";

    // The libraries the programs link come as dependencies.
    const Ran control = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(control.code, 0);
    EXPECT_TRUE(control.out.contains("libqt5core5a")) << control.out.constData();
    EXPECT_TRUE(control.out.contains("libhidapi-hidraw0")) << control.out.constData();

    QTemporaryDir tree;
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, tree.path()}).code, 0);
    EXPECT_EQ(QFileInfo(tree.filePath(QStringLiteral("etc/modules-load.d/quillmere.conf"))).size() > 0, true);
    QFile modules(tree.filePath(QStringLiteral("etc/modules-load.d/quillmere.conf")));
    ASSERT_TRUE(modules.open(QIODevice::ReadOnly));
    EXPECT_TRUE(modules.readAll().split('\n').contains("uinput"));
    // No folder of the installation is writable by others.
    EXPECT_FALSE(QFileInfo(tree.filePath(QStringLiteral("opt/quillmere/Applications/Quillmere/.guide"))).permissions()
                     .testFlag(QFile::WriteOther));

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty()) {
        ADD_FAILURE() << "desktop-file-validate is not installed (package desktop-file-utils)";
    } else {
        for (const QString &entry : {QStringLiteral("usr/share/applications/quillmere.desktop"),
                                     QStringLiteral("etc/xdg/autostart/quillmere.desktop")}) {
            const Ran v = run(validate, {tree.filePath(entry)});
            EXPECT_EQ(v.code, 0) << entry.toStdString() << ": " << v.out.constData() << v.err.constData();
            EXPECT_TRUE(v.out.trimmed().isEmpty()) << entry.toStdString() << ": " << v.out.constData();
            QFile f(tree.filePath(entry));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            EXPECT_TRUE(text.contains("Exec=\"" + kRoot.toUtf8() + "/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere\""))
                << text.constData();
        }
    }

    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty()) {
        ADD_FAILURE() << "lintian is not installed";
    } else {
        const Ran l = run(lintian, {QStringLiteral("--no-tag-display-limit"), deb}, 240000);
        QStringList found;
        for (const QByteArray &line : l.out.split('\n')) {
            if (line.startsWith("E: "))
                found << QString::fromUtf8(line);
        }
        EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
        EXPECT_NE(l.code, -1) << "lintian did not finish";
    }
}

TEST_F(Package, TheExtractedProgramsFindEachOtherAndAStrokeReachesTheDriver)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir tree, home;
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, tree.path()}).code, 0);
    const QString root = tree.path() + kRoot;
    const QString hid = home.filePath(QStringLiteral("hid"));
    const QString events = home.filePath(QStringLiteral("events.jsonl"));
    QDir().mkpath(hid);

    // Nothing of the test's but a home, the bus, the virtual devices' folder
    // and the driver's event log (the one place a stroke can be read back).
    QProcessEnvironment e;
    for (const QString &name : {QStringLiteral("PATH"), QStringLiteral("LANG"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}) {
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            e.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    }
    e.insert(QStringLiteral("HOME"), home.path());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    e.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
    e.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), events);

    platform::LinuxProcesses procs;
    const auto pidOf = [&](const QString &name) {
        for (const platform::ProcessInfo &p : procs.findByName(name)) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(p.pid)).canonicalFilePath().startsWith(tree.path()))
                return p.pid;
        }
        return qint64(0);
    };
    struct EndAll {
        std::function<void()> f;
        ~EndAll() { f(); }
    } endAll{[&] {
        for (const QString &name : {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                    QStringLiteral("QuillmereDriver"), QStringLiteral("QuillmereGuide")}) {
            while (const qint64 pid = pidOf(name)) {
                procs.end(pid, true);
                test::spinUntil([&] { return pidOf(name) != pid; }, 3000);
            }
        }
    }};

    QProcess launcher;
    launcher.setProcessEnvironment(e);
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.start(root + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"), QStringList());
    ASSERT_TRUE(launcher.waitForFinished(60000));
    // The first run: the guide, which finds no device, finishes the run and
    // opens the launcher again; that one starts the agent, which starts the
    // driver.
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral(".Quillmere/config.xml"))));
    ASSERT_TRUE(test::spinUntil([&] { return pidOf(QStringLiteral("Quillmere")) != 0; }, 60000)) << "no resident launcher";
    ASSERT_TRUE(test::spinUntil([&] { return pidOf(QStringLiteral("QuillmereAgent")) && pidOf(QStringLiteral("QuillmereDriver")); }, 30000))
        << "the agent and the driver did not start";
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pidOf(QStringLiteral("QuillmereDriver")))).canonicalFilePath(),
              QFileInfo(root + QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"))
                  .canonicalFilePath());

    // A tablet plugged in now, and one stroke on it.
    QProcess tablet;
    ASSERT_TRUE(test::startSwitchedOnTablet(tablet, QStringLiteral(QUILLMERE_SIMULATOR), e, hid));
    tablet.write("hover 0 0\nhover 16384 9000 100 10\ntouch 16384 9000 4096 100 10\nmove 20000 10000 8191 100 10\n"
                 "lift 20000 10000\nleave\n");
    ASSERT_TRUE(test::spinUntil([&] {
        const auto log = test::readEventLog(events);
        return !log.empty() && log.back()["kind"].toString() == "proximity" && log.back()["enter"].toInt() == 0;
    }, 20000)) << "the stroke did not reach the driver's event log";
    std::vector<int> buttons;
    for (const QJsonObject &ev : test::readEventLog(events)) {
        if (ev["kind"].toString() == "mouse" && (ev["type"].toInt() == 1 || ev["type"].toInt() == 2))
            buttons.push_back(ev["type"].toInt());
    }
    EXPECT_EQ(buttons, (std::vector<int>{1, 2}));
    tablet.closeWriteChannel();
    tablet.kill();
    tablet.waitForFinished(3000);
}

TEST(InstalledProgram, OneOutsideItsInstallationSaysWhereItLooked)
{
    // A bundle copied out of any installation, started with no root given.
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Quillmere.app/Contents/MacOS"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    const QString exe = bundle + QStringLiteral("/QuillmereDriver");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_DRIVER), exe));
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("QUILLMERE_ROOT"));
    p.setProcessEnvironment(e);
    p.start(exe, QStringList());
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("cannot find its own files"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QFileInfo(exe).canonicalFilePath())) << lines[0].toStdString();
}
