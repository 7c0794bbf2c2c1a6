// One pen report: position, pressure, tilt, proximity and buttons are read
// into the device and handed to the event poster.

#include "driver/CTablet.h"

#include "common/Bytes.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace quill::driver {

namespace {

// A tilt byte times the pen's factor, truncated toward zero and held within
// the pen's 60 degrees before it is narrowed to a byte.
int8_t scaledTilt(int raw, float factor)
{
    const float v = std::trunc(float(raw) * factor);
    return static_cast<int8_t>(std::clamp(v, -60.f, 60.f));
}

} // namespace

void CTablet::OnPostTabletMouseData(const uint8_t *report, int length)
{
    if (!report || length < 10) {
        qWarning("pen report of %d bytes is too short; dropped", length);
        return;
    }
    unsigned s = report[1];
    if (s == 0xF0)
        return;

    const int p = PenSlot();
    const unsigned high = s & 0xF0;
    if (high == 0x60 || high == 0xE0) {
        if (s == 0x60 || s == 0xE0)
            s = 0x90;
        else if (s == 0x61 || s == 0xE1)
            s = 0x91;
        if (m_EraserMode[p] == 1) {
            m_EraserTip = 1;
            m_EraserState = 1;
        } else {
            m_EraserTip = 0;
            m_EraserState = 2;
        }
    } else {
        m_EraserState = 0;
        m_EraserTip = 0;
    }

    m_InRange = (s & 0x40) ? 0 : 1;
    m_Buttons = static_cast<uint8_t>(s & 0x0F);

    if (length >= 18) {
        m_X = int64_t(getLE<uint16_t>(report + 2)) | int64_t(report[10]) << 16;
        m_Y = int64_t(getLE<uint16_t>(report + 4)) | int64_t(report[11]) << 16;
    } else {
        m_X = getLE<uint16_t>(report + 2);
        m_Y = getLE<uint16_t>(report + 4);
    }
    if (!m_InRange) {
        // A pen out of range has no position: its leave report carries
        // zeros, and the exit's moves would throw the pointer to the corner.
        m_X = m_LastX;
        m_Y = m_LastY;
    }
    m_Pressure = getLE<uint16_t>(report + 6);

    if (m_TiltOff[p]) {
        m_TiltX = 0;
        m_TiltY = 0;
    } else {
        float f = m_PenData[p].Tilt;
        if (!std::isfinite(f))
            f = 1.0f;
        m_TiltX = scaledTilt(int8_t(report[8]), f);
        m_TiltY = scaledTilt(-int(int8_t(report[9])), f);
    }

    m_EventPort->m_Status = report[1];

    SendMouseDataToUI(report, length);

    // The events of one report reach the virtual pen as one frame.
    platform::VirtualPen *pen = m_EventPort->m_Pen.get();
    if (pen)
        pen->beginReport();
    m_EventPort->PostTabletEvent();
    if (pen)
        pen->endReport();

    m_LastInRange = m_InRange;
    m_LastButtons = m_Buttons;
    m_LastX = m_X;
    m_LastY = m_Y;
}

} // namespace quill::driver
