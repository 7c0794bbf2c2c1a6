// Mouse functions, pen modes and the device's key player.

#include "driver/CTablet.h"

namespace quill::driver {

void CTablet::SendMacMouseEvent(int code, bool state)
{
    (void)code;
    (void)state;
}

void CTablet::SendPenMouseMode(const TabletConfigBytes &config)
{
    (void)config;
}

void CTablet::SetHotCellInfo(const HotCellInfo &info)
{
    (void)info;
}

void CTablet::PlayActionBegin()
{
}

void CTablet::PlayActionEnd()
{
}

} // namespace quill::driver
