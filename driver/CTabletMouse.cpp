// Mouse functions and pen modes that the agent runs through the driver
// ("OnPostMouseDataToDriver" and 'tbFP', and the pen-mode record of
// 0x74624660), and the device's key player.

#include "driver/CTablet.h"

#include "common/TabletConfig.h"

#include <QDebug>

namespace quill::driver {

uint8_t g_clear_limit = 0;

namespace {

// Function codes: below kFirstModeCode they press, scroll or hold; from
// there on they set a mode.
enum MouseCode {
    kLeft = 1,
    kRight = 2,
    kMiddle = 3,
    kDoubleClick = 4,
    kWheelUp = 5,
    kWheelDown = 6,
    kClickLock = 7,
    kBlockMoves = 8,
    kPenWorkArea = 9,
    kNothing = 10,
    kScrollFn11 = 11,
    kScrollFn12 = 12,
    kFirstModeCode = 13,
    kForwardReports = 13,
    kVirtualArea = 14,
    kEraser = 15,
    kEraserModeLarge = 16, // 16, 17, 18
    kEraserModeThin = 32,  // 32, 33, 34
    kRotated = 35,
    kScreenIndexBase = 48,
};

// The wait before a left press of a function while the radial menu is open,
// so that the menu has closed when the press lands.
constexpr int kRadialPressDelayMs = 300;

constexpr int kWheelStep = 10;

} // namespace

void CTablet::SendMacMouseEvent(int code, bool state)
{
    if (code >= kFirstModeCode) {
        SetPenMode(code, state);
        return;
    }
    // A release that arrives while a left press of the function still waits
    // (on this device or another: the function reaches every device) runs
    // once every waiting press has run, so that it never overtakes one.
    if (code == kLeft && !state && AnyLeftPressPending()) {
        ++m_PendingLeftReleases;
        return;
    }
    BeginMouseFunction(code);
    if (state)
        PressMouseFunction(code);
    else
        ReleaseMouseFunction(code);
}

void CTablet::SetPenMode(int code, bool state)
{
    const uint8_t on = state ? 1 : 0;
    switch (code) {
    case kForwardReports:
        m_ForwardReports = on;
        return;
    case kVirtualArea:
        m_VirtualArea = on;
        return;
    case kEraser:
        if (!(m_EraserMode[0] && m_EraserMode[1]))
            m_EventPort->HIDPostKey(14, state);
        return;
    case kEraserModeLarge:
    case kEraserModeLarge + 1:
    case kEraserModeLarge + 2:
        m_EraserMode[0] = code - kEraserModeLarge;
        return;
    case kEraserModeThin:
    case kEraserModeThin + 1:
    case kEraserModeThin + 2:
        m_EraserMode[1] = code - kEraserModeThin;
        return;
    case kRotated:
        m_Rotated = on;
        return;
    default: {
        const int index = code - kScreenIndexBase;
        if (index < 0 || index >= kDisplayTableSize) {
            qWarning("Mouse function %d names display %d, outside the display table; ignored", code, index);
            return;
        }
        m_ScreenIndex = index;
        return;
    }
    }
}

void CTablet::BeginMouseFunction(int code)
{
    CEventPort &E = *m_EventPort;
    E.GetCurrentPoint();
    if (code != kClickLock)
        E.m_MouseFunctionActive = 1;
    E.m_ClickCount = 1;
}

void CTablet::PressMouseFunction(int code)
{
    CEventPort &E = *m_EventPort;
    // A code without a row (0 or negative) names no button for the pen to
    // press with.
    if (code > 0)
        m_MouseFunction = code;
    switch (code) {
    case kLeft: {
        ++m_PendingLeftPresses;
        const uint64_t device = handle();
        Schedule(m_RadialMenuOpen ? kRadialPressDelayMs : 0, [device] {
            CTablet *T = FindDeviceByHandle(device);
            if (!T || T->m_PendingLeftPresses <= 0)
                return;
            --T->m_PendingLeftPresses;
            T->m_EventPort->PostTabletPenButtonDown(1);
            RunWaitingLeftReleases();
        });
        break;
    }
    case kRight:
        E.PostTabletRBtnDown();
        break;
    case kMiddle:
        E.PostTabletMBtnDown();
        break;
    case kDoubleClick:
        E.m_MouseFunctionActive = 0;
        // The function reaches every listed device; the first one clicks and
        // holds the lock, the others must not click again.
        if (g_double_click_lock)
            break;
        E.PostTabletLBtnDoubleDown();
        g_double_click_lock = 1;
        break;
    case kWheelUp:
        E.PostTabletMouseWheel(0, kWheelStep);
        break;
    case kWheelDown:
        E.PostTabletMouseWheel(0, -kWheelStep);
        break;
    case kClickLock:
        ClickLock(true);
        break;
    case kBlockMoves:
        m_MouseFunction = 1;
        E.m_MoveBlocked = 1;
        break;
    case kPenWorkArea:
        m_PenWorkArea = 1;
        break;
    case kScrollFn11:
        E.m_ScrollFn11 = 1;
        m_MouseFunction = 1;
        break;
    case kScrollFn12:
        E.m_ScrollFn12 = 1;
        m_MouseFunction = 1;
        break;
    default:
        break;
    }
}

void CTablet::ReleaseMouseFunction(int code)
{
    CEventPort &E = *m_EventPort;
    switch (code) {
    case kLeft:
        E.PostTabletPenButtonUp(1);
        break;
    case kRight:
        E.PostTabletRBtnUp();
        break;
    case kMiddle:
        E.PostTabletMBtnUp();
        break;
    case kDoubleClick:
        g_double_click_lock = 0;
        break;
    case kClickLock:
        ClickLock(false);
        break;
    case kBlockMoves:
        E.m_MoveBlocked = 0;
        break;
    case kPenWorkArea:
        m_PenWorkArea = 0;
        break;
    case kScrollFn11:
        E.m_ScrollFn11 = 0;
        break;
    case kScrollFn12:
        E.m_ScrollFn12 = 0;
        break;
    default:
        break;
    }
    if (code != kClickLock) {
        m_MouseFunction = 0;
        E.m_MouseFunctionActive = 0;
    }
}

bool CTablet::AnyLeftPressPending()
{
    for (const auto &device : m_curDeviceArray) {
        if (device->m_PendingLeftPresses > 0)
            return true;
    }
    return false;
}

void CTablet::RunWaitingLeftReleases()
{
    if (AnyLeftPressPending())
        return;
    for (size_t i = 0; i < m_curDeviceArray.size(); ++i) {
        CTablet *T = m_curDeviceArray[i].get();
        while (T->m_PendingLeftReleases > 0) {
            --T->m_PendingLeftReleases;
            T->SendMacMouseEvent(kLeft, false);
        }
    }
}

void CTablet::ClickLock(bool pressed)
{
    CEventPort &E = *m_EventPort;
    if (!pressed) {
        g_signal_click_lock = 0;
        if (g_clear_limit) {
            g_mouse_click_lock = 0;
            E.m_MouseFunctionActive = 0;
            m_MouseFunction = 0;
            g_clear_limit = 0;
        }
        return;
    }
    if (g_signal_click_lock) {
        // A second press without a release in between.
        g_mouse_click_lock = 1;
        E.PostTabletLBtnDown();
        return;
    }
    g_signal_click_lock = 1;
    g_mouse_click_lock = g_mouse_click_lock ? 0 : 1;
    if (g_mouse_click_lock) {
        E.PostTabletLBtnDown();
        return;
    }
    E.PostTabletLBtnUp();
    g_signal_click_lock = 0;
    g_mouse_click_lock = 1;
    E.m_MouseFunctionActive = 0;
    m_MouseFunction = 1;
    g_clear_limit = 1;
}

void CTablet::SendPenMouseMode(const TabletConfigBytes &bytes)
{
    const tagTabletConfig config = decodeTabletConfig(bytes.data(), bytes.size());

    // The speed is taken whenever the mode is on, so that a new speed with
    // the mode left on is not lost; the mode restarts only when switched on.
    const uint8_t relative[2] = {config.LargePen_RelativeCoords, config.ThinPen_RelativeCoords};
    const int16_t speed[2] = {config.LargePen_Speed, config.ThinPen_Speed};
    for (int slot = 0; slot < 2; ++slot) {
        const bool changed = relative[slot] != m_RelativeMode[slot];
        m_RelativeMode[slot] = relative[slot];
        if (!m_RelativeMode[slot])
            continue;
        m_RelativeSpeed[slot] = speed[slot];
        if (changed)
            m_RelativeRestart = 1;
    }

    m_TipClickOff[0] = config.LargePen_DisableTipClick;
    m_TipClickOff[1] = config.ThinPen_DisableTipClick;
    m_TiltOff[0] = config.LargePen_DisablePenTilt;
    m_TiltOff[1] = config.ThinPen_DisablePenTilt;

    SetCalibration(config.fKX, config.fKY, config.fXLC, config.fYLC);

    m_PenOffSet = config.PenOffSet;
    if (m_PenOffSet != 0) {
        m_PenOffSetX = config.PenOffSetX;
        m_PenOffSetY = config.PenOffSetY;
    }

    if (m_DisplayIndex > 0 && m_DisplayArea.x > double(config.TX))
        return;
    m_VirtualRect = {double(config.TX), double(config.TY), double(config.TW), double(config.TH)};
}

void CTablet::SetHotCellInfo(const HotCellInfo &info)
{
    m_HotKey->SetHotCellInfo(&info);
}

void CTablet::PlayActionBegin()
{
    m_HotKey->PlayActionBegin();
}

void CTablet::PlayActionEnd()
{
    m_HotKey->PlayActionEnd();
}

void CTablet::ReleaseHeldInput()
{
    // Releases of other devices may wait for this device's delayed press,
    // which will now never run. They are let go from the main queue: this
    // runs while the device list may be changing.
    if (m_PendingLeftPresses > 0)
        Schedule(0, [] { RunWaitingLeftReleases(); });
    m_PendingLeftPresses = 0;
    m_PendingLeftReleases = 0;
    m_HotKey->ReleaseHeldKeys();

    CEventPort &E = *m_EventPort;
    if (E.m_LeftDown) {
        // A click lock would keep the button down, and the modes that
        // swallow a release must not swallow this one.
        g_mouse_click_lock = 0;
        g_signal_click_lock = 0;
        g_clear_limit = 0;
        E.m_MoveBlocked = 0;
        E.m_ScrollFn12 = 0;
        E.PostTabletLBtnUp();
    }
    if (E.m_RightDown)
        E.PostTabletRBtnUp();
    if (m_MouseFunction == kMiddle && g_MiddleButtonDown)
        E.PostTabletMBtnUp();
}

} // namespace quill::driver
