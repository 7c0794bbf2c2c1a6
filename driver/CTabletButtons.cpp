// Pen buttons and clicks: how the tip and the side buttons become left, right
// and middle presses, drags and releases, how double and triple clicks are
// recognised, which way (HID or Core Graphics) a press takes, and how the pen
// scrolls.

#include "driver/CTablet.h"
#include "driver/PenLog.h"
#include "platform/LogCategories.h"

#include "platform/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quill::driver {

namespace {

// Front-application classes that change the way of presses and drags.
constexpr int kClassPremiere = 8;
constexpr int kClassPagesNumbersLogic = 10;
constexpr int kClassPhotoshop = 18;
constexpr int kClassIllustrator = 19;
constexpr int kClassResolve = 23;
constexpr int kClassDragsByHid = 4;

constexpr uint8_t kTipBit = 0x01;
constexpr uint8_t kSideBits[] = {0x02, 0x04, 0x08};

// A second press within this time (ms) and distance is a double click.
constexpr int64_t kDoubleClickMs = 1000;
// A click that dragged this often does not start a double click.
constexpr int kDragsThatEndAClick = 6;
// A release after more drags than this carries click state 0.
constexpr int kDragsWithoutClick = 20;
// A drag closer than this (points) to the press posts nothing.
constexpr double kDragDeadZone = 0.2;

constexpr int32_t kDefaultMaxPressure = 8191;
// In the pen's own report, the status with bit 0x80 set: in range, no button.
constexpr uint32_t kStatusHover = 0xA0;

double nowMs()
{
    return platform::clock().wallSeconds() * 1000.0;
}

// Both 0 and 1 mean left: PostPenKeyStateUp can reset m_MouseFunction to 0, and the next tip press
// passes that 0 on as a left press.
bool isLeftButton(unsigned char button)
{
    return button < 2;
}

// How far (points) the two halves of a double click may lie apart, from the
// pen record's double-click distance. The record comes from outside: a
// distance that is not a number lets nothing count as near, one too large
// for an integer lets everything.
int64_t doubleClickLimit(float distance)
{
    const float limit = distance * 2 + 10;
    // A distance of 5 gives a limit of 20. The test is negated so that NaN, which fails every
    // ordering, ends here too; no absolute distance is <= -1, so nothing matches.
    if (!(limit > -1.0f))
        return -1;
    if (limit >= 9.0e18f)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(limit);
}

} // namespace

// ---- The button logic of one report ------------------------------------------

void CEventPort::PostTabletPenButtons()
{
    // Compares this report's buttons (N) with the last one's (B): a bit only in N is a press, a
    // bit only in B a release, equal bytes mean hold or hover. With B = 0x00 and N = 0x01 the tip
    // is pressed; with 0x01 in both, a changed position becomes a drag in the last block.
    CTablet &T = *m_Tablet;
    const uint8_t N = m_ButtonsNow;
    const uint8_t B = T.m_LastButtons;
    const int slot = T.PenSlot();
    bool moved = false;

    if (N != B) {
        if ((N & kTipBit) && !(B & kTipBit)) {
            if (!T.m_TipClickOff[slot])
                PostTabletPenButtonDown(static_cast<unsigned char>(T.m_MouseFunction));
        }
        if ((B & kTipBit) && !(N & kTipBit)) {
            if (!T.m_TipClickOff[slot])
                PostTabletPenButtonUp(static_cast<unsigned char>(T.m_MouseFunction));
            // Cleared only after the release: with the click lock on, PostTabletPenButtonUp posts
            // a drag instead, and that drag still reads the flag to skip the dead zone.
            m_MouseFunctionActive = 0;
        }
        for (uint8_t bit : kSideBits) {
            if ((N & bit) && !(B & bit))
                m_SideDown = 1;
            else if ((B & bit) && !(N & bit))
                PostPenKeyStateUp();
        }
        if (g_mouse_click_lock) {
            PostTabletMove();
            moved = true;
        }
    } else if (m_LeftDown || g_MiddleButtonDown || m_RightDown) {
        if (g_mouse_click_lock) {
            PostTabletMove();
            moved = true;
        }
    } else {
        PostTabletMove();
        moved = true;
    }

    if (((B & kTipBit) || (B & 0x08)) && N == B) {
        // m_Moved is set before the drag because PostButtonEvent reads it when deciding whether a
        // drag without pressure gets full pressure.
        m_Moved = 1;
        if (T.m_X != T.m_LastX || T.m_Y != T.m_LastY) {
            if (N & kTipBit) {
                T.PlayPenButtonDrag(1);
                m_Moved = 0;
            } else {
                T.PlayPenButtonDrag(static_cast<unsigned char>(T.m_MouseFunction));
            }
        }
    } else if ((!moved && !m_LeftDown) || g_mouse_click_lock || (m_MouseFunctionActive && m_LeftDown)) {
        // Catches button changes for which no move was posted above. A side press from hover (B =
        // 0x00, N = 0x02, no lock) leaves moved false and the left button up, so the pointer still
        // follows the pen.
        PostTabletMove();
    }
}

void CTablet::PlayPenButtonDrag(unsigned char button)
{
    switch (button) {
    case 1:
        m_EventPort->PostTabletLBtnDragged();
        break;
    case 2:
        m_EventPort->PostTabletRBtnDragged();
        break;
    case 3:
        m_EventPort->PostTabletMBtnDragged();
        break;
    default:
        break;
    }
}

// ---- Press and release of a pen button ----------------------------------------

void CEventPort::PostTabletPenButtonDown(unsigned char button)
{
    if (!m_Trusted)
        return;
    if (isLeftButton(button)) {
        if ((!g_mouse_click_lock && !m_LeftDown) || m_MouseFunctionActive) {
            // The order counts: m_AppClass picks the way in PostTabletLBtnDown, and the count
            // starts at 1 so that the double-click check can raise it to 2 or 3 before the press
            // carries it out.
            m_AppClass = isAdobeSoftware();
            m_ClickCount = 1;
            PostTabletLBtnDoubleDownBefore();
            PostTabletLBtnDown();
        } else {
            // A tap while the lock is on only drags. The lock is cleared after the drag, which may
            // still need it for full pressure, and the lift that follows can then post the real
            // release.
            PostTabletLBtnDragged();
            g_mouse_click_lock = 0;
        }
    } else if (button == 2) {
        if (m_LeftDown)
            PostTabletRBtnDragged();
        else
            PostTabletRBtnDown();
    } else if (button == 3) {
        if (m_LeftDown)
            PostTabletMBtnDragged();
        else
            PostTabletMBtnDown();
    }
}

void CEventPort::PostTabletPenButtonUp(unsigned char button)
{
    if (!m_Trusted)
        return;
    if (isLeftButton(button)) {
        if (g_mouse_click_lock) {
            // The lock keeps the button down.
            PostTabletLBtnDragged();
            return;
        }
        if (m_AppClass == kClassPagesNumbersLogic && !m_DoubleArmed && m_ClickCount == 1)
            m_ClickCount = 0;
        PostTabletLBtnUp();
    } else if (button == 2) {
        PostTabletRBtnUp();
    } else if (button == 3) {
        PostTabletMBtnUp();
    }
}

void CEventPort::PostPenKeyStateUp()
{
    if (m_EraserKey) {
        m_Eraser = 0;
        m_EraserKey = 0;
    }
    m_SideDown = 0;
    CTablet &T = *m_Tablet;
    // True for a status of 0x20 or 0xA0, since setting bit 0x80 makes both equal to kStatusHover.
    // 0x21 becomes 0xA1 and does not match, so left is not released here.
    const bool hovering = (m_Status | 0x80) == kStatusHover;
    if (T.m_MouseFunction >= 2) {
        PostTabletPenButtonUp(static_cast<unsigned char>(T.m_MouseFunction));
        T.m_MouseFunction = 0;
        if (m_LeftDown && hovering)
            PostTabletPenButtonUp(1);
    } else if (hovering && m_LeftDown) {
        PostTabletPenButtonUp(static_cast<unsigned char>(T.m_MouseFunction));
    }
}

// ---- Double and triple click ------------------------------------------------------

void CEventPort::PostTabletLBtnDoubleDownBefore()
{
    // Must run before PostTabletLBtnDown, which overwrites the time and point of the previous
    // press compared here. A zero time means there is no earlier press, so the count stays at the
    // caller's 1.
    if (m_DownTime == 0)
        return;
    const double elapsed = nowMs() - m_DownTime;
    const int64_t dt = static_cast<int64_t>(elapsed);
    const int64_t d = doubleClickLimit(m_Tablet->m_PenData[m_Tablet->PenSlot()].Distance);
    // The previous click stayed in place (a click that dragged had its press
    // point cleared at release) ...
    const bool clickStayed = std::llabs(m_UpX - m_DownX) <= d && std::llabs(m_UpY - m_DownY) <= d;
    // ... and this press is where it ended: two taps far apart are two
    // single clicks, however quick.
    const bool pressNear = std::llabs(int64_t(m_Location.x) - m_UpX) <= d
                        && std::llabs(int64_t(m_Location.y) - m_UpY) <= d;
    // A clock set back is no quick second click.
    const bool quick = dt >= 0 && dt <= kDoubleClickMs;

    // Third press: the second one armed this branch. It disarms whether or not the press was
    // quick, so quick taps on one spot count 1, 2, 3, 2, 3, and a late one counts 1 again.
    if (m_DoubleArmed && clickStayed && pressNear) {
        if (quick) {
            qCDebug(lcDriver, "3击");
            m_ClickCount = 3;
        }
        m_DoubleArmed = 0;
        return;
    }
    m_DoubleArmed = 0;
    if (quick && !m_LeftDown && clickStayed && pressNear) {
        qCDebug(lcDriver, "2击");
        m_DoubleArmed = 1;
        m_ClickCount = 2;
        m_DownX = m_Location.x;
        m_DownY = m_Location.y;
    }
}

// ---- Left button ---------------------------------------------------------------

void CEventPort::PostTabletLBtnDown()
{
    CTablet &T = *m_Tablet;
    if (g_MouseClickStatus) {
        // Another press is already posted (by this or another device).
        m_LeftDown = 1;
        return;
    }
    if (m_LeftDragged) {
        // g_MouseClickStatus is 0 at this point, so PostTabletLBtnUp posts nothing and just clears
        // m_LeftDown and m_LeftDragged. The stale drag uses up this press; the next one starts
        // afresh.
        PostTabletLBtnUp();
        return;
    }
    // Set even when no press is posted: PostTabletLBtnDragged ignores drags without it, and under
    // m_MoveBlocked or m_ScrollFn12 those drags are what scrolls.
    m_LeftDown = 1;
    if (m_MoveBlocked || g_double_click_lock || m_ScrollFn12)
        return;

    g_MouseClickStatus = 1;
    m_DownCursorX = m_CursorX;
    m_DownCursorY = m_CursorY;
    m_DownTime = nowMs();
    m_DownLocation = m_Location;
    m_DownX = m_Location.x;
    m_DownY = m_Location.y;
    m_DragCount = 0;
    qCDebug(lcDriver, "mouse down:%d", 0);

    if (!T.m_OldSystem && !g_mouse_click_lock && !T.m_RadialMenuOpen && m_AppClass != kClassIllustrator
        && m_AppClass != kClassResolve) {
        m_PointData.buttons = 1;
        HandleMouseEvent(platform::kEventLeftMouseDown);
        return;
    }
    // The HID way serves old systems, an active click lock, an open radial menu and two
    // application classes. The record is filled first, because PostHidEvent is handed nothing but
    // the event type.
    FillHidMouseRecord(m_ClickCount, 0, platform::kSubtypeTabletPoint);
    PostHidEvent(platform::kEventLeftMouseDown);
}

void CEventPort::PostTabletLBtnDragged()
{
    CTablet &T = *m_Tablet;
    if (!m_Trusted || !m_LeftDown || g_double_click_lock)
        return;
    if (m_MoveBlocked || m_ScrollFn12 || m_ScrollFn11) {
        NXEvent_MouseWheel();
        return;
    }
    if (!g_MouseClickStatus)
        return;
    qCDebug(lcPen, "mouse draged:%d", int(m_RawPressure));
    m_LeftDragged = 1;
    // Both axes must lie within the zone around the press, not around the last drag. A trembling
    // pen therefore does not raise m_DragCount, by which PostTabletLBtnUp tells a click from a
    // drag.
    if (std::fabs(m_CursorX - m_DownCursorX) <= kDragDeadZone && std::fabs(m_CursorY - m_DownCursorY) <= kDragDeadZone
        && !m_MouseFunctionActive)
        return;

    ++m_DragCount;
    // This list is not the one for presses: on a newer system class 4 and Premiere drag by HID but
    // normally press by Core Graphics, and Illustrator does the reverse.
    if (T.m_OldSystem || m_AppClass == kClassDragsByHid || m_AppClass == kClassPremiere
        || m_AppClass == kClassResolve) {
        const int32_t maxPressure = T.m_MaxPressure > 0 ? T.m_MaxPressure : kDefaultMaxPressure;
        // Scales to one byte: 4096 of 8191 becomes 127. The product is taken in 64 bits, and a
        // reading above the maximum is held at 255 so that the cast cannot wrap.
        FillHidMouseRecord(m_ClickCount,
                           static_cast<uint8_t>(std::min<int64_t>(int64_t(m_RawPressure) * 255 / maxPressure, 255)),
                           platform::kSubtypeTabletPoint);
        PostHidEvent(platform::kEventLeftMouseDragged);
        return;
    }
    HandleMouseEvent(platform::kEventLeftMouseDragged);
}

void CEventPort::PostTabletLBtnUp()
{
    CTablet &T = *m_Tablet;
    if (!g_MouseClickStatus) {
        m_LeftDown = 0;
        m_LeftDragged = 0;
        return;
    }
    if (g_mouse_click_lock) {
        // The lock keeps the button down; the press stays posted and marked,
        // so that whoever clears the lock can still release it.
        return;
    }
    g_MouseClickStatus = 0;
    m_LeftDown = 0;
    m_LeftDragged = 0;
    if (m_MoveBlocked || m_ScrollFn12)
        return;

    m_UpX = m_Location.x;
    m_UpY = m_Location.y;
    if (m_DragCount >= kDragsThatEndAClick) {
        // Moves the press point away from the release point, so that the next press fails the
        // clickStayed test: a release at (500, 300) is then 500 from the stored 0, far over a
        // limit of 20.
        m_DownX = 0;
        m_DownY = 0;
    }
    qCDebug(lcDriver, "mouse up:%d", int(m_RawPressure));

    if (m_ClickCount == 1 && m_DragCount > kDragsWithoutClick)
        m_ClickCount = 0;
    if (!T.m_OldSystem && m_AppClass != kClassIllustrator && m_AppClass != kClassResolve) {
        m_PointData.buttons = 0;
        HandleMouseEvent(platform::kEventLeftMouseUp);
        m_ClickCount = 0;
        m_DragCount = 0;
        return;
    }
    FillHidMouseRecord(m_ClickCount, 0, platform::kSubtypeTabletPoint);
    PostHidEvent(platform::kEventLeftMouseUp);
}

void CEventPort::PostTabletLBtnDoubleDown()
{
    // Posts a whole double click by HID at once, from a record filled a single time. After a drag
    // it only releases the button.
    if (m_LeftDragged) {
        PostTabletLBtnUp();
        return;
    }
    FillHidMouseRecord(1, 0, platform::kSubtypeTouch);
    PostHidEvent(platform::kEventLeftMouseDown);
    PostHidEvent(platform::kEventLeftMouseUp);
    PostHidEvent(platform::kEventLeftMouseDown);
    PostHidEvent(platform::kEventLeftMouseUp);
}

// ---- Right and middle buttons ---------------------------------------------------

void CEventPort::PostTabletRBtnDown()
{
    // m_RightDown belongs to this port, g_RightButtonDown is shared. When right is already down
    // elsewhere, the port marks its own flag and posts no second press.
    m_RightDown = 1;
    if (g_RightButtonDown)
        return;
    qCDebug(lcDriver, "ringht down------：%d", m_ClickCount);
    g_RightButtonDown = 1;
    HandleRightMouseEvent(platform::kEventRightMouseDown);
}

void CEventPort::PostTabletRBtnDragged()
{
    if (g_RightButtonDown)
        HandleRightMouseEvent(platform::kEventRightMouseDragged);
    else
        PostTabletRBtnDown();
}

void CEventPort::PostTabletRBtnUp()
{
    m_RightDown = 0;
    if (!g_RightButtonDown)
        return;
    qCDebug(lcDriver, "ringht up------：%d", m_ClickCount);
    g_RightButtonDown = 0;
    HandleRightMouseEvent(platform::kEventRightMouseUp);
}

void CEventPort::PostTabletMBtnDown()
{
    if (!g_MiddleButtonDown) {
        qCDebug(lcDriver, "middle down------：%d", m_ClickCount);
        HandleCenterMouseEvent(platform::kEventOtherMouseDown);
    }
    g_MiddleButtonDown = 1;
}

void CEventPort::PostTabletMBtnDragged()
{
    if (!g_MiddleButtonDown) {
        PostTabletMBtnDown();
        return;
    }
    qCDebug(lcPen, "middle dragged------：%d", m_ClickCount);
    HandleCenterMouseEvent(platform::kEventOtherMouseDragged);
}

void CEventPort::PostTabletMBtnUp()
{
    if (!g_MiddleButtonDown)
        return;
    qCDebug(lcDriver, "middle up------：%d", m_ClickCount);
    g_MiddleButtonDown = 0;
    HandleCenterMouseEvent(platform::kEventOtherMouseUp);
}

// ---- Core Graphics button events ---------------------------------------------------

namespace {

enum class ButtonEventKind { Press, Drag, Release };

ButtonEventKind kindOf(uint32_t type)
{
    switch (type) {
    case platform::kEventLeftMouseDragged:
    case platform::kEventRightMouseDragged:
    case platform::kEventOtherMouseDragged:
        return ButtonEventKind::Drag;
    case platform::kEventLeftMouseUp:
    case platform::kEventRightMouseUp:
    case platform::kEventOtherMouseUp:
        return ButtonEventKind::Release;
    default:
        return ButtonEventKind::Press;
    }
}

} // namespace

// One Core Graphics event of button 0 (left), 1 (right) or 2 (middle).
void CEventPort::PostButtonEvent(uint32_t type, int button)
{
    CTablet &T = *m_Tablet;
    // A maximum of 0 is replaced in the tablet for good, a negative one only in the local
    // maxPressure, so the divisions below always have a positive divisor.
    if (T.m_MaxPressure == 0)
        T.m_MaxPressure = kDefaultMaxPressure;
    const int32_t maxPressure = T.m_MaxPressure > 0 ? T.m_MaxPressure : kDefaultMaxPressure;
    double p = double(m_RawPressure) / double(maxPressure);
    // Scales to 16 bits: 4096 of 8191 becomes 32771. The unsigned product holds for raw values up
    // to 65535, since 65535 * 65535 is still below 2^32.
    m_PointData.pressure =
        static_cast<uint16_t>(std::min<uint32_t>(uint32_t(m_RawPressure) * 65535u / uint32_t(maxPressure), 0xFFFF));

    const ButtonEventKind kind = kindOf(type);
    const bool left = button == 0;
    int32_t clickState = m_ClickCount;
    bool deltas = left;
    if (kind == ButtonEventKind::Drag) {
        const bool heldByFunction = left ? (g_mouse_click_lock || m_MouseFunctionActive) : m_MouseFunctionActive;
        // When a function holds the button, a raw pressure of 0 is replaced by the maximum and the
        // event reports 1.0. The click lock counts for the left button only.
        if (m_RawPressure == 0 && m_Moved && heldByFunction) {
            m_RawPressure = static_cast<uint16_t>(std::min<int32_t>(maxPressure, 0xFFFF));
            p = 1.0;
        }
        if (left) {
            m_PointData.deviceID = 5;
        } else {
            m_PointData.buttons = 1;
            clickState = 0;
            deltas = true;
        }
    } else if (kind == ButtonEventKind::Press) {
        if (!left)
            m_PointData.buttons = 1;
        else if (T.m_DisablePressure)
            m_PointData.pressure = 0xFFFF;
    } else {
        if (m_AppClass == kClassPhotoshop && button <= 1 && m_ClickCount == 1) {
            // Both are cleared because clickState was copied earlier. A double click keeps its 2.
            m_ClickCount = 0;
            clickState = 0;
        }
        if (!left)
            m_PointData.buttons = 0;
    }

    platform::MouseEvent e = cgMouseEvent(type);
    e.flags = g_all_modifierFlags;
    e.clickState = clickState;
    e.pressure = p;
    e.button = button;
    if (deltas) {
        e.dx = m_DeltaX;
        e.dy = m_DeltaY;
    }
    setFillTabletEventFields(e, m_PointData);
    platform::eventSink().postMouse(e);
}

void CEventPort::HandleMouseEvent(uint32_t type)
{
    PostButtonEvent(type, 0);
}

void CEventPort::HandleRightMouseEvent(uint32_t type)
{
    PostButtonEvent(type, 1);
}

void CEventPort::HandleCenterMouseEvent(uint32_t type)
{
    PostButtonEvent(type, 2);
}

// ---- Scrolling ------------------------------------------------------------------------

void CEventPort::NXEvent_MouseWheel()
{
    if (m_Location.y == m_DownLocation.y)
        return;
    // A position with both coordinates odd, such as (101, 203), is dropped, while (101, 204)
    // scrolls. m_DownLocation stays put, so the next position is compared with the last one that
    // scrolled.
    if ((m_Location.x & 1) && (m_Location.y & 1))
        return;
    PostTabletMouseWheel(static_cast<int>(std::trunc(m_DeltaX * -4)), static_cast<int>(std::trunc(m_DeltaY * -4)));
    m_DownLocation = m_Location;
}

void CEventPort::PostTabletMouseWheel(int horizontal, int vertical)
{
    if (m_MouseFunctionActive)
        GetSwipeScrollDirection();
    const int s = g_swipeScrollDirection ? -1 : 1;
    // Premiere scrolls far per step: a function's step of 10 becomes 2, in
    // the same direction.
    if (m_AppClass == kClassPremiere && horizontal == 0 && std::abs(vertical) == 10)
        vertical = vertical > 0 ? 2 : -2;
    platform::ScrollEvent e;
    e.x = m_CursorX;
    e.y = m_CursorY;
    // A vertical step of 10 leaves as 20, or as -20 with the swipe direction set; in Premiere it
    // leaves as 4 or -4.
    e.wheel1 = vertical * s * 2;
    e.wheel2 = horizontal * s * 2;
    e.flags = g_all_modifierFlags;
    platform::eventSink().postScroll(e);
    m_Tablet->m_MouseFunction = 1;
}

// ---- The eraser key -------------------------------------------------------------------

void CEventPort::HIDPostKey(unsigned short type, bool state)
{
    if (type != 14)
        return;
    // m_EraserKey records that the key switched the eraser on, so that PostPenKeyStateUp clears
    // m_Eraser only in that case.
    m_Eraser = state ? 1 : 0;
    m_EraserKey = state ? 1 : 0;
}

} // namespace quill::driver
