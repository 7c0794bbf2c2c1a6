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

TEST(Workspace, UnderX11TheFrontApplicationIsTheActiveWindowsProcess)
{
    quill::test::Xvfb xvfb(800, 600);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    Display *dpy = XOpenDisplay(xvfb.display().constData());
    ASSERT_TRUE(dpy);
    const Window root = DefaultRootWindow(dpy);
    const Window window = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);

    LinuxWorkspace workspace;
    // No active window announced: unknown.
    EXPECT_EQ(workspace.frontApplicationName(), QString());

    setCardinal(dpy, window, "_NET_WM_PID", XA_CARDINAL, static_cast<unsigned long>(getpid()));
    setCardinal(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, window);
    XSync(dpy, False);
    EXPECT_EQ(workspace.frontApplicationName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    XDestroyWindow(dpy, window);
    XCloseDisplay(dpy);
}

TEST(Workspace, AnActiveWindowThatIsGoneIsNoFrontApplication)
{
    quill::test::Xvfb xvfb(800, 600);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    Display *dpy = XOpenDisplay(xvfb.display().constData());
    ASSERT_TRUE(dpy);
    const Window root = DefaultRootWindow(dpy);
    const Window window = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    setCardinal(dpy, window, "_NET_WM_PID", XA_CARDINAL, static_cast<unsigned long>(getpid()));
    setCardinal(dpy, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, window);
    // The window closes before the window manager names another: asking it
    // for its process is an X error, which must not end the program.
    XDestroyWindow(dpy, window);
    XSync(dpy, False);

    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.frontApplicationName(), QString());
    EXPECT_EQ(workspace.frontApplicationName(), QString());
    XCloseDisplay(dpy);
}
#endif
