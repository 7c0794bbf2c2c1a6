/*
 * Answers whether a manager runs by asking the X server who owns a per-screen selection. A living
 * TestCompositing overrides that for compositingManagerRunning() alone; the two x11 functions
 * still ask the server. Built without the X11 libraries, they answer false.
 */
#include "platform/Compositing.h"

#include "platform/X11Errors.h"

#include <QByteArray>
#include <QGuiApplication>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#endif

namespace quill::platform {

namespace {

TestCompositing *g_double = nullptr;

// Whether the selection "<prefix><default screen>" has an owner.
bool screenSelectionOwned(const char *prefix)
{
#ifdef QUILLMERE_HAVE_X11LIBS
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    ::Display *dpy = openX11Display();
    if (!dpy)
        return false;
    // Prefix WM_S on screen 0 gives the selection WM_S0.
    const QByteArray name = QByteArray(prefix) + QByteArray::number(DefaultScreen(dpy));
    const Atom selection = XInternAtom(dpy, name.constData(), False);
    const bool owned = XGetSelectionOwner(dpy, selection) != None;
    XCloseDisplay(dpy);
    return owned;
#else
    Q_UNUSED(prefix);
    return false;
#endif
}

} // namespace

bool x11CompositingManagerRunning()
{
    return screenSelectionOwned("_NET_WM_CM_S");
}

bool x11WindowManagerRunning()
{
    return screenSelectionOwned("WM_S");
}

bool compositingManagerRunning()
{
    if (g_double)
        return g_double->m_running;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return x11CompositingManagerRunning();
    return true;
}

TestCompositing::TestCompositing(bool running) : m_running(running)
{
    g_double = this;
}

TestCompositing::~TestCompositing()
{
    // A double made later may have taken the pointer; ending this one must leave that in force.
    if (g_double == this)
        g_double = nullptr;
}

} // namespace quill::platform
