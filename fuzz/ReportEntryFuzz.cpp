// Arbitrary input reports of arbitrary length into the report entry of every
// kind of device, with the routing flags chosen by the input.

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::Driver *driver = new fuzz::Driver;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const uint32_t id = driver->ids[control & 3];
    for (const auto &d : driver::CTablet::devices()) {
        if (d->m_ServiceID != id)
            continue;
        d->m_PenWorkArea = control >> 2 & 1;
        d->m_RadialMenuOpen = control >> 3 & 1;
        d->m_ForwardReports = control >> 4 & 1;
        d->m_LastButtons = d->m_Buttons;
        d->m_Buttons = control >> 4;
    }
    const std::vector<uint8_t> report(data + 1, data + size);
    driver->hid.injectInputReport(id, report);
    for (const auto &d : driver::CTablet::devices()) {
        if (d->m_ServiceID == id && !report.empty())
            d->SendMouseDataToUI(report.data(), static_cast<int>(report.size()));
    }
    driver->center.posted.clear();
    driver->hid.clearWrites();
    return 0;
}
