#include "platform/Workspace.h"

#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QFileInfo>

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

TEST_F(X11Workspace, TheFrontApplicationIsTheActiveWindowsProcess)
{
    LinuxWorkspace workspace;
    // No active window announced: unknown.
    EXPECT_EQ(workspace.frontApplicationName(), QString());

    announceOurWindowActive();
    EXPECT_EQ(workspace.frontApplicationName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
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
