// The real driver program on a private session bus with virtual devices:
// what the agent and the devices see.

#include "common/Bytes.h"
#include "common/DriverRecords.h"
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/TempEnvironment.h"
#include "support/UsersLogging.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/Spin.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace quill;
using namespace quill::platform;
using quill::test::spinUntil;

namespace {

// Turns spaced hex text into bytes: "02 B0 04" gives the three bytes 0x02, 0xB0 and 0x04.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One device played in the test, with what it received.
struct Played
{
    // Owned here, so the virtual device lives as long as its record of reports.
    std::unique_ptr<VirtualHidDevice> device;
    QList<QByteArray> received;
    QElapsedTimer since;
    // Milliseconds on the since clock, one entry per report. The entries match those of received
    // until a test clears received, which leaves these in place.
    QList<qint64> receivedAt;
};

// Runs the driver as a separate process on a bus of its own. Devices are played through files
// under hidDir, commands go out through client, and the driver's notices come back through
// observer into notes. Members are destroyed in reverse order, so the process object and both bus
// clients go before the bus they depend on.
class DriverDevices : public ::testing::Test
{
protected:
    test::TempEnvironment env;
    test::PrivateBus bus;
    // Shared by both sides: plug() puts the virtual devices here, and the driver gets the path in
    // its environment.
    QTemporaryDir hidDir;
    std::unique_ptr<DBusNotificationCenter> observer;
    std::unique_ptr<DBusAppleEventClient> client;
    // The three kinds of notice share this one list in the order they came, so a test can check
    // which came last as well as how many there were.
    QList<Notification> notes;
    QProcess driverProcess;

    // The observer is registered before a test starts the driver, so the notice for a device that
    // is already plugged in at the start is heard too.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        observer = std::make_unique<DBusNotificationCenter>(bus.connect());
        for (const char *name : {"OnDevErorezEdeDeviceArrivedByOket", "OnDevErorezEdeDeviceRemovedByOket",
                                 "OnDevErorezEdeDeviceReceivedPacketByOket"})
            observer->addObserver(QLatin1String(name), QString(), [this](const Notification &n) { notes << n; });
        client = std::make_unique<DBusAppleEventClient>(bus.connect());
    }

    // Ends a driver that is still running, also after a failed assertion, and waits up to 3 s so
    // that it does not run on into the next test. A test that never started one skips this.
    void TearDown() override
    {
        if (driverProcess.state() != QProcess::NotRunning) {
            driverProcess.kill();
            driverProcess.waitForFinished(3000);
        }
    }

    void startDriver()
    {
        ASSERT_TRUE(test::startDriver(driverProcess, test::driverEnvironment(hidDir.path())));
    }

    // The driver as a user's session starts it, logging as it does there:
    // for a test whose verdict is about load.
    void startDriverAsAUsers()
    {
        ASSERT_TRUE(test::startDriver(driverProcess, test::withUsersLogging(test::driverEnvironment(hidDir.path()))));
    }

    // Plugs in a virtual device and records each output report it gets, with the time. The reports
    // come in through the Qt event loop, so they show up in received while a test spins, not
    // during other work.
    std::unique_ptr<Played> plug(VirtualDeviceIdentity identity, const QString &name)
    {
        auto p = std::make_unique<Played>();
        p->device = std::make_unique<VirtualHidDevice>(identity);
        // The lambda keeps a plain pointer. Returning the unique_ptr moves the ownership but not
        // the Played object, so the pointer stays good for as long as the caller keeps the result.
        Played *raw = p.get();
        QObject::connect(p->device.get(), &VirtualHidDevice::outputReport, [raw](const QByteArray &r) {
            raw->received << r;
            raw->receivedAt << raw->since.elapsed();
        });
        // The clock starts and the signal is connected before the plug, so the first report is
        // caught and the times count from the plug-in.
        p->since.start();
        EXPECT_TRUE(p->device->plugIn(hidDir.path(), name));
        return p;
    }

    int count(const char *name) const
    {
        return static_cast<int>(std::count_if(notes.begin(), notes.end(), [&](const Notification &n) { return n.name == QLatin1String(name); }));
    }

    // Sends one command; the reply's result and output.
    QByteArray command(const char *code, const QByteArray &payload, QByteArray *result = nullptr)
    {
        return command(fourCharCodeValue(QLatin1String(code)), payload, result);
    }

    // Takes the code as a number for commands whose last byte is not a printable character, such
    // as 0x74624610, which is "tbF" followed by the byte 0x10. The text overload above converts
    // its four characters and ends up here.
    QByteArray command(uint32_t code, const QByteArray &payload, QByteArray *result = nullptr)
    {
        AppleEvent e;
        e.eventClass = QStringLiteral("tBcl");
        e.eventId = QStringLiteral("tbCt");
        e.params.insert(QStringLiteral("tbCm"), codeData(code));
        e.params.insert(QStringLiteral("tbCD"), payload);
        // Addressed by process id and waits up to 5 s for the reply. The reply holds the result
        // code under tbRC and the output under tbCD.
        const AppleEventReply r = client->sendToPid(driverProcess.processId(), e, 5000);
        EXPECT_TRUE(r.delivered) << code;
        if (result)
            *result = r.params.value(QStringLiteral("tbRC"));
        return r.params.value(QStringLiteral("tbCD"));
    }

    // Encodes a selector as eight bytes, lowest first: 1 gives 01 and seven zeros. The shift works
    // on the unsigned value, so a negative selector keeps its bit pattern, and -1 gives eight FF
    // bytes.
    static QByteArray selector(int64_t v)
    {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<char>(uint64_t(v) >> (8 * i));
        return b;
    }

    // Builds the payload of a colour command: which device is meant, by selector, product id and
    // key, and the report to send to it. A report longer than 32 bytes is cut to the field's size.
    static QByteArray colour(int64_t sel, int32_t pid, const char *key, const QByteArray &report)
    {
        tagPenTabletColor c;
        c.selector = sel;
        c.productId = pid;
        putText(c.deviceKey, sizeof c.deviceKey, key);
        std::memcpy(c.report, report.constData(), std::min<size_t>(32, size_t(report.size())));
        const PenTabletColorBytes b = encode(c);
        return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
    }
};

} // namespace

TEST_F(DriverDevices, PenDisplayWithoutAWidthArrivesWithItsCorrectedIdentityAndIsSwitchedOn)
{
    VirtualDeviceIdentity id = test::sampleDevice("520C");
    // Besides the zero sizes, FF 3F is a pressure of 16383 and D8 13 a resolution of 5080. The
    // corrected values expected below are therefore not the ones the device gave, apart from the
    // resolution.
    id.strings[100] = {18, 3, 0, 0, 0, 0, 0, 0, 0xFF, 0x3F, 0xD8, 0x13, 0, 0, 0, 0, 0, 0}; // zero width
    // Plugged in before the driver starts, so this arrival is for a device found at the start.
    auto display = plug(id, QStringLiteral("display"));
    startDriver();

    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == 1; }));
    const Notification arrival = notes.front();
    EXPECT_EQ(arrival.object, QStringLiteral("QuillmereDriver"));
    const QString path = arrival.userInfo.value(QStringLiteral("DevicePath")).toString();
    EXPECT_TRUE(path.startsWith(QStringLiteral("vid_28BD&pid_520C&mi_00_"))) << path.toStdString();
    // The number after the last underscore is the service id. It differs from run to run, so it is
    // checked against a range.
    const uint serviceId = path.section(QLatin1Char('_'), -1).toUInt();
    EXPECT_GE(serviceId, 1000u);
    EXPECT_LE(serviceId, 1000000u);
    EXPECT_EQ(arrival.userInfo.value(QStringLiteral("MacAddress")).toString(), QStringLiteral("M5c1028bd520c"));

    const QByteArray out = command("tbF6", selector(0));
    // Checked with ASSERT because the memcpy below reads raw.size() bytes from out.
    ASSERT_EQ(out.size(), 840);
    DeviceAttributesBytes raw{};
    std::memcpy(raw.data(), out.constData(), raw.size());
    const tagDeviceAttributes a = decodeDeviceAttributes(raw);
    EXPECT_EQ(a.MaxX, 68636u);
    EXPECT_EQ(a.MaxY, 38608u);
    EXPECT_EQ(a.MaxPressure, 8191u);
    EXPECT_EQ(a.LDPI, 5080);
    EXPECT_EQ(a.vend_vid, 0);
    EXPECT_EQ(a.vend_pid, 0x520C);
    // The character '2' is 0x32, the same value that TabletType must have.
    EXPECT_EQ(a.DeviceType[1], '2');
    EXPECT_EQ(a.TabletType, 0x32);
    // 68636 * 100 / 5080 is 1351 and 38608 * 100 / 5080 is 760, in hundredths of an inch.
    EXPECT_EQ(a.Width, 1351);
    EXPECT_EQ(a.Height, 760);
    EXPECT_STREQ(a.mac, "M5c1028bd520c");
    EXPECT_EQ(QString::fromLatin1(a.DevicePath), path);
    EXPECT_STREQ(a.ProductName, "Pen Display 16 Pro");

    // About 0.8 s after the arrival: the channel switch, then the battery query.
    ASSERT_TRUE(spinUntil([&] { return display->received.size() >= 2; }));
    EXPECT_EQ(display->received[0], hex("02 B0 04") + QByteArray(61, '\0'));
    // Bytes 10 to 15 are the address 5C 10 28 BD 52 0C, the same one as in the mac text above.
    // Both reports are filled with zeros to 64 bytes.
    EXPECT_EQ(display->received[1], hex("02 B4 10 00 00 00 00 00 00 00 5C 10 28 BD 52 0C") + QByteArray(48, '\0'));
    // Measured from the plug-in, which came before the driver was even started. There is no upper
    // limit, as that would depend on the machine's load.
    EXPECT_GE(display->receivedAt[0], 700);

    // Pen reports stay in the driver; status replies go to the agent.
    display->device->sendInputReport(hex("02 A0 10 00 20 00 00 00 00 00") + QByteArray(54, '\0'));
    // Sent after the pen report on purpose: had the driver passed that one on, it would be the
    // first packet heard and the check for 02 B5 would fail.
    display->device->sendInputReport(hex("02 B5 00 05 09 01 01") + QByteArray(57, '\0'));
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceReceivedPacketByOket") == 1; }));
    const Notification packet = notes.back();
    EXPECT_EQ(packet.userInfo.value(QStringLiteral("TabletPacket")).toByteArray().left(3), hex("02 B5 00"));
    // The product id travels as decimal text: 0x520C is 21004.
    EXPECT_EQ(packet.userInfo.value(QStringLiteral("ProductID")).toString(), QStringLiteral("21004"));

    display->device->unplug();
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceRemovedByOket") == 1; }));
    EXPECT_EQ(notes.back().userInfo.value(QStringLiteral("DevicePath")).toString(), path);
    // With the last device gone the four bytes of the answer are all zero.
    EXPECT_EQ(command("TDvg", QByteArray()), QByteArray(4, '\0'));
}

TEST_F(DriverDevices, DeviceReportsGoToTheDeviceTheRulesPick)
{
    startDriver();
    // Listed in this order: the pen tablet, the remote, the dongle.
    std::vector<std::unique_ptr<Played>> d;
    const char *pids[] = {"5201", "5202", "5211"};
    for (int i = 0; i < 3; ++i) {
        d.push_back(plug(test::sampleDevice(pids[i]), QString::fromLatin1(pids[i])));
        // Waiting for each arrival before the next plug fixes the order of the list. Without it
        // the three could be listed in any order.
        ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == i + 1; }));
        // The channel switch and the battery query must both be in before the lists are cleared
        // below, or a late one would be taken for the answer to a command.
        ASSERT_TRUE(spinUntil([&] { return d[size_t(i)]->received.size() == 2; })); // switched on
    }
    Played &tablet = *d[0], &remote = *d[1], &dongle = *d[2];
    for (auto &p : d)
        p->received.clear();

    const QByteArray colourReport = hex("02 B4 01 01 00 00 11 22 33");
    // The number spells the four characters "trOK".
    const QByteArray ok = codeData(0x74724F4B);
    struct Case
    {
        const char *what;
        const char *code;
        int64_t sel;
        int32_t pid;
        const char *key;
        Played *target; // null: nothing is written
    };
    // Selector 0 stands for the pen tablet, 1 for the remote and 2 for the dongle. The commands
    // weigh it differently: tbFr with selector 1 writes nothing although the id and key name the
    // listed tablet, while tbFb finds the dongle by product id with selector 0.
    const Case cases[] = {
        {"tbFr to the pen tablet", "tbFr", 0, 0x5201, "M5c1028bd5201", &tablet},
        {"tbFr selecting a remote", "tbFr", 1, 0x5201, "M5c1028bd5201", nullptr},
        {"tbFr to the dongle by class", "tbFr", 2, 0, "", &dongle},
        {"tbFV to the remote by class", "tbFV", 1, 0, "", &remote},
        {"tbFV selecting the pen tablet", "tbFV", 0, 0x5202, "M5c1028bd5202", nullptr},
        {"tbFp to the pen tablet by its key", "tbFp", 0, 0x5201, "M5c1028bd5201", &tablet},
        {"tbFt to a pen tablet", "tbFt", 0, 0, "", nullptr},
        {"tbFt to the dongle", "tbFt", 2, 0, "", &dongle},
        {"tbFb by product id", "tbFb", 0, 0x5211, "", &dongle},
        {"tbFb for no listed product", "tbFb", 0, 0x5203, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray result;
        command(c.code, colour(c.sel, c.pid, c.key, colourReport), &result);
        QCoreApplication::processEvents();
        // The condition is never true, so this turns the event loop for the full 150 ms. A case
        // that expects no write has no event to wait for, and a write to the wrong device needs
        // time to show up.
        spinUntil([] { return false; }, 150);
        // All three devices are checked in each case, so a report that also reaches a second
        // device fails.
        for (auto &p : d) {
            if (p.get() == c.target) {
                ASSERT_EQ(p->received.size(), 1);
                EXPECT_EQ(p->received[0].left(9), colourReport);
                // The nine bytes of the command go out at the device's own report size, and the
                // line below checks that the rest is zeros.
                EXPECT_EQ(p->received[0].size(), p->device->identity().properties.maxOutputReportSize);
                EXPECT_EQ(p->received[0].mid(9).count('\0'), p->received[0].size() - 9);
            } else {
                EXPECT_TRUE(p->received.isEmpty()) << p->device->identity().properties.product.toStdString();
            }
            p->received.clear();
        }
        // The result is checked where a device was picked; the cases without a target leave it
        // open.
        if (c.target) {
            EXPECT_EQ(result, ok);
        }
    }

    // The light and dial commands build their reports at the device's size.
    auto control = [](int64_t sel, int32_t a, int32_t b, int32_t c) {
        ControlRecord r;
        r.selector = sel;
        r.first = a;
        r.second = b;
        r.third = c;
        const ControlRecordBytes bytes = encode(r);
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    };
    // Selector 1 picks the remote, so the report is 32 bytes long: six set bytes and 26 zeros. The
    // 0x40 from the record lands in byte 5.
    command(0x74624610, control(1, 1, 0x40, 0));
    ASSERT_TRUE(spinUntil([&] { return remote.received.size() == 1; }));
    EXPECT_EQ(remote.received[0], hex("02 B4 01 01 01 40") + QByteArray(26, '\0'));
    command("tbFB", control(0, 1, 0, 3));
    ASSERT_TRUE(spinUntil([&] { return tablet.received.size() == 1; }));
    // Selector 0 picks the tablet, with 64-byte reports: seven set bytes and 57 zeros. The 3 from
    // the record lands in byte 6.
    EXPECT_EQ(tablet.received[0], hex("02 B4 02 01 00 01 03") + QByteArray(57, '\0'));
    remote.received.clear();
    tablet.received.clear();

    // A device connecting behind the dongle is switched on with its address.
    dongle.device->sendInputReport(hex("02 F8 02 01 20 00 00 00 00 00 A1 A2 A3 A4 A5 A6") + QByteArray(48, '\0'));
    ASSERT_TRUE(spinUntil([&] { return dongle.received.size() == 1; }));
    // The address A1 to A6 is taken from bytes 10 to 15 of the dongle's report and stands at the
    // same place in the channel switch, which goes to the dongle itself.
    EXPECT_EQ(dongle.received[0], hex("02 B0 04 00 00 00 00 00 00 00 A1 A2 A3 A4 A5 A6") + QByteArray(48, '\0'));
    dongle.received.clear();

    // Unplugging the tablet takes nothing from the others.
    tablet.device->unplug();
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceRemovedByOket") == 1; }));
    QByteArray result;
    // Selector 0 with the remote's id and key gave no write for tbFV above, yet tbFp must reach
    // the remote: it goes by the key. The remote has also moved up in the list now that the tablet
    // is gone.
    command("tbFp", colour(0, 0x5202, "M5c1028bd5202", colourReport), &result);
    ASSERT_TRUE(spinUntil([&] { return remote.received.size() == 1; }));
    EXPECT_EQ(remote.received[0].left(9), colourReport);
    EXPECT_EQ(result, ok);
}

TEST_F(DriverDevices, EveryOneOfManyQuickPlugCyclesArrivesAndLeaves)
{
    startDriver();
    const VirtualDeviceIdentity id = test::sampleDevice("5201");
    // The notices add up over the cycles, so in cycle 7 exactly seven of each kind are expected,
    // and a lost one makes the wait run out after 10 s. Nothing waits for the channel switch, so
    // the unplug may come while that is still pending.
    for (int cycle = 1; cycle <= 200; ++cycle) {
        auto tablet = plug(id, QStringLiteral("tablet"));
        ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == cycle; }, 10000)) << cycle;
        tablet->device->unplug();
        ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceRemovedByOket") == cycle; }, 10000)) << cycle;
    }
    EXPECT_EQ(command("TDvg", QByteArray()), QByteArray(4, '\0'));
}

TEST_F(DriverDevices, AnInputReportLongerThanDeclaredReachesTheAgentCutToTheDeclaredSize)
{
    VirtualDeviceIdentity id = test::sampleDevice("5201");
    // The device declares 12 bytes, fewer than the report sent below.
    id.properties.maxInputReportSize = 12;
    auto tablet = plug(id, QStringLiteral("tablet"));
    startDriver();
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return tablet->received.size() >= 2; })); // switched on
    // Fourteen bytes followed by 512,000 of filler. The numbers at the end differ from each other,
    // so the compare shows exactly where the cut fell: after 0B, the twelfth byte.
    QByteArray huge = hex("02 B5 00 05 09 01 01 07 08 09 0A 0B 0C 0D");
    huge.append(QByteArray(500 * 1024, '\x5A'));
    tablet->device->sendInputReport(huge);
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceReceivedPacketByOket") == 1; }, 10000));
    // The whole packet is compared, so a single byte too many or too few fails.
    EXPECT_EQ(notes.back().userInfo.value(QStringLiteral("TabletPacket")).toByteArray(), huge.left(12));
}

// A remote that sends changing key reports far faster than the agent could
// take them (no report repeats the one before, so none is a repeat the
// driver may drop): the agent hears it at the pace a device may keep, its
// last report always and last, and a reply that follows it at once after it.
TEST_F(DriverDevices, AFloodingRemoteReachesTheAgentAtAPaceItKeepsEndingWithItsLastReport)
{
    auto remote = plug(test::sampleDevice("5202"), QStringLiteral("remote"));
    startDriverAsAUsers();
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == 1 && remote->received.size() >= 2; }));
    auto packets = [&] { return count("OnDevErorezEdeDeviceReceivedPacketByOket"); };
    // Builds a 32-byte key report with the key state in byte 2 and the number n in bytes 24 and
    // 25, low byte first. Report 19999 (0x4E1F) carries 1F 4E there.
    auto keys = [](uint8_t state, int n) {
        QByteArray r = hex("02 F0") + QByteArray(30, '\0');
        r[2] = char(state);
        r[24] = char(n);
        r[25] = char(n >> 8);
        return r;
    };
    constexpr int kReports = 20000;
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < kReports; ++n) {
        remote->device->sendInputReport(keys(n % 2 ? 0x03 : 0x01, n));
        // The test takes in the notices that have arrived so far, so they do not all wait until
        // the flood is over.
        if (n % 1000 == 999)
            QCoreApplication::processEvents();
    }
    const qint64 floodMs = clock.elapsed();
    // No flood report looks like this one: their states are 1 and 3, and their numbers end at
    // 19999, below 0xFFFF.
    const QByteArray last = keys(0x00, 0xFFFF);
    const QByteArray reply = hex("02 B5 00 05 09 01 01 00");
    remote->device->sendInputReport(last);
    // Sent with no pause after the last key report, so the driver may still be holding that one
    // back when the reply arrives; the reply must not overtake it.
    remote->device->sendInputReport(reply);
    // Finds a packet counted from the newest, 0 being the last one heard. Other kinds of notice
    // are skipped without being counted, and the result is empty when there are too few packets.
    auto packet = [&](int fromEnd) {
        int seen = 0;
        for (auto it = notes.crbegin(); it != notes.crend(); ++it)
            if (it->name == QLatin1String("OnDevErorezEdeDeviceReceivedPacketByOket") && seen++ == fromEnd)
                return it->userInfo.value(QStringLiteral("TabletPacket")).toByteArray();
        return QByteArray();
    };
    ASSERT_TRUE(spinUntil([&] { return packet(0) == reply; }, 30000));
    // Read after the reply has come through, so it covers the flood and the delivery. The limit
    // below counts a begun second as a whole one: 2500 ms allows 200 + 2000 * 3, which is 6200
    // packets.
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(packet(1), last);
    // A slower machine stretches the flood and what the pace allows with it.
    const int heard = packets();
    // The two added to kReports are the last key report and the reply.
    std::fprintf(stderr, "%d of %d reports reached the agent in %lld ms\n", heard, kReports + 2,
                 static_cast<long long>(elapsedMs));
    // Where the flood went faster than that pace, reports gave their place
    // to later ones: the pace is held to the time the driver had, whatever
    // the machine's load made of the flood's own.
    EXPECT_LE(heard, 200 + 2000 * (elapsedMs / 1000 + 1))
        << "heard in " << elapsedMs << " ms of a flood sent in " << floodMs << " ms";
    // The driver still answers at once.
    EXPECT_EQ(command("TDvg", QByteArray()).size(), 4);
}

// The user's own process floods the driver with reports of the active
// window (100,000 in about 5 s, the rate a runaway reporter reaches): the
// driver asks the bus for that caller's uid once, not per call
// (BusCallersTest), so a remote plugged right after is served; how soon is
// printed.
TEST_F(DriverDevices, AFloodOfActiveWindowReportsLeavesANewDeviceServed)
{
    startDriverAsAUsers();
    QDBusConnection reporter = bus.connect();
    const QString service = QLatin1String(kFrontApplicationService);
    // The driver takes this name some time after its start, and calls sent earlier would not reach
    // it.
    ASSERT_TRUE(test::waitForBusName(reporter, service));
    const QDBusReply<uint> owner = reporter.interface()->servicePid(service);
    // Makes sure that the flood hits the driver itself and not another owner of the name. A failed
    // lookup gives 0 and fails here as well.
    ASSERT_EQ(qint64(owner.value()), driverProcess.processId()) << "the driver relays the reports";

    // Two process ids take turns, so no report names the same process as the one before it.
    const QString pids[] = {QString::number(QCoreApplication::applicationPid()),
                            QString::number(driverProcess.processId())};
    constexpr int kReports = 100000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kReports; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QLatin1String(kFrontApplicationPath),
                                                          QLatin1String(kFrontApplicationInterface),
                                                          QStringLiteral("ActiveWindowChanged"));
        call << pids[i % 2] << QStringLiteral("flood");
        // Queues the call without waiting for a reply, so the driver's speed does not slow the
        // sender down.
        ASSERT_TRUE(reporter.send(call));
        // 20,000 a second, the test's own loop turning between bursts.
        if (i % 500 == 499) {
            // Holds each burst to its time: after 500 calls the clock must show 25 ms, and after
            // all 100,000 it must show 5000 ms. A sender that is already late goes straight on.
            while (clock.elapsed() < qint64(i + 1) / 20)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    // A loaded machine makes the flood slower, never the check weaker.
    const qint64 floodMs = clock.elapsed();

    // A clock of its own, started just before the plug, so the time printed below leaves out the
    // flood.
    QElapsedTimer since;
    since.start();
    auto remote = plug(test::sampleDevice("5202"), QStringLiteral("remote"));
    // Served means that the arrival was heard and that the remote got exactly two reports, the
    // channel switch and the battery query.
    ASSERT_TRUE(spinUntil([&] { return count("OnDevErorezEdeDeviceArrivedByOket") == 1 && remote->received.size() == 2; },
                          60000))
        << "not served " << since.elapsed() << " ms after a flood of " << floodMs << " ms";
    std::fprintf(stderr, "a remote plugged after a flood of %lld ms was served %lld ms later\n",
                 static_cast<long long>(floodMs), static_cast<long long>(since.elapsed()));
    // And the driver answers commands again.
    EXPECT_EQ(command("TDvg", QByteArray()).size(), 4);
}
