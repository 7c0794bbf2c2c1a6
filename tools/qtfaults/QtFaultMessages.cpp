#include "tools/qtfaults/QtFaultMessages.h"

#include <QMutex>
#include <QStringList>

namespace quill::qtfaults {

namespace {

// "Could not parse application stylesheet", "Could not parse stylesheet of
// object ...", "QObject::connect: No such signal ..." / "... No such slot ...",
// "QMetaObject::connectSlotsByName: No matching signal for on_...".
const char *const kFaultMarks[] = {
    "Could not parse",
    "QObject::connect: No such signal",
    "QObject::connect: No such slot",
    "No matching signal for",
};

// Signals whose names read like slots bound by name ("on_<object>_<signal>"),
// so that the binding looks for an object of the form that is not there.
// Their names are the ones their receivers know them by.
const char *const kUnmatchedFormSlots[] = {
    // The change-pairing dialog's two answers to the pairing dialog.
    "on_remove_device()",
    "on_replace_device()",
};

struct Watch
{
    QMutex mutex;
    std::function<void(const QString &)> onFault;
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
    QtMessageHandler previous;
    {
        QMutexLocker lock(&w.mutex);
        onFault = w.onFault;
        previous = w.previous;
    }
    // Qt hands back its default handler when no other was installed.
    if (previous)
        previous(type, context, message);
    if (onFault && isFaultMessage(message))
        onFault(message);
}

} // namespace

bool isFaultMessage(const QString &message)
{
    bool fault = false;
    for (const char *mark : kFaultMarks)
        fault = fault || message.contains(QLatin1String(mark));
    if (!fault)
        return false;
    for (const char *name : kUnmatchedFormSlots) {
        if (message.contains(QLatin1String(name)))
            return false;
    }
    return true;
}

void watchForFaults(std::function<void(const QString &)> onFault)
{
    Watch &w = watch();
    QMutexLocker lock(&w.mutex);
    w.onFault = std::move(onFault);
    if (!w.installed) {
        w.installed = true;
        w.previous = qInstallMessageHandler(handle);
    }
}

} // namespace quill::qtfaults
