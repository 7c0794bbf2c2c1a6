#include "platform/SystemLog.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <syslog.h>

namespace quill::platform {

namespace {

QtMessageHandler g_previous = nullptr;

void logToBoth(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Syslog names the program itself.
    const QByteArray text = message.toLocal8Bit();
    int priority = LOG_INFO;
    switch (type) {
    case QtDebugMsg: priority = LOG_DEBUG; break;
    case QtInfoMsg: priority = LOG_INFO; break;
    case QtWarningMsg: priority = LOG_WARNING; break;
    case QtCriticalMsg: priority = LOG_ERR; break;
    case QtFatalMsg: priority = LOG_CRIT; break;
    }
    syslog(priority, "%s", text.constData());
    // Standard error gets the line through the handler that stood before,
    // which ends the program when Qt says its connection to the X server or
    // the Wayland compositor broke (platform/DisplayServer.cpp); last, as that
    // end does not come back.
    if (g_previous) {
        g_previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

} // namespace

void installSystemLog(const char *ident)
{
    openlog(ident, LOG_PID, LOG_USER);
    g_previous = qInstallMessageHandler(logToBoth);
}

} // namespace quill::platform
