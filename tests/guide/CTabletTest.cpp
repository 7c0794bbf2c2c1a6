// The guide's device objects: identity and geometry from the descriptors,
// the receiver probe, wireless connects and disconnects, light values and
// the stop.

#include "GuideFixture.h"

#include "guide/CTablet.h"
#include "guide/GlobalData.h"
#include "guide/HidApi.h"
#include "support/Bounds.h"
#include "support/CapturedLog.h"
#include "support/Spin.h"
#include "support/ThreadState.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <atomic>
#include <cstring>
#include <thread>

using namespace quill;
using namespace quill::guide;
using namespace quill::test;

namespace {

// A device's key is an M followed by these bytes in lowercase hex, so this one reads
// M5c1028bd5204.
const Address kTablet{0x5c, 0x10, 0x28, 0xbd, 0x52, 0x04};
const Address kRemote{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

// Finds the model's row by its product id. An unknown product gets the first row, so a mistyped id
// in a test does not fail here but opens the device as another model.
const tagOketDevice &row(uint16_t product)
{
    size_t n = 0;
    const tagOketDevice *rows = guideDeviceRows(&n);
    for (size_t i = 0; i < n; ++i) {
        if (rows[i].ProductId == product)
            return rows[i];
    }
    return rows[0];
}

class CTabletTest : public GuideFixture
{
protected:
    void SetUp() override
    {
        GuideFixture::SetUp();
        installFiles();
        // The screens are static and outlive a test, so they are set anew each time; the mapped
        // width of 1920 expected below comes from here.
        CGlobalData::ScreenArray[0] = QRect(0, 0, 1920, 1080);
        CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);
    }
    // Attaches the device, opens it by its path and expects that to succeed. The service id handed
    // back through id is what a test needs to inject reports and to read the writes.
    std::unique_ptr<CTablet> open(const platform::TestHidManager::Device &device, uint16_t product, uint32_t *id = nullptr)
    {
        const uint32_t service = attach(device);
        if (id)
            *id = service;
        auto tablet = std::make_unique<CTablet>();
        // The path is a temporary that lives until the end of this statement, so InitTablet may
        // use the pointer only during the call.
        EXPECT_TRUE(tablet->InitTablet(hidPathOf(service).toLatin1().constData(), row(product)));
        return tablet;
    }
};

} // namespace

TEST_F(CTabletTest, ABriskTabletGetsItsFixedSizeAndModelAndStartsReporting)
{
    uint32_t id = 0;
    auto tablet = open(guideDevice(0x5204, 0x14, kTablet), 0x5204, &id);
    const tagDeviceAttributes &a = tablet->m_Attributes;
    EXPECT_EQ(a.MaxX, 35600u);
    EXPECT_EQ(a.MaxY, 20200u);
    EXPECT_EQ(a.LDPI, 5080);
    // Integer division drops the rest: 3560000 / 5080 gives 700.
    EXPECT_EQ(a.Width, 35600 * 100 / 5080);
    EXPECT_STREQ(a.ConfigName, "PenTabletBrisk");
    EXPECT_STREQ(a.Pid, "PID_5204");
    EXPECT_STREQ(a.mac, "M5c1028bd5204");
    EXPECT_EQ(a.TabletType, 0x14);
    ASSERT_EQ(tablet->m_DeviceList.size(), 1);
    EXPECT_EQ(tablet->m_DeviceList[0]->KeyNum, 3);
    ASSERT_NE(tablet->GetTabletXMLData(), nullptr);
    // The empty work area and mapping take the device's size and all displays.
    EXPECT_EQ(tablet->GetTabletXMLData()->SW, 1920);

    // Opening a tablet writes exactly one report, the one that starts its reporting.
    const auto writes = writesTo(id);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::vector<uint8_t>{2, 0xB0, 4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CTabletTest, GeometryFromDescriptor100)
{
    struct Case
    {
        uint32_t maxX;
        uint16_t resolution;
        uint32_t expectX;
        int16_t expectDpi;
    } cases[] = {
        {0x018B10, 0, 0x018B10, 5080},  // resolution 0 reads as 5080; the third byte of max X counts
        {0x8B10, 2540, 0x8B10, 2540},
    };
    for (const Case &c : cases) {
        auto tablet = open(guideDevice(0x5201, 0x10, kTablet, c.maxX, 0x4EE8, c.resolution), 0x5201);
        EXPECT_EQ(tablet->m_Attributes.MaxX, c.expectX);
        EXPECT_EQ(tablet->m_Attributes.LDPI, c.expectDpi);
        EXPECT_EQ(tablet->m_Attributes.Width, int16_t(c.expectX * 100 / uint16_t(c.expectDpi)));
        EXPECT_STREQ(tablet->m_Attributes.ConfigName, "PenTablet");
        // Stopped before the next round opens another device with the same address.
        tablet->DelTablet();
    }
}

TEST_F(CTabletTest, AReceiverThatAnswersEndsTheProbeThenASilentOneAfterHalfASecond)
{
    // A receiver is opened with a probe that asks for the devices behind it. An answer ends the
    // wait early and fills the list; silence costs the full half second, but InitTablet still
    // succeeds, with an empty list.
    const uint32_t receiver = attach(guideDevice(0x5202, 0x80, kTablet));
    // The answer comes once the probe is written and the call waits.
    std::atomic<pid_t> calling{currentThreadId()};
    // InitTablet blocks this thread, so the answer has to come from another one. It watches for
    // this thread to sleep with the probe written, because an answer sent earlier would not show
    // that it can end the wait.
    std::thread answer([&] {
        comesToSleep(calling, [&] { return !writesTo(receiver).empty(); });
        inject(receiver, wirelessReport(0x02, 1, 0x20, kRemote));
    });
    CTablet answering;
    CapturedLog log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(answering.InitTablet(hidPathOf(receiver).toLatin1().constData(), row(0x5202)));
    const qint64 answered = timer.elapsed();
    answer.join();
    // The answer ended the probe: its half second did not run out.
    EXPECT_TRUE(log.matching(QStringLiteral("not device")).isEmpty()) << "the probe ran out after " << answered << " ms";
    EXPECT_EQ(answering.m_DeviceList.size(), 1);
    EXPECT_EQ(writesTo(receiver).front(), (std::vector<uint8_t>{2, 0xB8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const uint32_t silent = attach(guideDevice(0x5202, 0x80, kRemote));
    CTablet waiting;
    timer.restart();
    EXPECT_TRUE(waiting.InitTablet(hidPathOf(silent).toLatin1().constData(), row(0x5202)));
    // A little under the half second, which leaves room for the coarseness of timers.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_TRUE(waiting.m_DeviceList.isEmpty());
}

// A connect has to show in several places: the signal, the device list, the data for the
// configuration, the saved file, and a start report to the remote. The disconnect then takes the
// device off the list again.
TEST_F(CTabletTest, WirelessConnectAndDisconnectThroughTheReceiver)
{
    uint32_t receiver = 0;
    auto dongle = open(guideDevice(0x5202, 0x80, kTablet), 0x5202, &receiver);
    QSignalSpy connected(dongle.get(), &CTablet::RemoteDeviceConnect);
    QSignalSpy gone(dongle.get(), &CTablet::DeviceDisconnect);

    // Slots 0 and 3, and a zero state, change nothing.
    inject(receiver, wirelessReport(0x02, 0, 0x20, kRemote));
    inject(receiver, wirelessReport(0x02, 3, 0x20, kRemote));
    inject(receiver, wirelessReport(0x00, 1, 0x20, kRemote));
    inject(receiver, wirelessReport(0x02, 1, 0x20, kRemote));
    ASSERT_TRUE(spinUntil([&] { return connected.count() == 1; }));
    {
        // Reports are handled apart from this thread, so the lists are read under the mutex. The
        // block gives it back before the test waits again, as the handling may need it.
        QMutexLocker locker(&CGlobalData::XMLMutex);
        ASSERT_EQ(dongle->m_DeviceList.size(), 1);
        EXPECT_EQ(dongle->m_DeviceList[0]->KeyNum, 8);
        EXPECT_EQ(dongle->m_DeviceList[0]->RingNum, 1);
        ASSERT_EQ(dongle->m_pDevicesXMLData->RemoteDataList.size(), 1);
        EXPECT_STREQ(dongle->m_pDevicesXMLData->RemoteDataList[0]->DeviceKey, keyOf(kRemote).toLatin1().constData());
    }
    std::vector<uint8_t> start(32, 0);
    start[0] = 2;
    start[1] = 0xB0;
    start[2] = 4;
    std::copy(kRemote.begin(), kRemote.end(), start.begin() + 10);
    // The first write is the probe from opening the receiver; the second is the start report, with
    // the remote's address in bytes 10 to 15.
    ASSERT_TRUE(spinUntil([&] { return writesTo(receiver).size() == 2; }));
    EXPECT_EQ(writesTo(receiver).back(), start);
    EXPECT_TRUE(readFile(userFile(QStringLiteral("config.xml"))).contains(keyOf(kRemote).toLatin1()));

    // State 1 reports the same remote as gone, where 2 reported it connected.
    inject(receiver, wirelessReport(0x01, 1, 0x20, kRemote));
    ASSERT_TRUE(spinUntil([&] { return gone.count() == 1; }));
    EXPECT_EQ(gone.at(0).at(1).toInt(), 0x20);
    EXPECT_EQ(gone.at(0).at(2).toString(), keyOf(kRemote));
    QMutexLocker locker(&CGlobalData::XMLMutex);
    EXPECT_TRUE(dongle->m_DeviceList.isEmpty());
}

TEST_F(CTabletTest, LightValueRepliesAndAShortWirelessReport)
{
    uint32_t receiver = 0;
    auto dongle = open(guideDevice(0x5202, 0x80, kTablet), 0x5202, &receiver);
    inject(receiver, {2, 0xB4, 1, 1, 2, 0x37});
    // Ends after five bytes, before the place of the address, so it names no remote and must not
    // add a device.
    inject(receiver, {2, 0xF8, 2, 1, 0x20});
    inject(receiver, {2, 0xB4, 1, 0, 2, 0x37});
    ASSERT_TRUE(spinUntil([&] {
        // Locked anew on each look and released in between, so the handling can store the value
        // while the test waits.
        QMutexLocker locker(&CGlobalData::XMLMutex);
        return dongle->m_Attributes.TabletLightValue == 0x37;
    }));
    QMutexLocker locker(&CGlobalData::XMLMutex);
    EXPECT_TRUE(dongle->m_DeviceList.isEmpty());
}

TEST_F(CTabletTest, StopDuringAReadReturnsInAFewMilliseconds)
{
    // Opening is finished before the clock starts, so only the stop is timed.
    auto tablet = open(guideDevice(0x5204, 0x14, kTablet), 0x5204);
    QElapsedTimer timer;
    timer.start();
    tablet->DelTablet();
    // The read it stops would otherwise wait for a report that never comes.
    EXPECT_LT(timer.elapsed(), atOnceOrNeverMs());
}

TEST_F(CTabletTest, AnInterfaceThatCannotBeOpenedShowsTheNoticeAndFails)
{
    // Static, so the lambda can count in it without a capture.
    static int notices = 0;
    setOpenFailureNotice([] { ++notices; });
    CTablet tablet;
    // Nothing was attached under the id 4242, so the path leads to no device: the call returns
    // false after showing the notice once.
    EXPECT_FALSE(tablet.InitTablet(hidPathOf(4242).toLatin1().constData(), row(0x5201)));
    EXPECT_EQ(notices, 1);
}
