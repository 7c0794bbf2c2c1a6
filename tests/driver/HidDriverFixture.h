/*
 * Runs the driver's static CTablet code against a double of the HID manager, so a test can plug
 * devices in and step through delayed work without waiting for real time. A DeviceSpec is turned
 * into the properties and descriptor strings the double hands out, and plug() adds it. Work the
 * driver schedules is only queued with a due time; it runs when advance() moves the clock that
 * far. The doubles are installed through process-wide setters and belong to the fixture, so they
 * are taken out again before it is destroyed.
 */
#pragma once
// A driver with its device manager on the in-process HID double, an
// in-process notification centre and a clock the test moves by hand.

#include "driver/CTablet.h"
#include "platform/NotificationCenter.h"
#include "platform/TestHidManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quill::test {

// Builds a device of the family for the double.
struct DeviceSpec
{
    uint16_t vendorId = 0x28BD;
    uint16_t productId = 0x5201;
    uint8_t deviceClass = 0x10;
    std::vector<uint8_t> tablet;
    std::array<uint8_t, 6> address{0x5C, 0x10, 0x28, 0xBD, 0x00, 0x01};
    int maxIn = 64;
    int maxOut = 64;
    bool descriptors = true;
    QString product = QStringLiteral("Pen Tablet");

    DeviceSpec()
    {
        // Numbers are stored low byte first: 0x10, 0x27 is 0x2710, or 10000. The leading 14 is the
        // length of the whole descriptor and must follow any change in its size.
        static const uint8_t t[] = {14, 3, 0x10, 0x27, 0x20, 0x4E, 0, 0, 0xFF, 0x1F, 0xD8, 0x13, 0, 0}; // 10000 x 20000
        tablet.assign(std::begin(t), std::end(t));
    }

    platform::TestHidManager::Device build() const
    {
        platform::TestHidManager::Device d;
        d.properties.vendorId = vendorId;
        d.properties.productId = productId;
        d.properties.product = product;
        d.properties.maxInputReportSize = maxIn;
        d.properties.maxOutputReportSize = maxOut;
        d.canReadDescriptors = descriptors;
        d.strings[100] = tablet;
        std::vector<uint8_t> type(58, 0);
        type[0] = 58;
        type[1] = 3;
        type[3] = deviceClass;
        d.strings[110] = type;
        // Length 8 is the two header bytes plus the six of the address.
        d.strings[103] = {8, 3, address[0], address[1], address[2], address[3], address[4], address[5]};
        d.strings[3] = {8, 3, 'S', 0, 'N', 0, '1', 0};
        d.strings[4] = {8, 3, 'V', 0, '1', 0, '2', 0};
        d.strings[5] = {6, 3, 'D', 0, '7', 0};
        d.strings[131] = {10, 3, 1, 2, 3, 4, 5, 6, 7, 8};
        return d;
    }
};

class HidDriverTest : public ::testing::Test
{
protected:
    platform::TestHidManager hid;
    platform::LocalNotificationCenter center;

    void SetUp() override
    {
        driver::CTablet::Close();
        platform::setNotificationCenter(&center);
        driver::CTablet::SetHidManager(&hid);
        // The callback holds this fixture's pointer, which is why TearDown() replaces the
        // scheduler.
        driver::CTablet::SetScheduler([this](int delayMs, std::function<void()> work) {
            m_pending.push_back({m_now + delayMs, m_sequence++, std::move(work)});
        });
        ASSERT_TRUE(driver::CTablet::OpenHidDevice());
    }

    void TearDown() override
    {
        // Closed while the doubles are still installed, since they die with the fixture. Work
        // still queued is dropped unrun.
        driver::CTablet::Close();
        driver::CTablet::SetScheduler({});
        driver::CTablet::SetHidManager(nullptr);
        platform::setNotificationCenter(nullptr);
    }

    // Moves the clock and runs the delayed work that fell due, in due order.
    void advance(int ms)
    {
        const int64_t until = m_now + ms;
        for (;;) {
            // Equal due times fall back to the sequence number, so work queued first runs first.
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_pending.end() || next->due > until)
                break;
            // The clock stands at the due time while the work runs. In advance(100), work due at
            // 30 that schedules 50 more is due at 80 and still runs in this call.
            m_now = next->due;
            // Moved out and erased before the call, because the work may queue more and so
            // invalidate the iterator.
            auto work = std::move(next->work);
            m_pending.erase(next);
            work();
        }
        m_now = until;
    }

    uint32_t plug(const DeviceSpec &spec, uint32_t serviceId = 0) { return hid.addDevice(spec.build(), serviceId); }

    // Plugs a device in and lets its channel switch run.
    uint32_t plugAndSwitch(const DeviceSpec &spec)
    {
        const uint32_t id = plug(spec);
        advance(800);
        return id;
    }

    // The device list keeps ownership; null when no device has this id.
    driver::CTablet *listed(uint32_t serviceId) const
    {
        for (const auto &d : driver::CTablet::devices()) {
            if (d->m_ServiceID == serviceId)
                return d.get();
        }
        return nullptr;
    }

    int posted(const char *name) const
    {
        return static_cast<int>(std::count_if(center.posted.begin(), center.posted.end(),
                                              [&](const platform::Notification &n) { return n.name == QLatin1String(name); }));
    }

private:
    struct Pending
    {
        int64_t due;
        int64_t seq;
        std::function<void()> work;
    };
    std::vector<Pending> m_pending;
    int64_t m_now = 0;
    int64_t m_sequence = 0;
};

// Pads with zeros up to length but never shortens: bytes({2, 1}, 4) gives 2, 1, 0, 0.
inline std::vector<uint8_t> bytes(std::initializer_list<int> list, size_t length = 0)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<uint8_t>(b));
    if (v.size() < length)
        v.resize(length, 0);
    return v;
}

} // namespace quill::test
