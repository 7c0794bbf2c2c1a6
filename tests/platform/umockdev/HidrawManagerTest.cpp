// The real HID manager (hidraw, udev, libusb) against emulated kernel devices.

#include "EmulatedEventNode.h"
#include "EmulatedHidDevice.h"

#include "platform/HidrawHidManager.h"
#include "support/CapturedLog.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace quill;
using namespace quill::platform;
using quill::test::spinUntil;

namespace {

class HidrawManager : public ::testing::Test
{
protected:
    std::unique_ptr<test::EmulatedKernel> kernel;
    std::unique_ptr<HidManager> manager;
    std::vector<uint32_t> arrived, removed;
    std::vector<QByteArray> inputs;
    // What the manager's threads warn of while the test runs.
    std::unique_ptr<test::CapturedLog> log;

    void SetUp() override
    {
        if (!test::EmulatedKernel::available())
            GTEST_SKIP() << "umockdev's preload library is not active (run under umockdev-wrapper): no emulated devices";
        kernel = std::make_unique<test::EmulatedKernel>();
        if (!kernel->isWorking())
            GTEST_SKIP() << "umockdev's test bed does not redirect /sys here: no emulated devices";
        clearWarnings();
        manager = createRealHidManager();
        manager->setMatching({{0x28BD, 0}});
        manager->setArrivalCallback([this](uint32_t id) {
            arrived.push_back(id);
            manager->setInputReportCallback(id, [this](uint32_t, const uint8_t *r, size_t n) {
                inputs.emplace_back(reinterpret_cast<const char *>(r), int(n));
            });
        });
        manager->setRemovalCallback([this](uint32_t id) { removed.push_back(id); });
    }

    void TearDown() override
    {
        manager.reset();
        log.reset();
    }

    QStringList warnings() const { return log->warnings(); }
    void clearWarnings()
    {
        log.reset(); // one log at a time: the next stands in front of the handler before it
        log = std::make_unique<test::CapturedLog>();
    }

    // Plugs `device` in, starts the manager and waits for the arrival: the
    // device's service id, or 0 when it did not arrive.
    uint32_t plugInAndStart(test::EmulatedHidDevice &device)
    {
        if (!device.plugIn() || !manager->start() || !spinUntil([&] { return arrived.size() == 1; }))
            return 0;
        return arrived[0];
    }

    static VirtualDeviceIdentity tablet()
    {
        VirtualDeviceIdentity id = test::sampleDevice("5201");
        id.properties.maxInputReportSize = 12;
        id.properties.maxOutputReportSize = 32;
        return id;
    }
};

} // namespace

TEST_F(HidrawManager, PlugUseAndUnplugAnEmulatedTablet)
{
    test::EmulatedHidDevice before(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    ASSERT_TRUE(before.plugIn());
    VirtualDeviceIdentity other = tablet();
    other.properties.vendorId = 0x1234; // not of the family: never arrives
    test::EmulatedHidDevice stranger(*kernel, other, test::EmulatedHidDevice::vendorReportDescriptor(8, 8));
    ASSERT_TRUE(stranger.plugIn());
    ASSERT_TRUE(manager->start());
    ASSERT_TRUE(spinUntil([&] { return arrived.size() == 1; }));
    const uint32_t id = arrived[0];
    EXPECT_TRUE(isValidServiceId(id));

    HidDeviceProperties p;
    ASSERT_TRUE(manager->properties(id, p));
    EXPECT_EQ(p.vendorId, 0x28BD);
    EXPECT_EQ(p.productId, 0x5201);
    EXPECT_EQ(p.maxInputReportSize, 12);
    EXPECT_EQ(p.maxOutputReportSize, 32);
    EXPECT_EQ(p.interfaceNumber, 2);
    EXPECT_EQ(p.product, QStringLiteral("Pen Tablet Tarn"));
    EXPECT_EQ(p.serialNumber, QStringLiteral("QM5201001000"));

    // The raw string descriptors, as the device sends them; a missing one stalls.
    ASSERT_TRUE(manager->canReadDescriptors(id));
    uint8_t buffer[255];
    const std::vector<uint8_t> s103 = tablet().strings.at(103);
    ASSERT_EQ(manager->readStringDescriptor(id, 103, buffer, sizeof buffer), int(s103.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + s103.size()), s103);
    EXPECT_EQ(manager->readStringDescriptor(id, 200, buffer, sizeof buffer), kHidNoDescriptor);

    // Reports both ways through the hidraw node.
    ASSERT_EQ(manager->open(id), kHidOk);
    const uint8_t out[] = {0x02, 0xB0, 0x04};
    EXPECT_EQ(manager->writeOutputReport(id, out, sizeof out), kHidOk);
    ASSERT_TRUE(spinUntil([&] { return before.outputReports().size() == 1; }));
    EXPECT_EQ(before.outputReports()[0], QByteArray("\x02\xB0\x04", 3));
    const QByteArray report = QByteArray::fromHex("02a0112233445566778899aa");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(before.sendInputReport(report));
    ASSERT_TRUE(spinUntil([&] { return inputs.size() == 3; }));
    EXPECT_EQ(inputs[2], report);

    // Hot-plug: a device plugged in later arrives; the removal of the first
    // is delivered once and nothing of it comes afterwards.
    test::EmulatedHidDevice later(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    ASSERT_TRUE(later.plugIn());
    ASSERT_TRUE(spinUntil([&] { return arrived.size() == 2; }));
    EXPECT_NE(arrived[1], id);
    before.unplug();
    ASSERT_TRUE(spinUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], id);
    EXPECT_FALSE(manager->isAttached(id));
    EXPECT_EQ(manager->writeOutputReport(id, out, sizeof out), kHidNoDevice);
    EXPECT_TRUE(manager->isAttached(arrived[1]));
    test::spinFor(300);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(inputs.size(), 3u);
}

TEST_F(HidrawManager, UnreadableDeviceIsLoggedOnceWithTheReasonAndArrivesWhenPluggedInAgainReadable)
{
    ASSERT_TRUE(manager->start());
    const std::vector<uint8_t> goodDescriptor = test::EmulatedHidDevice::vendorReportDescriptor(12, 32);
    struct Case {
        const char *what;
        std::vector<uint8_t> descriptor;
        bool usbAccess;
        const char *reason;
        bool arrives; // without its USB node, with no string descriptors
    };
    const Case cases[] = {
        {"no access to the USB device", goodDescriptor, false, "permission denied", true},
        {"an empty report descriptor", {}, true, "report descriptor is empty", false},
    };
    size_t arrivals = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearWarnings();
        test::EmulatedHidDevice bad(*kernel, tablet(), c.descriptor);
        ASSERT_TRUE(bad.plugIn(c.usbAccess));
        ASSERT_TRUE(spinUntil([&] { return !warnings().isEmpty(); }));
        test::spinFor(300);
        ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
        const std::string line = warnings()[0].toStdString();
        EXPECT_TRUE(warnings()[0].contains(QString::fromLatin1(bad.hidrawNode()))) << line;
        EXPECT_TRUE(warnings()[0].contains(QLatin1String(c.reason))) << line;
        if (c.arrives) {
            ASSERT_EQ(arrived.size(), arrivals + 1);
            ++arrivals;
            EXPECT_FALSE(manager->canReadDescriptors(arrived.back()));
            uint8_t buffer[64];
            EXPECT_EQ(manager->readStringDescriptor(arrived.back(), 100, buffer, sizeof buffer), kHidNotOpen);
            // Its reports still come.
            ASSERT_EQ(manager->open(arrived.back()), kHidOk);
            ASSERT_TRUE(bad.sendInputReport(QByteArray::fromHex("02a0112233445566778899aa")));
            ASSERT_TRUE(spinUntil([&] { return inputs.size() == 1; }));
            inputs.clear();
        } else {
            EXPECT_TRUE(warnings()[0].contains(QStringLiteral("28bd:5201"))) << line;
            EXPECT_EQ(arrived.size(), arrivals);
        }
        bad.unplug();

        test::EmulatedHidDevice good(*kernel, tablet(), goodDescriptor);
        ASSERT_TRUE(good.plugIn());
        ASSERT_TRUE(spinUntil([&] { return arrived.size() == arrivals + 1; }));
        ++arrivals;
        EXPECT_TRUE(manager->canReadDescriptors(arrived.back()));
        EXPECT_EQ(warnings().size(), 1);
    }
}

TEST_F(HidrawManager, StringsAreAskedInTheDevicesFirstLanguage)
{
    VirtualDeviceIdentity identity = tablet();
    test::EmulatedHidDevice device(*kernel, identity, test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    device.setLanguages({0x0407, 0x0409});
    ASSERT_TRUE(device.plugIn());
    ASSERT_TRUE(manager->start());
    ASSERT_TRUE(spinUntil([&] { return arrived.size() == 1; }));
    uint8_t buffer[255];
    ASSERT_GT(manager->readStringDescriptor(arrived[0], 103, buffer, sizeof buffer), 0);
    EXPECT_EQ(device.stringLanguages().value(103), 0x0407);
}

// The desktop's reader of each kernel node gets a frame put out there unless
// the device is held: which nodes the frame reached.
std::vector<bool> reachedTheDesktop(const test::EmulatedHidDevice &device)
{
    std::vector<bool> reached;
    for (const auto &node : device.eventNodes()) {
        test::EventNodeReader desktop(node->devnode());
        EXPECT_TRUE(desktop.isOpen()) << node->devnode().constData();
        node->put({test::inputEvent(EV_ABS, ABS_X, 100), test::inputEvent(EV_KEY, BTN_TOUCH, 1)});
        const std::vector<input_event> got = desktop.read();
        reached.push_back(got.size() == 3 && got[0].code == ABS_X && got[0].value == 100);
    }
    return reached;
}

TEST_F(HidrawManager, KernelInputNodesOfEveryInterfaceAreHeldWhileAskedAlsoThoseThatAppearLater)
{
    test::EmulatedHidDevice device(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    const uint32_t id = plugInAndStart(device);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(device.eventNodes().size(), 2u);
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{true, true})) << "not held before it is asked";

    // Held: the node of the hidraw node's interface and the pen interface's.
    EXPECT_TRUE(manager->holdKernelInput(id, true));
    for (const auto &node : device.eventNodes())
        EXPECT_TRUE(node->held()) << node->devnode().constData();
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{false, false}));
    EXPECT_TRUE(manager->holdKernelInput(id, true)) << "asked twice: held once";
    for (const auto &node : device.eventNodes())
        EXPECT_EQ(node->refusedGrabs(), 0) << node->devnode().constData();

    // A node the kernel adds while the device is held is held as it comes.
    test::EmulatedEventNode *late = device.addEventNode();
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(spinUntil([&] { return late->held(); }));
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{false, false, false}));

    // Let go: the desktop has every node again; held again, then the manager
    // stops, which lets go as well.
    EXPECT_TRUE(manager->holdKernelInput(id, false));
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(manager->holdKernelInput(id, true));
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{false, false, false}));
    manager->stop();
    EXPECT_EQ(reachedTheDesktop(device), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(manager->holdKernelInput(id, true)) << "a device no longer attached";
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

TEST_F(HidrawManager, ANodeAnotherProgramHoldsIsSaidOnceAndTheOthersAreHeld)
{
    test::EmulatedHidDevice device(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    const uint32_t id = plugInAndStart(device);
    ASSERT_NE(id, 0u);
    // Another program holds the pen interface's node first.
    const QByteArray taken = device.eventNodes()[1]->devnode();
    const int other = ::open(taken.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, EVIOCGRAB, 1), 0);

    EXPECT_FALSE(manager->holdKernelInput(id, true));
    EXPECT_TRUE(device.eventNodes()[0]->held());
    EXPECT_EQ(device.eventNodes()[1]->refusedGrabs(), 1);
    ASSERT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    EXPECT_TRUE(warnings()[0].contains(QString::fromLatin1(taken))) << warnings()[0].toStdString();
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("another program holds it"))) << warnings()[0].toStdString();
    // Let go and asked again while the other still holds it: said no more.
    manager->holdKernelInput(id, false);
    manager->holdKernelInput(id, true);
    EXPECT_EQ(warnings().size(), 1) << warnings().join('\n').toStdString();
    ::close(other);
}

TEST_F(HidrawManager, AFloodLargerThanWhatMayWaitForTheMainThreadLosesNoReportAndKeepsTheirOrder)
{
    test::EmulatedHidDevice device(*kernel, tablet(), test::EmulatedHidDevice::vendorReportDescriptor(12, 32));
    ASSERT_TRUE(device.plugIn());
    ASSERT_TRUE(manager->start());
    ASSERT_TRUE(spinUntil([&] { return arrived.size() == 1; }));
    ASSERT_EQ(manager->open(arrived[0]), kHidOk);
    auto report = [](int n) {
        QByteArray r = QByteArray::fromHex("02f0000000000000000000");
        r.append(char(n & 0xFF));
        r[10] = char(n >> 8);
        return r;
    };
    // The device writes on a thread of its own, faster than the main thread
    // takes the reports: the reader waits for room in what may wait for the
    // main thread (256 reports) while the rest waits in the node. The
    // emulated node is a terminal whose 4 KiB buffer cuts a report in two
    // once it is full (a real hidraw node keeps whole reports), so the flood
    // stays within what waits in both: about twice the reader's queue.
    constexpr int kReports = 480;
    std::atomic<bool> written{true};
    std::thread flood([&] {
        for (int n = 0; n < kReports; ++n)
            written = written && device.sendInputReport(report(n));
    });
    const bool all = spinUntil([&] { return inputs.size() == size_t(kReports); }, 20000);
    flood.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(all) << inputs.size();
    for (int n = 0; n < kReports; ++n)
        ASSERT_EQ(inputs[size_t(n)], report(n)) << n;
}
