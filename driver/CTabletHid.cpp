// The HID side of the device manager: opening the HID manager, arrival,
// removal and the re-open after the session became active again.

#include "driver/CTablet.h"

#include <QDebug>

namespace quill::driver {

bool CTablet::OpenHidDevice()
{
    m_curDeviceArray.reserve(kMaxDevices);
    qWarning("OpenHidDevice: no HID manager yet, the driver serves no device");
    return false;
}

void CTablet::ReopenDevices()
{
    qInfo("ReopenDevices: %d devices listed", GetDeviceCount());
}

} // namespace quill::driver
