// The driver's devices at start-up, against the in-process driver, with a
// window that records what reaches it.

#include "agent/devicelink/TabletFixture.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/pages/devices/DeviceEnumeration.h"
#include "common/Bytes.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "support/CapturedLog.h"

#include <QSet>
#include <QSettings>

using namespace quill;
using namespace quill::devicelink;
using namespace quill::test;

namespace {

struct RecordingWindow : DeviceLinkReceiver
{
    QStringList calls;
    void onPenTabletDeviceConnect(int slot, short type) override
    {
        calls << QStringLiteral("tablet %1 %2").arg(slot).arg(type, 0, 16);
    }
    void onRemoteDeviceConnect(int slot, short type, REMOTEXMLDATA *) override
    {
        calls << QStringLiteral("remote %1 %2").arg(slot).arg(type, 0, 16);
    }
    void ReceivActionMsg(int slot, int message, int value) override
    {
        calls << QStringLiteral("message %1 %2 %3").arg(slot).arg(message).arg(value);
    }
};

// Listed with a configuration name of the driver's own, which the agent's table replaces.
FakeDevice listed(uint64_t handle, int productId, const char *key, uint8_t type, int vendor = kVendorId)
{
    FakeDevice device = listedDevice(handle, productId, key, "path", type, vendor);
    device.fill = [fill = device.fill](tagDeviceAttributes &a) {
        fill(a);
        putText(a.ConfigName, sizeof a.ConfigName, "DriversOwnName");
    };
    return device;
}

class Enumeration : public StoreTest
{
protected:
    FakeDriver driver;
    RecordingSleeper pauses;
    RecordingWindow window;
    std::unique_ptr<QSettings> names;

    void SetUp() override
    {
        StoreTest::SetUp();
        CGlobalData::g_pxmlHelp = store.get();
        pauses.driver = &driver;
        setSleeper(&pauses);
        names = std::make_unique<QSettings>(env.path() + QStringLiteral("/name_config.ini"), QSettings::IniFormat);
        names->setValue(QStringLiteral("Common/PID_5201"), QString(80, QLatin1Char('T')));
        CGlobalData::Name_Config = names.get();
    }

    void TearDown() override
    {
        setSleeper(nullptr);
        CGlobalData::Name_Config = nullptr;
        CGlobalData::g_pxmlHelp = nullptr;
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
        StoreTest::TearDown();
    }

    QList<SentReport> reportsTo(const char *key) const
    {
        QList<SentReport> out;
        for (const SentReport &r : sentReports(driver))
            if (r.key == key)
                out << r;
        return out;
    }
};

} // namespace

TEST_F(Enumeration, ATabletAndADongleTakeSlotsInTheDriversOrder)
{
    driver.devices = {listed(1, 0x5201, "M5c1028bd5201", 0x10), listed(2, 0x5211, "M5c1028bd5211", 0x80),
                      listed(3, 0x5205, "M5c1028bd5205", 0x10)};
    CapturedLog log;
    EXPECT_EQ(pages::EnumerateDevices(window), 0);

    CTablet *tablet = CGlobalData::TabletArray[0];
    CTablet *dongle = CGlobalData::TabletArray[1];
    ASSERT_NE(tablet, nullptr);
    ASSERT_NE(dongle, nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[2], nullptr); // 0x5205: no row, no object
    EXPECT_EQ(tablet->m_nIndex.load(), 0);
    EXPECT_EQ(dongle->m_nIndex.load(), 1);
    EXPECT_STREQ(tablet->m_DeviceAttributes.ConfigName, "PenTablet");
    EXPECT_EQ(QByteArray(tablet->m_DeviceAttributes.TitleName), QByteArray(55, 'T'));
    EXPECT_EQ(window.CurrentDevice(), tablet);
    EXPECT_EQ(window.calls, QStringList{"tablet 0 10"});
    EXPECT_EQ(driver.commandsOf("tbF ").size(), 1); // the tablet's configuration only
    EXPECT_EQ(dongle->m_DeviceInfo.KeyNum, 0);
    EXPECT_TRUE(dongle->m_DeviceList.isEmpty());
    const QList<SentReport> toDongle = reportsTo("M5c1028bd5211");
    ASSERT_EQ(toDongle.size(), 1);
    EXPECT_EQ(toDongle[0].report.left(3), hex("02 B8 01"));
    EXPECT_FALSE(log.matching(QStringLiteral("InitBackstageDriver count: 3")).isEmpty());
    EXPECT_FALSE(log.matching(QStringLiteral("DriversOwnName")).isEmpty());

    // The messages are wired after the start.
    window.calls.clear();
    emit dongle->PostActionMsg(1, 801, 50);
    EXPECT_EQ(window.calls, QStringList{"message 1 801 50"});
}

TEST_F(Enumeration, APenDisplayIsAskedItsStatusThreeTimesWithoutAPause)
{
    driver.devices = {listed(1, 0x520B, "M5c1028bd520b", 0x30), listed(2, 0x520C, "M5c1028bd520c", 0x32, 0),
                      listed(3, 0x520D, "M5c1028bd520d", 0x30)};
    pages::EnumerateDevices(window);
    const QList<SentReport> status = reportsTo("M5c1028bd520b");
    ASSERT_GE(status.size(), 3);
    EXPECT_EQ(status[0].report, report32("02 B5 00 F0"));
    EXPECT_EQ(status[1].report, report32("02 B5 00 10 F0"));
    EXPECT_EQ(status[2].report, report32("02 B5 00 05 02"));
    EXPECT_TRUE(pauses.pauses.isEmpty());
    // Vendor id 0 from the driver: the use-the-cable notice; 0x28BD: none.
    EXPECT_FALSE(CGlobalData::TabletArray[0]->m_bDongleFlag);
    EXPECT_TRUE(CGlobalData::TabletArray[1]->m_bDongleFlag);
    EXPECT_FALSE(CGlobalData::TabletArray[2]->m_bDongleFlag);
    EXPECT_EQ(window.CurrentDevice(), CGlobalData::TabletArray[2]); // the last one loaded
}

TEST_F(Enumeration, AKnownDeviceFoundWithAllSlotsTakenGetsNoObject)
{
    for (int i = 0; i < 6; ++i) {
        static const char *keys[] = {"M5c1028bd0001", "M5c1028bd0002", "M5c1028bd0003",
                                     "M5c1028bd0004", "M5c1028bd0005", "M5c1028bd0006"};
        driver.devices << listed(uint64_t(i + 1), 0x5201, keys[i], 0x10);
    }
    CapturedLog log;
    pages::EnumerateDevices(window);
    for (int slot = 0; slot < kUsedTabletSlots; ++slot)
        EXPECT_NE(CGlobalData::TabletArray[slot], nullptr);
    EXPECT_EQ(window.calls.size(), 5);
    EXPECT_FALSE(log.matching(QStringLiteral("slots are taken")).isEmpty());
}

// A pen display the driver saw without its pen area reports vendor id 0:
// the start-up listing (which compares the product id only) and an arrival
// while the agent runs both serve it, with the use-the-cable notice offered;
// the arrival alone refuses any other vendor id.
TEST_F(Enumeration, APenDisplayWithoutItsPenAreaIsServedAtStartAndWhenItArrives)
{
    setDeviceLinkReceiver(&window);
    const struct
    {
        int productId;
        int vendor;
        uint8_t type;
        bool arrives; // served by an arrival; the listing serves every case
        bool cableNotice;
    } cases[] = {
        {0x520C, 0, 0x32, true, true},          // the smaller pen display without its pen area
        {0x520D, 0, 0x30, true, true},          // the larger one
        {0x520C, kVendorId, 0x32, true, false}, // with its pen area
        {0x520A, 0, 0x30, false, false},        // a model whose vendor id the driver never clears
        {0x5203, 0x1234, 0x10, false, false},   // another vendor's product id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("0x%1 vendor 0x%2").arg(c.productId, 0, 16).arg(c.vendor, 0, 16).toStdString());
        const QByteArray key = "M5c1028bd" + QByteArray::number(c.productId, 16);
        driver.devices = {listed(1, c.productId, key.constData(), c.type, c.vendor)};
        for (const bool listing : {true, false}) {
            SCOPED_TRACE(listing ? "listing" : "arrival");
            if (listing) {
                pages::EnumerateDevices(window);
            } else {
                QByteArray path("path");
                ReceiveTabletAddRemoveDeviceNotification(window, path.data(), 1, key.constData());
            }
            CTablet *served = CGlobalData::TabletArray[0];
            EXPECT_EQ(served != nullptr, listing || c.arrives);
            if (served) {
                EXPECT_EQ(served->m_bDongleFlag != 0, c.cableNotice);
            }
            for (CTablet *&slot : CGlobalData::TabletArray) {
                delete slot;
                slot = nullptr;
            }
            window.SetCurrentDevice(nullptr);
        }
    }
    setDeviceLinkReceiver(nullptr);
}
