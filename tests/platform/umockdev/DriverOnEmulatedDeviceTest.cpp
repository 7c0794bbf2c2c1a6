// The installed driver program with a pen tablet of the emulated kernel: what
// the agent, the device and applications see when the real HID backend runs.

#include "EmulatedEventNode.h"
#include "EmulatedHidDevice.h"
#include "EmulatedUinput.h"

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
#include "tools/SimulatorScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace quill;
using namespace quill::platform;
using quill::test::spinUntil;

namespace {

const char kArrived[] = "OnDevErorezEdeDeviceArrivedByOket";
const char kRemoved[] = "OnDevErorezEdeDeviceRemovedByOket";

class DriverOnEmulatedDevice : public ::testing::Test
{
protected:
    std::unique_ptr<test::EmulatedKernel> kernel;
    test::TempEnvironment env;
    test::PrivateBus bus;
    std::unique_ptr<DBusNotificationCenter> observer;
    std::unique_ptr<DBusAppleEventClient> client;
    QList<Notification> notes;
    QProcess driver;
    QString logPath;

    void SetUp() override
    {
        if (!test::EmulatedKernel::available())
            GTEST_SKIP() << "umockdev's preload library is not active (run under umockdev-wrapper): no emulated devices";
        kernel = std::make_unique<test::EmulatedKernel>();
        if (!kernel->isWorking())
            GTEST_SKIP() << "umockdev's test bed does not redirect /sys here: no emulated devices";
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(test::installBuild(env.root()));
        logPath = env.path() + QStringLiteral("/events.jsonl");
        observer = std::make_unique<DBusNotificationCenter>(bus.connect());
        for (const char *name : {kArrived, kRemoved})
            observer->addObserver(QLatin1String(name), QString(), [this](const Notification &n) { notes << n; });
        client = std::make_unique<DBusAppleEventClient>(bus.connect());
    }

    void TearDown() override { stopDriver(); }

    // The driver as installed; with `virtualDir`, on the virtual devices there.
    void startDriver(const QString &virtualDir = QString(), bool captureLog = false)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"));
        if (!virtualDir.isEmpty())
            e.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), virtualDir);
        e.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), logPath);
        e.insert(QStringLiteral("QUILLMERE_DISPLAYS"), QStringLiteral("1920x1080+0+0"));
        e.remove(QStringLiteral("DISPLAY"));
        driver.setProcessEnvironment(e);
        driver.setProcessChannelMode(captureLog ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        driver.start(env.root() + QStringLiteral("/Library/Application Support/Quillmere/QuillmereDriver.app/Contents/MacOS/QuillmereDriver"),
                     QStringList());
        ASSERT_TRUE(driver.waitForStarted(5000));
    }

    void stopDriver()
    {
        if (driver.state() == QProcess::NotRunning)
            return;
        driver.terminate();
        if (!driver.waitForFinished(5000))
            driver.kill();
        driver.waitForFinished(2000);
    }

    int count(const char *name) const
    {
        return int(std::count_if(notes.begin(), notes.end(), [&](const Notification &n) { return n.name == QLatin1String(name); }));
    }

    QByteArray command(const char *code, const QByteArray &payload)
    {
        AppleEvent e;
        e.eventClass = QStringLiteral("tBcl");
        e.eventId = QStringLiteral("tbCt");
        e.params.insert(QStringLiteral("tbCm"), codeData(fourCharCodeValue(QLatin1String(code))));
        e.params.insert(QStringLiteral("tbCD"), payload);
        const AppleEventReply r = client->sendToPid(driver.processId(), e, 5000);
        EXPECT_TRUE(r.delivered) << code;
        return r.params.value(QStringLiteral("tbCD"));
    }

    // The sample pen tablet, with a report descriptor of 12-byte input and
    // 32-byte output reports.
    static VirtualDeviceIdentity tablet()
    {
        VirtualDeviceIdentity id = test::sampleDevice("5201");
        id.properties.maxInputReportSize = 12;
        id.properties.maxOutputReportSize = 32;
        return id;
    }

    // The whole tablet onto the one display, then a stroke played on the
    // node: six reports, from hovering in to leaving.
    void playStroke(test::EmulatedHidDevice &device)
    {
        tagTabletConfig config;
        config.ProductId = 0x5201;
        config.SW = 1920;
        config.SH = 1080;
        config.fKX = config.fKY = config.fXLC = config.fYLC = 1.f;
        command("tbF ", encodeTabletConfig(config));
        for (const char *line : {"hover 0 0", "hover 16384 9000 100 10", "touch 16384 9000 4096 100 10",
                                 "move 32767 18000 8191 100 10", "lift 8192 4500", "leave"}) {
            std::vector<tools::ScriptStep> steps;
            QString error;
            ASSERT_TRUE(tools::parseScriptLine(QLatin1String(line), 12, steps, error)) << error.toStdString();
            for (const tools::ScriptStep &step : steps) {
                if (step.kind == tools::ScriptStep::Report)
                    ASSERT_TRUE(device.sendInputReport(step.bytes));
                else if (step.kind == tools::ScriptStep::Sleep)
                    test::spinFor(step.ms);
            }
        }
    }

    // The stroke of playStroke() in the event log: into proximity, down,
    // through the far corner of the display at full pressure, up, and out.
    void expectStrokeDrawn()
    {
        ASSERT_TRUE(spinUntil([&] {
            const auto log = test::readEventLog(logPath);
            return !log.empty() && log.back()["kind"].toString() == "proximity" && log.back()["enter"].toInt() == 0;
        }, 10000)) << "no proximity out in the event log";
        const std::vector<QJsonObject> log = test::readEventLog(logPath);
        EXPECT_EQ(log.front()["kind"].toString(), "proximity");
        EXPECT_EQ(log.front()["enter"].toInt(), 1);
        bool corner = false;
        std::vector<int> buttons;
        for (const QJsonObject &e : log) {
            if (e["kind"].toString() != "mouse")
                continue;
            corner |= e["x"].toDouble() == 1920 && e["y"].toDouble() == 1080 && e["pressure"].toDouble() > 0.99;
            if (e["type"].toInt() == 1 || e["type"].toInt() == 2)
                buttons.push_back(e["type"].toInt());
        }
        EXPECT_TRUE(corner);
        EXPECT_EQ(buttons, (std::vector<int>{1, 2}));
    }

    // The 840-byte identity the driver gives for the same device played on a
    // virtual-device socket, as the simulator plays it.
    QByteArray identityOfPlayedDevice()
    {
        QTemporaryDir dir;
        VirtualHidDevice played(tablet());
        EXPECT_TRUE(played.plugIn(dir.path(), QStringLiteral("5201")));
        startDriver(dir.path());
        EXPECT_TRUE(spinUntil([&] { return count(kArrived) == 1; }, 15000));
        const QByteArray identity = command("tbF6", QByteArray(8, '\0'));
        stopDriver();
        notes.clear();
        return identity;
    }
};

} // namespace

TEST_F(DriverOnEmulatedDevice, PenTabletArrivesIsSwitchedOnDrawsAndLeaves)
{
    const QByteArray expectedIdentity = identityOfPlayedDevice();
    ASSERT_EQ(expectedIdentity.size(), 840);

    startDriver();
    test::EmulatedHidDevice device(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    ASSERT_TRUE(device.plugIn());
    ASSERT_TRUE(spinUntil([&] { return count(kArrived) == 1; }, 15000));
    const QString path = notes.front().userInfo.value(QStringLiteral("DevicePath")).toString();
    EXPECT_TRUE(path.startsWith(QStringLiteral("vid_28BD&pid_5201&mi_02_"))) << path.toStdString();
    EXPECT_EQ(notes.front().userInfo.value(QStringLiteral("MacAddress")).toString(), QStringLiteral("M5c1028bd5201"));

    EXPECT_EQ(command("TDvg", QByteArray()), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(command("tbF6", QByteArray(8, '\0')), expectedIdentity);

    // The channel switch reaches the node once the device has settled (the
    // driver waits 0.8 s after the arrival), at the device's output report
    // size. How much later a loaded machine makes it is no verdict here.
    ASSERT_TRUE(spinUntil([&] { return !device.outputReports().isEmpty(); }, 60000));
    EXPECT_EQ(device.outputReports()[0], QByteArray::fromHex("02b004") + QByteArray(29, '\0'));
    EXPECT_GE(device.outputTimes()[0], 700);

    ASSERT_NO_FATAL_FAILURE(playStroke(device));
    ASSERT_NO_FATAL_FAILURE(expectStrokeDrawn());

    device.unplug();
    ASSERT_TRUE(spinUntil([&] { return count(kRemoved) == 1; }, 10000));
    EXPECT_EQ(notes.back().userInfo.value(QStringLiteral("DevicePath")).toString(), path);
    EXPECT_EQ(command("TDvg", QByteArray()), QByteArray(4, '\0'));
}

TEST_F(DriverOnEmulatedDevice, ATabletWhoseUsbNodeIsRefusedDrawsWithAnEmptyIdentityAndItIsSaidOnce)
{
    startDriver(QString(), true);
    test::EmulatedHidDevice device(*kernel, tablet(), test::penReportDescriptor());
    ASSERT_TRUE(device.plugIn(false));
    ASSERT_TRUE(spinUntil([&] { return count(kArrived) == 1; }, 15000));
    // Nothing of the string descriptors: no device address, no size.
    EXPECT_TRUE(notes.front().userInfo.value(QStringLiteral("MacAddress")).toString().isEmpty());
    const QByteArray identity = command("tbF6", QByteArray(8, '\0'));
    ASSERT_EQ(identity.size(), 840);
    EXPECT_FALSE(identity.contains("QM5201")) << "no serial number without the USB node";

    // The channel switch still reaches the device, and its pen draws where
    // its reports put it: the pen's range in the report descriptor stands in
    // for the tablet's size.
    ASSERT_TRUE(spinUntil([&] { return !device.outputReports().isEmpty(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(playStroke(device));
    ASSERT_NO_FATAL_FAILURE(expectStrokeDrawn());

    stopDriver();
    const QStringList lines = QString::fromLocal8Bit(driver.readAllStandardError()).split(QLatin1Char('\n'));
    const QStringList said = lines.filter(QStringLiteral("without its identity"));
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("permission denied"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QString::fromLatin1(device.hidrawNode()))) << said[0].toStdString();
    const QStringList sized = lines.filter(QStringLiteral("report descriptor"));
    ASSERT_EQ(sized.size(), 1) << sized.join('\n').toStdString();
    EXPECT_TRUE(sized[0].contains(QStringLiteral("32767 x 18000"))) << sized[0].toStdString();
}

TEST_F(DriverOnEmulatedDevice, TheDevicesOwnInputIsTheDesktopsUnlessTheDriverServesIt)
{
    // The driver's pen goes to its own input device.
    test::EmulatedUinput uinput(*kernel);
    ASSERT_TRUE(uinput.isAttached());
    test::EmulatedHidDevice device(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    ASSERT_TRUE(device.plugIn());
    ASSERT_EQ(device.eventNodes().size(), 2u);
    // The desktop reads every input node of the kernel's, as libinput does.
    std::vector<std::unique_ptr<test::EventNodeReader>> desktop;
    for (const auto &node : device.eventNodes()) {
        desktop.push_back(std::make_unique<test::EventNodeReader>(node->devnode()));
        ASSERT_TRUE(desktop.back()->isOpen());
    }
    // A touch of the pen on each node: the frames that reached the desktop.
    const auto touch = [&] {
        int reached = 0;
        for (size_t i = 0; i < desktop.size(); ++i) {
            desktop[i]->read();
            device.eventNodes()[i]->put({test::inputEvent(EV_KEY, BTN_TOOL_PEN, 1), test::inputEvent(EV_ABS, ABS_X, 500),
                                         test::inputEvent(EV_KEY, BTN_TOUCH, 1)});
            const std::vector<input_event> got = desktop[i]->read();
            reached += got.size() == 4 && got[2].code == BTN_TOUCH && got[2].value == 1;
        }
        return reached;
    };
    const auto driversPenEvents = [&] {
        size_t events = 0;
        for (const test::EmulatedUinput::Device &d : uinput.devices()) {
            if (d.name() == tablet().properties.product.toStdString() + " Pen")
                events += d.events.size();
        }
        return events;
    };

    // Without the driver the kernel's pen reaches the desktop.
    EXPECT_EQ(touch(), 2);

    // Served: only the driver's pen does. (The tests' own environment keeps
    // programs off uinput; this driver has the emulated one.)
    const QByteArray uinputBefore = qgetenv("QUILLMERE_UINPUT");
    qputenv("QUILLMERE_UINPUT", "/dev/uinput");
    startDriver(QString(), true);
    qputenv("QUILLMERE_UINPUT", uinputBefore);
    ASSERT_TRUE(spinUntil([&] { return count(kArrived) == 1; }, 15000));
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(device.eventNodes().begin(), device.eventNodes().end(), [](const auto &n) { return n->held(); });
    }, 10000)) << "the driver does not hold the device's own input nodes";
    EXPECT_EQ(touch(), 0);
    ASSERT_TRUE(spinUntil([&] { return !device.outputReports().isEmpty(); }, 10000)) << "no channel switch";
    ASSERT_NO_FATAL_FAILURE(playStroke(device));
    ASSERT_NO_FATAL_FAILURE(expectStrokeDrawn());
    EXPECT_TRUE(spinUntil([&] { return driversPenEvents() > 0; }, 5000)) << "the driver's pen wrote nothing: " << [&] {
        std::string made;
        for (const test::EmulatedUinput::Device &d : uinput.devices())
            made += "\"" + d.name() + "\" " + std::to_string(d.events.size()) + " events; ";
        return made;
    }();
    EXPECT_EQ(touch(), 0);

    // Ended: the desktop has the device's own input again.
    stopDriver();
    EXPECT_EQ(touch(), 2);
    const QString log = QString::fromLocal8Bit(driver.readAllStandardError());
    EXPECT_FALSE(log.contains(QStringLiteral("cannot be held"))) << log.toStdString();
}
