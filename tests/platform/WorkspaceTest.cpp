#include "platform/Workspace.h"

#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

#include <gtest/gtest.h>

#include <unistd.h>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace quill::platform;

namespace {

void setCardinal(Display *dpy, Window w, const char *name, Atom type, unsigned long value)
{
    const Atom atom = XInternAtom(dpy, name, False);
    XChangeProperty(dpy, w, atom, type, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&value), 1);
}

} // namespace

// A private X server with one window of ours, announced by nobody yet.
class X11Workspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!xvfb.start())
            GTEST_SKIP() << "no Xvfb here";
        dpy = XOpenDisplay(xvfb.display().constData());
        ASSERT_TRUE(dpy);
        root = DefaultRootWindow(dpy);
        window = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    // The window manager's words: this window is active and belongs to us.
    void announceOurWindowActive()
    {
        setCardinal(dpy, window, "_NET_WM_PID", XA_CARDINAL, static_cast<unsigned long>(getpid()));
        setCardinal(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, window);
        XSync(dpy, False);
    }

    quill::test::Xvfb xvfb{800, 600};
    Display *dpy = nullptr;
    Window root = None;
    Window window = None;
};

TEST(TestWorkspaceEvents, ApplicationEventsReachBothKindsOfObserverOfTheirEventOnly)
{
    TestWorkspace workspace;
    QStringList seen;
    workspace.addObserver(WorkspaceEvent::DidActivateApplication, [&](WorkspaceEvent) { seen << QStringLiteral("plain"); });
    const int hidden = workspace.addApplicationObserver(
        WorkspaceEvent::DidHideApplication, [&](WorkspaceEvent, const QString &path) { seen << QStringLiteral("hid ") + path; });
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { seen << path; });
    workspace.announceApplication(WorkspaceEvent::DidActivateApplication, QStringLiteral("/usr/bin/krita"));
    workspace.announceApplication(WorkspaceEvent::DidHideApplication, QStringLiteral("/usr/bin/gimp"));
    workspace.removeObserver(hidden);
    workspace.announceApplication(WorkspaceEvent::DidHideApplication, QStringLiteral("/usr/bin/gimp"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("plain"), QStringLiteral("/usr/bin/krita"), QStringLiteral("hid /usr/bin/gimp")}));
}

TEST_F(X11Workspace, TheFrontApplicationIsTheActiveWindowsProcess)
{
    LinuxWorkspace workspace;
    // No active window announced: unknown.
    EXPECT_EQ(workspace.frontApplicationName(), QString());

    announceOurWindowActive();
    EXPECT_EQ(workspace.frontApplicationName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST_F(X11Workspace, TheFrontPathPidLaunchedApplicationsAndActivation)
{
    LinuxWorkspace workspace;
    int activations = 0;
    workspace.addObserver(WorkspaceEvent::DidActivateApplication, [&](WorkspaceEvent) { ++activations; });
    QStringList activated;
    workspace.addApplicationObserver(WorkspaceEvent::DidActivateApplication,
                                     [&](WorkspaceEvent, const QString &path) { activated << path; });
    EXPECT_EQ(workspace.frontApplicationPath(), QString());
    EXPECT_TRUE(workspace.launchedApplications().isEmpty());

    announceOurWindowActive();
    unsigned long clients[] = {window, window};
    XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(clients), 2);
    XSync(dpy, False);

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_EQ(workspace.frontApplicationPid(), getpid());
    EXPECT_EQ(workspace.frontApplicationPath(), self);
    const QList<LaunchedApplication> apps = workspace.launchedApplications();
    ASSERT_EQ(apps.size(), 1); // once, however many windows
    EXPECT_EQ(apps[0].path, self);
    EXPECT_EQ(apps[0].name, QFileInfo(self).fileName());

    // Another window's process coming to the front is a switch, however
    // slowly the workspace looks.
    Window other = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    setCardinal(dpy, other, "_NET_WM_PID", XA_CARDINAL, 1);
    for (int i = 0; i < 10 && (activations == 0 || !activated.contains(self)); ++i) {
        setCardinal(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, i % 2 ? window : other);
        XSync(dpy, False);
        QTest::qWait(700);
    }
    EXPECT_GE(activations, 1);
    // The application observers learn which program came to the front.
    EXPECT_TRUE(activated.contains(self)) << activated.join(' ').toStdString();
}

TEST_F(X11Workspace, AnActiveWindowThatIsGoneIsNoFrontApplication)
{
    announceOurWindowActive();
    // The window closes before the window manager names another: asking it
    // for its process is an X error, which must not end the program.
    XDestroyWindow(dpy, window);
    XSync(dpy, False);

    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.frontApplicationName(), QString());
    EXPECT_EQ(workspace.frontApplicationName(), QString());
}
#endif
