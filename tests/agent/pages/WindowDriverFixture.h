#pragma once
// The real settings window with the real driver on a private session bus and
// simulated devices in a folder of the test's own, one display, and the
// factory settings in a home of the test's own.

#include "agent/store/StoreFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DriverServes.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/shell/MainWindow.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/SystemEventSink.h"
#include "platform/TestDisplays.h"
#include "platform/VirtualHidDevice.h"
#include "support/PrivateBus.h"
#include "support/ProcessStateGuard.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/ScopedVariables.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace quill::test {

// The simulated `product` plugged into `folder`, null when it could not be;
// its product goes into `switchedOn` once the driver has switched it on.
inline std::unique_ptr<platform::VirtualHidDevice> plugNotingSwitchOn(const QString &folder, const char *product,
                                                                      QSet<QString> &switchedOn)
{
    auto device = std::make_unique<platform::VirtualHidDevice>(sampleDevice(product));
    QObject::connect(device.get(), &platform::VirtualHidDevice::outputReport, [&switchedOn, product](const QByteArray &r) {
        if (r.startsWith(QByteArray::fromHex("02B004")))
            switchedOn << QLatin1String(product);
    });
    return device->plugIn(folder, QLatin1String(product)) ? std::move(device) : nullptr;
}

// The agent's own sink as the program makes it, posting through the X
// server's way where there is one and logging to `log` with each event's
// time, made the program's sink; the caller keeps it while the test runs.
inline std::unique_ptr<platform::SystemEventSink> timedAgentSink(const QString &log)
{
    const ScopedVariables stamped(QList<QPair<QByteArray, QByteArray>>{{"QUILLMERE_EVENT_LOG_TIMES", "1"}});
    auto sink = std::make_unique<platform::SystemEventSink>(log, false);
    platform::setEventSink(sink.get());
    return sink;
}

class WindowDriverTest : public StoreTest
{
protected:
    PrivateBus bus;
    QTemporaryDir hidDir;
    std::unique_ptr<platform::DBusNotificationCenter> center;
    std::unique_ptr<platform::DBusAppleEventClient> client;
    platform::TestDisplays displays;
    QProcess driver;
    std::unique_ptr<MainWindow> window;
    // Last, so the process-wide state goes back before the members it names go.
    ProcessStateGuard processState;

    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(bus.isRunning());
        CGlobalData::g_pxmlHelp = store.get();
        center = std::make_unique<platform::DBusNotificationCenter>(bus.connect());
        client = std::make_unique<platform::DBusAppleEventClient>(bus.connect());
        platform::setNotificationCenter(center.get());
        platform::setAppleEventClient(client.get());
        platform::setDisplays(&displays);
        devicelink::MacDriverHandleClass::InitMacDriver();
    }

    // Starts the driver in `environment` and waits until it serves the
    // `devices` plugged before (agent/devicelink/DriverServes.h).
    void startDriverServing(int devices, const QProcessEnvironment &environment)
    {
        ASSERT_TRUE(startDriver(driver, environment));
        int listed = -1;
        ASSERT_TRUE(waitUntilDriverServes(devices, &listed))
            << "the driver lists " << listed << " devices, not the " << devices << " plugged";
    }

    void TearDown() override
    {
        window.reset();
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
        StoreTest::TearDown();
    }
};

} // namespace quill::test
