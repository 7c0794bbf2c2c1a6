// Devices arriving at and leaving the agent through the real driver on a
// private session bus, with simulated devices: what the window hears, what
// the device object holds and what reaches the devices.

#include "DriverServes.h"
#include "RealDriverFixture.h"
#include "TabletFixture.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/QuillmereDriverSDK.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/ProgramPresence.h"
#include "platform/VirtualHidDevice.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/ProcessStateGuard.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>

#include <cstdio>

using namespace quill;
using namespace quill::devicelink;
using namespace quill::test;

namespace {

// Takes the pauses, and measures them.
struct Window : DeviceLinkReceiver, Sleeper
{
    QList<double> pauses; // milliseconds

    void sleepUs(unsigned long us) override
    {
        QElapsedTimer t;
        t.start();
        Sleeper::sleepUs(us);
        pauses << t.nsecsElapsed() / 1e6;
    }

    int notifications = 0;
    QStringList calls;

    void ReceviceTabletAddRemove(char *path, int state, const char *key) override
    {
        ++notifications;
        DeviceLinkReceiver::ReceviceTabletAddRemove(path, state, key);
    }
    void onPenTabletDeviceConnect(int slot, short type) override
    {
        calls << QStringLiteral("tablet %1 %2").arg(slot).arg(type, 0, 16);
    }
    void onDeviceDisconnect(int slot, int type, const QString &address) override
    {
        calls << QStringLiteral("disconnect %1 %2 %3").arg(slot).arg(type, 0, 16).arg(address);
    }
    int driverStarts = 0;
    void ReceiveDriverStarted() override { ++driverStarts; }
};

// An output report and when the device got it.
struct Received
{
    QByteArray report;
    qint64 atMs;
};

class DeviceArrivalEndToEnd : public StoreTest
{
protected:
    PrivateBus bus;
    QTemporaryDir hidDir;
    QString logPath;
    std::unique_ptr<platform::DBusNotificationCenter> center;
    std::unique_ptr<platform::DBusAppleEventClient> client;
    std::unique_ptr<platform::BusProgramPresence> presence;
    Window window;
    QProcess driver;
    std::vector<std::unique_ptr<platform::VirtualHidDevice>> devices;
    QMap<QString, QList<Received>> received;
    QElapsedTimer clock;
    std::unique_ptr<QSettings> names;
    // Last, so the process-wide state goes back before the members it names go.
    ProcessStateGuard processState;

    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(bus.isRunning());
        clock.start();
        CGlobalData::g_pxmlHelp = store.get();
        names = std::make_unique<QSettings>(env.path() + QStringLiteral("/name_config.ini"), QSettings::IniFormat);
        names->setValue(QStringLiteral("Common/PID_5201"), QStringLiteral("Pen Tablet Vale"));
        CGlobalData::Name_Config = names.get();
        logPath = env.path() + QStringLiteral("/events.jsonl");
        center = std::make_unique<platform::DBusNotificationCenter>(bus.connect());
        client = std::make_unique<platform::DBusAppleEventClient>(bus.connect());
        platform::setNotificationCenter(center.get());
        platform::setAppleEventClient(client.get());
        presence = std::make_unique<platform::BusProgramPresence>(bus.connect());
        platform::setProgramPresence(presence.get());
        setDeviceLinkReceiver(&window);
        setSleeper(&window);
        MacDriverHandleClass::InitMacDriver();
        MacDriverHandleClass().InitKeyEvent();
    }

    void TearDown() override
    {
        if (driver.state() != QProcess::NotRunning) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        StoreTest::TearDown();
    }

    platform::VirtualHidDevice *plug(const char *productId)
    {
        devices.push_back(std::make_unique<platform::VirtualHidDevice>(sampleDevice(productId)));
        platform::VirtualHidDevice *d = devices.back().get();
        const QString name = QLatin1String(productId);
        QObject::connect(d, &platform::VirtualHidDevice::outputReport,
                         [this, name](const QByteArray &r) { received[name] << Received{r, clock.elapsed()}; });
        EXPECT_TRUE(d->plugIn(hidDir.path(), name));
        return d;
    }

    void startDriver() { startRealDriver(driver, hidDir.path(), logPath); }

    int occupied() const
    {
        int n = 0;
        for (CTablet *t : CGlobalData::TabletArray)
            n += t != nullptr;
        return n;
    }

    // The first report the device got that starts with `prefix`, -1 when none.
    int find(const char *device, const QByteArray &prefix, int from = 0) const
    {
        const QList<Received> &list = received.value(QLatin1String(device));
        for (int i = from; i < list.size(); ++i)
            if (list[i].report.startsWith(prefix))
                return i;
        return -1;
    }
};

} // namespace

TEST_F(DeviceArrivalEndToEnd, DevicesArriveAndLeave)
{
    // The tablet's last mapping with one screen: a quarter of the screen.
    QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
    {
        QSettings pos(CTablet::DialogPosPath(), QSettings::IniFormat);
        const QList<QPair<QString, int>> mapping = {{"X", 100}, {"Y", 50}, {"W", 960}, {"H", 540}, {"N", 1}};
        for (const auto &kv : mapping)
            pos.setValue(QStringLiteral("M5c1028bd5201/1DeskScreen") + kv.first, kv.second);
    }
    CGlobalData::ScreenNum = 1;
    CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);

    platform::VirtualHidDevice *tablet = plug("5201");
    plug("520A");
    plug("5211");
    plug("5205");
    startDriver();
    ASSERT_TRUE(spinUntil([&] { return window.notifications == 4; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return occupied() == 3; }, 10000));

    CTablet *pen = nullptr, *display = nullptr, *dongle = nullptr;
    for (CTablet *t : CGlobalData::TabletArray) {
        if (!t)
            continue;
        const int pid = t->m_nPid;
        (pid == 0x5201 ? pen : pid == 0x520A ? display : dongle) = t;
    }
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(dongle, nullptr);
    EXPECT_EQ(dongle->m_nPid, 0x5211);
    EXPECT_STREQ(pen->m_DeviceAttributes.mac, "M5c1028bd5201");
    EXPECT_EQ(QByteArray(pen->m_DeviceAttributes.DevicePath).left(22), QByteArray("vid_28BD&pid_5201&mi_0"));
    EXPECT_STREQ(pen->m_DeviceAttributes.ConfigName, "PenTablet");
    EXPECT_STREQ(pen->m_DeviceAttributes.TitleName, "Pen Tablet Vale");
    EXPECT_EQ(pen->m_DeviceAttributes.TabletType, 0x10);
    EXPECT_NE(pen->GetTabletXMLData(), nullptr);
    EXPECT_TRUE(window.calls.contains(QStringLiteral("tablet %1 10").arg(pen->m_nIndex.load())));
    EXPECT_TRUE(window.CurrentDevice() == pen || window.CurrentDevice() == display);

    // The pen display was asked for its status, in order, the last question
    // at least 2 ms after the second.
    ASSERT_TRUE(spinUntil([&] { return find("520A", hex("02 B5 00 F0")) >= 0; }, 10000));
    const int first = find("520A", hex("02 B5 00 10 F0"));
    const int second = find("520A", hex("02 B5 00 05 02"), first + 1);
    const int third = find("520A", hex("02 B5 00 F0"), second + 1);
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    ASSERT_GT(third, second);
    EXPECT_EQ(received["520A"][third].report.left(32), report32("02 B5 00 F0"));
    ASSERT_EQ(window.pauses.size(), 1);
    EXPECT_GE(window.pauses[0], 2.0);

    // The dongle was probed.
    ASSERT_TRUE(spinUntil([&] { return find("5211", hex("02 B8 01")) >= 0; }, 10000));

    // The tablet's configuration reached the driver: the middle of the tablet
    // lands in the middle of the mapped quarter.
    ASSERT_TRUE(spinUntil([&] { return find("5201", hex("02 B0 04")) >= 0; }, 10000));
    QByteArray hover = hex("02 A0 00 40 28 23 00 00 00 00 00 00");
    ASSERT_TRUE(tablet->sendInputReport(hover));
    ASSERT_TRUE(spinUntil([&] {
        for (const QJsonObject &e : readEventLog(logPath))
            if (e.value(QStringLiteral("kind")).toString() == QLatin1String("mouse"))
                return true;
        return false;
    }, 10000));
    bool mapped = false;
    for (const QJsonObject &e : readEventLog(logPath)) {
        if (e.value(QStringLiteral("kind")).toString() != QLatin1String("mouse"))
            continue;
        const double x = e.value(QStringLiteral("x")).toDouble(), y = e.value(QStringLiteral("y")).toDouble();
        mapped = mapped || (std::abs(x - 580) < 4 && std::abs(y - 320) < 4);
        EXPECT_GE(x, 99);
        EXPECT_LE(x, 1061);
    }
    EXPECT_TRUE(mapped);

    // The same arrival again makes no second object.
    QByteArray path(pen->m_DeviceAttributes.DevicePath);
    ReceviceTabletAddRemove(path.data(), 1, "M5c1028bd5201");
    EXPECT_EQ(occupied(), 3);

    // Unplugged: the slot empties, the object goes with its settings, the
    // window hears it.
    const int slot = pen->m_nIndex;
    QPointer<CTablet> unplugged(pen);
    window.calls.clear();
    tablet->unplug();
    ASSERT_TRUE(spinUntil([&] { return CGlobalData::TabletArray[slot] == nullptr; }, 10000));
    EXPECT_EQ(occupied(), 2);
    EXPECT_TRUE(unplugged.isNull());
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("disconnect %1 10 M5c1028bd5201").arg(slot)});
    for (CTablet *&t : CGlobalData::TabletArray) {
        delete t;
        t = nullptr;
    }
}

TEST_F(DeviceArrivalEndToEnd, TheDevicesLeaveWithTheDriverAndTheNewOnesComeWithItsReturn)
{
    platform::VirtualHidDevice *tablet = plug("5201");
    plug("5202");
    startDriver();
    ASSERT_TRUE(spinUntil([&] { return occupied() == 2; }, 20000));

    // Killed, the driver leaves the bus, and its devices leave the agent
    // the way a removal takes them.
    window.calls.clear();
    driver.kill();
    driver.waitForFinished(-1);
    ASSERT_TRUE(spinUntil([&] { return occupied() == 0; }, 60000));
    EXPECT_EQ(window.calls.filter(QStringLiteral("disconnect")).size(), 2)
        << window.calls.join(QLatin1Char('\n')).toStdString();

    // Meanwhile one is unplugged and another plugged; the driver comes back.
    tablet->unplug();
    plug("5203");
    const int starts = window.driverStarts;
    QElapsedTimer timer;
    startDriver();
    timer.start();
    ASSERT_TRUE(spinUntil([&] { return occupied() == 2; }, 60000));
    std::fprintf(stderr, "the devices were served %lld ms after the driver started\n",
                 static_cast<long long>(timer.elapsed()));
    EXPECT_EQ(window.driverStarts, starts + 1);
    QList<int> products;
    for (CTablet *t : CGlobalData::TabletArray)
        if (t)
            products << t->m_nPid;
    std::sort(products.begin(), products.end());
    EXPECT_EQ(products, (QList<int>{0x5202, 0x5203}));
}

TEST_F(DeviceArrivalEndToEnd, AfterManyQuickPlugCyclesTheDriverListsNone)
{
    startDriver();
    ASSERT_TRUE(waitUntilDriverServes(0));
    // Unplugged at every moment of the arrival, from at once to after it.
    for (int cycle = 0; cycle < 200; ++cycle) {
        platform::VirtualHidDevice device(sampleDevice("5201"));
        ASSERT_TRUE(device.plugIn(hidDir.path(), QStringLiteral("5201")));
        QElapsedTimer timer;
        timer.start();
        const qint64 waitNs = (cycle % 25) * 400000LL;
        while (timer.nsecsElapsed() < waitNs)
            QCoreApplication::processEvents();
        device.unplug();
    }
    EXPECT_TRUE(spinUntil([&] { return MacDriverHandleClass().InitBackstageDriver() == 0 && occupied() == 0; }, 60000))
        << MacDriverHandleClass().InitBackstageDriver() << " listed by the driver, " << occupied() << " in slots";
    // No cycle left its device object behind.
    EXPECT_TRUE(window.signalContext()->children().isEmpty())
        << window.signalContext()->children().size() << " device objects outlived their device";
}

TEST_F(DeviceArrivalEndToEnd, ADriverServingBeforeTheAgentIsSeenLeavingAndItsReturnServesWhatIsPlugged)
{
    // The driver serves first; the agent's link starts after it, so the
    // driver's start is never seen: only its name on the bus says it is there.
    startDriver();
    ASSERT_TRUE(waitForBusName(bus.connect(), QStringLiteral("com.quillmere.pid%1").arg(driver.processId())));
    presence = std::make_unique<platform::BusProgramPresence>(bus.connect());
    platform::setProgramPresence(presence.get());
    MacDriverHandleClass().InitKeyEvent();

    // Five devices fill the agent's five slots.
    const char *const first[] = {"5201", "5202", "520A", "5211", "5203"};
    QMap<QString, platform::VirtualHidDevice *> plugged;
    for (const char *product : first)
        plugged[QLatin1String(product)] = plug(product);
    ASSERT_TRUE(spinUntil([&] { return occupied() == kUsedTabletSlots; }, 60000)) << occupied();

    driver.kill();
    driver.waitForFinished(-1);
    ASSERT_TRUE(spinUntil([&] { return occupied() == 0; }, 60000)) << occupied() << " devices kept after the driver left";

    // Meanwhile two leave and another comes; the driver starts again.
    plugged.take(QStringLiteral("5201"))->unplug();
    plugged.take(QStringLiteral("520A"))->unplug();
    plug("5204");
    const QList<int> present = {0x5202, 0x5203, 0x5204, 0x5211};
    startDriver();
    ASSERT_TRUE(waitForBusName(bus.connect(), QStringLiteral("com.quillmere.pid%1").arg(driver.processId())));
    QElapsedTimer serving;
    serving.start();
    auto products = [] {
        QList<int> out;
        for (CTablet *t : CGlobalData::TabletArray)
            if (t)
                out << t->m_nPid;
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_TRUE(spinUntil([&] { return products() == present; }, 60000)) << products().size() << " served";
    std::fprintf(stderr, "the devices were served %lld ms after the driver came to serve again\n",
                 static_cast<long long>(serving.elapsed()));
    QList<int> listed;
    for (const tagDeviceAttributes &a : QuillmereDriverSDK::shareInstance()->listedTablets())
        listed << uint16_t(a.vend_pid);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, present);
    for (CTablet *&t : CGlobalData::TabletArray) {
        delete t;
        t = nullptr;
    }
}

TEST_F(DeviceArrivalEndToEnd, AfterManyPlugCyclesOfFiveDevicesTheDriverListsNoneAndServesTheNextAtOnce)
{
    startDriver();
    ASSERT_TRUE(waitUntilDriverServes(0));
    const char *const products[] = {"5201", "5202", "520A", "5211", "5203"};
    for (int cycle = 0; cycle < 200; ++cycle) {
        std::vector<std::unique_ptr<platform::VirtualHidDevice>> five;
        for (const char *product : products) {
            five.push_back(std::make_unique<platform::VirtualHidDevice>(sampleDevice(product)));
            ASSERT_TRUE(five.back()->plugIn(hidDir.path(), QLatin1String(product)));
        }
        // Unplugged at every moment of the arrivals, from at once to after
        // the agent served them all.
        if (cycle % 20 == 19) {
            ASSERT_TRUE(spinUntil([&] { return occupied() == kUsedTabletSlots; }, 20000)) << occupied();
        } else {
            QElapsedTimer timer;
            timer.start();
            const qint64 waitNs = (cycle % 20) * 1000000LL;
            while (timer.nsecsElapsed() < waitNs)
                QCoreApplication::processEvents();
        }
        five.clear();
    }
    EXPECT_TRUE(spinUntil([&] { return MacDriverHandleClass().InitBackstageDriver() == 0 && occupied() == 0; }, 60000))
        << MacDriverHandleClass().InitBackstageDriver() << " listed by the driver, " << occupied() << " in slots";

    QElapsedTimer serving;
    serving.start();
    plug("5202");
    EXPECT_TRUE(spinUntil([&] { return occupied() == 1; }, 60000));
    std::fprintf(stderr, "the next device was served %lld ms after it was plugged\n",
                 static_cast<long long>(serving.elapsed()));
    for (CTablet *&t : CGlobalData::TabletArray) {
        delete t;
        t = nullptr;
    }
}

// One pen tablet plugged and unplugged 150 times beside a tablet the agent
// serves, each time 50 or 350 ms after it was plugged. The simulator plays
// it in a process of its own, so that it leaves while the agent asks the
// driver for its list, as the agent does at every arrival, and not only
// between the agent's turns. A device that left is never listed: at no
// moment does the agent's list of the driver's devices hold an entry without
// an identity (a device gone before the driver told its identity, which no
// removal can name), and afterwards it holds the served tablet alone, as the
// driver does.
TEST_F(DeviceArrivalEndToEnd, ADeviceComingAndGoingManyTimesBesideAServedTabletIsNeverListedOnceItLeft)
{
    startDriver();
    ASSERT_TRUE(waitUntilDriverServes(0));
    plug("5201");
    ASSERT_TRUE(waitUntilDriverServes(1));
    ASSERT_TRUE(spinUntil([&] { return occupied() == 1; }, 60000));

    QStringList script;
    for (int cycle = 0; cycle < 150; ++cycle) {
        if (cycle > 0)
            script << QStringLiteral("plug");
        script << QStringLiteral("sleep %1").arg(cycle % 2 ? 350 : 50) << QStringLiteral("unplug");
    }
    script << QStringLiteral("quit");
    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(QStringLiteral(QUILLMERE_SIMULATOR),
                    QStringList{QStringLiteral("--product"), QStringLiteral("0x5203"), QStringLiteral("--dir"),
                                hidDir.path(), QStringLiteral("--name"), QStringLiteral("5203")} +
                        script);
    ASSERT_TRUE(simulator.waitForStarted(30000));
    const auto withoutIdentity = [] {
        int n = 0;
        for (const tagDeviceAttributes &a : QuillmereDriverSDK::shareInstance()->listedTablets())
            n += a.vend_pid == 0 || !a.DevicePath[0];
        return n;
    };
    int looks = 0, leftovers = 0;
    const bool played = spinUntil([&] {
        ++looks;
        leftovers += withoutIdentity() > 0;
        return simulator.state() == QProcess::NotRunning;
    }, 300000);
    if (!played) {
        simulator.kill();
        simulator.waitForFinished(-1);
    }
    ASSERT_TRUE(played) << "the simulator did not play its 150 plugs";
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_EQ(leftovers, 0) << leftovers << " of " << looks << " looks at the list found a device that had left";

    const auto tabletAlone = [] {
        const std::vector<tagDeviceAttributes> listed = QuillmereDriverSDK::shareInstance()->listedTablets();
        return listed.size() == 1 && listed[0].vend_pid == 0x5201;
    };
    EXPECT_TRUE(spinUntil([&] { return tabletAlone() && occupied() == 1; }, 30000))
        << QuillmereDriverSDK::shareInstance()->listedTablets().size() << " listed, " << occupied() << " in slots";
    int listed = -1;
    EXPECT_TRUE(waitUntilDriverServes(1, &listed)) << "the driver lists " << listed;
    EXPECT_TRUE(tabletAlone());
    std::fprintf(stderr, "%d arrivals and removals heard; the list looked at %d times while they came\n",
                 window.notifications, looks);
}
