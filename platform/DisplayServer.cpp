#include "platform/DisplayServer.h"

#include "platform/LogCategories.h"
#include "platform/ProgramEnd.h"
#include "platform/X11Errors.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>

namespace quill::platform {

QByteArray qtPlatformToChoose(const QByteArray &display, const QByteArray &chosen, const QByteArrayList &arguments)
{
    if (display.isEmpty() || !chosen.isEmpty())
        return QByteArray();
    // Qt takes its platform from "-platform" or "--platform" anywhere after
    // the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            return QByteArray();
    }
    return QByteArrayLiteral("xcb");
}

ApplicationArguments::ApplicationArguments(int argc, char **argv) : m_count(argc), m_values(argv, argv + argc)
{
    QByteArrayList given;
    for (int i = 0; i < argc; ++i)
        given << QByteArray(argv[i]);
    const QByteArray display = qgetenv("DISPLAY");
    if (!qtPlatformToChoose(display, qgetenv("QT_QPA_PLATFORM"), given).isEmpty()) {
        qCDebug(lcPlatform, "Qt's X11 platform is taken: the X server %s is there", display.constData());
        static char option[] = "-platform";
        static char xcb[] = "xcb";
        m_values.push_back(option);
        m_values.push_back(xcb);
        m_count += 2;
    }
    // As main's: the array ends with a null.
    m_values.push_back(nullptr);
}

namespace {

QtMessageHandler g_previousMessageHandler = nullptr;

// Qt's own connection to its display server does not go through Xlib: when
// it breaks, Qt says so in a warning and ends the program itself next (exit()
// for X11, _exit() for Wayland), which this end comes before.
void endOnQtsLostConnection(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    if (type != QtWarningMsg)
        return;
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        endForTheLostX11Server();
    // "... broke" when the compositor went, "... experienced a fatal error"
    // when it cut the program off.
    if (message.startsWith(QLatin1String("The Wayland connection "))) {
        char why[160];
        std::snprintf(why, sizeof why, "its connection to the Wayland compositor %s was lost",
                      qUtf8Printable(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"))));
        endAtOnce(1, why);
    }
}

// The message handler goes in once per process: one put back on top later
// would stand in front of a handler that passes its lines on to it, and each
// would hand every line to the other.
void noteQtsLostConnection()
{
    static const bool installed = [] {
        g_previousMessageHandler = qInstallMessageHandler(endOnQtsLostConnection);
        return true;
    }();
    (void)installed;
}

} // namespace

void endWhenTheDisplayServerGoes()
{
    // At once: Qt meets a lost server while it makes the application object
    // too (a busy machine takes seconds over it), and ends the program there.
    noteQtsLostConnection();
    // Xlib's handler goes in front of Qt's, which Qt sets while it makes the
    // application object: right after.
    qAddPreRoutine(endWhenAnX11ConnectionIsLost);
}

} // namespace quill::platform
