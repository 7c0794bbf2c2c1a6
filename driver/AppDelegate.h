#pragma once
// The driver's application delegate: what it registers when the program has
// started, and its handlers of the agent's notifications, of the session's
// return and of the standard 'core' events.

#include "platform/AppleEvents.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"

#include <QObject>

namespace quill::driver {

class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate() {}

    int handleDataForAttribute(const platform::AppleEvent &event, platform::AEParams &reply);
    int handleControlCountOfContext(const platform::AppleEvent &, platform::AEParams &) { return platform::noErr; }
    int handleSetData(const platform::AppleEvent &, platform::AEParams &) { return platform::noErr; }

    void onSessionDidBecomeActive(platform::WorkspaceEvent event);
    void OnTabletDeviceReceivedPacketData(const platform::Notification &notification);
    void OnTeskScreenRotate(const platform::Notification &notification);

    // How long after the session's return the devices are opened again.
    static constexpr int kReopenDelayMs = 1000;

private:
    int m_workspaceObserver = 0;
    int m_mouseObserver = 0;
    int m_rotateObserver = 0;
    bool m_coreHandlers = false;
};

} // namespace quill::driver
