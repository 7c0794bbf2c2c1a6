#include "support/SampleDevices.h"

#include "platform/VirtualHidDevice.h"
#include "support/Spin.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quill::test {

platform::VirtualDeviceIdentity sampleDevice(const char *productId)
{
    QFile f(QStringLiteral(QUILLMERE_SOURCE_DIR "/tools/devices/%1.json").arg(QLatin1String(productId)));
    platform::VirtualDeviceIdentity id;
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
        r[2] = char(0x10 * i);
        r[3] = char(0x10);
        r[4] = char(0x20);
        tablet.sendInputReport(r);
    }
    tablet.sendInputReport(QByteArray::fromHex("02F001") + QByteArray(61, '\0'));
    tablet.sendInputReport(QByteArray::fromHex("02F000") + QByteArray(61, '\0'));
    EXPECT_TRUE(spinUntil([&] { return keys() >= keysBefore + 2; }, 10000));
    return pen() - penBefore;
}

} // namespace quill::test
