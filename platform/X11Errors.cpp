#include "platform/X11Errors.h"

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/LogCategories.h"
#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <QDebug>

#include <atomic>
#include <cstdio>

#include <X11/Xlib.h>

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

// Xlib ends the program once a connection is lost, whatever the handler
// does. The program ends here itself once its last work is done (which
// posts nothing more to the lost server): the exit() Xlib makes would run
// the destructors of static objects, whose connections, closed again, call
// this once more inside the exit.
int endOnLostServer(Display *dpy)
{
    g_serverLost = true;
    char why[160];
    std::snprintf(why, sizeof why, "its connection to the X server %s was lost", DisplayString(dpy));
    endAtOnce(1, why);
}

QtMessageHandler g_previousMessageHandler = nullptr;

// Qt's own X connection does not go through Xlib: when it breaks, Qt says so
// in a warning and calls exit() itself next, which this end comes before.
void noteQtsLostServer(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        g_serverLost = true;
        char why[160];
        std::snprintf(why, sizeof why, "its connection to the X server %s was lost",
                      qEnvironmentVariable("DISPLAY").toLocal8Bit().constData());
        endAtOnce(1, why);
    }
}

// In front of whatever handler stands (Qt's, once its X connection is open).
void sayWhenTheServerIsLost()
{
    XSetIOErrorHandler(endOnLostServer);
}

// As an application object is made. The message handler goes in once per
// process: one put back on top later would stand in front of a handler that
// passes its lines on to it, and each would hand every line to the other.
void noteWhenQtLosesTheServer()
{
    sayWhenTheServerIsLost();
    static const bool installed = [] {
        g_previousMessageHandler = qInstallMessageHandler(noteQtsLostServer);
        return true;
    }();
    (void)installed;
}

} // namespace

bool x11ServerLost()
{
    return g_serverLost.load();
}

void endWhenTheX11ServerGoes()
{
    // Qt opens its own X connection, and sets its handler, while the
    // application object is made; this runs right after.
    qAddPreRoutine(noteWhenQtLosesTheServer);
}

Display *openX11Display()
{
    XSetErrorHandler(logX11Error);
    sayWhenTheServerIsLost();
    return XOpenDisplay(nullptr);
}

} // namespace quill::platform

#else

namespace quill::platform {

bool x11ServerLost()
{
    return false;
}

void endWhenTheX11ServerGoes()
{
}

} // namespace quill::platform

#endif
