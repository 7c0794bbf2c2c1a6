// The packet entry and the worker thread: reports from the driver's
// notifications through the ring to the executor, with device objects in the
// slots, a window that records what reaches it on the main thread, and a
// sink that records what the executor hands on.

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/PacketEntry.h"
#include "agent/functions/CAction.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "common/Bytes.h"
#include "support/Bounds.h"
#include "support/ProcessStateGuard.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace quill;
using namespace quill::devicelink;
using quill::test::spinFor;
using quill::test::spinUntil;

namespace {

QByteArray hex(const char *text)
{
    QByteArray r = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return r + QByteArray(32 - r.size(), '\0');
}

struct Window : DeviceLinkReceiver
{
    struct Multi
    {
        CTablet *tablet;
        tagMultiDriverData data;
        QString key;
    };
    QList<Multi> multi;
    QList<QList<int>> messages;
    QList<QPair<tagRemote_XMLData *, QList<int>>> remoteData;
    bool offMainThread = false;

    void check() { offMainThread |= QThread::currentThread() != qApp->thread(); }
    void ReceivMultiData(CTablet *t, const MULTIDRDATA &d, bool, int, const QString &key) override
    {
        check();
        multi << Multi{t, d, key};
    }
    void ReceivActionMsg(int slot, int message, int value) override
    {
        check();
        messages << QList<int>{slot, message, value};
    }
    void ReceiveRemoteOtherData(REMOTEXMLDATA *remote, short kind, int value, int value2) override
    {
        check();
        remoteData << qMakePair(remote, QList<int>{kind, value, value2});
    }
};

struct Sink : ActionSink
{
    struct Key
    {
        int slot;
        QString data;
        bool pressed;
        bool onMainThread;
    };
    // A lock the thread sanitizer sees whole, also when the worker and the
    // test wait for each other.
    mutable std::mutex lock;
    QList<Key> keys;
    QList<TabletDataEX> remoteKeys;
    int toggles = 0;

    void keyFunction(CAction &a, int16_t, int16_t, const char *data, bool pressed, bool) override
    {
        std::lock_guard<std::mutex> l(lock);
        keys << Key{a.m_nTabletId, QString::fromUtf8(data), pressed, QThread::currentThread() == qApp->thread()};
    }
    void remoteKey(CAction &, const TabletDataEX &record, tagRemote_XMLData *) override
    {
        std::lock_guard<std::mutex> l(lock);
        remoteKeys << record;
    }
    void screenActiveToggle(CAction &a, bool pressed, bool remote) override
    {
        std::lock_guard<std::mutex> l(lock);
        if (pressed && !remote && a.m_nTabletId >= 0)
            ++toggles;
    }
    QList<Key> keysSoFar() const
    {
        std::lock_guard<std::mutex> l(lock);
        return keys;
    }
    int remoteKeyCount() const
    {
        std::lock_guard<std::mutex> l(lock);
        return remoteKeys.size();
    }
    // Takes the keys whose assignment begins with `device` off the list;
    // how many there were.
    int takeKeysOf(const QString &device)
    {
        std::lock_guard<std::mutex> l(lock);
        const int before = keys.size();
        keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const Key &k) { return k.data.startsWith(device); }),
                   keys.end());
        return before - keys.size();
    }
};

class PacketWorkerTest : public ::testing::Test
{
protected:
    Window window;
    Sink sink;
    PacketWorker worker;
    QList<CTablet *> tablets;
    test::ProcessStateGuard processState;

    void SetUp() override
    {
        setActionSink(&sink);
        CGlobalData::ScreenArray[1] = QRect(0, 0, 1920, 1080);
        CGlobalData::PrimaryID = 1;
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopPacketWorker(worker));
        spinFor(20); // the worker's last queued signals
        for (int slot = 0; slot < kUsedTabletSlots; ++slot)
            CGlobalData::TabletArray[slot] = nullptr;
        qDeleteAll(tablets);
    }

    void start() { worker = StartPacketWorker(window); }

    // A device whose key, fed after everything else, says when the worker has
    // played all that came before it: the worker takes records in order.
    static constexpr int kMarkerSlot = 4;
    static constexpr const char *kMarker = "M0000000000ff";
    void addMarker() { add(kMarkerSlot, 0x5201, kMarker); }
    // Feeds the marker's key press and release and waits until the worker
    // has played both; they leave the sink's list.
    void waitUntilAllFedIsPlayed()
    {
        feed(keys(0x01), 0x5201, kMarker);
        feed(keys(0x00), 0x5201, kMarker);
        int played = 0;
        EXPECT_TRUE(spinUntil([&] { return (played += sink.takeKeysOf(QLatin1String(kMarker))) == 2; }));
    }

    // A device object in a slot, with one summary for itself and settings
    // whose keys 1 to 8 carry "<key> key <n>".
    CTablet *add(int slot, int productId, const char *key, uint8_t type = 0x10)
    {
        auto *t = new CTablet;
        tablets << t;
        tagDeviceAttributes &a = t->m_DeviceAttributes;
        putText(a.mac, sizeof a.mac, key);
        a.vend_pid = int16_t(productId);
        a.TabletType = type;
        a.DeviceType[1] = type;
        a.MaxX = a.MaxY = 8000;
        a.Width = a.Height = 800;
        a.LDPI = 1000;
        a.MaxPressure = 8192;
        t->m_nPid = productId;
        t->m_nIndex = slot;
        auto *summary = new tagDeviceInfo;
        summary->DevType = type;
        putText(summary->MacAddr, sizeof summary->MacAddr, key);
        summary->nPid = productId;
        t->m_DeviceList << summary;
        if (type != 0x20 && type != 0x80) {
            t->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
            tagTablet_XMLData &s = *t->m_pDevicesXMLData->pTabletData;
            s.TabletConfig.DeviceKeyNum = 8;
            s.TabletConfig.TW = s.TabletConfig.TH = 800;
            s.TabletConfig.ScreenId = 1;
            s.TabletConfig.SW = 1920;
            s.TabletConfig.SH = 1080;
            for (int i = 0; i < 8; ++i) {
                s.DefaultAppConfig.Keys[i].Motid = int16_t(i + 1);
                putText(s.CommonAppConfig.Keys[i].data, sizeof s.CommonAppConfig.Keys[i].data,
                        QStringLiteral("%1 key %2").arg(QLatin1String(key)).arg(i + 1).toUtf8().constData());
            }
        }
        CGlobalData::TabletArray[slot] = t;
        return t;
    }

    static void feed(const QByteArray &report, int productId, const char *key)
    {
        QByteArray copy = report;
        ReceviceTabletHotKeyData(reinterpret_cast<unsigned char *>(copy.data()), copy.size(), productId, key);
    }
    static QByteArray keys(uint8_t first)
    {
        QByteArray r = hex("02 F0");
        r[2] = char(first);
        return r;
    }
    static QByteArray hover(uint16_t x)
    {
        QByteArray r = hex("02 A0 00 00 00 10 00 00 00 00");
        r[2] = char(x & 0xFF);
        r[3] = char(x >> 8);
        return r;
    }
};

TEST_F(PacketWorkerTest, AFullRingDropsHoverWithoutWaitingAndGoesOnPastItsSize)
{
    // Hover stops where the room kept for releases begins.
    constexpr int kTaken = kPacketRingSize - devicelink::kPacketRingReserve;
    add(0, 0x5201, "M000000005201");
    for (int i = 0; i < kTaken; ++i)
        feed(hover(uint16_t(i)), 0x5201, "M000000005201");
    // No worker runs: a feed that waited for one would never return.
    QElapsedTimer timer;
    timer.start();
    feed(hover(1), 0x5201, "M000000005201");
    EXPECT_LT(timer.elapsed(), test::atOnceOrNeverMs());
    EXPECT_EQ(devicelink::DroppedPackets(), 1u);
    EXPECT_EQ(CGlobalData::g_writeIndex, uint64_t(kTaken));

    start();
    ASSERT_TRUE(spinUntil([&] { return int(window.multi.size()) == kTaken; }, 30000));
    for (int i = 0; i < devicelink::kPacketRingReserve; ++i)
        feed(hover(uint16_t(i)), 0x5201, "M000000005201");
    ASSERT_TRUE(spinUntil([&] { return int(window.multi.size()) == kPacketRingSize; }, 30000));
    feed(keys(0x01), 0x5201, "M000000005201");
    EXPECT_EQ(CGlobalData::g_writeIndex, uint64_t(kPacketRingSize) + 1);
    EXPECT_EQ(CGlobalData::g_DataBuffer[0].wFlags, 0x02);
    feed(keys(0x00), 0x5201, "M000000005201");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 2; }));
    EXPECT_EQ(sink.keysSoFar()[0].data, QStringLiteral("M000000005201 key 1"));
    EXPECT_FALSE(sink.keysSoFar()[0].onMainThread);
    EXPECT_TRUE(sink.keysSoFar()[0].pressed);
    EXPECT_FALSE(sink.keysSoFar()[1].pressed);
    EXPECT_EQ(__atomic_load_n(&CGlobalData::g_readIndex, __ATOMIC_ACQUIRE), uint64_t(kPacketRingSize) + 2);
    EXPECT_FALSE(window.offMainThread);
}

TEST_F(PacketWorkerTest, AKeyPressDroppedAtTheEntryTakesItsReleaseAlongOnceTheRingHasRoomAgain)
{
    constexpr int kTaken = kPacketRingSize - devicelink::kPacketRingReserve;
    add(0, 0x5201, "M000000005201");
    addMarker();
    for (int i = 0; i < kTaken; ++i)
        feed(hover(uint16_t(i)), 0x5201, "M000000005201");
    feed(keys(0x01), 0x5201, "M000000005201"); // key 1 goes down in the room kept for releases
    EXPECT_EQ(devicelink::DroppedPackets(), 1u);

    start();
    ASSERT_TRUE(spinUntil([&] { return int(window.multi.size()) == kTaken; }, 30000));
    // The ring is empty again, and the next reports are built where they are
    // queued; key 1's release is still nobody's.
    feed(keys(0x00), 0x5201, "M000000005201");
    feed(keys(0x02), 0x5201, "M000000005201");
    feed(keys(0x00), 0x5201, "M000000005201");
    const uint64_t written = CGlobalData::g_writeIndex;
    waitUntilAllFedIsPlayed();
    const QList<Sink::Key> seen = sink.keysSoFar();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].data, QStringLiteral("M000000005201 key 2"));
    EXPECT_TRUE(seen[0].pressed);
    EXPECT_EQ(seen[1].data, QStringLiteral("M000000005201 key 2"));
    EXPECT_FALSE(seen[1].pressed);
    EXPECT_EQ(written, uint64_t(kTaken) + 2) << "key 1's release was not queued";
    EXPECT_EQ(devicelink::DroppedPackets(), 1u);
}

TEST_F(PacketWorkerTest, EachObjectGetsItsOwnReportsAndItsOwnKeyState)
{
    add(0, 0x5201, "M00000000000a");
    add(1, 0x5201, "M00000000000b");
    add(3, 0x5201, "M00000000000c");
    addMarker();
    start();
    feed(keys(0x01), 0x5201, "M00000000000b"); // key 1 of b goes down
    feed(keys(0x00), 0x5201, "M00000000000a"); // a has nothing down: no release of b's key
    feed(keys(0x02), 0x5201, "M00000000000c");
    feed(keys(0x00), 0x5201, "M00000000000b");
    feed(keys(0x01), 0x5202, "M00000000000b"); // another product id: nobody's
    feed(keys(0x01), 0x5201, "M00000000000bx");
    waitUntilAllFedIsPlayed();
    const QList<Sink::Key> got = sink.keysSoFar();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].slot, 1);
    EXPECT_EQ(got[0].data, QStringLiteral("M00000000000b key 1"));
    EXPECT_TRUE(got[0].pressed);
    EXPECT_EQ(got[1].slot, 3);
    EXPECT_EQ(got[1].data, QStringLiteral("M00000000000c key 2"));
    EXPECT_EQ(got[2].slot, 1);
    EXPECT_FALSE(got[2].pressed);
}

// The window writes the mapping record again and again (as its pages do when
// they apply a setting) while the worker plays the tablet's keys: the worker
// reads the record only through readMapping, under the lock the window
// writes it under, which a build with the thread sanitizer judges; every key
// that went down comes up.
TEST_F(PacketWorkerTest, KeysPlayWhileTheWindowWritesTheMappingRecordAndEachComesUp)
{
    CTablet *t = add(0, 0x5201, "M00000000000a");
    tagTablet_XMLData &settings = *t->m_pDevicesXMLData->pTabletData;
    start();
    constexpr int kPresses = 300;
    for (int n = 0; n < kPresses; ++n) {
        feed(keys(0x01), 0x5201, "M00000000000a");
        feed(keys(0x00), 0x5201, "M00000000000a");
        changeMapping(settings, [](tagTabletConfig &c, bool &) {
            c.DisableQuickKey = 0;
            c.RotateDisableKey = 0;
            c.Orientation = 0;
        });
    }
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() >= 2 * kPresses; }, 20000))
        << sink.keysSoFar().size();
    ASSERT_TRUE(spinUntil([] { return PacketsAllTaken(); }, 5000));
    const QList<Sink::Key> got = sink.keysSoFar();
    ASSERT_EQ(got.size(), 2 * kPresses);
    for (int n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].data, QStringLiteral("M00000000000a key 1")) << n;
        EXPECT_EQ(got[n].pressed, n % 2 == 0) << n;
    }
}

TEST_F(PacketWorkerTest, DevicesBehindOneDongleKeepTheirOwnKeyState)
{
    CTablet *dongle = add(0, 0x520C, "M0000000520c", 0x80);
    const char *ids[] = {"M0a0a0a0a0a0a", "M0b0b0b0b0b0b"};
    for (const char *id : ids) {
        auto *summary = new tagDeviceInfo;
        summary->DevType = 0x20;
        putText(summary->MacAddr, sizeof summary->MacAddr, id);
        dongle->m_DeviceList << summary;
        auto remote = std::make_shared<tagRemote_XMLData>();
        putText(remote->MacAddr, sizeof remote->MacAddr, id);
        dongle->m_pDevicesXMLData->RemoteDataList << remote;
    }
    addMarker();
    start();
    auto fromRemote = [](uint8_t keyBits, uint8_t id) {
        QByteArray r = hex("02 F0");
        r[2] = char(keyBits);
        for (int i = 12; i < 18; ++i)
            r[i] = char(id);
        return r;
    };
    feed(fromRemote(0x01, 0x0a), 0x520C, "M0000000520c");
    feed(fromRemote(0x00, 0x0b), 0x520C, "M0000000520c");
    feed(fromRemote(0x00, 0x0a), 0x520C, "M0000000520c");
    waitUntilAllFedIsPlayed();
    std::lock_guard<std::mutex> l(sink.lock);
    ASSERT_EQ(sink.remoteKeys.size(), 2);
    EXPECT_STREQ(sink.remoteKeys[0].DevKey, "M0a0a0a0a0a0a");
    EXPECT_EQ(sink.remoteKeys[0].KeyData.CurKey[0], 1);
    EXPECT_STREQ(sink.remoteKeys[1].DevKey, "M0a0a0a0a0a0a");
    EXPECT_EQ(sink.remoteKeys[1].KeyData.PreKey[0], 1);
}

TEST_F(PacketWorkerTest, ARecordWhoseSlotWasEmptiedOrRetakenIsSkipped)
{
    CTablet *gone = add(0, 0x5201, "M00000000000a");
    add(1, 0x5201, "M00000000000b");
    add(2, 0x5201, "M00000000000c");
    feed(keys(0x01), 0x5201, "M00000000000a");
    feed(keys(0x01), 0x5201, "M00000000000c");
    CGlobalData::TabletArray[0] = nullptr;
    add(2, 0x520A, "M00000000000d", 0x30); // the slot's device left, another came
    feed(keys(0x01), 0x5201, "M00000000000b");
    addMarker();
    start();
    waitUntilAllFedIsPlayed();
    ASSERT_EQ(sink.keysSoFar().size(), 1);
    EXPECT_EQ(sink.keysSoFar()[0].slot, 1);
    Q_UNUSED(gone);
}

TEST_F(PacketWorkerTest, AreaSettingModeTakesThePenRecords)
{
    CTablet *t = add(0, 0x5201, "M00000000000a");
    t->m_bSetAreaMode = 1;
    // The worker emits the signal on its own thread: the areas are taken on
    // the main thread, as the window takes them, never read while written.
    QObject mainThread;
    QList<QList<int>> areas;
    QObject::connect(t, &CTablet::SetAreaOk, &mainThread,
                     [&](short x, short y, short w, short h) { areas << QList<int>{x, y, w, h}; });
    start();
    feed(hex("02 A1 00 00 00 00 00 10"), 0x5201, "M00000000000a");
    feed(hex("02 A0 00 00 00 00 00 00"), 0x5201, "M00000000000a");
    feed(hex("02 A1 e8 03 e8 03 00 10"), 0x5201, "M00000000000a");
    ASSERT_TRUE(spinUntil([&] { return areas.size() == 1; }));
    EXPECT_EQ(areas[0][2], 100);
    EXPECT_TRUE(window.multi.isEmpty());
    // The worker leaves the mode just after it told the area.
    EXPECT_TRUE(spinUntil([&] { return !t->m_bSetAreaMode; }));
}

TEST_F(PacketWorkerTest, AStopEndsTheWorkerAndANewOneStartsCleanly)
{
    add(0, 0x5201, "M00000000000a");
    start();
    // Woken by the stop, not by a record: none comes.
    ASSERT_TRUE(StopPacketWorker(worker, test::atOnceOrNeverMs()));
    feed(keys(0x01), 0x5201, "M00000000000a");
    start();
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 1; }));
    EXPECT_TRUE(PacketsAllTaken());
}

TEST_F(PacketWorkerTest, StatusRepliesReachTheWindowOnTheMainThread)
{
    add(2, 0x5201, "M00000000000a");
    CTablet *remote = add(3, 0x5202, "M00000000000b", 0x20);
    auto record = std::make_shared<tagRemote_XMLData>();
    putText(record->MacAddr, sizeof record->MacAddr, "M00000000000b");
    remote->m_pDevicesXMLData->RemoteDataList << record;
    start();
    feed(hex("02 F2 01 50 00"), 0x5201, "M00000000000a"); // battery, not charging
    feed(hex("02 F2 01 51 01"), 0x5201, "M00000000000a"); // battery, charging
    feed(hex("02 B4 08 00 0a"), 0x5201, "M00000000000a"); // sleep time
    feed(hex("02 B1 0a 00 03"), 0x5202, "M00000000000b"); // remote's screen brightness
    ASSERT_TRUE(spinUntil([&] { return window.messages.size() == 3 && window.remoteData.size() == 1; }));
    EXPECT_EQ(window.messages[0], (QList<int>{2, 801, 0x50}));
    EXPECT_EQ(window.messages[1], (QList<int>{2, 802, 0x51}));
    EXPECT_EQ(window.messages[2], (QList<int>{2, 803, 10}));
    EXPECT_EQ(window.remoteData[0].first, record.get());
    EXPECT_EQ(window.remoteData[0].second, (QList<int>{16, 3, 0}));
    EXPECT_FALSE(window.offMainThread);
}

TEST_F(PacketWorkerTest, StatusReportsGoToTheirOwnObjectOnly)
{
    CTablet *display = add(1, 0x520A, "M00000000000a", 0x30);
    CTablet *other = add(3, 0x520A, "M00000000000b", 0x30);
    QSignalSpy fromDisplay(display, &CTablet::PostActionMsg);
    QSignalSpy fromOther(other, &CTablet::PostActionMsg);
    feed(hex("02 B5 00 03 00 00 2a"), 0x520A, "M00000000000a"); // brightness 42
    feed(hex("02 B5 00 03 00 00 2b"), 0x520A, "M0000000000ff"); // nobody's
    feed(hex("02 B5 00 02 f0 00"), 0x520A, "M00000000000a");    // the display switch
    feed(QByteArray("\x02", 1), 0x520A, "M00000000000a");         // too short to read
    ReceviceTabletHotKeyData(nullptr, 32, 0x520A, "M00000000000a");
    ASSERT_EQ(fromDisplay.size(), 1);
    EXPECT_EQ(fromDisplay[0], (QVariantList{1, 113, 42}));
    EXPECT_EQ(fromOther.size(), 0);
    EXPECT_EQ(sink.toggles, 1);
    EXPECT_EQ(CGlobalData::g_writeIndex, 0u);
}

TEST_F(PacketWorkerTest, RemovalWaitsForTheRecordInHandAndTheExecutorForgetsTheDevice)
{
    CTablet *t = add(0, 0x5201, "M00000000000a");
    start();
    feed(keys(0x01), 0x5201, "M00000000000a");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 1; }));
    {
        WorkerHold hold;
        CGlobalData::TabletArray[0] = nullptr;
        ForgetDeviceInWorker(t->m_pDevicesXMLData.get());
        t->m_pDevicesXMLData->pTabletData.reset();
    }
    EXPECT_EQ(worker.action->action()->m_pCurTabletKeyAppConfig, nullptr);
}

} // namespace

namespace {

TEST_F(PacketWorkerTest, TheWindowResetsTheWorkersExecutorBetweenRecords)
{
    add(0, 0x5201, "M00000000000a");
    start();
    feed(keys(0x01), 0x5201, "M00000000000a");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 1; }));
    worker.action->SetActionUIAPP(QStringLiteral("/usr/bin/gimp"));
    worker.action->ResetAction();
    {
        WorkerHold hold;
        EXPECT_EQ(worker.action->action()->m_strUIApp, QStringLiteral("/usr/bin/gimp"));
        EXPECT_EQ(worker.action->action()->m_pCurTabletKeyAppConfig, nullptr);
    }
    // The release after a reset still lets go of what its press played.
    feed(keys(0x00), 0x5201, "M00000000000a");
    feed(keys(0x02), 0x5201, "M00000000000a");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 3; }));
    EXPECT_EQ(sink.keysSoFar()[1].data, QStringLiteral("M00000000000a key 1"));
    EXPECT_FALSE(sink.keysSoFar()[1].pressed);
    EXPECT_EQ(sink.keysSoFar()[2].data, QStringLiteral("M00000000000a key 2"));
    EXPECT_TRUE(sink.keysSoFar()[2].pressed);
}

// A device leaves while two of its keys are held: the worker lets go of
// what the leaving device's presses hold, on its own thread, and of nothing
// another device holds.
TEST_F(PacketWorkerTest, WhatALeavingDeviceHoldsIsLetGoOfOnTheWorker)
{
    CTablet *t = add(0, 0x5201, "M00000000000a");
    add(1, 0x520A, "M00000000000b");
    start();
    feed(keys(0x01), 0x5201, "M00000000000a");
    feed(keys(0x05), 0x5201, "M00000000000a");
    feed(keys(0x02), 0x520A, "M00000000000b");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 3; }));
    {
        WorkerHold hold;
        CGlobalData::TabletArray[0] = nullptr;
        ForgetDeviceInWorker(t->m_pDevicesXMLData.get());
        LetGoOfDeviceInWorker(0);
    }
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 5; }));
    const QList<Sink::Key> got = sink.keysSoFar();
    // The last pressed first, each on the worker.
    EXPECT_EQ(got[3].data, QStringLiteral("M00000000000a key 3"));
    EXPECT_EQ(got[4].data, QStringLiteral("M00000000000a key 1"));
    for (int i = 3; i < 5; ++i) {
        EXPECT_FALSE(got[i].pressed);
        EXPECT_FALSE(got[i].onMainThread);
        EXPECT_EQ(got[i].slot, 0);
    }
    // The release the device sent before it left finds nothing held.
    feed(keys(0x00), 0x5201, "M00000000000a");
    feed(keys(0x00), 0x520A, "M00000000000b");
    ASSERT_TRUE(spinUntil([&] { return sink.keysSoFar().size() == 6 && PacketsAllTaken(); }));
    EXPECT_EQ(sink.keysSoFar()[5].data, QStringLiteral("M00000000000b key 2"));
    EXPECT_EQ(sink.keysSoFar()[5].slot, 1);
}

} // namespace
