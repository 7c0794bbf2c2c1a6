#pragma once
// A driver with its platform replaced: a display layout the test sets, a
// recording event sink, a workspace and an in-process notification centre.
// Devices are real CTablet objects in the driver's list; reports enter where
// the HID callback hands them in.

#include "RecordingTablet.h"

#include "common/Bytes.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"
#include "driver/CTablet.h"
#include "driver/CommandChannel.h"
#include "platform/NotificationCenter.h"
#include "platform/RecordingEventSink.h"
#include "platform/TestDisplays.h"
#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill::test {

class PenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver::CTablet::Close();
        platform::setDisplays(&displays);
        platform::setEventSink(&sink);
        platform::setWorkspace(&workspace);
        platform::setNotificationCenter(&center);
        workspace.setFrontApplicationName(QStringLiteral("TextEdit"));
        driver::CEventPort::m_Eraser = 0;
        driver::CEventPort::m_mouse_up_count = 0;
        driver::g_all_modifierFlags = 0;
        driver::g_mouse_click_lock = 0;
    }

    void TearDown() override
    {
        driver::CTablet::Close();
        platform::setDisplays(nullptr);
        platform::setEventSink(nullptr);
        platform::setWorkspace(nullptr);
        platform::setNotificationCenter(nullptr);
    }

    // A device as arrival leaves it: size, identity, whole-tablet work area,
    // the display callback, and a pen display's own screen.
    driver::CTablet *addTablet(uint16_t pid, uint8_t cls, int64_t maxX, int64_t maxY, int maxPressure = 8191)
    {
        static unsigned nextService = 5000;
        auto d = std::make_unique<driver::CTablet>(nextService++);
        d->m_VendorID = 0x28BD;
        d->m_ProductID = pid;
        d->m_MaxX = maxX;
        d->m_MaxY = maxY;
        d->m_MaxPressure = maxPressure;
        d->m_DeviceAttributes.DeviceType[1] = cls;
        d->m_DeviceAttributes.LDPI = 5080;
        d->m_DeviceAttributes.MaxPressure = uint32_t(maxPressure);
        d->m_DeviceAttributes.setTabletSize(uint32_t(maxX), uint32_t(maxY));
        d->m_TabletRect = {0, 0, maxX, maxY};
        d->m_WorkRect = {0, 0, maxX, maxY};
        driver::CTablet *raw = d.get();
        EXPECT_TRUE(driver::CTablet::AddDevice(std::move(d)));
        raw->m_EventPort->initScreenNotification();
        if (raw->IsPenDisplay())
            raw->GetMainScreenRect();
        return raw;
    }

    // An 18-byte pen report.
    static std::vector<uint8_t> report(uint8_t status, int64_t x, int64_t y, uint16_t pressure = 0,
                                       int8_t tiltX = 0, int8_t tiltY = 0)
    {
        std::vector<uint8_t> r(18, 0);
        r[0] = 2;
        r[1] = status;
        putLE<uint16_t>(&r[2], uint16_t(x & 0xFFFF));
        putLE<uint16_t>(&r[4], uint16_t(y & 0xFFFF));
        putLE<uint16_t>(&r[6], pressure);
        r[8] = uint8_t(tiltX);
        r[9] = uint8_t(tiltY);
        r[10] = uint8_t(x >> 16);
        r[11] = uint8_t(y >> 16);
        return r;
    }

    static void feed(driver::CTablet *t, const std::vector<uint8_t> &r)
    {
        t->OnEventCallBackEx(r.data(), int(r.size()));
    }

    // Sends a command through the command channel's handler, as the agent
    // would.
    static void command(uint32_t code, const QByteArray &payload)
    {
        platform::AppleEvent event{QStringLiteral("tBcl"), QStringLiteral("tbCt"),
                                   {{QStringLiteral("tbCm"), platform::codeData(code)}}};
        event.params.insert(QStringLiteral("tbCD"), payload);
        platform::AEParams reply;
        driver::stAEHandler_DeviceControl(event, reply);
    }

    // The mapping record of a whole-tablet area on the given screen area.
    static tagTabletConfig wholeTablet(const driver::CTablet *t, int16_t sx, int16_t sy, int16_t sw, int16_t sh)
    {
        tagTabletConfig c;
        c.ProductId = t->m_ProductID;
        c.SX = sx;
        c.SY = sy;
        c.SW = sw;
        c.SH = sh;
        c.TW = t->m_DeviceAttributes.Width;
        c.TH = t->m_DeviceAttributes.Height;
        c.fKX = c.fKY = c.fXLC = c.fYLC = 1.f;
        return c;
    }

    platform::TestDisplays displays;
    platform::RecordingEventSink sink;
    platform::TestWorkspace workspace;
    platform::LocalNotificationCenter center;
};

constexpr uint32_t kTbF = 0x74624620;   // 'tbF '
constexpr uint32_t kTbFF = 0x74624646;  // 'tbFF'
constexpr uint32_t kTbFx = 0x74624678;  // 'tbFx'
constexpr uint32_t kTbFH = 0x74624648;  // 'tbFH'
constexpr uint32_t kTbFPen = 0x74624624; // 'tbF$'
constexpr uint32_t kTbFX = 0x74624658;  // 'tbFX'
constexpr uint32_t kTbFD = 0x74624644;  // 'tbFD'
constexpr uint32_t kTbFPenModes = 0x74624660; // 'tbF`'

} // namespace quill::test
