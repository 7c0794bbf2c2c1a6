#pragma once
// The real driver on a private session bus, with devices played on
// virtual-device sockets, and the agent's driver link talking to it; the
// test says which receiver the callbacks reach.

#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/VirtualHidDevice.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/ProcessStateGuard.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/TempEnvironment.h"
#include "support/UsersLogging.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quill::test {

// Starts the driver program on the test's bus with its devices in `hidDir`
// and one 1920 x 1080 display, logging its events to `logPath`.
inline void startRealDriver(QProcess &driver, const QString &hidDir, const QString &logPath)
{
    ASSERT_TRUE(startDriver(driver, driverEnvironment(hidDir, logPath)));
}

class RealDriverTest : public ::testing::Test
{
protected:
    // Where the driver link's callbacks end for this test.
    virtual devicelink::DeviceLinkReceiver &window() = 0;

    test::TempEnvironment env;
    test::PrivateBus bus;
    QTemporaryDir hidDir;
    QString logPath;
    std::unique_ptr<platform::DBusNotificationCenter> center;
    std::unique_ptr<platform::DBusAppleEventClient> client;
    QProcess driver;
    std::vector<std::unique_ptr<platform::VirtualHidDevice>> devices;
    // Last, so the bus clients, the receiver, the store and the slots the
    // test set go back before the members they name go: a later test in the
    // same process never reaches this one's.
    test::ProcessStateGuard processState;

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        logPath = env.path() + QStringLiteral("/events.jsonl");
        center = std::make_unique<platform::DBusNotificationCenter>(bus.connect());
        client = std::make_unique<platform::DBusAppleEventClient>(bus.connect());
        platform::setNotificationCenter(center.get());
        platform::setAppleEventClient(client.get());
        devicelink::setDeviceLinkReceiver(&window());
        devicelink::MacDriverHandleClass::InitMacDriver();
    }

    void TearDown() override
    {
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        devicelink::setDeviceLinkReceiver(nullptr);
    }

    platform::VirtualHidDevice *plug(const char *productId)
    {
        devices.push_back(std::make_unique<platform::VirtualHidDevice>(test::sampleDevice(productId)));
        platform::VirtualHidDevice *device = devices.back().get();
        QObject::connect(device, &platform::VirtualHidDevice::outputReport, [this, device](const QByteArray &r) {
            if (r.startsWith(QByteArray::fromHex("02B004")))
                switchedOn.insert(device);
        });
        EXPECT_TRUE(device->plugIn(hidDir.path(), QLatin1String(productId)));
        return device;
    }

    // True once the driver has switched `device` on (some 0.8 s after its
    // arrival): from then on it hears the device's reports, and a report
    // sent before is lost, whether or not the agent has served the device.
    bool isHeard(const platform::VirtualHidDevice *device) const { return switchedOn.contains(device); }

    // The driver logs as a user's does (support/UsersLogging.h), for a
    // test whose verdict is about load.
    bool driverLogsAsAUsers = false;

    void startDriver()
    {
        const QProcessEnvironment environment = driverEnvironment(hidDir.path(), logPath);
        ASSERT_TRUE(test::startDriver(driver, driverLogsAsAUsers ? withUsersLogging(environment) : environment));
    }

    // A pen tablet (0x5201) and a remote (0x5202) plugged in, the agent's
    // client and observers started, then the driver; the remote's output
    // reports are kept in `remoteReceived`.
    void startWithTabletAndRemote()
    {
        tablet = plug("5201");
        remote = plug("5202");
        QObject::connect(remote, &platform::VirtualHidDevice::outputReport,
                         [this](const QByteArray &r) { remoteReceived << r; });
        devicelink::MacDriverHandleClass().InitKeyEvent();
        startDriver();
    }

    // True once the driver has switched the remote's channel and asked it
    // for its battery: from then on it hears the remote.
    bool remoteIsHeard() const
    {
        const int i = remoteReceived.indexOf(QByteArray::fromHex("02B004") + QByteArray(29, '\0'));
        return i >= 0 && remoteReceived.size() > i + 1;
    }

    platform::VirtualHidDevice *tablet = nullptr;
    platform::VirtualHidDevice *remote = nullptr;
    QList<QByteArray> remoteReceived;
    QSet<const platform::VirtualHidDevice *> switchedOn;

    std::vector<QJsonObject> logOf(const char *kind) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject &o : test::readEventLog(logPath))
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String(kind))
                out.push_back(o);
        return out;
    }
};

} // namespace quill::test
