#include "platform/X11Errors.h"

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/LogCategories.h"
#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>
#include <cstdlib>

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

XIOErrorHandler g_previousIOHandler = nullptr;

// Xlib ends the program once its connection is lost, whatever the handler
// does (Qt's, when there is one, says so first); the program's last line
// says why.
int endOnLostServer(Display *dpy)
{
    char why[160];
    std::snprintf(why, sizeof why, "its connection to the X server %s was lost", DisplayString(dpy));
    setEndingReason(why);
    runLastWork();
    if (g_previousIOHandler)
        return g_previousIOHandler(dpy);
    std::exit(1);
}

QtMessageHandler g_previousMessageHandler = nullptr;

// Qt's own X connection does not go through Xlib: when it breaks, Qt says so
// in a warning and calls exit() itself.
void noteQtsLostServer(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        char why[160];
        std::snprintf(why, sizeof why, "its connection to the X server %s was lost",
                      qEnvironmentVariable("DISPLAY").toLocal8Bit().constData());
        setEndingReason(why);
        // Qt calls exit() next, on the main thread.
        runLastWork();
    }
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

// In front of whatever handler stands (Qt's, once its X connection is open).
void sayWhenTheServerIsLost()
{
    const XIOErrorHandler previous = XSetIOErrorHandler(endOnLostServer);
    if (previous != endOnLostServer)
        g_previousIOHandler = previous;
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

// Qt opens its own X connection, and sets its handler, while the application
// object is made; this runs right after.
Q_COREAPP_STARTUP_FUNCTION(noteWhenQtLosesTheServer)

Display *openX11Display()
{
    XSetErrorHandler(logX11Error);
    sayWhenTheServerIsLost();
    return XOpenDisplay(nullptr);
}

} // namespace quill::platform

#endif
