// build/quillmere_<version>_<arch>.deb as a user gets it: its contents, its
// checks, and the programs extracted from it started by their paths with
// nothing but a home folder, a session bus and a tablet.

#include "platform/Processes.h"
#include "platform/VirtualHidDevice.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/XInputState.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <unistd.h>

// GLib names a structure member "signals", a word Qt takes for itself.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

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

// Nothing of the test's but a home, the bus and the virtual devices' folder:
// the programs find everything else themselves. A sanitizer build's options
// go through as well: they belong to the build, and without them its
// programs know none of the leaks the system's libraries are known to keep.
QProcessEnvironment userEnvironment(const QString &home, const QString &hid)
{
    QProcessEnvironment e;
    for (const QString &name : {QStringLiteral("PATH"), QStringLiteral("LANG"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"),
                                QStringLiteral("UBSAN_OPTIONS")}) {
        if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
            e.insert(name, qEnvironmentVariable(name.toLatin1().constData()));
    }
    e.insert(QStringLiteral("HOME"), home);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    e.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
    return e;
}

// Whether a desktop starts the login entry `entry` at login, as GLib (which
// GNOME's session reads its entries with) judges it: TryExec names a program
// that is there, and Hidden is not set. The package's paths are taken under
// `root`, the system the entry belongs to.
bool startsAtLogin(const QString &root, const QString &entry)
{
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    for (const char *before : {"=", "\""})
        text.replace(before + kRoot.toUtf8() + '/', before + (root + kRoot).toUtf8() + '/');
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("entry.desktop"));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return false;
    out.close();
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(copy).constData());
    const bool starts = info && !g_desktop_app_info_get_is_hidden(info);
    if (info)
        g_object_unref(info);
    return starts;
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
    const auto holds = [&](const QString &path) {
        return contents.contains(QRegularExpression(QStringLiteral(" ") + QRegularExpression::escape(path) + QStringLiteral("$"),
                                                    QRegularExpression::MultilineOption));
    };
    for (const QString &path :
         {QStringLiteral("./usr/lib/udev/rules.d/70-quillmere.rules"), QStringLiteral("./usr/share/applications/quillmere.desktop"),
          QStringLiteral("./usr/share/applications/quillmere-uninstall.desktop"),
          QStringLiteral("./etc/xdg/autostart/quillmere.desktop"),
          QStringLiteral("./usr/share/icons/hicolor/scalable/apps/quillmere.svg"),
          QStringLiteral("./usr/lib/modules-load.d/quillmere.conf"),
          QStringLiteral("./usr/share/gnome-shell/extensions/front-application@quillmere.com/extension.js"),
          QStringLiteral("./usr/share/gnome-shell/extensions/front-application@quillmere.com/metadata.json"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereGuide.app/Contents/MacOS/QuillmereGuide"),
          QStringLiteral("./opt/quillmere/Applications/Quillmere/Driver/QuillmereDriver.app/Contents/MacOS/QuillmereDriver")})
        EXPECT_TRUE(holds(path)) << path.toStdString();
    // In /etc the login start alone, the package's one configuration file;
    // not /opt itself (the system's), and nothing Linux never reads.
    QStringList inEtc;
    for (const QString &line : contents.split(QLatin1Char('\n'))) {
        const QString path = line.section(QLatin1Char(' '), -1);
        if (path.startsWith(QLatin1String("./etc/")) && !path.endsWith(QLatin1Char('/')))
            inEtc << path;
    }
    EXPECT_EQ(inEtc, QStringList{QStringLiteral("./etc/xdg/autostart/quillmere.desktop")});
    const Ran conffiles = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), deb, QStringLiteral("conffiles")});
    ASSERT_EQ(conffiles.code, 0) << conffiles.err.constData();
    EXPECT_EQ(conffiles.out.trimmed(), QByteArray("/etc/xdg/autostart/quillmere.desktop"));
    EXPECT_FALSE(holds(QStringLiteral("./opt/")));
    EXPECT_FALSE(contents.contains(QStringLiteral("/Library/"))) << "no second driver, no launch agent";
    EXPECT_FALSE(contents.contains(QStringLiteral("quillmere-simulator"))) << "the test tools stay out";
    EXPECT_FALSE(contents.contains(QStringLiteral("./opt/quillmere/lib/"))) << "the rule lies where udev reads it";

    // The libraries the programs link come as dependencies.
    const Ran control = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(control.code, 0);
    EXPECT_TRUE(control.out.contains("libqt5core5a")) << control.out.constData();
    EXPECT_TRUE(control.out.contains("libhidapi-hidraw0")) << control.out.constData();

    QTemporaryDir tree;
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, tree.path()}).code, 0);
    QFile modules(tree.filePath(QStringLiteral("usr/lib/modules-load.d/quillmere.conf")));
    ASSERT_TRUE(modules.open(QIODevice::ReadOnly));
    EXPECT_TRUE(modules.readAll().split('\n').contains("uinput"));
    // No folder of the installation is writable by others.
    EXPECT_FALSE(QFileInfo(tree.filePath(QStringLiteral("opt/quillmere/Applications/Quillmere/.guide"))).permissions()
                     .testFlag(QFile::WriteOther));

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty()) {
        ADD_FAILURE() << "desktop-file-validate is not installed (package desktop-file-utils)";
    } else {
        const struct
        {
            const char *entry, *program, *arguments;
        } entries[] = {
            {"usr/share/applications/quillmere.desktop", "/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", ""},
            {"etc/xdg/autostart/quillmere.desktop", "/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere", " /mini"},
            {"usr/share/applications/quillmere-uninstall.desktop",
             "/Applications/Quillmere/UninstallQuillmere.app/Contents/MacOS/UninstallQuillmere", ""},
        };
        for (const auto &e : entries) {
            const QString entry = tree.filePath(QLatin1String(e.entry));
            const Ran v = run(validate, {entry});
            EXPECT_EQ(v.code, 0) << e.entry << ": " << v.out.constData() << v.err.constData();
            EXPECT_TRUE(v.out.trimmed().isEmpty()) << e.entry << ": " << v.out.constData();
            QFile f(entry);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            const QByteArray program = kRoot.toUtf8() + e.program;
            EXPECT_TRUE(lines.contains("Exec=\"" + program + "\"" + e.arguments)) << e.entry;
            EXPECT_TRUE(lines.contains("TryExec=" + program)) << e.entry;
        }
        QFile uninstaller(tree.filePath(QStringLiteral("usr/share/applications/quillmere-uninstall.desktop")));
        ASSERT_TRUE(uninstaller.open(QIODevice::ReadOnly));
        EXPECT_TRUE(uninstaller.readAll().contains("\nCategories=Settings;")) << "the menu's settings category";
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

// The package's scripts as dpkg runs them on the running system, where they
// ask udev (played by a stand-in that keeps each call and answers the
// question of which devices match with a machine's list): a "change" goes
// only to the family's USB devices, with what lies below them, and to
// uinput, never to the machine's other keyboards, mice and USB devices.
TEST_F(Package, OnTheRunningSystemUdevIsAskedAboutTheFamilysDevicesAndUinputOnly)
{
    QTemporaryDir dir;
    const QString control = dir.filePath(QStringLiteral("control"));
    const QString tools = dir.filePath(QStringLiteral("tools"));
    const QString calls = dir.filePath(QStringLiteral("udevadm-calls"));
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, control}).code, 0);
    ASSERT_TRUE(QDir().mkpath(tools));
    const auto standIn = [&](const char *name, const QByteArray &body) {
        QFile f(tools + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    standIn("udevadm", "printf '%s\\n' \"$*\" >> \"$UDEVADM_CALLS\"\n"
                       "case \"$*\" in *--dry-run*) printf '%s\\n' $UDEVADM_FAMILY; exit \"$UDEVADM_LISTS\" ;; esac");
    standIn("modprobe", "exit 0");
    standIn("dpkg-maintscript-helper", "exit 0");

    const QString tablet = QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2");
    const QString remote = QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.1");
    const QString uinput = QStringLiteral("trigger --action=change --subsystem-match=misc --sysname-match=uinput");
    const QString replug = QStringLiteral("replug the device");
    const struct
    {
        const char *what;
        QStringList family; // what udev answers the question of the family's devices
        int lists;          // its status
        QStringList triggered;
        bool saysReplug;
    } rows[] = {
        {"a tablet and a remote's receiver attached", {tablet, remote}, 0,
         {QStringLiteral("trigger --action=change --parent-match=") + tablet,
          QStringLiteral("trigger --action=change --parent-match=") + remote, uinput},
         false},
        {"none of the family's devices attached", {}, 0, {uinput}, false},
        {"udev cannot list the devices", {}, 1, {uinput}, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(calls);
        QProcess script;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("DPKG_ROOT"));
        e.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"));
        e.insert(QStringLiteral("UDEVADM_CALLS"), calls);
        e.insert(QStringLiteral("UDEVADM_FAMILY"), r.family.join(QLatin1Char(' ')));
        e.insert(QStringLiteral("UDEVADM_LISTS"), QString::number(r.lists));
        script.setProcessEnvironment(e);
        script.start(QStringLiteral("/bin/sh"), {control + QStringLiteral("/postinst"), QStringLiteral("configure")});
        ASSERT_TRUE(script.waitForFinished(60000));
        const QByteArray said = script.readAllStandardError();
        EXPECT_EQ(script.exitCode(), 0) << said.constData();
        EXPECT_EQ(said.contains(replug.toUtf8()), r.saysReplug) << said.constData();

        QFile log(calls);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList asked = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList triggered;
        for (const QString &call : asked) {
            if (!call.startsWith(QLatin1String("trigger")))
                continue;
            // The one question: which USB devices are the family's.
            if (call.contains(QLatin1String("--dry-run"))) {
                EXPECT_TRUE(call.contains(QLatin1String("--attr-match=idVendor=28bd"))) << call.toStdString();
                EXPECT_TRUE(call.contains(QLatin1String("--subsystem-match=usb"))) << call.toStdString();
                continue;
            }
            triggered << call;
        }
        EXPECT_TRUE(asked.contains(QStringLiteral("control --reload"))) << asked.join('\n').toStdString();
        EXPECT_EQ(triggered, r.triggered) << asked.join('\n').toStdString();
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

    QProcessEnvironment e = userEnvironment(home.path(), hid);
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

namespace {

// dpkg on a throw-away root with its own database, the scripts run outside a
// chroot with DPKG_ROOT naming that root, as dpkg runs them for another
// root; the root holds what a desktop system has: another vendor's folder in
// /opt and another vendor's login start. The kernel's modprobe is played
// by one on PATH.
class PackageOnARoot : public Package
{
protected:
    void SetUp() override
    {
        Package::SetUp();
        if (IsSkipped())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "dpkg installs as root (CI runs as root)";
        root = dir.filePath(QStringLiteral("root"));
        tools = dir.filePath(QStringLiteral("tools"));
        for (const char *folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log", "opt/other-vendor"})
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
        write(root + QStringLiteral("/var/lib/dpkg/status"), QByteArray());
        write(root + QStringLiteral("/opt/other-vendor/kept"), "not the package's");
        ASSERT_TRUE(QDir().mkpath(tools));
        // The folder of the login starts belongs to the desktop's packages,
        // one of which has a login start of its own there.
        const QString other = dir.filePath(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/etc/xdg/autostart")));
        ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/DEBIAN")));
        write(other + QStringLiteral("/etc/xdg/autostart/other-vendor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/opt/other-vendor/kept\n");
        write(other + QStringLiteral("/DEBIAN/control"),
              "Package: other-vendor-session\nVersion: 1\nArchitecture: all\nMaintainer: Other <other@example.invalid>\n"
              "Description: another vendor's login start\n");
        write(other + QStringLiteral("/DEBIAN/conffiles"), "/etc/xdg/autostart/other-vendor.desktop\n");
        ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("-b"), other,
                                                   other + QStringLiteral(".deb")}).code, 0);
        const Ran installed = dpkg({QStringLiteral("--install"), other + QStringLiteral(".deb")});
        ASSERT_EQ(installed.code, 0) << installed.out.constData();
    }

    static void write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(data);
    }
    void modprobe(const QByteArray &body)
    {
        write(tools + QStringLiteral("/modprobe"), "#!/bin/sh\n" + body + "\n");
        QFile(tools + QStringLiteral("/modprobe")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The package installed, with a look at the processes (prerm's find) as
    // slow as on a loaded machine.
    void installWithASlowLook()
    {
        modprobe("exit 0");
        const Ran installed = dpkg({QStringLiteral("--install"), deb});
        ASSERT_EQ(installed.code, 0) << installed.out.constData();
        write(tools + QStringLiteral("/find"), "#!/bin/sh\n/usr/bin/find \"$@\"\nstatus=$?\nsleep 0.4\nexit $status\n");
        QFile(tools + QStringLiteral("/find")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Every process whose executable lies under the root, of whichever user
    // or bus: its pid and executable.
    QStringList fromTheRoot() const
    {
        QStringList found;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
            if (exe.startsWith(root + QLatin1Char('/')))
                found << pid + QLatin1Char(' ') + exe;
        }
        return found;
    }
    // The package removed through dpkg, or by the installed prerm run as
    // dpkg runs it (the programs' files stay for the next try).
    Ran remove(bool throughDpkg)
    {
        if (throughDpkg)
            return dpkg({QStringLiteral("--remove"), QStringLiteral("quillmere")});
        QProcessEnvironment script = QProcessEnvironment::systemEnvironment();
        script.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
        script.insert(QStringLiteral("DPKG_ROOT"), root);
        QProcess prerm;
        prerm.setProcessEnvironment(script);
        prerm.setProcessChannelMode(QProcess::MergedChannels);
        prerm.start(QStringLiteral("/bin/sh"),
                    {root + QStringLiteral("/var/lib/dpkg/info/quillmere.prerm"), QStringLiteral("remove")});
        Ran r;
        if (!prerm.waitForFinished(120000)) {
            prerm.kill();
            prerm.waitForFinished(3000);
            return r;
        }
        r.out = prerm.readAll();
        r.code = prerm.exitStatus() == QProcess::NormalExit ? prerm.exitCode() : -1;
        return r;
    }
    // dpkg's answer, standard output and error together.
    Ran dpkg(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // No terminal: a question dpkg would ask fails at once.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("dpkg"), QStringList{QStringLiteral("--root=") + root, QStringLiteral("--force-script-chrootless"),
                                                   QStringLiteral("--force-depends")} + arguments);
        Ran r;
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished(3000);
            return r;
        }
        r.out = p.readAll();
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }
    // Every entry under the root but dpkg's own database and log.
    QStringList tree() const
    {
        QStringList entries;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next().mid(root.size());
            if (!entry.startsWith(QLatin1String("/var/")))
                entries << entry;
        }
        entries.sort();
        return entries;
    }
    // The program of that name that runs from this root, also once its file
    // was replaced.
    qint64 pidOf(const QString &name) const
    {
        for (const platform::ProcessInfo &p : procs.findByName(name)) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(p.pid)).startsWith(root + QLatin1Char('/')))
                return p.pid;
        }
        return 0;
    }
    // The same package at a higher version: its control file changed, its
    // files as they are.
    QString higherVersion()
    {
        const QString work = dir.filePath(QStringLiteral("higher"));
        QDir().mkpath(work + QStringLiteral("/control"));
        const QString script = QStringLiteral(
            "set -e; cd \"$1\"; ar x \"$2\"; tar -xzf control.tar.gz -C control;"
            "sed -i 's/^Version: .*/&+1/' control/control;"
            "(cd control && tar --owner=0 --group=0 --numeric-owner -czf ../control.tar.gz .);"
            "ar rcD higher.deb debian-binary control.tar.gz data.tar.gz");
        const Ran r = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), work, deb});
        return r.code == 0 ? work + QStringLiteral("/higher.deb") : QString();
    }

    // The same programs as earlier packages laid them out: version 0.9, no
    // configuration file, its postinst copying the login start into /etc as
    // nobody's file.
    QString earlierLayout()
    {
        const QString work = dir.filePath(QStringLiteral("earlier"));
        QDir().mkpath(work);
        const QString script = QStringLiteral(
            "set -e; cd \"$1\"; dpkg-deb -R \"$2\" tree;"
            "mkdir -p tree/usr/share/quillmere;"
            "mv tree/etc/xdg/autostart/quillmere.desktop tree/usr/share/quillmere/autostart.desktop;"
            "rm -f tree/DEBIAN/conffiles tree/DEBIAN/md5sums;"
            "sed -i 's/^Version: .*/Version: 0.9/' tree/DEBIAN/control;"
            "printf '%s\\n' '#!/bin/sh' 'set -e' '[ \"$1\" = configure ] || exit 0'"
            " 'mkdir -p \"$DPKG_ROOT/etc/xdg/autostart\"'"
            " 'cp \"$DPKG_ROOT/usr/share/quillmere/autostart.desktop\" \"$DPKG_ROOT/etc/xdg/autostart/quillmere.desktop\"'"
            " > tree/DEBIAN/postinst;"
            "dpkg-deb --root-owner-group -Zgzip -z1 -b tree earlier.deb >/dev/null");
        const Ran r = run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), work, deb}, 240000);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        return r.code == 0 ? work + QStringLiteral("/earlier.deb") : QString();
    }
    QString entry() const { return root + QStringLiteral("/etc/xdg/autostart/quillmere.desktop"); }
    QByteArray entryText() const
    {
        QFile f(entry());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The files dpkg and the scripts leave beside the entry.
    QStringList besideTheEntry() const
    {
        QStringList beside = QDir(QFileInfo(entry()).path()).entryList({QStringLiteral("*quillmere*")}, QDir::Files | QDir::Hidden);
        beside.removeAll(QFileInfo(entry()).fileName());
        return beside;
    }

    QTemporaryDir dir;
    QString root, tools;
    platform::LinuxProcesses procs;
};

} // namespace

TEST_F(PackageOnARoot, ProgramsRunOnThroughReinstallAndUpgradeEndOnRemovalAndPurgeLeavesNothing)
{
    const QStringList before = tree();
    const QString higher = higherVersion();
    ASSERT_FALSE(higher.isEmpty());

    // Installed: the login start in place, uinput loaded now.
    modprobe("exit 0");
    Ran r = dpkg({QStringLiteral("--install"), deb});
    ASSERT_EQ(r.code, 0) << r.out.constData();
    EXPECT_TRUE(r.out.contains("quillmere: the uinput module is loaded now")) << r.out.constData();
    QFile autostart(root + QStringLiteral("/etc/xdg/autostart/quillmere.desktop"));
    ASSERT_TRUE(autostart.open(QIODevice::ReadOnly));
    const QByteArray loginLine = "Exec=\"" + kRoot.toUtf8() + "/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere\" /mini";
    EXPECT_TRUE(autostart.readAll().split('\n').contains(loginLine));
    autostart.close();
    EXPECT_TRUE(startsAtLogin(root, autostart.fileName()));

    // A user's session on it: the login start, which brings the agent and
    // the driver.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("hid")));
    QProcess session;
    session.setProcessEnvironment(userEnvironment(home.path(), home.filePath(QStringLiteral("hid"))));
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session.setStandardOutputFile(QProcess::nullDevice());
    session.start(root + kRoot + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
                  {QStringLiteral("/mini")});
    // The agent before the driver: it starts a driver ended before it again.
    const QStringList names{QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver"), QStringLiteral("Quillmere")};
    struct EndAll {
        std::function<void()> f;
        ~EndAll() { f(); }
    } endAll{[&] {
        for (const QString &name : names) {
            while (const qint64 pid = pidOf(name)) {
                procs.end(pid, true);
                test::spinUntil([&] { return pidOf(name) != pid; }, 3000);
            }
        }
        session.waitForFinished(3000);
    }};
    ASSERT_TRUE(test::spinUntil([&] { return pidOf(QStringLiteral("QuillmereAgent")) && pidOf(QStringLiteral("QuillmereDriver")); }, 60000))
        << "the login start did not bring the agent and the driver";
    QList<qint64> running;
    for (const QString &name : names)
        running << pidOf(name);
    ASSERT_FALSE(running.contains(0));

    // Reinstalled and upgraded under the running programs: they run on, and
    // the user is told how the new version takes over. What is said of uinput
    // is what is true of the kernel.
    // What runs is named apart from what was installed: a reinstall names
    // the same version twice, an upgrade the new one as installed.
    const struct
    {
        const char *what;
        QString package;
        QByteArray modprobe, says, installed;
    } steps[] = {
        {"reinstall, no uinput in this kernel", deb,
         "echo 'modprobe: FATAL: Module uinput not found in directory /lib/modules/6.1.0' >&2; exit 1",
         "has no uinput module: the pen moves the pointer through the X server", "1.0.0"},
        {"upgrade, uinput refused now", higher, "echo 'modprobe: ERROR: could not insert uinput: Operation not permitted' >&2; exit 1",
         "could not be loaded now (modprobe: ERROR: could not insert uinput: Operation not permitted); it is loaded at the next boot",
         "1.0.0+1"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        modprobe(step.modprobe);
        r = dpkg({QStringLiteral("--install"), step.package});
        ASSERT_EQ(r.code, 0) << r.out.constData();
        EXPECT_TRUE(r.out.contains(step.says)) << r.out.constData();
        EXPECT_TRUE(r.out.contains("quillmere: version " + step.installed
                                   + " is installed; the Quillmere programs that run now stay at the version they "
                                     "started from (1.0.0 or earlier) until you log out and log in again"))
            << r.out.constData();
        EXPECT_FALSE(r.out.contains("ended")) << r.out.constData();
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(pidOf(names[i]), running[i]) << names[i].toStdString();
        EXPECT_TRUE(QFile::exists(autostart.fileName()));
    }
    EXPECT_FALSE(r.out.contains("after the next boot"));

    // Removed: the programs end at once, and nothing of the package starts
    // at the next login or boot. The login start stays, as a configuration
    // file does, and starts nothing.
    r = dpkg({QStringLiteral("--remove"), QStringLiteral("quillmere")});
    ASSERT_EQ(r.code, 0) << r.out.constData();
    EXPECT_TRUE(r.out.contains("quillmere: ended 3 running Quillmere program(s) before removing them")) << r.out.constData();
    for (const QString &name : names)
        EXPECT_TRUE(test::spinUntil([&] { return pidOf(name) == 0; }, 10000)) << name.toStdString();
    QStringList starters;
    for (const QString &entry : tree()) {
        if ((entry.contains(QLatin1String("quillmere")) && entry.endsWith(QLatin1String(".desktop"))
             && startsAtLogin(root, root + entry))
            || entry.contains(QLatin1String("modules-load.d/")) || entry.contains(QLatin1String("udev/rules.d/")))
            starters << entry;
    }
    EXPECT_TRUE(starters.isEmpty()) << starters.join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(autostart.fileName()));

    // Purged: the root as it was, and not a warning.
    r = dpkg({QStringLiteral("--purge"), QStringLiteral("quillmere")});
    ASSERT_EQ(r.code, 0) << r.out.constData();
    EXPECT_FALSE(r.out.toLower().contains("warning")) << r.out.constData();
    EXPECT_EQ(tree(), before);
}

// A user's session on the installed package, whose driver crashes; the
// package is removed a moment later, at delays spread over the two seconds
// in which the agent starts a crashed driver again. The look at the
// processes takes as long as it may on a loaded machine (a find that pauses
// after its answer), so the agent's new driver comes between a look and the
// ends in some of the tries. Each try leaves no program running from the
// root: the last one goes through dpkg, the others run the installed prerm
// as dpkg runs it, so that the programs are there for the next try.
TEST_F(PackageOnARoot, ARemovalRightAfterADriverCrashLeavesNoProgramRunning)
{
    ASSERT_NO_FATAL_FAILURE(installWithASlowLook());

    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("hid")));
    QProcessEnvironment user = userEnvironment(home.path(), home.filePath(QStringLiteral("hid")));
    // The agent says in a trace line when it has seen the driver serve.
    user.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillmere.agent.debug=true"));

    for (int i = 0; i < 20; ++i) {
        const int delayMs = i * 100;
        const bool throughDpkg = i == 19;
        SCOPED_TRACE(QStringLiteral("removed %1 ms after the crash%2").arg(delayMs)
                         .arg(throughDpkg ? QStringLiteral(", by dpkg") : QString()).toStdString());
        QProcess session;
        session.setProcessEnvironment(user);
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(root + kRoot + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
                      {QStringLiteral("/mini")});
        QByteArray said;
        qint64 driver = 0;
        ASSERT_TRUE(test::spinUntil([&] {
            said += session.readAll();
            driver = pidOf(QStringLiteral("QuillmereDriver"));
            return driver && said.contains("the driver serves (pid " + QByteArray::number(driver) + ")");
        }, 60000)) << said.constData();

        ::kill(pid_t(driver), SIGSEGV);
        test::spinFor(delayMs);
        const Ran removed = remove(throughDpkg);
        EXPECT_EQ(removed.code, 0) << removed.out.constData();
        EXPECT_EQ(removed.out.count("quillmere: ended "), 1) << removed.out.constData();
        // What was ended goes at once; what was missed runs on.
        EXPECT_TRUE(test::spinUntil([&] { return fromTheRoot().isEmpty(); }, 10000))
            << fromTheRoot().join(QLatin1Char('\n')).toStdString() << "\n" << removed.out.constData();
        for (const QString &left : fromTheRoot())
            ::kill(pid_t(left.section(QLatin1Char(' '), 0, 0).toLongLong()), SIGKILL);
        session.waitForFinished(5000);
    }
}

// A user's session on the installed package posting through the X server's
// way (no uinput), a tablet key holding Ctrl and "-" down, and the package
// removed: the programs asked to end let go of it, so nothing stays held in
// the X server (its own XTest devices say so), and no program of the root
// runs afterwards. Half the tries remove it 0 to 1.8 s after the driver
// crashed, while the agent starts a driver again (whose tablet then holds
// the key again), with a look at the processes as slow as on a loaded
// machine. The last try goes through dpkg, the others run the installed
// prerm as dpkg runs it. What the user holds on the server's own keyboard
// stays down.
TEST_F(PackageOnARoot, ARemovalWithATabletKeyHeldLeavesNothingHeldAndNoProgramRunning)
{
    test::Xvfb x(1280, 800);
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(test::pressOnXDevice(test::kXvfbKeyboard, "a", true));
    ASSERT_NO_FATAL_FAILURE(installWithASlowLook());

    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QTemporaryDir home;
    const QString hid = home.filePath(QStringLiteral("hid"));
    QDir().mkpath(hid);
    QProcessEnvironment user = userEnvironment(home.path(), hid);
    user.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x.display()));
    user.insert(QStringLiteral("QUILLMERE_UINPUT"), home.filePath(QStringLiteral("no-uinput")));
    platform::VirtualHidDevice tablet(test::sampleDevice("5201"));
    ASSERT_TRUE(tablet.plugIn(hid, QStringLiteral("tablet")));
    // Key 3 zooms out: Command (Ctrl here) and "-". The tablet says it is
    // held again and again, so that a driver started again hears it too.
    const QByteArray key3 = test::tabletKeysReport(0x04);
    QTimer holding;
    QObject::connect(&holding, &QTimer::timeout, [&] { tablet.sendInputReport(key3); });
    const auto keyHeld = [] {
        const QStringList held = test::heldOnXDevice(test::kXTestKeyboard);
        return held.contains(QStringLiteral("key Control_L")) && held.contains(QStringLiteral("key minus"));
    };

    const QString config = home.filePath(QStringLiteral(".Quillmere/config.xml"));
    for (int i = 0; i < 20; ++i) {
        const bool crash = i % 2 == 1;
        const int delayMs = (i / 2) * 200;
        const bool throughDpkg = i == 19;
        SCOPED_TRACE(QStringLiteral("try %1: %2%3")
                         .arg(i)
                         .arg(crash ? QStringLiteral("removed %1 ms after the driver crashed").arg(delayMs)
                                    : QStringLiteral("removed with the driver running"))
                         .arg(throughDpkg ? QStringLiteral(", by dpkg") : QString())
                         .toStdString());
        const QString events = home.filePath(QStringLiteral("events-%1.jsonl").arg(i));
        user.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), events);
        // The agent makes the tablet's settings anew once it holds the
        // tablet; its reports are acted on from then on.
        QFile::remove(config);
        QProcess session;
        session.setProcessEnvironment(user);
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(root + kRoot + QStringLiteral("/Applications/Quillmere/Quillmere.app/Contents/MacOS/Quillmere"),
                      {QStringLiteral("/mini")});
        QByteArray said;
        ASSERT_TRUE(test::spinUntil([&] {
            said += session.readAll();
            QFile file(config);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("M5c1028bd5201");
        }, 90000)) << said.constData();
        tablet.sendInputReport(key3);
        holding.start(250);
        ASSERT_TRUE(test::spinUntil([&] {
            said += session.readAll();
            return keyHeld();
        }, 60000)) << "held: " << qPrintable(test::heldOnXTestDevices().join(QLatin1Char(' '))) << "\n" << said.constData();
        if (crash) {
            const qint64 driver = pidOf(QStringLiteral("QuillmereDriver"));
            ASSERT_NE(driver, 0);
            ::kill(pid_t(driver), SIGSEGV);
            test::spinFor(delayMs);
        }
        holding.stop();

        const Ran removed = remove(throughDpkg);
        EXPECT_EQ(removed.code, 0) << removed.out.constData();
        EXPECT_TRUE(test::spinUntil([&] { return test::heldOnXTestDevices().isEmpty(); }, 30000))
            << "still held: " << qPrintable(test::heldOnXTestDevices().join(QLatin1Char(' '))) << "\n"
            << removed.out.constData() << "\nkeys posted: " << qPrintable(test::playedText({events}));
        EXPECT_TRUE(test::heldInEventLogs({events}).isEmpty())
            << "still held: " << qPrintable(test::heldInEventLogs({events}).join(QLatin1Char(' ')));
        EXPECT_TRUE(test::spinUntil([&] { return fromTheRoot().isEmpty(); }, 10000))
            << fromTheRoot().join(QLatin1Char('\n')).toStdString() << "\n" << removed.out.constData();
        for (const QString &left : fromTheRoot())
            ::kill(pid_t(left.section(QLatin1Char(' '), 0, 0).toLongLong()), SIGKILL);
        session.waitForFinished(5000);
        said += session.readAll();
        EXPECT_EQ(test::heldOnXDevice(test::kXvfbKeyboard), QStringList{QStringLiteral("key a")});
        if (HasFailure()) {
            ADD_FAILURE() << said.constData();
            break;
        }
    }
}

TEST_F(PackageOnARoot, AnAdministratorsLoginStartStaysThroughReinstallUpgradeAndRemovalAndStartsNothingOnceRemoved)
{
    const QString higher = higherVersion();
    ASSERT_FALSE(higher.isEmpty());
    modprobe("exit 0");
    Ran r = dpkg({QStringLiteral("--install"), deb});
    ASSERT_EQ(r.code, 0) << r.out.constData();
    ASSERT_TRUE(startsAtLogin(root, entry()));
    // Switched off for every user, the standard way.
    const QByteArray edited = entryText() + "Hidden=true\n";
    write(entry(), edited);
    ASSERT_FALSE(startsAtLogin(root, entry()));

    const struct
    {
        const char *what;
        QStringList arguments;
    } steps[] = {
        {"reinstall", {QStringLiteral("--install"), deb}},
        {"upgrade", {QStringLiteral("--install"), higher}},
        {"removal", {QStringLiteral("--remove"), QStringLiteral("quillmere")}},
        {"install after the removal", {QStringLiteral("--install"), deb}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        r = dpkg(step.arguments);
        ASSERT_EQ(r.code, 0) << r.out.constData();
        EXPECT_EQ(entryText(), edited);
        EXPECT_TRUE(besideTheEntry().isEmpty()) << besideTheEntry().join(' ').toStdString();
        EXPECT_FALSE(startsAtLogin(root, entry()));
    }

    // Purged: the entry goes with the rest.
    r = dpkg({QStringLiteral("--purge"), QStringLiteral("quillmere")});
    ASSERT_EQ(r.code, 0) << r.out.constData();
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_TRUE(besideTheEntry().isEmpty()) << besideTheEntry().join(' ').toStdString();
}

TEST_F(PackageOnARoot, TheLoginStartAnEarlierPackageCopiedBecomesThePackagesWithAnAdministratorsChangeKept)
{
    const QString earlier = earlierLayout();
    ASSERT_FALSE(earlier.isEmpty());
    modprobe("exit 0");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed by an administrator" : "as the earlier package copied it");
        Ran r = dpkg({QStringLiteral("--install"), earlier});
        ASSERT_EQ(r.code, 0) << r.out.constData();
        ASSERT_TRUE(QFile::exists(entry()));
        if (changed)
            write(entry(), entryText() + "Hidden=true\n");
        const QByteArray before = entryText();

        // No question asked (dpkg has no terminal here), and the entry is the
        // package's configuration file from now on.
        r = dpkg({QStringLiteral("--install"), deb});
        ASSERT_EQ(r.code, 0) << r.out.constData();
        EXPECT_EQ(entryText(), before);
        EXPECT_EQ(startsAtLogin(root, entry()), !changed);
        EXPECT_TRUE(besideTheEntry().isEmpty()) << besideTheEntry().join(' ').toStdString();
        const Ran conffiles = run(QStringLiteral("dpkg-query"),
                                  {QStringLiteral("--admindir=") + root + QStringLiteral("/var/lib/dpkg"), QStringLiteral("-W"),
                                   QStringLiteral("-f=${Conffiles}"), QStringLiteral("quillmere")});
        EXPECT_TRUE(conffiles.out.contains(" /etc/xdg/autostart/quillmere.desktop ")) << conffiles.out.constData();
        r = dpkg({QStringLiteral("--purge"), QStringLiteral("quillmere")});
        ASSERT_EQ(r.code, 0) << r.out.constData();
        EXPECT_FALSE(QFile::exists(entry()));
    }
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
