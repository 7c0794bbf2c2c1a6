#pragma once
// The event poster of one device: maps each pen report to the screen, shapes
// its pressure, and turns it into proximity, move, button and scroll events
// through the platform's event sink. Two ways into the system exist, as on
// the system the design comes from: low-level HID events (integer location,
// tablet-point record) and Core Graphics events (double location, tablet
// fields); which one a move takes depends on where the pointer is.
//
// Everything here runs on the main thread, once per report, and allocates
// nothing.

#include "platform/EventSink.h"
#include "platform/VirtualPen.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace quill::driver {

class CTablet;

struct CGPoint
{
    double x = 0, y = 0;
};

struct IOGPoint
{
    int16_t x = 0, y = 0;
};

// The HID tablet-point record.
struct NXTabletPointData
{
    int32_t x = 0, y = 0, z = 0;
    uint16_t buttons = 0;
    uint16_t pressure = 0;          // full scale 65535
    int16_t tiltX = 0, tiltY = 0;
    uint16_t rotation = 0;
    int16_t tangentialPressure = 0;
    uint16_t deviceID = 0;
    int16_t vendor1 = 0, vendor2 = 0, vendor3 = 0;
};

// The HID tablet-proximity record: the same fields the events carry.
using NXTabletProximityData = platform::ProximityFields;

// The HID event record in the views the poster uses: mouse and mouse-moved
// events (click state, pressure byte, button, deltas, subtype and a tablet
// point), a bare tablet point, and a bare proximity record.
struct NXEventData
{
    int32_t click = 0;
    uint8_t pressure = 0;
    uint8_t buttonNumber = 0;
    uint8_t subType = 0;
    int32_t dx = 0, dy = 0;
    NXTabletPointData point;
    NXTabletProximityData proximity;
};

// Driver-wide flags shared by every device's poster.
extern uint8_t g_swipeScrollDirection;
extern uint64_t g_all_modifierFlags;
extern uint8_t g_trusted;
extern uint8_t g_MouseClickStatus;
extern uint8_t g_RightButtonDown;
extern uint8_t g_MiddleButtonDown;
extern uint8_t g_mouse_click_lock;
extern uint8_t g_signal_click_lock;
extern uint8_t g_double_click_lock;
// Set when the click lock was switched off by a second press: the release of
// that press then clears the lock for good.
extern uint8_t g_clear_limit;

class CEventPort
{
public:
    // Front-application classes that change how events go out.
    static constexpr int kClassNoProximity = 21;
    static constexpr uint32_t kCapabilityMask = 0x17C7;

    explicit CEventPort(CTablet *tablet);
    ~CEventPort();
    CEventPort(const CEventPort &) = delete;
    CEventPort &operator=(const CEventPort &) = delete;

    // ---- Start and stop (called by the device manager) ------------------
    static bool ConnectPort();
    static void DeconnectPort();
    static void initKeyNotification();
    void initScreenNotification();
    // The device's virtual pen, made at its arrival: applications then get
    // the pen's pressure and tilt. Without one the events go as before.
    void OpenVirtualPen();

    // ---- Mapping and pressure -------------------------------------------
    bool TabletPointToScreenPoint();
    unsigned caTabletPressure(unsigned pressure);
    void ChangeScreenTabletArea();

    // ---- The per-report state machine and its posting primitives --------
    void PostTabletEvent();
    // Step 7 of PostTabletEvent: the pen left; it leaves where it was.
    void PostTabletExit();
    void PostTabletTiltProximity(int enter);
    void PostTabletProximityMove(int enter);
    void PostTabletMove(bool unused = false);
    void PostTabletOldMove();
    void PostTabletNewMove();
    void PostTabletPointer();
    int ScreenBottomArea(CGPoint point);
    static void setFillTabletEventFields(platform::MouseEvent &event, const NXTabletPointData &point);
    static void setFillProximinityFields(platform::MouseEvent &event, const NXEventData &data);

    void PostTrusted();
    int isAdobeSoftware();
    void GetCurrentPoint();
    static void GetSwipeScrollDirection();

    // What the modifier monitor does with an event it sees: a change of the
    // modifier flags, or a press or tablet point carrying flags.
    static void OnModifierFlagsChanged(uint64_t flags, uint16_t keyCode);
    static void OnMouseEventFlags(uint64_t flags);

    // ---- Pen buttons and clicks (CTabletButtons.cpp) --------------------
    // The button logic of one mapped report.
    void PostTabletPenButtons();
    void PostTabletPenButtonDown(unsigned char button);
    void PostTabletPenButtonUp(unsigned char button);
    void PostPenKeyStateUp();
    void PostTabletLBtnDown();
    void PostTabletLBtnUp();
    void PostTabletLBtnDragged();
    void PostTabletLBtnDoubleDownBefore();
    void PostTabletLBtnDoubleDown();
    void PostTabletRBtnDown();
    void PostTabletRBtnUp();
    void PostTabletRBtnDragged();
    void PostTabletMBtnDown();
    void PostTabletMBtnUp();
    void PostTabletMBtnDragged();
    void HandleMouseEvent(uint32_t type);
    void HandleRightMouseEvent(uint32_t type);
    void HandleCenterMouseEvent(uint32_t type);
    // What the three share: one Core Graphics event of button 0 (left),
    // 1 (right) or 2 (middle).
    void PostButtonEvent(uint32_t type, int button);
    void NXEvent_MouseWheel();
    void PostTabletMouseWheel(int horizontal, int vertical);
    // The eraser key (type 14): the eraser mode set by command or mouse
    // function. The mode is one for the whole driver; this poster remembers
    // that the key set it. Other types do nothing.
    void HIDPostKey(unsigned short type, bool state);

    // Posts m_EventData as a HID event of `type` at m_Location.
    void PostHidEvent(uint32_t type);

    // ---- State (declaration order of the design) ------------------------
    double m_DeltaX = 0, m_DeltaY = 0;
    double m_MappedX = 0, m_MappedY = 0;
    NXEventData m_EventData;
    NXTabletProximityData m_ProximityTemplate;
    int64_t m_TabletX = 0, m_TabletY = 0;
    uint16_t m_RawPressure = 0;
    uint8_t m_IsEraser = 0;
    CGPoint m_RelAnchor, m_RelBase, m_RelTotal;
    uint32_t m_HeldPressure = 0;
    IOGPoint m_Location;
    IOGPoint m_DownLocation;
    NXTabletPointData m_PointData;
    int64_t m_ScreenBottom = 0;
    CTablet *m_Tablet;
    uint8_t m_InRangeNow = 0, m_ButtonsNow = 0;
    uint8_t m_LeftDown = 0, m_LeftDragged = 0, m_RightDown = 0;
    int64_t m_DownX = 0, m_DownY = 0, m_UpX = 0, m_UpY = 0;
    double m_DownTime = 0;
    double m_CursorX = 0, m_CursorY = 0;
    uint8_t m_DoubleArmed = 0, m_MoveBlocked = 0, m_Entered = 0;
    int32_t m_AppClass = 0;
    int32_t m_ClickCount = 1;
    uint8_t m_MouseFunctionActive = 0;
    uint8_t m_Trusted = 1;
    uint8_t m_Moved = 0;
    uint32_t m_Status = 0;
    double m_DownCursorX = 0, m_DownCursorY = 0;
    uint8_t m_EraserKey = 0, m_SideDown = 0, m_ScrollFn11 = 0, m_ScrollFn12 = 0;
    int32_t m_DragCount = 0;
    std::unique_ptr<platform::VirtualPen> m_Pen;

    // Driver-wide: the eraser mode set by command or mouse function, and the
    // countdown after a modifier release.
    static uint8_t m_Eraser;
    static int32_t m_mouse_up_count;

private:
    platform::MouseEvent cgMouseEvent(uint32_t type) const;
    void fillProximity(int enter);
    static void scaledTilt(NXTabletPointData &point);
    // m_EventData as a HID mouse record: click state, pressure byte, subtype
    // and m_PointData with its tilt scaled; everything else zero.
    void FillHidMouseRecord(int32_t click, uint8_t pressure, uint8_t subtype);

    int m_ScreenCallback = 0;
};

// The front-application class of a process name (case ignored); 3 when no
// row matches, 0 for an empty name.
int FrontApplicationClass(const QString &name);

// The display-reconfiguration callback: refreshes the poster's device's
// screens and tells the agent.
void GetDisplayInfoAgain(CEventPort *port);

} // namespace quill::driver
