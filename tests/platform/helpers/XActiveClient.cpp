// A second X client for the workspace tests: makes a window, names it the
// active one on the root (as a window manager would) and says "ready"; with
// an argument, also sets that number as the window's _NET_WM_PID (a sandboxed
// application's pid of its own namespace). Ends when its input closes.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const Window root = DefaultRootWindow(dpy);
    const Window window = XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0);
    if (argc > 1) {
        unsigned long pid = std::strtoul(argv[1], nullptr, 10);
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&pid), 1);
    }
    unsigned long active = window;
    XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&active), 1);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != EOF) {
    }
    XCloseDisplay(dpy);
    return 0;
}
