// The real driver program on a private session bus with virtual devices: the
// agent's mouse functions ("OnPostMouseDataToDriver"), pen modes and key
// functions ('tbFf'), seen the way another program sees them, in the event
// log.

#include "common/Bytes.h"
#include "common/DriverRecords.h"
#include "common/TabletConfig.h"
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/VirtualHidDevice.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

using namespace quill;
using namespace quill::platform;
using quill::test::spinUntil;

namespace {

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// An 18-byte pen report.
QByteArray penReport(uint8_t status, int64_t x, int64_t y)
{
    QByteArray r(18, '\0');
    r[0] = 2;
    r[1] = char(status);
    putLE<uint16_t>(reinterpret_cast<uint8_t *>(r.data()) + 2, uint16_t(x & 0xFFFF));
    putLE<uint16_t>(reinterpret_cast<uint8_t *>(r.data()) + 4, uint16_t(y & 0xFFFF));
    r[10] = char(x >> 16);
    r[11] = char(y >> 16);
    return r;
}

class MouseFunctionsEndToEnd : public ::testing::Test
{
protected:
    test::TempEnvironment env;
    test::PrivateBus bus;
    QTemporaryDir hidDir;
    // One connection for notifications and commands, so that the driver gets
    // them in the order they were sent: a command's reply then tells that
    // the notifications before it were handled.
    QDBusConnection connection{bus.connect()};
    DBusNotificationCenter center{connection};
    DBusAppleEventClient client{connection};
    QProcess driverProcess;
    QString logPath = env.path() + QStringLiteral("/events.jsonl");
    int arrivals = 0;
    int removals = 0;
    int outputReports = 0;
    std::vector<std::unique_ptr<VirtualHidDevice>> devices;

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        center.addObserver(QStringLiteral("OnDevErorezEdeDeviceArrivedByOket"), QString(),
                           [this](const Notification &) { ++arrivals; });
        center.addObserver(QStringLiteral("OnDevErorezEdeDeviceRemovedByOket"), QString(),
                           [this](const Notification &) { ++removals; });
    }

    void TearDown() override
    {
        if (driverProcess.state() != QProcess::NotRunning) {
            driverProcess.kill();
            driverProcess.waitForFinished(3000);
        }
    }

    // Starts the driver with the given display layout and the devices
    // plugged in so far, and waits until it has taken them all.
    void startDriver(const QString &displays = QStringLiteral("1920x1080+0+0"))
    {
        ASSERT_TRUE(test::startDriver(driverProcess, test::driverEnvironment(hidDir.path(), logPath, displays)));
        const int expected = int(devices.size());
        ASSERT_TRUE(spinUntil([&] { return arrivals == expected; }, 60000)) << arrivals << " of " << expected;
    }

    VirtualHidDevice *plug(const char *pid)
    {
        devices.push_back(std::make_unique<VirtualHidDevice>(test::sampleDevice(pid)));
        QObject::connect(devices.back().get(), &VirtualHidDevice::outputReport,
                         [this](const QByteArray &) { ++outputReports; });
        EXPECT_TRUE(devices.back()->plugIn(hidDir.path(), QLatin1String(pid)));
        return devices.back().get();
    }

    void mouse(int code, bool state, int productId)
    {
        center.post(QStringLiteral("OnPostMouseDataToDriver"), QStringLiteral("QuillmereAgent"),
                    {{QStringLiteral("ProductID"), QString::number(productId)},
                     {QStringLiteral("MouseFlag"), QString::number(code)},
                     {QStringLiteral("MouseState"), QString::number(state ? 1 : 0)}});
    }

    QByteArray command(uint32_t code, const QByteArray &payload = QByteArray())
    {
        AppleEvent e;
        e.eventClass = QStringLiteral("tBcl");
        e.eventId = QStringLiteral("tbCt");
        e.params.insert(QStringLiteral("tbCm"), codeData(code));
        if (!payload.isNull())
            e.params.insert(QStringLiteral("tbCD"), payload);
        const AppleEventReply r = client.sendToPid(driverProcess.processId(), e, 5000);
        EXPECT_TRUE(r.delivered) << code;
        return r.params.value(QStringLiteral("tbCD"));
    }

    // Returns once the driver has handled everything sent before.
    void barrier() { command(fourCharCodeValue(QStringLiteral("TDvg"))); }

    void keys(bool pressed, std::initializer_list<int64_t> codes)
    {
        KeyRecord k;
        k.pressed = pressed ? 1 : 0;
        k.kind = 2;
        int i = 0;
        for (int64_t c : codes)
            k.keyCodes[i++] = c;
        const KeyRecordBytes b = encode(k);
        command(fourCharCodeValue(QStringLiteral("tbFf")), bytesOf(b.data(), b.size()));
    }

    std::vector<QJsonObject> log() const { return test::readEventLog(logPath); }

    std::vector<QJsonObject> logOf(const char *kind) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject &o : log())
            if (o[QStringLiteral("kind")].toString() == QLatin1String(kind))
                out.push_back(o);
        return out;
    }

    // The key events of the log as "56+" (down) and "56-" (up).
    QStringList keyLog() const
    {
        QStringList out;
        for (const QJsonObject &o : logOf("key"))
            out << QString::number(o[QStringLiteral("keyCode")].toInt()) + (o[QStringLiteral("down")].toBool() ? "+" : "-");
        return out;
    }
};

} // namespace

TEST_F(MouseFunctionsEndToEnd, ClickLockHoldsTheLeftButtonThenFreesIt)
{
    plug("5201");
    startDriver();

    mouse(7, true, 0x5201);
    mouse(7, false, 0x5201);
    barrier();
    ASSERT_TRUE(spinUntil([&] { return logOf("mouse").size() >= 1; }));
    std::vector<QJsonObject> buttons = logOf("mouse");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]["type"].toInt(), 1); // held down
    EXPECT_EQ(buttons[0]["path"].toString(), "hid");
    EXPECT_EQ(buttons[0]["clickState"].toInt(), 1);

    mouse(7, true, 0x5201);
    mouse(7, false, 0x5201);
    barrier();
    ASSERT_TRUE(spinUntil([&] { return logOf("mouse").size() >= 2; }));
    buttons = logOf("mouse");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]["type"].toInt(), 2); // and freed

    // Fully off: another press of the function locks again.
    mouse(7, true, 0x5201);
    barrier();
    ASSERT_TRUE(spinUntil([&] { return logOf("mouse").size() >= 3; }));
    EXPECT_EQ(logOf("mouse")[2]["type"].toInt(), 1);
}

TEST_F(MouseFunctionsEndToEnd, WheelFunctionsScrollOnlyTheDeviceOfTheirProduct)
{
    plug("5201");
    plug("520C");
    startDriver();

    mouse(5, true, 21004); // the pen display only
    mouse(5, false, 21004);
    mouse(5, true, 9999); // no such device
    mouse(5, false, 9999);
    mouse(6, true, 20993); // the pen tablet only
    mouse(6, false, 20993);
    barrier();
    ASSERT_TRUE(spinUntil([&] { return logOf("scroll").size() >= 2; }));
    barrier();
    const std::vector<QJsonObject> scrolls = logOf("scroll");
    ASSERT_EQ(scrolls.size(), 2u);
    // Natural scrolling is off (the desktop sets none here): a step up
    // scrolls up.
    EXPECT_EQ(scrolls[0]["dy"].toInt(), 20);
    EXPECT_EQ(scrolls[1]["dy"].toInt(), -20);
    EXPECT_EQ(scrolls[0]["dx"].toInt(), 0);
}

TEST_F(MouseFunctionsEndToEnd, TheAreaSwitchMapsOntoTheDisplayTheScreenIndexNames)
{
    VirtualHidDevice *display = plug("520C");
    // The pen display is the last display, at x = 0; another one is at its
    // left, so the sorted display table holds x = -1280 at entry 1.
    startDriver(QStringLiteral("1280x1024-1280+0,1920x1080+0+0"));

    DeviceAttributesBytes raw{};
    const QByteArray identity = command(fourCharCodeValue(QStringLiteral("tbF6")), QByteArray(8, '\0'));
    ASSERT_EQ(identity.size(), int(raw.size()));
    std::memcpy(raw.data(), identity.constData(), raw.size());
    const tagDeviceAttributes a = decodeDeviceAttributes(raw);
    ASSERT_GT(a.MaxX, 0u);

    // The whole tablet as the work area, no calibration.
    tagTabletConfig config;
    config.ProductId = 0x520C;
    config.SW = 1920;
    config.SH = 1080;
    config.TW = a.Width;
    config.TH = a.Height;
    config.fKX = config.fKY = config.fXLC = config.fYLC = 1.f;
    command(fourCharCodeValue(QStringLiteral("tbF ")), encodeTabletConfig(config));
    // The area switch's rectangle: the pen display's whole screen.
    config.TX = 0;
    config.TY = 0;
    config.TW = 1920;
    config.TH = 1080;
    command(0x74624660, encodeTabletConfig(config));

    // The driver reads the device's reports from its channel switch on.
    ASSERT_TRUE(spinUntil([&] { return outputReports >= 1; }));

    mouse(14, true, 0x520C);
    mouse(49, true, 0x520C);
    barrier();
    auto hoverAtMiddle = [&] {
        display->sendInputReport(penReport(0xA0, a.MaxX / 2, a.MaxY / 2));
        display->sendInputReport(penReport(0xA0, a.MaxX / 2 + 1, a.MaxY / 2));
    };
    auto mappedTo = [&](double x) {
        for (const QJsonObject &o : logOf("mouse"))
            if (std::abs(o["x"].toDouble() - x) < 1.0)
                return true;
        return false;
    };
    hoverAtMiddle();
    // The middle of the tablet maps to the middle of entry 1: x = -1280 + 640.
    EXPECT_TRUE(spinUntil([&] { return mappedTo(-640); }));
    EXPECT_FALSE(mappedTo(960));

    mouse(50, true, 0x520C); // entry 2: the display at x = 0
    barrier();
    hoverAtMiddle();
    EXPECT_TRUE(spinUntil([&] { return mappedTo(960); }));
}

TEST_F(MouseFunctionsEndToEnd, KeyFunctionsPlayAndAnUnpluggedDeviceLetsGoOfItsKeys)
{
    VirtualHidDevice *tablet = plug("5201");
    startDriver();

    keys(true, {56, 255, 6});
    keys(false, {56, 255, 6});
    keys(true, {72});
    keys(false, {72});
    keys(true, {105});
    keys(true, {56, 55});
    EXPECT_EQ(keyLog(), (QStringList{"56+", "6+", "6-", "56-", "58+", "105+", "56+", "55+"}));
    const std::vector<QJsonObject> media = logOf("system");
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0]["keyCode"].toInt(), 0); // volume up
    EXPECT_TRUE(media[0]["down"].toBool());
    EXPECT_FALSE(media[1]["down"].toBool());

    tablet->unplug();
    ASSERT_TRUE(spinUntil([&] { return removals == 1; }));
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 12; }));
    // Last pressed first.
    EXPECT_EQ(keyLog().mid(8), (QStringList{"55-", "56-", "105-", "58-"}));
}
