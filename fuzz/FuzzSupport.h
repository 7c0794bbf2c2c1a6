#pragma once
// A driver with a few devices on the in-process HID double, for the fuzz
// targets: no event loop, no bus, delayed work runs at once.

#include "driver/CTablet.h"
#include "platform/NotificationCenter.h"
#include "platform/TestHidManager.h"

#include <QCoreApplication>
#include <cstdlib>
#include <vector>

namespace quill::fuzz {

struct Driver
{
    platform::TestHidManager hid;
    platform::LocalNotificationCenter center;
    std::vector<uint32_t> ids;

    Driver()
    {
        // Quiet: every malformed input logs, and the log is not what is tested.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;*.info=false");
        platform::setNotificationCenter(&center);
        driver::CTablet::SetHidManager(&hid);
        driver::CTablet::SetScheduler([](int, std::function<void()> work) { work(); });
        driver::CTablet::OpenHidDevice();
        struct Model
        {
            uint16_t pid;
            uint8_t cls;
            int out;
        };
        for (const Model &m : {Model{0x5201, 0x10, 64}, Model{0x5202, 0x20, 32}, Model{0x520C, 0x32, 64},
                               Model{0x5211, 0x80, 8}}) {
            platform::TestHidManager::Device d;
            d.properties.vendorId = 0x28BD;
            d.properties.productId = m.pid;
            d.properties.maxInputReportSize = 64;
            d.properties.maxOutputReportSize = m.out;
            d.strings[100] = {18, 3, 0x10, 0x27, 0x20, 0x4E, 0, 0, 0xFF, 0x1F, 0xD8, 0x13, 0, 0, 0, 0, 0, 0};
            std::vector<uint8_t> type(58, 0);
            type[0] = 58;
            type[3] = m.cls;
            d.strings[110] = type;
            d.strings[103] = {8, 3, 0x5C, 0x10, 0x28, 0xBD, uint8_t(m.pid >> 8), uint8_t(m.pid)};
            ids.push_back(hid.addDevice(d));
        }
        // The devices end before the statics their ends use (the display
        // list and what reads it): a handler registered now runs before the
        // destructors of statics made earlier, and the static device list
        // left to its own destructor would end them after those.
        std::atexit([] { driver::CTablet::Close(); });
    }
};

} // namespace quill::fuzz
