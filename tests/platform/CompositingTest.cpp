// Whether a compositing manager runs: the owner of _NET_WM_CM_S<screen> on a
// real X server, taken and given up by this test.

#include "platform/Compositing.h"
#include "support/Xvfb.h"

#include <QThread>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

using namespace quill;

TEST(Compositing, FollowsTheOwnerOfTheScreensSelection)
{
    test::Xvfb server(640, 480);
    if (!server.start())
        GTEST_SKIP() << "Xvfb is not installed";
    // The test's own connection first: the answers below mean something only
    // once the server takes connections.
    Display *dpy = nullptr;
    for (int i = 0; i < 50 && !dpy; ++i) {
        dpy = XOpenDisplay(server.display().constData());
        if (!dpy)
            QThread::msleep(100);
    }
    ASSERT_NE(dpy, nullptr) << server.display().constData();
    EXPECT_FALSE(platform::x11CompositingManagerRunning());
    EXPECT_FALSE(platform::x11WindowManagerRunning());

    const Window owner = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom cm = XInternAtom(dpy, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(dpy, cm, owner, CurrentTime);
    XSync(dpy, False);
    EXPECT_TRUE(platform::x11CompositingManagerRunning());
    EXPECT_FALSE(platform::x11WindowManagerRunning());

    // A compositing manager that quits gives the selection up with its window.
    XDestroyWindow(dpy, owner);
    XSync(dpy, False);
    EXPECT_FALSE(platform::x11CompositingManagerRunning());
    XCloseDisplay(dpy);
}

TEST(Compositing, TheDoubleAnswersWhileItLives)
{
    {
        platform::TestCompositing none(false);
        EXPECT_FALSE(platform::compositingManagerRunning());
        none.setRunning(true);
        EXPECT_TRUE(platform::compositingManagerRunning());
    }
    // Offscreen, as the tests run, windows keep their transparency.
    EXPECT_TRUE(platform::compositingManagerRunning());
}
