#pragma once
// One attached device of the vendor (a pen tablet, a pen display, a remote or
// the wireless dongle), and, through its static members, the driver's list of
// them. Everything here runs on the driver's main thread.
//
// The class is split over files by concern: CTablet.cpp (the list and the
// object's lifecycle), CTabletNotifications.cpp (what the driver posts about a
// device), CTabletHid.cpp (opening the HID manager, arrival, removal and the
// re-open), CTabletReports.cpp (report routing and device reports),
// CTabletMapping.cpp (mapping and pen records), CTabletPen.cpp (the pen
// report's entry), CTabletButtons.cpp (pen buttons and clicks) and
// CTabletMouse.cpp (mouse functions, pen modes and the key player). The event
// posting itself lives in CEventPort.

#include "common/DeviceTable.h"
#include "common/DriverRecords.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"
#include "driver/CEventPort.h"
#include "driver/CHotCellHotKey.h"
#include "driver/HotCellInfo.h"
#include "driver/ReportGate.h"

#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quill::platform {
class HidManager;
}

namespace quill::driver {

// The mapping record and the pen record as they arrive in a command payload:
// already zero-filled or cut to their size.
using TabletConfigBytes = std::array<uint8_t, kTabletConfigSize>;
using PenNodeBytes = std::array<uint8_t, kPenNodeSize>;

// A rectangle by its edges, in device units.
struct TabletRect
{
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// A rectangle by origin and size, in global display points.
struct CGRect
{
    double x = 0, y = 0, width = 0, height = 0;
};

// A screen area by origin and size, in whole global display points.
struct ScreenArea
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// A pen record with the defaults every pen slot starts with.
tagPenNode DefaultPenNode();

class CTablet
{
public:
    // What NotifyApplication tells the agent.
    enum NotifyWhat { DeviceArrived = 1, DeviceRemoved = 2 };

    static constexpr size_t kMaxDevices = 100;

    explicit CTablet(unsigned service);
    virtual ~CTablet();
    CTablet(const CTablet &) = delete;
    CTablet &operator=(const CTablet &) = delete;

    // ---- The device manager (static) ----------------------------------

    // Opens the HID manager for the vendor's devices; false when the driver
    // must run without devices (it still answers commands).
    static bool OpenHidDevice();
    // Releases every listed device and the notification dictionaries.
    static void Close();

    // The list in order of arrival. AddDevice takes the object and posts its
    // arrival (false, and the object discarded, when kMaxDevices are
    // listed); RemoveDevice posts the removal and destroys the first listed
    // device with that service handle (false when none has it). The HID
    // arrival and removal callbacks go through these, and so do tests that
    // play a device.
    static bool AddDevice(std::unique_ptr<CTablet> device);
    static bool RemoveDevice(unsigned service);

    // null when the list is empty; the device at `index` when it is in range;
    // otherwise the first device.
    static CTablet *FindDevicePtr(int index);
    static CTablet *FindTabletDevicePtr(int index);
    // The list position of that exact object, -1 when it is not listed.
    static int FindDeviceIndex(const CTablet *device);
    static int GetDeviceCount();
    // The listed device that was handed out `handle` by 'TbID'; null when
    // that device is no longer listed.
    static CTablet *FindDeviceByHandle(uint64_t handle);
    // The first listed device whose product id equals `productId` as a whole
    // (a value with bits above the 16-bit id matches none); null when none.
    static CTablet *FindFirstWithProduct(int64_t productId);
    static const std::vector<std::unique_ptr<CTablet>> &devices() { return m_curDeviceArray; }

    // One second after the login session became active again: opens the HID
    // device of every listed device again (ReopenHidDevice), with a short
    // pause after each one that was opened.
    static void ReopenDevices();

    // ---- The HID side of the manager (CTabletHid.cpp) -------------------

    // The HID manager OpenHidDevice uses: a test's (not owned) instead of the
    // one the platform makes; nullptr goes back to the platform's.
    static void SetHidManager(platform::HidManager *manager);
    static platform::HidManager *HidManager();
    // How delayed work runs (the channel switch, the screen information): on
    // the main thread after a delay, unless a test runs it by hand.
    using Scheduler = std::function<void(int delayMs, std::function<void()> work)>;
    static void SetScheduler(Scheduler scheduler); // empty: the main thread's timers
    static void Schedule(int delayMs, std::function<void()> work);

    // A HID property of the device as a 32-bit number; 0, with a log line,
    // when it cannot be read (the device has gone, for instance).
    static uint32_t IOHIDDevGetUInt32Property(unsigned service, const char *key);

    // The HID manager's arrival and removal callbacks.
    static void Handle_DeviceMatchingCallback(unsigned service);
    static void RemoveDeviceMacthingCallback(unsigned service);

    bool IsVendorTablet();
    bool GetProperties();
    void OnDeviceArrived();
    // One string-descriptor request of `length` bytes and its transfer into
    // the identity record; false when the request failed.
    bool hid_get_indexed_string(int index, size_t length);
    // Without descriptor 100, the pen's range in the report descriptor stands
    // in for the tablet's size, so that reports still land on the screen;
    // false when the report descriptor gives none either.
    bool TakeSizeFromReportDescriptor();
    void ApplyTabletSize();
    void SwitchDeviceChannel();

    // ---- Report routing (CTabletReports.cpp) ----------------------------

    // Every input report of the device enters here.
    void OnEventCallBackEx(const uint8_t *report, int length);
    // Posts the packet notification when the routing says so; true when the
    // report is to become pen events.
    bool SendPostNotification(const uint8_t *report, int length);
    // The routing alone: whether the report becomes pen events, and in
    // `notify` whether it goes to the agent.
    bool RouteReport(const uint8_t *report, bool *notify) const;
    // Called by the pen path with each pen report: passes it to the agent once
    // for each barrel button that changed.
    void SendMouseDataToUI(const uint8_t *report, int length);
    // The pen path (pen report and event posting).
    virtual void OnPostTabletMouseData(const uint8_t *report, int length);
    // A display change seen by this device's screen handling: one
    // screen-change notification.
    void OnScreenReconfigured();
    // The battery query, right after the channel switch.
    bool GetDeviceBettary();
    // A pen display's three screen-information queries, 1.5 s later.
    void GetScreenInfo();

    // ---- Identity -----------------------------------------------------

    // The opaque value 'TbID' hands out: above 10, unique for the process.
    uint64_t handle() const { return m_Handle; }
    uint8_t classCode() const { return m_DeviceAttributes.classCode(); }
    bool IsTouchMonitor() const { return isTouchMonitorProduct(m_ProductID); }
    // Opens this device's HID device again when it has a report device;
    // true when it did.
    virtual bool ReopenHidDevice();

    // ---- Notifications (CTabletNotifications.cpp) ----------------------

    void NotifyApplication(int what);
    // A report for the agent: posted now, or held back a moment when the
    // device sends faster than the agent takes reports (ReportGate.h).
    void SendPostNotifactionToUI(const uint8_t *report, int length);
    // Whether `report` is a key report of the remote that repeats the key
    // state last passed on, without a dial step: it tells the agent nothing.
    // Remembers the key state of each key report it lets through.
    bool RepeatsKeyState(const uint8_t *report, int length);
    void SendPostNotifactionScreenChangeToUI();

    // ---- Device reports (CTabletReports.cpp) ---------------------------
    // Those that write to the device answer whether the write went out.

    virtual bool ChangeDuangGongMode(const uint8_t report[32]);
    virtual bool SetControlTabletLight(int value, int light);
    virtual bool FindControlTabletLightValue(int light);
    virtual bool GetControlTabletLight(TABLETLEDCONTROL *control);
    virtual bool ChangelWheelMode(int value, int selector);
    virtual bool SendPenTabletColor(const tagPenTabletColor &color);
    virtual bool SendChangeTabletColor(const tagPenTabletColor &color);
    virtual bool SendUSBPairDevice(const tagPenTabletColor &color);

    // ---- Mapping and pen records (CTabletMapping.cpp) -------------------

    virtual void SendSetConfigFileData(const TabletConfigBytes &config);
    virtual void SendChangeScreenArea(const TabletConfigBytes &config);
    virtual void SendNotFoundScreenArea(const TabletConfigBytes &config);
    virtual void SendChangeWorkArea(const TabletConfigBytes &config);
    virtual void SendSetPenPressureData(const PenNodeBytes &pen);
    virtual void SendPressureHold(bool hold);
    virtual void SendChangeBEMode(bool eraser);

    // ---- Mouse functions, pen modes, key player (CTabletMouse.cpp) ------

    virtual void SendMacMouseEvent(int code, bool state);
    virtual void SendPenMouseMode(const TabletConfigBytes &config);
    virtual void SetHotCellInfo(const HotCellInfo &info);
    virtual void PlayActionBegin();
    virtual void PlayActionEnd();
    // Lets go of the keys and buttons this device still holds down (its key
    // player's keys, a click lock, a mouse function's button): called when
    // the device object goes, so that an unplugged device leaves nothing
    // pressed.
    void ReleaseHeldInput();
    // Mouse function 7: a toggle that keeps the left button down between two
    // presses of the function.
    void ClickLock(bool pressed);

    // ---- Screens and the pen path (CTabletMapping.cpp, CTabletPen.cpp) ---

    // Rebuilds the display table and the screen area from the online
    // displays and searches a pen display's own screen.
    void GetMainScreenRect();
    // Says which screens there are when none is the pen display's own.
    void LogScreensSeen(const QString &seen);
    static void SortQRectRect(CGRect *table, CGRect *scratch, int count);
    void TouchPanelCalibrateAPoint(long x, long y, long *outX, long *outY) const;
    // Takes the four calibration factors of a mapping or pen-mode record and
    // decides whether the calibration applies.
    void SetCalibration(float kx, float ky, float xlc, float ylc);
    // Drags with a button held by a mouse function (CTabletButtons.cpp).
    void PlayPenButtonDrag(unsigned char button);
    // Pen displays (class '0' or '2') map onto their own screen.
    bool IsPenDisplay() const { return isPenDisplayClass(classCode()); }
    // The pen slot of the current report, always 0 or 1.
    int PenSlot() const { return m_PenSlot == 1 ? 1 : 0; }

    // ---- Per-device state -----------------------------------------------

    uint16_t m_VendorID = 0;
    uint16_t m_ProductID = 0;
    unsigned m_ServiceID = 0;
    std::string m_Product; // the HID "Product" property
    int64_t m_MaxX = 0;
    int64_t m_MaxY = 0;
    int64_t m_PenMaxX = 0; // the pen's range in the report descriptor; 0 when it has none
    int64_t m_PenMaxY = 0;
    int32_t m_MaxPressure = 8192;
    int32_t m_Resolution = 5080;
    int32_t m_LedValue2 = 0;
    int32_t m_LedValue1 = 0;
    int32_t m_MaxInputReportSize = 0;
    int32_t m_MaxOutputReportSize = 0;
    tagDeviceAttributes m_DeviceAttributes;
    int32_t m_PenSlot = 0;
    int32_t m_LastStatus = 0;
    uint8_t m_RadialMenuOpen = 0;
    uint8_t m_PenWorkArea = 0;
    uint8_t m_ForwardReports = 0;
    uint8_t m_PressureHold = 0;
    uint8_t m_Rotated = 0;
    // The HID device every device report goes to, and the one the channel
    // switch opened (service ids; 0 for none).
    unsigned m_HidDevice = 0;
    unsigned m_ReportDevice = 0;
    // Whether raw USB requests reach the device (its string descriptors).
    bool m_UsbInterface = false;
    // Whether the device's own kernel input is held from the desktop while
    // the driver serves it.
    bool m_HoldsKernelInput = false;
    // The pen's button bits in the current and the previous pen report, kept
    // by the pen path.
    uint8_t m_Buttons = 0;
    uint8_t m_LastButtons = 0;
    // The key player of 'tbFf'.
    std::unique_ptr<CHotCellHotKey> m_HotKey = std::make_unique<CHotCellHotKey>();
    // Left presses of mouse function 1 waiting on the main queue, and the
    // releases that arrived while any device had one waiting (run once no
    // press waits any more).
    int m_PendingLeftPresses = 0;
    int m_PendingLeftReleases = 0;
    static bool AnyLeftPressPending();
    static void RunWaitingLeftReleases();

    // ---- Mapping, pen records and the current pen report ------------------

    static constexpr int kDisplayTableSize = 10; // the union and nine displays
    int16_t m_Orientation = 0;
    float m_fKX = 0, m_fKY = 0, m_fXLC = 0, m_fYLC = 0;
    uint8_t m_CalibrationOn = 0;
    uint8_t m_DisablePressure = 0;
    TabletRect m_TabletRect;
    TabletRect m_WorkRect;
    TabletRect m_SavedWorkRect;
    int64_t m_X = 0, m_Y = 0;
    uint16_t m_Pressure = 0;
    int8_t m_TiltX = 0, m_TiltY = 0;
    uint8_t m_InRange = 0;
    uint8_t m_LastInRange = 0;
    int64_t m_LastX = 0, m_LastY = 0;
    int32_t m_DisplayRotation = 0;
    ScreenArea m_ScreenArea;
    int16_t m_PenOffSet = 0, m_PenOffSetX = 0, m_PenOffSetY = 0;
    CGRect m_DisplayArea;
    int32_t m_DisplayIndex = 0;
    int32_t m_ScreenIndex = 0;
    uint8_t m_VirtualArea = 0;
    CGRect m_VirtualRect;
    CGRect m_DisplayTable[kDisplayTableSize];
    uint8_t m_PrecisionMode = 0;
    uint8_t m_DisplayFound = 0;
    QString m_ScreensSeenLogged; // the screen names last logged as not the pen display's
    uint8_t m_RelativeMode[2] = {};
    int32_t m_RelativeSpeed[2] = {};
    uint8_t m_TiltOff[2] = {};
    uint8_t m_TipClickOff[2] = {};
    uint8_t m_RelativeRestart = 0;
    tagPenNode m_PenData[2] = {DefaultPenNode(), DefaultPenNode()};
    uint8_t m_EraserTip = 0;
    int32_t m_EraserMode[2] = {1, 1};  // the eraser end's function: 1 erase
    int32_t m_EraserState = 0;         // 0 tip, 1 erasing eraser, 2 eraser without function
    uint8_t m_OldSystem = 0;
    int32_t m_MouseFunction = 0;       // the button a mouse function holds
    std::unique_ptr<CEventPort> m_EventPort = std::make_unique<CEventPort>(this);

    // ---- Driver-wide state ------------------------------------------------

    static std::vector<std::unique_ptr<CTablet>> m_curDeviceArray;
    // Reused for every arrival and removal, and for every packet and screen
    // change notification, so that the report path does not build a new
    // dictionary per report.
    static QVariantMap m_curDeviceDict;
    static QVariantMap m_curPointDicts;

private:
    // The steps of SendMacMouseEvent: a code from 13 on sets a pen mode; a
    // mouse function takes the pointer's place, then presses or releases.
    void SetPenMode(int code, bool state);
    void BeginMouseFunction(int code);
    void PressMouseFunction(int code);
    void ReleaseMouseFunction(int code);

    // Writes `used` significant bytes, zero-filled to the size the target
    // device gives for its output reports; refused when they do not fit.
    bool writeOutputReport(unsigned target, const uint8_t *report, size_t used, const char *what);

    // The packet notification itself.
    void PostPacketNotification(const uint8_t *report, int length);

    uint64_t m_Handle;
    ReportGate m_Gate;
    std::vector<uint8_t> m_PassCopy; // the 0xA0 pass before an 0xA1 report
    std::vector<uint8_t> m_KeyState; // the last key report passed on, its dial step cleared
};

} // namespace quill::driver
