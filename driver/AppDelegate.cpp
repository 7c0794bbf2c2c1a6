/*
 * Connects the driver to its surroundings: core Apple events, the session's return and two
 * notifications from the agent are all routed here and turned into calls on the devices that
 * CTablet lists. applicationDidFinishLaunching installs the handlers and keeps the observer
 * handles; the destructor undoes exactly what was installed. Notification values arrive as text,
 * so both notification handlers parse everything through readInteger first and touch no device
 * when a value does not parse. Turning the display goes through a hook that setScreenRotationHook
 * must supply beforehand.
 */
#include "driver/AppDelegate.h"

#include "common/DeviceTable.h"
#include "driver/CTablet.h"
#include "driver/CommandChannel.h"
#include "driver/DriverNames.h"
#include "driver/ScreenRotation.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace quill::driver {

using platform::AEParams;
using platform::AppleEvent;
using platform::Notification;

namespace {

constexpr uint32_t kCoreClass = fourCC("core");
constexpr uint32_t kGetData = fourCC("getd");
constexpr uint32_t kCountElements = fourCC("cnte");
constexpr uint32_t kSetData = fourCC("setd");

// Borrowed pointer: nothing here deletes it, so its owner must keep the hook alive or set null
// first. Null means there is no display service.
ScreenRotationHook *g_rotationHook = nullptr;

// A decimal text of a notification as an integer; false when it is not one.
bool readInteger(const Notification &n, const char *key, int *value)
{
    // Surrounding blanks are dropped, so " 90 " gives 90. A missing key yields empty text, which
    // fails like any other non-number and leaves 0 in *value.
    bool ok = false;
    *value = n.userInfo.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    if (!ok)
        qWarning("%s: \"%s\" is not a number", qUtf8Printable(n.name), key);
    return ok;
}

} // namespace

void setScreenRotationHook(ScreenRotationHook *hook)
{
    g_rotationHook = hook;
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // The installed lambdas capture this, so they must go before the object does. A delegate that
    // never finished launching has the flag false and handles of 0, and removes nothing.
    if (m_coreHandlers) {
        platform::AppleEventHandlers &handlers = platform::appleEventServer().handlers();
        handlers.remove(kCoreClass, kGetData);
        handlers.remove(kCoreClass, kCountElements);
        handlers.remove(kCoreClass, kSetData);
    }
    if (m_workspaceObserver)
        platform::workspace().removeObserver(m_workspaceObserver);
    if (m_mouseObserver)
        platform::notificationCenter().removeObserver(m_mouseObserver);
    if (m_rotateObserver)
        platform::notificationCenter().removeObserver(m_rotateObserver);
}

void AppDelegate::applicationDidFinishLaunching()
{
    platform::AppleEventHandlers &handlers = platform::appleEventServer().handlers();
    handlers.install(kCoreClass, kGetData,
                     [this](const AppleEvent &e, AEParams &r) { return handleDataForAttribute(e, r); });
    handlers.install(kCoreClass, kCountElements,
                     [this](const AppleEvent &e, AEParams &r) { return handleControlCountOfContext(e, r); });
    handlers.install(kCoreClass, kSetData, [this](const AppleEvent &e, AEParams &r) { return handleSetData(e, r); });
    m_coreHandlers = true;

    m_workspaceObserver = platform::workspace().addObserver(
        platform::WorkspaceEvent::SessionDidBecomeActive,
        [this](platform::WorkspaceEvent event) { onSessionDidBecomeActive(event); });

    platform::NotificationCenter &center = platform::notificationCenter();
    m_mouseObserver = center.addObserver(QLatin1String(kPostMouseData), QString(),
                                         [this](const Notification &n) { OnTabletDeviceReceivedPacketData(n); });
    m_rotateObserver = center.addObserver(QLatin1String(kScreenRotate), QString(),
                                          [this](const Notification &n) { OnTeskScreenRotate(n); });
}

int AppDelegate::handleDataForAttribute(const AppleEvent &, AEParams &reply)
{
    static const char version[] = {0x4D, 0x43, 0x61, 0x57};
    // The array has no terminating zero, so its length of 4 is passed explicitly.
    reply.insert(QStringLiteral("----"), QByteArray(version, 4));
    return platform::noErr;
}

void AppDelegate::onSessionDidBecomeActive(platform::WorkspaceEvent)
{
    qCDebug(lcDriver, "onSessionDidBecomeActive:%s", "NSWorkspaceSessionDidBecomeActiveNotification");
    platform::runOnMainThread(kReopenDelayMs, [] { CTablet::ReopenDevices(); }, this);
}

void AppDelegate::OnTabletDeviceReceivedPacketData(const Notification &n)
{
    int productId = 0;
    int code = 0;
    int state = 0;
    // The || stops at the first value that fails, so one warning is logged. ProductID has to parse
    // even for the codes that ignore it.
    if (!readInteger(n, "ProductID", &productId) || !readInteger(n, "MouseFlag", &code)
        || !readInteger(n, "MouseState", &state))
        return;
    // Scrolling (5 and 6) belongs to the device it came from; every other
    // function and pen mode to every device.
    for (const auto &device : CTablet::devices()) {
        if ((code != 5 && code != 6) || productId == device->m_ProductID)
            device->SendMacMouseEvent(code, state != 0);
    }
}

void AppDelegate::OnTeskScreenRotate(const Notification &n)
{
    int degrees = 0;
    int check = 0;
    if (!readInteger(n, "ScreenRotate", &degrees) || !readInteger(n, "RotateCheck", &check))
        return;
    // Just the four quarter turns pass: 360 or -90 is refused. Returning here also leaves each
    // device's m_Rotated as it was.
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
        qWarning("Refusing a screen rotation of %d degrees", degrees);
        return;
    }
    if (check != 0 && check != 1) {
        qWarning("Refusing a screen rotation with RotateCheck %d", check);
        return;
    }

    // From here on a failure is only logged. A missing hook, no matching screen or a failed rotate
    // still lets the loop at the end update the devices.
    if (!g_rotationHook) {
        qWarning("No display service: the pen display is not rotated");
    } else {
        const QList<RotatableScreen> screens = g_rotationHook->screens();
        const auto pen = std::find_if(screens.begin(), screens.end(),
                                      [](const RotatableScreen &s) { return isPenDisplayMonitorName(s.name); });
        if (pen == screens.end()) {
            QStringList names;
            for (const RotatableScreen &s : screens)
                names << QLatin1Char('"') + s.name + QLatin1Char('"');
            qWarning("No screen is a pen display's (screens: %s): nothing is turned to %d degrees",
                     qUtf8Printable(names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1String(", "))),
                     degrees);
        } else if (pen->displayNumber <= 99 && !g_rotationHook->rotate(*pen, degrees)) {
            // A pen display with a larger number is one the agent rotates itself.
            qWarning("Could not rotate display %s by %d degrees", qUtf8Printable(pen->uuid), degrees);
        }
    }
    // Set whatever became of the display. For a touch monitor CEventPort adds 180 degrees to the
    // display's rotation while this flag is 1, so pen points follow the turned picture.
    for (const auto &device : CTablet::devices())
        device->m_Rotated = check != 0 ? 1 : 0;
}

} // namespace quill::driver
