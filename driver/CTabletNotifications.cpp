// What the driver tells the agent about a device.

#include "driver/CTablet.h"

namespace quill::driver {

void CTablet::NotifyApplication(int what)
{
    (void)what;
}

void CTablet::SendPostNotifactionToUI(const uint8_t *report, int length)
{
    (void)report;
    (void)length;
}

void CTablet::SendPostNotifactionScreenChangeToUI()
{
}

} // namespace quill::driver
