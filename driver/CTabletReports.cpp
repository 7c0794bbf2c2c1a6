// Report routing and device reports: where every input report enters the
// driver, and every output report leaves it.

#include "driver/CTablet.h"

#include "common/DeviceTable.h"
#include "platform/HidManager.h"
#include "platform/LogCategories.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace quill::driver {

namespace {

// Status bytes of input reports (byte 1).
constexpr uint8_t kStatusHover = 0xA0;
constexpr uint8_t kStatusTouch = 0xA1;
constexpr uint8_t kStatusLeft = 0xC0;
constexpr uint8_t kStatusPictureReply = 0xB5;
constexpr uint8_t kStatusWireless = 0xF8;
// The remote's key report: its keys' state from byte 2, its dial's step in byte 7.
constexpr uint8_t kStatusKeys = 0xF0;
constexpr int kKeyDialByte = 7;

// The bytes each step reads; a shorter report is dropped before it.
constexpr int kStatusLength = 2;
constexpr int kOrientationLength = 7;
constexpr int kWirelessLength = 16;
constexpr int kPenLength = 10;

// Output report sizes the reports need: the address ends at byte 15.
constexpr size_t kAddressedLength = 16;

bool isReply(uint8_t s) { return s >= 0xB0 && s <= 0xBF; }

// Counts a dropped report per kind, so a device that floods short reports
// does not flood the log as well.
void logShort(const char *what, int length)
{
    static int s_count = 0;
    if (++s_count <= 20 || s_count % 1000 == 0)
        qWarning("A %s report of %d bytes is too short; dropped (%d so far)", what, length, s_count);
}

} // namespace

void CTablet::OnEventCallBackEx(const uint8_t *report, int length)
{
    if (!report || length < kStatusLength) {
        logShort("status", length);
        return;
    }
    const uint8_t s = report[1];
    const bool toPen = s <= 0xEF && !isReply(s);
    const int needed = s == kStatusPictureReply ? kOrientationLength
                       : s == kStatusWireless   ? kWirelessLength
                       : toPen                  ? kPenLength
                                                : kStatusLength;
    if (length < needed) {
        logShort(toPen ? "pen" : "status", length);
        return;
    }
    if (m_LastStatus == kStatusHover && s == kStatusTouch) {
        // The pointer reaches the touch point before the press.
        m_PassCopy.assign(report, report + length);
        m_PassCopy[1] = kStatusHover;
        OnEventCallBackEx(m_PassCopy.data(), length);
    }
    m_LastStatus = s;

    if (s == kStatusPictureReply && report[3] == 5 && report[4] == 9)
        m_Rotated = report[6] == 1 ? 1 : 0;

    if (s == kStatusWireless && report[2] != 0 && (report[2] & 0x02) && report[3] <= 2) {
        // A device behind the dongle connected: switch it on as well.
        uint8_t sw[32] = {kReportId, 0xB0, 0x04};
        std::memcpy(sw + 10, report + 10, 6);
        ChangeDuangGongMode(sw);
    }

    // The slot follows the pen of this device's own last report.
    m_PenSlot = s < 0x80 ? 1 : (s == kStatusLeft && m_PenSlot == 1 ? 1 : 0);

    // A report that goes both ways reaches the pen path first: posting to the
    // bus costs more than the events, and the pen is what the user feels.
    bool notify = false;
    const bool pen = RouteReport(report, &notify);
    if (pen && toPen)
        OnPostTabletMouseData(report, length);
    if (notify && !RepeatsKeyState(report, length))
        SendPostNotifactionToUI(report, length);
}

bool CTablet::RepeatsKeyState(const uint8_t *report, int length)
{
    // A key report gives the whole state of the keys, so one that repeats it
    // says nothing new. A remote that sends the same report thousands of
    // times a second (a key held while it floods) would otherwise cost a bus
    // notification each: the agent, which takes them in order, falls ever
    // further behind, its queue grows without bound, and the key's release
    // waits behind all of it. A dial step is a movement, always passed on.
    if (length <= kKeyDialByte || report[1] != kStatusKeys)
        return false;
    const bool repeat = report[kKeyDialByte] == 0 && m_KeyState.size() == size_t(length) &&
                        std::equal(m_KeyState.begin(), m_KeyState.end(), report);
    if (!repeat) {
        m_KeyState.assign(report, report + length);
        m_KeyState[kKeyDialByte] = 0;
    }
    return repeat;
}

bool CTablet::SendPostNotification(const uint8_t *report, int length)
{
    bool notify = false;
    const bool pen = RouteReport(report, &notify);
    if (notify)
        SendPostNotifactionToUI(report, length);
    return pen;
}

bool CTablet::RouteReport(const uint8_t *report, bool *notifyOut) const
{
    const uint8_t s = report[1];
    bool notify = true;
    bool pen = false;
    if (s >= 0xF0 || isReply(s)) {
        pen = false;
    } else if (m_PenWorkArea) {
        pen = false;
    } else if (s == kStatusLeft || m_RadialMenuOpen || m_ForwardReports) {
        pen = true;
    } else if ((s >> 4) == 0xA || (s >> 4) == 0x2) {
        notify = false;
        pen = true;
    } else if ((s >> 4) == 0xE || (s >> 4) == 0x6) {
        pen = true;
    }
    *notifyOut = notify;
    return pen;
}

void CTablet::SendMouseDataToUI(const uint8_t *report, int length)
{
    const uint8_t changed = static_cast<uint8_t>(m_LastButtons ^ m_Buttons);
    for (uint8_t bit : {uint8_t(0x02), uint8_t(0x04), uint8_t(0x08)}) {
        if (changed & bit)
            SendPostNotifactionToUI(report, length);
    }
}

void CTablet::OnScreenReconfigured()
{
    SendPostNotifactionScreenChangeToUI();
}

bool CTablet::writeOutputReport(unsigned target, const uint8_t *report, size_t used, const char *what)
{
    platform::HidManager *manager = HidManager();
    if (!manager)
        return false;
    const uint32_t size = IOHIDDevGetUInt32Property(target, "MaxOutputReportSize");
    if (size < static_cast<uint32_t>(kMinReportSize)) {
        qWarning("No %s report: device %u takes output reports of %u bytes", what, target, size);
        return false;
    }
    if (used > size) {
        qWarning("The %s report needs %zu bytes; device %u takes %u: not written", what, used, target, size);
        return false;
    }
    uint8_t buffer[256];
    std::vector<uint8_t> large;
    uint8_t *out = buffer;
    if (size > sizeof buffer) {
        large.resize(size);
        out = large.data();
    }
    std::memset(out, 0, size);
    std::memcpy(out, report, used);
    const int r = manager->writeOutputReport(target, out, size);
    if (r != platform::kHidOk) {
        qWarning("hid report error%d (%s report to device %u)", r, what, target);
        return false;
    }
    qCDebug(lcDriver, "hid report %d ", 0);
    return true;
}

// The significant length of a report: up to its last byte that is not zero.
static size_t usedLength(const uint8_t *report, size_t size)
{
    while (size > 2 && report[size - 1] == 0)
        --size;
    return size;
}

bool CTablet::ChangeDuangGongMode(const uint8_t report[32])
{
    if (!platform::isValidServiceId(m_HidDevice)) {
        qWarning("No device report for device %u: it has no HID device", m_ServiceID);
        return false;
    }
    return writeOutputReport(m_HidDevice, report, usedLength(report, 32), "device");
}

bool CTablet::SetControlTabletLight(int value, int light)
{
    if (!platform::isValidServiceId(m_ReportDevice))
        return false;
    const uint8_t report[6] = {kReportId, 0xB4, 0x01, 0x01, uint8_t(light == 1 ? 1 : 2), uint8_t(value & 0xFF)};
    if (!writeOutputReport(m_ReportDevice, report, sizeof report, "light"))
        return false;
    (light == 1 ? m_LedValue1 : m_LedValue2) = value;
    return true;
}

bool CTablet::FindControlTabletLightValue(int light)
{
    if (!platform::isValidServiceId(m_ReportDevice))
        return false;
    const uint8_t report[5] = {kReportId, 0xB4, 0x01, 0x00, uint8_t(light == 1 ? 1 : 2)};
    return writeOutputReport(m_ReportDevice, report, sizeof report, "light query");
}

bool CTablet::GetControlTabletLight(TABLETLEDCONTROL *control)
{
    control->light2 = m_LedValue2;
    control->light1 = m_LedValue1;
    // A query that could not be written fails the command.
    return FindControlTabletLightValue(1);
}

bool CTablet::ChangelWheelMode(int value, int selector)
{
    if (!m_ReportDevice || !platform::isValidServiceId(m_HidDevice))
        return false;
    const uint8_t report[7] = {kReportId, 0xB4, 0x02, 0x01, 0x00, uint8_t(selector & 0xFF),
                               uint8_t(selector == 1 ? value & 0xFF : 0)};
    return writeOutputReport(m_HidDevice, report, sizeof report, "dial mode");
}

bool CTablet::GetDeviceBettary()
{
    uint8_t report[kAddressedLength] = {kReportId, 0xB4, 0x10};
    std::memcpy(report + 10, m_DeviceAttributes.origin_mac, 6);
    return writeOutputReport(m_ServiceID, report, sizeof report, "battery query");
}

void CTablet::GetScreenInfo()
{
    const uint64_t handle = this->handle();
    Schedule(1500, [handle] {
        CTablet *device = FindDeviceByHandle(handle);
        if (!device)
            return;
        static const uint8_t queries[3][6] = {
            {kReportId, 0xB5, 0x00, 0xF0, 0x00, 0x00},
            {kReportId, 0xB5, 0x00, 0x10, 0xF0, 0x00},
            {kReportId, 0xB5, 0x00, 0x05, 0x02, 0x00},
        };
        for (const auto &q : queries) {
            uint8_t report[32] = {};
            std::memcpy(report, q, sizeof q);
            device->ChangeDuangGongMode(report);
        }
    });
}

bool CTablet::SendPenTabletColor(const tagPenTabletColor &color)
{
    const bool written = ChangeDuangGongMode(color.report);
    QThread::msleep(3);
    return written;
}

bool CTablet::SendChangeTabletColor(const tagPenTabletColor &color)
{
    return ChangeDuangGongMode(color.report);
}

bool CTablet::SendUSBPairDevice(const tagPenTabletColor &color)
{
    if (CTablet *device = FindFirstWithProduct(color.productId))
        return device->ChangeDuangGongMode(color.report);
    qWarning("No listed device has product id %d: pairing report not written", color.productId);
    return false;
}

} // namespace quill::driver
