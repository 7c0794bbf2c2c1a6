#include "support/SampleDevices.h"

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

} // namespace quill::test
