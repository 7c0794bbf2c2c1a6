#include "platform/X11Errors.h"

#include "platform/ProgramEnd.h"

#include <QtGlobal>

#include <cstdio>

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/LogCategories.h"

#include <QDebug>

#include <atomic>

#include <X11/Xlib.h>
// For XESetCloseDisplay alone; last, for its macros.
#include <X11/Xlibint.h>

namespace quill::platform {

namespace {

int logX11Error(Display *dpy, XErrorEvent *error)
{
    char text[128] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof text);
    // A window that closed between two of our requests (the front window
    // followed as it goes, a dialog that shut) is the race no client can
    // rule out, and nothing to warn anyone about.
    if (error->error_code == BadWindow) {
        qCDebug(lcPlatform, "X11: %s (request %d.%d, resource 0x%lx): the window is gone", text,
                error->request_code, error->minor_code, error->resourceid);
        return 0;
    }
    qWarning("X11: %s (request %d.%d, resource 0x%lx)", text, error->request_code, error->minor_code,
             error->resourceid);
    return 0;
}

std::atomic<bool> g_serverLost{false};

// The connections opened here, until they close: theirs is the exit handler
// that lets a thread go on once the server is lost. A connection beyond
// these places ends the program from where it is, as any other.
constexpr int kRememberedConnections = 64;
std::atomic<Display *> g_connections[kRememberedConnections];

void remember(Display *dpy)
{
    for (std::atomic<Display *> &slot : g_connections) {
        Display *none = nullptr;
        if (slot.compare_exchange_strong(none, dpy))
            return;
    }
}

int forget(Display *dpy, XExtCodes *)
{
    for (std::atomic<Display *> &slot : g_connections) {
        Display *closing = dpy;
        if (slot.compare_exchange_strong(closing, nullptr))
            break;
    }
    return 0;
}

bool remembered(Display *dpy)
{
    for (const std::atomic<Display *> &slot : g_connections) {
        if (slot.load() == dpy)
            return true;
    }
    return false;
}

// Xlib ends the program once a connection is lost, whatever the handler
// does, unless the connection's exit handler returns. The program ends here
// itself once its last work is done (which posts nothing more to the lost
// server): the exit() Xlib makes would run the destructors of static
// objects, whose connections, closed again, call this once more inside the
// exit. A thread other than the main one that finds one of our connections
// lost goes on out of its call, which fails: it may hold a lock the last
// work needs (the front application asked for while a key is played).
int endOnLostServer(Display *dpy)
{
    g_serverLost = true;
    char why[160];
    std::snprintf(why, sizeof why, "its connection to the X server %s was lost", DisplayString(dpy));
    if (!remembered(dpy))
        endAtOnce(1, why);
    askMainThreadToEndAtOnce(1, why);
    return 0;
}

// Reached only on a thread that goes on (see endOnLostServer). Xlib keeps the
// connection locked for the thread it expected to end the program: let go,
// so that a call on the dead connection from another thread fails at once
// instead of waiting for ever.
void goOnWithoutTheServer(Display *dpy, void *)
{
    XUnlockDisplay(dpy);
}

} // namespace

void endWhenAnX11ConnectionIsLost()
{
    XSetIOErrorHandler(endOnLostServer);
}

void endForTheLostX11Server()
{
    g_serverLost = true;
    char why[160];
    std::snprintf(why, sizeof why, "its connection to the X server %s was lost",
                  qEnvironmentVariable("DISPLAY").toLocal8Bit().constData());
    endAtOnce(1, why);
}

bool x11ServerLost()
{
    return g_serverLost.load();
}

Display *openX11Display()
{
    XSetErrorHandler(logX11Error);
    endWhenAnX11ConnectionIsLost();
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return nullptr;
    XSetIOErrorExitHandler(dpy, goOnWithoutTheServer, nullptr);
    // Forgotten as it closes, before its memory can be another's.
    if (XExtCodes *codes = XAddExtension(dpy))
        XESetCloseDisplay(dpy, codes->extension, forget);
    remember(dpy);
    return dpy;
}

} // namespace quill::platform

#else

namespace quill::platform {

bool x11ServerLost()
{
    return false;
}

void endWhenAnX11ConnectionIsLost()
{
}

void endForTheLostX11Server()
{
    endAtOnce(1, "its connection to the X server was lost");
}

} // namespace quill::platform

#endif
