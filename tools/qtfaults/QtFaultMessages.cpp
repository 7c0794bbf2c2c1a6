#include "tools/qtfaults/QtFaultMessages.h"

#include <QByteArray>
#include <QMutex>
#include <QStringList>

namespace quill::qtfaults {

namespace {

// "Could not parse application stylesheet", "Could not parse stylesheet of
// object ...", "QObject::connect: No such signal ..." / "... No such slot ...",
// "QObject::connect: Cannot connect (nullptr)::...", "QObject::connect(QPushButton,
// Unknown): invalid nullptr parameter", "QMetaObject::connectSlotsByName: No
// matching signal for on_..." (also for a method of the object itself whose
// name reads like such a slot).
const char *const kFaultMarks[] = {
    "Could not parse",
    "QObject::connect: No such signal",
    "QObject::connect: No such slot",
    "QObject::connect: Cannot connect",
    "invalid nullptr parameter",
    "No matching signal for",
};

// What the platform plugin says it cannot do, about the platform and not
// the window asking.
const char kPlatformNote[] = "This plugin does not support";

struct Watch
{
    QMutex mutex;
    std::function<void(const QString &)> onFault;
    std::function<void(const QString &)> onQtWarning;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

Watch &watch()
{
    static Watch w;
    return w;
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Watch &w = watch();
    std::function<void(const QString &)> onFault;
    std::function<void(const QString &)> onQtWarning;
    QtMessageHandler previous;
    {
        QMutexLocker lock(&w.mutex);
        onFault = w.onFault;
        onQtWarning = w.onQtWarning;
        previous = w.previous;
    }
    // Qt hands back its default handler when no other was installed.
    if (previous)
        previous(type, context, message);
    if (onFault && isFaultMessage(message))
        onFault(message);
    if (onQtWarning && isQtWarning(type, context, message))
        onQtWarning(message);
}

void install(Watch &w)
{
    if (!w.installed) {
        w.installed = true;
        w.previous = qInstallMessageHandler(handle);
    }
}

} // namespace

bool isFaultMessage(const QString &message)
{
    for (const char *mark : kFaultMarks) {
        if (message.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

bool isQtWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    // A place in Qt's own headers (an inline function) is Qt's too.
    const bool ours = context.file && !QByteArray(context.file).contains("/qt5/");
    if (ours)
        return false;
    // The platform plugin's own exchanges with the display server (an X
    // error for a window that has just gone) follow the server's timing,
    // not the window being built.
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return false;
    return !message.startsWith(QLatin1String(kPlatformNote));
}

void watchForFaults(std::function<void(const QString &)> onFault)
{
    Watch &w = watch();
    QMutexLocker lock(&w.mutex);
    w.onFault = std::move(onFault);
    install(w);
}

void watchForQtWarnings(std::function<void(const QString &)> onWarning)
{
    Watch &w = watch();
    QMutexLocker lock(&w.mutex);
    w.onQtWarning = std::move(onWarning);
    install(w);
}

} // namespace quill::qtfaults
