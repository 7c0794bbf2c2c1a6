// Device reports: the report writer and the reports the driver builds.

#include "driver/CTablet.h"

#include <QDebug>

namespace quill::driver {

bool CTablet::ChangeDuangGongMode(const uint8_t report[32])
{
    (void)report;
    return false;
}

bool CTablet::SetControlTabletLight(int value, int light)
{
    (void)value;
    (void)light;
    return false;
}

bool CTablet::FindControlTabletLightValue(int light)
{
    (void)light;
    return false;
}

bool CTablet::GetControlTabletLight(TABLETLEDCONTROL *control)
{
    control->light2 = m_LedValue2;
    control->light1 = m_LedValue1;
    return FindControlTabletLightValue(1);
}

bool CTablet::ChangelWheelMode(int value, int selector)
{
    (void)value;
    (void)selector;
    return false;
}

bool CTablet::SendPenTabletColor(const tagPenTabletColor &color)
{
    (void)color;
    return false;
}

bool CTablet::SendChangeTabletColor(const tagPenTabletColor &color)
{
    (void)color;
    return false;
}

bool CTablet::SendUSBPairDevice(const tagPenTabletColor &color)
{
    (void)color;
    return false;
}

void CTablet::GetScreenInfo()
{
    // The pen display's screen-information reports belong to the report
    // writer; until it sends them, asking is a no-op.
}

} // namespace quill::driver
