/*
 * Each overridden command appends one line of text to calls and sends nothing, so a test compares
 * a list of strings with the sequence it expects. The commands that return bool answer with
 * writesSucceed, which lets a test play a device whose writes fail; ReopenHidDevice alone ignores
 * the flag. Objects made through add are handed over to the driver's list, and the test keeps a
 * borrowed pointer to set up and to read. DeviceListTest brackets a test with an empty list and a
 * notification center of its own.
 */
#pragma once
// A device object that records what the driver asked of it, for tests that
// play devices without hardware. It goes into the driver's list through the
// device manager's own AddDevice, like a device from the HID manager.

#include "common/Bytes.h"
#include "driver/CTablet.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <cstring>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quill::test {

class RecordingTablet : public driver::CTablet
{
public:
    RecordingTablet(unsigned service, uint16_t productId, uint8_t classCode, const char *key = "")
        : CTablet(service)
    {
        m_VendorID = 0x28BD;
        m_ProductID = productId;
        m_DeviceAttributes.DeviceType[1] = classCode;
        putText(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac, key);
    }

    // Adds a recording device to the driver's list and returns it.
    static RecordingTablet *add(unsigned service, uint16_t productId, uint8_t classCode, const char *key = "")
    {
        // The raw pointer is taken before the move, because device is empty afterwards. When
        // AddDevice refuses, the caller gets null and not a pointer to an object it cannot rely
        // on.
        auto device = std::make_unique<RecordingTablet>(service, productId, classCode, key);
        RecordingTablet *raw = device.get();
        return driver::CTablet::AddDevice(std::move(device)) ? raw : nullptr;
    }

    // One line per call, "Name(args)", in call order.
    QStringList calls;
    // With false the bool commands report failure, yet they still show up in calls, since each
    // override appends its line before it returns.
    bool writesSucceed = true;

    bool ChangeDuangGongMode(const uint8_t report[32]) override
    {
        // Byte 1 stands for the whole report, as two lowercase hex digits filled up with zero:
        // 0xB4 gives "b4" and 0x05 gives "05".
        calls << QStringLiteral("ChangeDuangGongMode(%1)").arg(report[1], 2, 16, QChar('0'));
        return writesSucceed;
    }
    bool SetControlTabletLight(int value, int light) override
    {
        calls << QStringLiteral("SetControlTabletLight(%1,%2)").arg(value).arg(light);
        return writesSucceed;
    }
    bool FindControlTabletLightValue(int light) override
    {
        calls << QStringLiteral("FindControlTabletLightValue(%1)").arg(light);
        return writesSucceed;
    }
    bool ChangelWheelMode(int value, int selector) override
    {
        calls << QStringLiteral("ChangelWheelMode(%1,%2)").arg(value).arg(selector);
        return writesSucceed;
    }
    bool SendPenTabletColor(const tagPenTabletColor &color) override
    {
        calls << QStringLiteral("SendPenTabletColor(%1)").arg(color.report[1], 2, 16, QChar('0'));
        return writesSucceed;
    }
    bool SendChangeTabletColor(const tagPenTabletColor &color) override
    {
        calls << QStringLiteral("SendChangeTabletColor(%1)").arg(color.report[1], 2, 16, QChar('0'));
        return writesSucceed;
    }
    bool SendUSBPairDevice(const tagPenTabletColor &color) override
    {
        calls << QStringLiteral("SendUSBPairDevice(%1)").arg(color.report[1], 2, 16, QChar('0'));
        return writesSucceed;
    }
    void SendSetConfigFileData(const driver::TabletConfigBytes &config) override
    {
        // The shift binds tighter than the or, so bytes 10 and 11 are joined low byte first: 0x01
        // and 0x52 are recorded as "5201".
        calls << QStringLiteral("SendSetConfigFileData(%1)").arg(config[10] | config[11] << 8, 4, 16, QChar('0'));
    }
    // The name alone is recorded here, so a test can check that and when the call came, but not
    // with which configuration.
    void SendChangeScreenArea(const driver::TabletConfigBytes &) override { calls << QStringLiteral("SendChangeScreenArea"); }
    void SendNotFoundScreenArea(const driver::TabletConfigBytes &) override { calls << QStringLiteral("SendNotFoundScreenArea"); }
    void SendChangeWorkArea(const driver::TabletConfigBytes &) override { calls << QStringLiteral("SendChangeWorkArea"); }
    void SendSetPenPressureData(const driver::PenNodeBytes &pen) override
    {
        // Without a base the byte comes out in decimal, unlike the reports above: 0x20 is recorded
        // as 32.
        calls << QStringLiteral("SendSetPenPressureData(%1)").arg(pen[10]);
    }
    // A bool goes through arg as a number, so expected lines read (1) or (0), not true or false.
    void SendPressureHold(bool hold) override { calls << QStringLiteral("SendPressureHold(%1)").arg(hold); }
    void SendChangeBEMode(bool eraser) override { calls << QStringLiteral("SendChangeBEMode(%1)").arg(eraser); }
    void SendMacMouseEvent(int code, bool state) override
    {
        calls << QStringLiteral("SendMacMouseEvent(%1,%2)").arg(code).arg(state);
    }
    void SendPenMouseMode(const driver::TabletConfigBytes &) override { calls << QStringLiteral("SendPenMouseMode"); }
    void SetHotCellInfo(const driver::HotCellInfo &info) override
    {
        // Of the keys only the one at index 1 is recorded; a difference in another key does not
        // show in the line.
        calls << QStringLiteral("SetHotCellInfo(%1,%2,%3)").arg(info.kind).arg(info.key).arg(info.keys[1]);
    }
    void PlayActionBegin() override { calls << QStringLiteral("PlayActionBegin"); }
    void PlayActionEnd() override { calls << QStringLiteral("PlayActionEnd"); }
    bool ReopenHidDevice() override
    {
        // Succeeds even when writesSucceed is false, so a test of failing writes still gets past a
        // reopen.
        calls << QStringLiteral("ReopenHidDevice");
        return true;
    }
};

// Empties the driver's list when a test ends, whatever it left behind.
struct DeviceListGuard
{
    // Closing at the start as well keeps devices left by an earlier test without a guard out of
    // this one.
    DeviceListGuard() { driver::CTablet::Close(); }
    ~DeviceListGuard() { driver::CTablet::Close(); }
};

// A test with an empty device list whose notifications stay in the process.
class DeviceListTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::setNotificationCenter(&center); }
    // Taken out before the members are destroyed, so the platform is not left with a pointer to a
    // dead center.
    void TearDown() override { platform::setNotificationCenter(nullptr); }

    // Declared before center and therefore destroyed after it: the list is closed last, when
    // TearDown has already taken center out of use.
    DeviceListGuard guard;
    platform::LocalNotificationCenter center;
};

} // namespace quill::test
