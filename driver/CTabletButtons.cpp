// Pen buttons and clicks: how the tip and the side buttons become presses,
// drags, releases and scrolls. The per-report button logic is here; the
// press, release, drag and wheel operations it calls are still stubs that
// post nothing.

#include "driver/CTablet.h"

namespace quill::driver {

void CEventPort::PostTabletPenButtons()
{
    CTablet &T = *m_Tablet;
    const uint8_t N = m_ButtonsNow;
    const uint8_t B = T.m_LastButtons;
    const int slot = T.PenSlot();
    bool moved = false;

    if (N != B) {
        if ((N & 0x01) && !(B & 0x01)) {
            if (!T.m_TipClickOff[slot])
                PostTabletPenButtonDown(static_cast<unsigned char>(T.m_MouseFunction));
        }
        if ((B & 0x01) && !(N & 0x01)) {
            if (!T.m_TipClickOff[slot])
                PostTabletPenButtonUp(static_cast<unsigned char>(T.m_MouseFunction));
            m_MouseFunctionActive = 0;
        }
        for (uint8_t bit : {uint8_t(0x02), uint8_t(0x04), uint8_t(0x08)}) {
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

    if ((B & 0x01 || B & 0x08) && N == B) {
        m_Moved = 1;
        if (T.m_X != T.m_LastX || T.m_Y != T.m_LastY) {
            if (N & 0x01) {
                T.PlayPenButtonDrag(1);
                m_Moved = 0;
            } else {
                T.PlayPenButtonDrag(static_cast<unsigned char>(T.m_MouseFunction));
            }
        }
    } else if ((!moved && !m_LeftDown) || g_mouse_click_lock || (m_MouseFunctionActive && m_LeftDown)) {
        PostTabletMove();
    }
}

void CEventPort::PostTabletPenButtonDown(unsigned char) {}
void CEventPort::PostTabletPenButtonUp(unsigned char) {}
void CEventPort::PostPenKeyStateUp() {}
void CEventPort::PostTabletLBtnDown() {}
void CEventPort::PostTabletLBtnUp() {}
void CEventPort::PostTabletLBtnDragged() {}
void CEventPort::PostTabletLBtnDoubleDownBefore() {}
void CEventPort::PostTabletLBtnDoubleDown() {}
void CEventPort::PostTabletRBtnDown() {}
void CEventPort::PostTabletRBtnUp() {}
void CEventPort::PostTabletRBtnDragged() {}
void CEventPort::PostTabletMBtnDown() {}
void CEventPort::PostTabletMBtnUp() {}
void CEventPort::PostTabletMBtnDragged() {}
void CEventPort::HandleMouseEvent(uint32_t) {}
void CEventPort::HandleRightMouseEvent(uint32_t) {}
void CEventPort::HandleCenterMouseEvent(uint32_t) {}
void CEventPort::NXEvent_MouseWheel() {}
void CEventPort::PostTabletMouseWheel(int, int) {}

void CTablet::PlayPenButtonDrag(unsigned char) {}

} // namespace quill::driver
