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
    m_HotKey->ReleaseHeldKeys();
}

} // namespace quill::driver
