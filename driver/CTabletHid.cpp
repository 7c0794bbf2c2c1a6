// The HID side of the device manager: opening the HID manager, arrival,
// removal and the re-open after the session became active again.

#include "driver/CTablet.h"

#include <QDebug>

#include <chrono>
#include <thread>

namespace quill::driver {

bool CTablet::OpenHidDevice()
{
    m_curDeviceArray.reserve(kMaxDevices);
    qWarning("OpenHidDevice: no HID manager yet, the driver serves no device");
    return false;
}

void CTablet::ReopenDevices()
{
    for (const auto &device : m_curDeviceArray) {
        if (device->ReopenHidDevice())
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

bool CTablet::ReopenHidDevice()
{
    return false;
}

} // namespace quill::driver
