// The installed programs in a Wayland session as a Plasma login gives it:
// KWin, XDG_SESSION_TYPE=wayland, a desktop that is not GNOME, WAYLAND_DISPLAY
// set, and Qt's Wayland platform installed, where Qt on its own makes every
// program a Wayland client. With XWayland there (DISPLAY set) and no platform
// chosen, each windowed program is an X11 client of XWayland, as its
// displays, turns and posted keys expect, and the programs it starts get the
// session's environment as it was. A program the user made a Wayland client
// ends, when the compositor goes, as it ends when its X server goes: one line
// that says so, and its last work done.

#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "platform/VirtualHidDevice.h"
#include "support/EventLogFile.h"
#include "support/Programs.h"
#include "support/RealDesktop.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace quill;
using quill::test::crashLines;
using quill::test::heldInEventLogs;
using quill::test::installBuild;
using quill::test::sampleDevice;
using quill::test::spinUntil;
using quill::test::TempEnvironment;

namespace {

const QStringList kWindowedPrograms = {QStringLiteral("Quillmere"), QStringLiteral("QuillmereAgent"),
                                       QStringLiteral("QuillmereGuide"), QStringLiteral("UninstallQuillmere")};

QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Qt platform process `pid` took, by the plugin it maps: "xcb",
// "wayland", or empty while it has taken none yet.
QString platformOf(qint64 pid)
{
    const QByteArray maps = procFile(pid, "maps");
    if (maps.contains("/platforms/libqxcb.so"))
        return QStringLiteral("xcb");
    if (maps.contains("/platforms/libqwayland"))
        return QStringLiteral("wayland");
    return QString();
}

// Whether process `pid` is a Wayland client connected to its compositor:
// Qt reads the connection on threads of their own once it is up.
bool connectedToTheCompositor(qint64 pid)
{
    for (const QString &task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("WaylandEventThr"))
            return true;
    }
    return false;
}

// The titles of the windows of process `pid` that the X server of DISPLAY
// shows through its window manager (its _NET_CLIENT_LIST): KWin puts each in
// a frame of its own, so none is a child of the root.
QStringList managedWindowsOf(qint64 pid);

// Named as the other tests on the real desktops, which run together.
class RealDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
    }
    void TearDown() override
    {
        // What the programs started (the agent, the driver), by pid; the
        // desktop ends the rest.
        for (const QString &name : kWindowedPrograms + QStringList{QStringLiteral("QuillmereDriver")}) {
            while (const qint64 pid = pidOf(name)) {
                procs.end(pid, true);
                spinUntil([&] { return pidOf(name) != pid; }, 3000);
            }
        }
    }

    // The desktop started, with XWayland where asked; false when it is not
    // installed (the test is skipped) or did not start (the test fails).
    bool startDesktop(bool xwayland)
    {
        desktop = std::make_unique<test::RealDesktop>(test::RealDesktop::Kind::KWin);
        desktop->setXWayland(xwayland);
        const QString gone = test::RealDesktop::missing(test::RealDesktop::Kind::KWin);
        if (!gone.isEmpty()) {
            skipped = gone + QStringLiteral(" not installed: KDE Plasma's session is not tried");
            return false;
        }
        QString why;
        EXPECT_TRUE(desktop->start(&why)) << qPrintable(why);
        if (!why.isEmpty())
            return false;
        EXPECT_TRUE(installBuild(env.root()));
        EXPECT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/.Quillmere/.guide")));
        // The first run is done: the login start brings the agent up.
        EXPECT_TRUE(platform::writePropertyList(env.home() + QStringLiteral("/.Quillmere/.guide/com.quillmere.config_run.plist"),
                                                {{QStringLiteral("guide"), qlonglong(1)}, {QStringLiteral("KeyBoard"), qlonglong(0)}}));
        return !HasFailure();
    }

    // The session's environment for the programs: Qt's platform as `platform`
    // says (empty: none chosen), this test's installation and home, its
    // devices.
    QProcessEnvironment programEnvironment(const QString &platform) const
    {
        QProcessEnvironment e = desktop->environment(false);
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        e.insert(QStringLiteral("HOME"), env.home());
        e.insert(QStringLiteral("QUILLMERE_ROOT"), env.root());
        e.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
        e.remove(QStringLiteral("QUILLMERE_DISPLAYS"));
        return e;
    }

    QString installed(const QString &bundle) const
    {
        const QString name = QFileInfo(bundle).completeBaseName();
        return env.root() + QStringLiteral("/Applications/Quillmere/") + bundle + QStringLiteral("/Contents/MacOS/") + name;
    }

    // The launcher's login start, the guide and the uninstaller as the
    // session starts them; the agent comes through the launcher.
    bool startPrograms(const QProcessEnvironment &e)
    {
        const struct
        {
            const char *bundle;
            QStringList arguments;
        } programs[] = {
            {"Quillmere.app", {QStringLiteral("/mini")}},
            {"Driver/QuillmereGuide.app", {QStringLiteral("/mini")}},
            {"UninstallQuillmere.app", {}},
        };
        for (const auto &p : programs) {
            QProcess *started = desktop->startProgram(installed(QLatin1String(p.bundle)), p.arguments, e);
            if (!started)
                return false;
            outputs.push_back(started);
        }
        return true;
    }

    // The pid of this installation's program of that name; 0 while none runs.
    qint64 pidOf(const QString &name) const
    {
        const QMap<qint64, QString> running = quill::test::programsRunningFrom(env.root());
        for (auto it = running.cbegin(); it != running.cend(); ++it) {
            if (QFileInfo(it.value()).fileName() == name)
                return it.key();
        }
        return 0;
    }

    // What the programs printed so far, standard output and error alike
    // (the agent's and the driver's in their starter's).
    QString said()
    {
        for (QProcess *p : outputs)
            output += p->readAllStandardOutput() + p->readAllStandardError();
        return QString::fromLocal8Bit(output);
    }

    TempEnvironment env;
    platform::LinuxProcesses procs;
    std::unique_ptr<test::RealDesktop> desktop;
    QString hid, skipped;
    std::vector<QProcess *> outputs;
    QByteArray output;
};

} // namespace

// Every windowed program started in the session with no platform chosen
// takes Qt's X11 one and shows its windows on XWayland; the choice is none
// of the agent's (started by the launcher) or the driver's (started by the
// agent): their environment and arguments are the session's.
TEST_F(RealDesktop, KWinWithXWaylandEveryProgramIsAnX11ClientWhereNoPlatformIsChosen)
{
    if (!startDesktop(true)) {
        if (!skipped.isEmpty())
            GTEST_SKIP() << qPrintable(skipped);
        return;
    }
    platform::VirtualHidDevice tablet(sampleDevice("5201")); // the guide shows itself with a device
    ASSERT_TRUE(tablet.plugIn(hid, QStringLiteral("tablet")));
    ASSERT_TRUE(startPrograms(programEnvironment(QString())));

    std::map<QString, qint64> pids;
    const bool up = spinUntil([&] {
        for (const QString &name : kWindowedPrograms + QStringList{QStringLiteral("QuillmereDriver")}) {
            pids[name] = pidOf(name);
            if (!pids[name] || (name != QLatin1String("QuillmereDriver") && platformOf(pids[name]).isEmpty()))
                return false;
        }
        return true;
    }, 120000);
    ASSERT_TRUE(up) << "not every program came up: " << qPrintable(said()) << qPrintable(desktop->log().right(2000));
    for (const QString &name : kWindowedPrograms)
        EXPECT_EQ(platformOf(pids[name]).toStdString(), "xcb") << qPrintable(name);
    // Their windows are XWayland's.
    for (const QString &name : {QStringLiteral("QuillmereGuide"), QStringLiteral("UninstallQuillmere")}) {
        EXPECT_TRUE(spinUntil([&] { return !managedWindowsOf(pids[name]).isEmpty(); }, 60000))
            << qPrintable(name) << " shows no window on " << qPrintable(desktop->x11Display());
    }
    for (const QString &name : {QStringLiteral("QuillmereAgent"), QStringLiteral("QuillmereDriver")}) {
        const QList<QByteArray> environment = procFile(pids[name], "environ").split('\0');
        EXPECT_FALSE(std::any_of(environment.begin(), environment.end(),
                                 [](const QByteArray &v) { return v.startsWith("QT_QPA_PLATFORM="); }))
            << qPrintable(name) << " was given a platform in its environment";
        EXPECT_FALSE(procFile(pids[name], "cmdline").split('\0').contains("-platform"))
            << qPrintable(name) << " was given a platform among its arguments";
    }
    const QStringList crashes = crashLines(said());
    EXPECT_TRUE(crashes.isEmpty()) << qPrintable(crashes.join(QLatin1Char('\n')));
}

// The user chose Wayland: each windowed program is a Wayland client of KWin.
// KWin ends (it crashed): each program ends with one line that says so, the
// agent once it has let go of the key a tablet holds.
TEST_F(RealDesktop, KWinThatEndsEndsEachProgramTheUserMadeAWaylandClientWithItsLastWork)
{
    if (!startDesktop(false)) {
        if (!skipped.isEmpty())
            GTEST_SKIP() << qPrintable(skipped);
        return;
    }
    QProcessEnvironment e = programEnvironment(QStringLiteral("wayland"));
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    e.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), events);
    platform::VirtualHidDevice tablet(sampleDevice("5201"));
    ASSERT_TRUE(tablet.plugIn(hid, QStringLiteral("tablet")));
    QProcess *agent = desktop->startProgram(installed(QStringLiteral("Driver/QuillmereAgent.app")), {QStringLiteral("/mini")}, e);
    ASSERT_NE(agent, nullptr);
    outputs.push_back(agent);
    ASSERT_TRUE(spinUntil([&] {
        QFile config(env.home() + QStringLiteral("/.Quillmere/config.xml"));
        return config.open(QIODevice::ReadOnly) && config.readAll().contains("M5c1028bd5201");
    }, 60000)) << qPrintable(said());
    // Key 3 zooms out: Ctrl and "-" go down and stay.
    const QByteArray key3 = quill::test::tabletKeysReport(0x04);
    ASSERT_TRUE(quill::test::holdKeysUntil(tablet, key3, [&] { return !heldInEventLogs({events}).isEmpty(); }))
        << qPrintable(said());

    ASSERT_TRUE(startPrograms(e));
    std::map<QString, qint64> pids;
    const bool up = spinUntil([&] {
        for (const QString &name : kWindowedPrograms) {
            pids[name] = pidOf(name);
            if (!pids[name] || !connectedToTheCompositor(pids[name]))
                return false;
        }
        return true;
    }, 120000);
    ASSERT_TRUE(up) << "not every program came up on Wayland: " << qPrintable(said());
    for (const QString &name : kWindowedPrograms)
        EXPECT_EQ(platformOf(pids[name]).toStdString(), "wayland") << qPrintable(name);

    ::kill(pid_t(desktop->compositorProcessId()), SIGKILL);
    const bool ended = spinUntil([&] {
        return std::none_of(kWindowedPrograms.begin(), kWindowedPrograms.end(),
                            [&](const QString &name) { return pidOf(name) != 0; });
    }, 60000);
    // What each printed up to its end is all read.
    for (QProcess *p : outputs)
        p->waitForFinished(10000);
    const QString text = said();
    EXPECT_TRUE(ended) << "a program outlived its compositor: " << qPrintable(text);
    const QString why = QStringLiteral("its connection to the Wayland compositor %1 was lost")
                            .arg(e.value(QStringLiteral("WAYLAND_DISPLAY")));
    for (const QString &name : kWindowedPrograms) {
        SCOPED_TRACE(qPrintable(name));
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(name + QStringLiteral(": ends: ")))
                lines << line;
        }
        const std::string expected = (name + QStringLiteral(": ends: ") + why).toStdString();
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected);
    }
    EXPECT_TRUE(heldInEventLogs({events}).isEmpty())
        << "still held: " << qPrintable(heldInEventLogs({events}).join(QLatin1Char(' ')));
    EXPECT_FALSE(text.contains(QLatin1String("its last work was not done")));
    if (HasFailure()) {
        QString ends;
        for (QProcess *p : outputs) {
            ends += QStringLiteral("%1: %2, status %3\n")
                        .arg(QFileInfo(p->program()).fileName(),
                             p->state() != QProcess::NotRunning    ? QStringLiteral("runs")
                             : p->exitStatus() == QProcess::NormalExit ? QStringLiteral("exited")
                                                                       : QStringLiteral("killed"))
                        .arg(p->exitCode());
        }
        ADD_FAILURE() << qPrintable(ends) << "what the programs said:\n" << qPrintable(text);
    }
    const QStringList crashes = crashLines(text);
    EXPECT_TRUE(crashes.isEmpty()) << qPrintable(crashes.join(QLatin1Char('\n')));
}

// Last, so that Xlib's macros (None, Status, Bool) rename nothing above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QStringList managedWindowsOf(qint64 pid)
{
    QStringList found;
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return found;
    const auto property = [dpy](Window window, const char *name, Atom type, long length, unsigned long *items) {
        Atom actual = 0;
        int format = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        *items = 0;
        if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, length, False, type, &actual, &format,
                               items, &after, &data) != Success || format != 32) {
            if (data)
                XFree(data);
            *items = 0;
            return static_cast<unsigned char *>(nullptr);
        }
        return data;
    };
    unsigned long count = 0;
    unsigned char *list = property(DefaultRootWindow(dpy), "_NET_CLIENT_LIST", XA_WINDOW, 4096, &count);
    for (unsigned long i = 0; i < count; ++i) {
        const Window window = reinterpret_cast<unsigned long *>(list)[i];
        unsigned long items = 0;
        unsigned char *owner = property(window, "_NET_WM_PID", XA_CARDINAL, 1, &items);
        if (owner && items == 1 && qint64(*reinterpret_cast<unsigned long *>(owner)) == pid) {
            char *title = nullptr;
            XFetchName(dpy, window, &title);
            found << QString::fromUtf8(title ? title : "");
            if (title)
                XFree(title);
        }
        if (owner)
            XFree(owner);
    }
    if (list)
        XFree(list);
    XCloseDisplay(dpy);
    return found;
}

} // namespace
