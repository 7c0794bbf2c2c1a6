// The mapping record and the pen record a device takes from the agent.

#include "driver/CTablet.h"

namespace quill::driver {

void CTablet::SendSetConfigFileData(const TabletConfigBytes &config)
{
    (void)config;
}

void CTablet::SendChangeScreenArea(const TabletConfigBytes &config)
{
    (void)config;
}

void CTablet::SendNotFoundScreenArea(const TabletConfigBytes &config)
{
    (void)config;
}

void CTablet::SendChangeWorkArea(const TabletConfigBytes &config)
{
    (void)config;
}

void CTablet::SendSetPenPressureData(const PenNodeBytes &pen)
{
    (void)pen;
}

void CTablet::SendPressureHold(bool hold)
{
    m_PressureHold = hold ? 1 : 0;
}

void CTablet::SendChangeBEMode(bool eraser)
{
    (void)eraser;
}

} // namespace quill::driver
