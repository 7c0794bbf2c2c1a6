#pragma once
// The door through which the agent's pages, dialogs, device objects and
// executor reach the driver and the system: callers make one on the stack,
// call an operation or two and drop it. Every instance behaves the same;
// the state it keeps is process-wide.

#include "common/DriverRecords.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

namespace quill::devicelink {

class MacDriverHandleClass : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Set-up.
    static void InitMacDriver();
    // The driver's device count (-1 when it did not answer); `complete` as
    // QuillmereDriverSDK::getConnectCount gives it.
    int InitBackstageDriver(bool *complete = nullptr);
    // False when no listed tablet matches; `out` is then untouched.
    bool GetTabletDeviceInfo(tagDeviceAttributes *out, const char *path, const char *key);

    // Commands to the driver; the target is picked by product id (and key).
    // From the main thread the settings (SetConfigFileInformation to
    // sendPenPressureHold) are not waited for; the forwarding switch and the
    // device reports are.
    void SetConfigFileInformation(tagTabletConfig *config, int productId);
    void SetPenPressureData(tagPenNode *pen, int productId);
    void SetChangeBEMode(bool on, int productId);
    void SetChangeScreenArea(tagTabletConfig *config, int productId, int mode);
    void sendNotFoundScreenConfig(tagTabletConfig *config, int productId);
    void SetChangeTabletWorkArea(tagTabletConfig *config, int productId);
    void sendTabletConfig(tagTabletConfig *config, int productId);
    void sendPenPressureHold(bool on, int productId);
    void sendOpenRadioMenu(bool open, int productId);
    void sendScanDongleDevice(const uint8_t report[32], int productId, const char *key);
    void sendOtherHandler(const uint8_t report[32], int productId, const char *key);
    void sendRemoteTabletColor(const uint8_t report[32], int productId, const char *key);
    void sendPenTabletColor(const uint8_t report[32], int productId, const char *key);
    void sendUSBPairDevice(const uint8_t report[32], int productId, const char *key);
    void sendMouseEvent(int flag, bool state, int productId);
    void sendChangeScreenActive(bool active, int productId);
    int sendGetKeyCharToKeyCode(const char *character);

    // Notifications to the other programs.
    void SendPostShowUI();
    void SendPostQuitUI();

    // The agent's own windows.
    void showNoActiveWindow(QWidget *window);
    void onShowWindow(QWidget *window);
    void onShowForeFontApp(QWidget *window);

    // Key posting.
    void sendMacKeyEvents(const unsigned long keys[5], bool down, int productId);
    void InitKeyEvent();
    void SetCommandOpert(bool);
    bool GetCommandOpert();
    void sendCommandRelease(int productId);

    // Processes and applications.
    // True when another agent of this installation runs in this session: it
    // holds the agent's claim. False when this process has taken the claim
    // now (kept for its life; also over a process that is no agent of ours,
    // which is said), or when the claim cannot be kept (said) and no other
    // process of the agent's name runs.
    bool GetQuillmereAgentRun();
    bool GetQuillmereDriverRun();
    bool GetQuillmereRun();
    bool FindLauchWindow(const QString &name);
    QStringList getLauchApplicationPaths();

    // System queries.
    QString GetCurrentSystemVersion();
    QString GetDriverCurrentVersion();
    int GetKeyBoardSelect();
    void SetPlistVersion(const QString &plistPath, const QString &shortVersion, const QString &version);
    QStringList GetAllScreenImagePath();

    // Displays and the pen display.
    QRect getAllScreenFrame(int n);
    int GetTabletScreenDisplayID(int &rotation);
    void GetTabletScreenName(int index, char out[128]);
    // The number of screens the desktop shows, and the rotation of screen
    // `index` (0-based, the order of GetTabletScreenName) in quarter turns,
    // 0 for no such screen.
    int GetScreenCount();
    int GetScreenRotation(int index);
    void SetTeskScreenRotate(int quarterTurns, bool check);
    void ScreenChangeTimeout(int wait);

    // The version of a bundle's Info.plist: "short-build", or "short" alone.
    static QString BundleVersion(const QString &infoPlistPath);
    // The display id of the pen display last found (0 before any look-up).
    static uint32_t teskScreenDisplayId();
    static void setTeskScreenDisplayId(uint32_t id);
};

// The registered receivers of the callback table.
void ReceviceTabletDeviceAddAndRemove(char *path, int state, const char *key);
void ReceviceTabletPacketData(unsigned char *data, int length, int productId, const char *key);
void ReceviceApplicationName(const char *name);
void OnShowNotification(const char *);
void OnHideNotification(const char *);
void ReceviceWakeUpAppHandleNoti(int event);
void ReceviceScreenChangeHandleNoti(int productId);

} // namespace quill::devicelink
