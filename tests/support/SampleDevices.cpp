/*
 * Plays the sample tablet for tests: it loads a device's identity from its JSON file, builds raw
 * 64-byte input reports and sends them through a VirtualHidDevice. Both functions that send
 * reports then run the event loop through spinUntil, so that the records can arrive while the test
 * waits on its own condition.
 */
#include "support/SampleDevices.h"

#include "platform/VirtualHidDevice.h"
#include "support/Spin.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace quill::test {

platform::VirtualDeviceIdentity sampleDevice(const char *productId)
{
    QFile f(QStringLiteral(QUILLMERE_SOURCE_DIR "/tools/devices/%1.json").arg(QLatin1String(productId)));
    platform::VirtualDeviceIdentity id;
    // Failures are noted with EXPECT, since gtest's ASSERT macros cannot be used in a function
    // that returns a value; the caller still gets `id` back after one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << productId;
    QString error;
    EXPECT_TRUE(platform::identityFromJson(f.readAll(), id, &error)) << error.toStdString();
    return id;
}

int penReportsPassedOn(platform::VirtualHidDevice &tablet, const std::function<int()> &pen,
                       const std::function<int()> &keys)
{
    const int penBefore = pen();
    const int keysBefore = keys();
    for (int i = 1; i <= 3; ++i) {
        QByteArray r = QByteArray::fromHex("02A0") + QByteArray(62, '\0');
        // Only X's low byte changes: read as penReportDescriptor() lays it out, X goes 0x1010,
        // 0x1020, 0x1030 while Y stays 0x0020, so no two of the reports are equal.
        r[2] = char(0x10 * i);
        r[3] = char(0x10);
        r[4] = char(0x20);
        tablet.sendInputReport(r);
    }
    tablet.sendInputReport(tabletKeysReport(0x01));
    tablet.sendInputReport(tabletKeysReport(0));
    // Waits on the keys and not on the pen, because pen reports that were kept back would never
    // show up in a count. With 5 key records before, it waits for 7.
    EXPECT_TRUE(spinUntil([&] { return keys() >= keysBefore + 2; }, 10000));
    return pen() - penBefore;
}

QByteArray tabletKeysReport(uint8_t keys)
{
    QByteArray r = QByteArray::fromHex("02F0") + QByteArray(62, '\0');
    r[2] = char(keys);
    return r;
}

bool holdKeysUntil(platform::VirtualHidDevice &tablet, const QByteArray &report, const std::function<bool()> &actedOn,
                   int ms)
{
    QTimer again;
    // The references stay valid because the timer dies when this function returns. It fires only
    // while spinUntil runs the event loop, and first after 250 ms, hence the direct send below. No
    // release is sent: the keys are still down on return.
    QObject::connect(&again, &QTimer::timeout, [&] { tablet.sendInputReport(report); });
    tablet.sendInputReport(report);
    again.start(250);
    return spinUntil(actedOn, ms);
}

std::vector<uint8_t> penReportDescriptor()
{
    // Sizes and limits carry over to the items after them: the 16 bits set for X also hold for Y
    // and pressure. The input adds up to 1 id byte + 1 status + 3 x 2 + 4 = 12 bytes, the output
    // to 1 + 31 = 32; a change to one field must keep these sums.
    return {
        0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01,             // Digitizers: pen, application collection
        0x85, 0x02, 0x09, 0x20, 0xA1, 0x00,             // report id 2; stylus, physical collection
        0x09, 0x42, 0x09, 0x44, 0x09, 0x45, 0x09, 0x32, // tip, barrel, eraser, in range
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02,
        0x95, 0x04, 0x81, 0x03,                         // the status byte's other bits
        0x05, 0x01, 0x09, 0x30, 0x26, 0xFF, 0x7F,       // Generic Desktop: X, 0..32767
        0x75, 0x10, 0x95, 0x01, 0x81, 0x02,
        0x09, 0x31, 0x26, 0x50, 0x46, 0x81, 0x02,       // Y, 0..18000
        0x05, 0x0D, 0x09, 0x30, 0x26, 0xFF, 0x1F, 0x81, 0x02, // tip pressure, 0..8191
        0x75, 0x08, 0x95, 0x04, 0x81, 0x03,             // tilts and the high bytes of X and Y
        0xC0,
        0x06, 0x00, 0xFF, 0x09, 0x01, 0x95, 0x1F, 0x91, 0x02, // vendor output, 31 bytes
        0xC0,
    };
}

} // namespace quill::test
