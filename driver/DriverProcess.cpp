#include "driver/DriverProcess.h"

#include "driver/CTablet.h"
#include "driver/CommandChannel.h"
#include "driver/DriverNames.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <QDebug>

namespace quill::driver {

namespace {
constexpr uint32_t kQuitClass = fourCC("aevt");
constexpr uint32_t kQuitId = fourCC("quit");
bool g_handlersInstalled = false;
} // namespace

int driverProcessCount()
{
    return platform::processes().countByName(QLatin1String(kDriverName));
}

bool stAEStart()
{
    platform::AppleEventServer &server = platform::appleEventServer();
    if (!server.start()) {
        qWarning("No Apple-Event server: the driver runs without its commands");
        return false;
    }
    server.handlers().install(kCommandClass, kCommandId, stAEHandler_DeviceControl);
    server.handlers().install(kQuitClass, kQuitId, stAEHandler_QuitApplication);
    g_handlersInstalled = true;
    return true;
}

void stAEStop()
{
    platform::AppleEventServer &server = platform::appleEventServer();
    if (g_handlersInstalled) {
        server.handlers().remove(kCommandClass, kCommandId);
        server.handlers().remove(kQuitClass, kQuitId);
        g_handlersInstalled = false;
    }
    server.stop();
}

int stAEHandler_QuitApplication(const platform::AppleEvent &, platform::AEParams &)
{
    ForceQuit();
    return platform::noErr;
}

void ForceQuit()
{
    qCDebug(lcDriver, "QuillmereDriver quits");
    platform::setEndingReason("asked to quit by a command");
    // Said before the bus name goes (on the same connection, so it arrives
    // first): the agent that keeps the driver running lets this one go.
    platform::notificationCenter().post(QLatin1String(kDriverQuits), QLatin1String(kDriverName),
                                        {{QStringLiteral("ProcessID"),
                                          QString::number(QCoreApplication::applicationPid())}});
    CTablet::Close();
    stAEStop();
    // The run loop stops once the reply of the event that asked for this is
    // on its way.
    platform::runOnMainThread(0, [] {
        platform::appleEventServer().flush();
        QCoreApplication::exit(0);
    });
}

} // namespace quill::driver
