// Device arrival and removal against the in-process driver, with a window
// that records what reaches it.

#include "TabletFixture.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "common/Bytes.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <QtEndian>
#include <QSettings>

using namespace quill;
using namespace quill::devicelink;
using namespace quill::test;

namespace {

// Callbacks append short strings to one list, so comparing the whole list checks the order of the
// calls and also that nothing else was called.
struct RecordingWindow : DeviceLinkReceiver
{
    QStringList calls;
    // The pointers are kept as they were handed over, not copied, so a test reads them while the
    // remote is still attached.
    QList<REMOTEXMLDATA *> remotes;

    void onPenTabletDeviceConnect(int slot, short type) override
    {
        // The type is written in base 16 without a prefix, so 0x10 in slot 0 gives "tablet 0 10"
        // and a remote of type 0x20 gives "remote 0 20".
        calls << QStringLiteral("tablet %1 %2").arg(slot).arg(type, 0, 16);
    }
    void onRemoteDeviceConnect(int slot, short type, REMOTEXMLDATA *remote) override
    {
        calls << QStringLiteral("remote %1 %2").arg(slot).arg(type, 0, 16);
        remotes << remote;
    }
    void onDeviceDisconnect(int slot, int type, const QString &address) override
    {
        calls << QStringLiteral("disconnect %1 %2 %3").arg(slot).arg(type, 0, 16).arg(address);
    }
    void ReceivActionMsg(int slot, int message, int value) override
    {
        calls << QStringLiteral("message %1 %2 %3").arg(slot).arg(message).arg(value);
    }
    QString DeleteMapItem(CTablet *tablet) override
    {
        // Unlike its neighbours, this override also runs the base version and returns its result,
        // so recording the call does not replace the work the receiver does for it.
        calls << QStringLiteral("map");
        return DeviceLinkReceiver::DeleteMapItem(tablet);
    }
    void EnumDisplay(bool change) override { calls << QStringLiteral("displays %1").arg(change); }
    void CloseTskYellowArea() override { calls << QStringLiteral("yellow"); }
    void ReflashDeviceItem() override { calls << QStringLiteral("diagnosis"); }
    void ShowTabWidget() override { calls << QStringLiteral("tabs"); }
};

// Wires the driver, the sleeper and the window into the agent's global hooks for one test and
// unhooks them afterwards. Tests drive it through notify() and then read TabletArray, the window's
// calls and the commands the driver logged.
class DeviceArrival : public StoreTest
{
protected:
    FakeDriver driver;
    RecordingSleeper pauses;
    RecordingWindow window;
    std::unique_ptr<QSettings> names;

    void SetUp() override
    {
        // The base class goes first because the store and the environment path used below come
        // from it.
        StoreTest::SetUp();
        CGlobalData::g_pxmlHelp = store.get();
        // The sleeper needs the driver so that a pause can be placed among the commands: it
        // reports how many had been logged when the pause began.
        pauses.driver = &driver;
        setSleeper(&pauses);
        setDeviceLinkReceiver(&window);
        names = std::make_unique<QSettings>(env.path() + QStringLiteral("/name_config.ini"), QSettings::IniFormat);
        // This title is what the first test expects back as TitleName for product 0x5201.
        names->setValue(QStringLiteral("Common/PID_5201"), QStringLiteral("Pen Tablet Vale"));
        CGlobalData::Name_Config = names.get();
    }

    void TearDown() override
    {
        // The hooks point at members of this fixture, so they are cleared before those members are
        // destroyed. Clearing the queue and the clock is harmless in tests that never set them.
        platform::setManualMainQueue(nullptr);
        platform::setClock(nullptr);
        setDeviceLinkReceiver(nullptr);
        setSleeper(nullptr);
        CGlobalData::Name_Config = nullptr;
        CGlobalData::g_pxmlHelp = nullptr;
        CGlobalData::TabletMap.clear();
        // The window owns what is still attached; it goes here, before the store.
        for (CTablet *slot : CGlobalData::TabletArray)
            delete slot;
        StoreTest::TearDown();
    }

    // Time moves, and what waits for it runs, when the test says so.
    platform::TestClock clock;
    // Work put off by the agent waits here until passMs() runs it, which lets a test check a pause
    // to the millisecond without sleeping.
    platform::ManualMainQueue later;
    // Call this before the first notification, so that whatever the arrival schedules is timed by
    // the test's clock and not the real one.
    void useManualTime()
    {
        platform::setClock(&clock);
        platform::setManualMainQueue(&later);
    }
    // The clock moves before the queue runs, so work due exactly at the new time is run. That is
    // why tests pass a pause minus 1 ms, expect nothing, then pass 1 ms more.
    void passMs(int64_t ms)
    {
        clock.advanceMs(ms);
        later.runDue(clock.monotonicMs());
    }

    // State 1 is an arrival and 2 a removal; state 0 is sent once, to show that it has no effect.
    // A null path or key is handed on as null, which removal treats differently from a value that
    // does not match.
    void notify(const char *path, int state, const char *key)
    {
        // The callee takes a writable path, so the literal is copied into a buffer that lives
        // until the call returns.
        QByteArray p(path ? path : "");
        ReceviceTabletAddRemove(path ? p.data() : nullptr, state, key);
    }

    // Counts over the whole array, not just the slots a test expects to be filled, so an object in
    // an unexpected place shows up too.
    int occupied() const
    {
        int n = 0;
        for (CTablet *t : CGlobalData::TabletArray)
            n += t != nullptr;
        return n;
    }
};

} // namespace

TEST_F(DeviceArrival, APenTabletGetsAnObjectItsNameAndItsConfiguration)
{
    // The driver lists the device before the notification is sent, because an arrival is only
    // served for a device found in that list.
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x5201, "M5c1028bd5201", "tablet-path", 0x10)};
    notify("tablet-path", 1, "M5c1028bd5201");
    CTablet *t = CGlobalData::TabletArray[0];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(occupied(), 1);
    EXPECT_EQ(t->m_nIndex.load(), 0);
    EXPECT_EQ(t->m_nPid, 0x5201);
    EXPECT_STREQ(t->m_DeviceAttributes.DevicePath, "tablet-path");
    EXPECT_EQ(t->m_DeviceAttributes.TabletType, 0x10);
    EXPECT_STREQ(t->m_DeviceAttributes.ConfigName, "PenTablet");
    EXPECT_STREQ(t->m_DeviceAttributes.TitleName, "Pen Tablet Vale");
    EXPECT_STREQ(t->m_DeviceInfo.MacAddr, "M5c1028bd5201");
    EXPECT_TRUE(t->m_DeviceInfo.bConnect);
    EXPECT_EQ(t->m_DeviceInfo.KeyNum, 3);
    EXPECT_EQ(t->m_DeviceInfo.nPid, 0x5201);
    // The key's digits after the M are the six address bytes 5c 10 28 bd 52 01, so index 5 holds
    // 0x01.
    EXPECT_EQ(t->m_DeviceInfo.mac[5], 0x01);
    EXPECT_EQ(window.CurrentDevice(), t);
    EXPECT_EQ(window.calls, (QStringList{"tabs", "displays 0", "tablet 0 10"}));
    ASSERT_NE(t->GetTabletXMLData(), nullptr);
    const QList<Command> configs = driver.commandsOf("tbF ");
    ASSERT_EQ(configs.size(), 1);
    EXPECT_EQ(configs[0].input.size(), 144);
    // The product id sits at offset 10, low byte first: bytes 01 52 read back as 0x5201.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(configs[0].input.constData() + 10), 0x5201);

    // The same notification again, and devices the agent has no row for or
    // another vendor makes: nothing more.
    driver.devices << listedDevice(8, 0x5205, "M5c1028bd5205", "p5205", 0x10)
                   << listedDevice(9, 0x5203, "M5c1028bd5203", "stranger", 0x10, 0x1234);
    notify("tablet-path", 1, "M5c1028bd5201");
    notify("p5205", 1, "M5c1028bd5205");
    notify("stranger", 1, "M5c1028bd5203");
    notify("unlisted", 1, "M000000000000");
    EXPECT_EQ(occupied(), 1);

    // The object's own messages reach the window.
    window.calls.clear();
    // The list is read right after the emit, so the signal has to be delivered within it and not
    // through an event loop.
    emit t->PostActionMsg(0, 113, 5);
    EXPECT_EQ(window.calls, QStringList{"message 0 113 5"});
}

TEST_F(DeviceArrival, APenDisplayIsAskedForItsStatusWithAPauseBeforeTheLastQuestion)
{
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x520A, "M5c1028bd520a", "display", 0x30)};
    notify("display", 1, "M5c1028bd520a");
    QList<SentReport> pictures;
    // Other reports may be sent during the arrival as well; only those under this code are the
    // three questions whose order matters here.
    for (const SentReport &r : sentReports(driver))
        if (r.code == QLatin1String("tbFp"))
            pictures << r;
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0].report, report32("02 B5 00 10 F0"));
    EXPECT_EQ(pictures[1].report, report32("02 B5 00 05 02"));
    EXPECT_EQ(pictures[2].report, report32("02 B5 00 F0"));
    ASSERT_EQ(pauses.pauses.size(), 1);
    EXPECT_GE(pauses.pauses[0].us, 2000u);
    // The pause falls between the second and the third.
    int sentBeforePause = 0;
    const QList<Command> all = driver.commands();
    // Looks only at the commands logged before the pause began. Two questions in that stretch, out
    // of three in all, put the pause directly before the last one.
    for (int i = 0; i < pauses.pauses[0].commandsBefore; ++i)
        sentBeforePause += all[i].code == QLatin1String("tbFp");
    EXPECT_EQ(sentBeforePause, 2);
    EXPECT_STREQ(CGlobalData::TabletArray[0]->m_DeviceAttributes.ConfigName, "DisplayTabletZiruz");
    // The code here ends in a space and is a different command from "tbFp": a pen display gets its
    // configuration once, in addition to the three questions.
    EXPECT_EQ(driver.commandsOf("tbF ").size(), 1);
}

TEST_F(DeviceArrival, ARemoteConnectsWithoutBecomingTheCurrentDevice)
{
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x5202, "M5c1028bd5202", "remote", 0x20)};
    notify("remote", 1, "M5c1028bd5202");
    ASSERT_EQ(occupied(), 1);
    EXPECT_EQ(window.calls, (QStringList{"tabs", "displays 0", "remote 0 20"}));
    ASSERT_EQ(window.remotes.size(), 1);
    EXPECT_STREQ(window.remotes[0]->MacAddr, "M5c1028bd5202");
    // A pen tablet becomes current when it arrives, but a remote must not, and it is sent neither
    // a configuration nor a status question.
    EXPECT_EQ(window.CurrentDevice(), nullptr);
    EXPECT_TRUE(driver.commandsOf("tbF ").isEmpty());
    EXPECT_TRUE(driver.commandsOf("tbFp").isEmpty());
}

TEST_F(DeviceArrival, DonglesAreProbedAndNeverTakenForDuplicates)
{
    // Both dongles share the product id and the key and differ only in path, and the first path is
    // a prefix of the second. A duplicate check by key would drop the second, and a prefix match
    // would remove the wrong one.
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x5211, "M5c1028bd5211", "dongle-1", 0x80),
                      listedDevice(8, 0x5211, "M5c1028bd5211", "dongle-12", 0x80)};
    notify("dongle-1", 1, "M5c1028bd5211");
    notify("dongle-12", 1, "M5c1028bd5211");
    ASSERT_EQ(occupied(), 2);
    const QList<SentReport> probes = sentReports(driver);
    // One probe for each dongle. The report carries no address, so the key sent beside it says
    // which device is meant.
    ASSERT_EQ(probes.size(), 2);
    EXPECT_EQ(probes[0].code, QLatin1String("tbFt"));
    EXPECT_EQ(probes[0].report, report32("02 B8 01"));
    EXPECT_EQ(probes[0].key, QByteArray("M5c1028bd5211"));
    EXPECT_EQ(CGlobalData::TabletArray[0]->m_DeviceInfo.KeyNum, 0);
    EXPECT_TRUE(CGlobalData::TabletArray[0]->m_DeviceList.isEmpty());
    EXPECT_EQ(window.CurrentDevice(), nullptr);

    // Paths are compared whole: the first path does not name the second device.
    notify("dongle-1", 2, "M5c1028bd5211");
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);
    ASSERT_NE(CGlobalData::TabletArray[1], nullptr);
    // A removal without an address changes nothing; without a path the
    // address alone decides.
    notify("dongle-12", 2, nullptr);
    EXPECT_NE(CGlobalData::TabletArray[1], nullptr);
    notify(nullptr, 2, "M5c1028bd5211");
    EXPECT_EQ(occupied(), 0);
}

TEST_F(DeviceArrival, ASixthDeviceIsRefused)
{
    // Each remote has its own key and path, so the sixth is turned away for lack of a slot and not
    // as a duplicate.
    const char *keys[] = {"M000000000001", "M000000000002", "M000000000003", "M000000000004", "M000000000005",
                          "M000000000006"};
    const char *paths[] = {"p1", "p2", "p3", "p4", "p5", "p6"};
    for (int i = 0; i < 6; ++i)
        driver.devices << listedDevice(uint64_t(20 + i), 0x5202, keys[i], paths[i], 0x20);
    for (int i = 0; i < 6; ++i)
        notify(paths[i], 1, keys[i]);
    EXPECT_EQ(occupied(), 5);
    // The array is longer than the number of slots in use, so index 5 exists and has to stay null.
    EXPECT_EQ(CGlobalData::TabletArray[5], nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(CGlobalData::TabletArray[i]->m_DeviceAttributes.mac, keys[i]);

    // A freed slot is taken again by the next arrival.
    notify(paths[2], 2, keys[2]);
    // The device refused above now fits. It lands in slot 2, the gap left by the third remote, and
    // not behind the others, so a slot number does not tell the order of arrival.
    notify(paths[5], 1, keys[5]);
    EXPECT_STREQ(CGlobalData::TabletArray[2]->m_DeviceAttributes.mac, keys[5]);
}

TEST_F(DeviceArrival, UnpluggingEmptiesTheSlotAndTellsTheWindow)
{
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x520A, "M5c1028bd520a", "display", 0x30),
                      listedDevice(8, 0x5201, "M5c1028bd5201", "tablet", 0x10)};
    notify("display", 1, "M5c1028bd520a");
    notify("tablet", 1, "M5c1028bd5201");
    CTablet *display = CGlobalData::TabletArray[0];
    CTablet *tablet = CGlobalData::TabletArray[1];
    ASSERT_NE(display, nullptr);
    ASSERT_NE(tablet, nullptr);
    // The map entry is put in by hand so that the removal has something to take out.
    CGlobalData::TabletMap.insert(QStringLiteral("Pen Display"), display);
    window.calls.clear();

    notify("display", 0, "M5c1028bd520a");
    EXPECT_TRUE(window.calls.isEmpty());

    // The current device is set explicitly, so that the null expected after the removal comes from
    // this device leaving.
    window.SetCurrentDevice(display);
    // A QPointer turns null when its object is destroyed; the raw pointer above could not show
    // that.
    QPointer<CTablet> gone(display);
    notify("display", 2, "M5c1028bd520a");
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[1], tablet);
    // The disconnect is reported first, with slot, type and address, and the device is taken out
    // of the map only after the yellow area is closed.
    EXPECT_EQ(window.calls, (QStringList{"disconnect 0 30 M5c1028bd520a", "yellow", "map", "diagnosis"}));
    EXPECT_TRUE(CGlobalData::TabletMap.isEmpty());
    // The object left with its records (no worker reads them), and the
    // window names it no longer.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(window.CurrentDevice(), nullptr);
    // The one that stays is still heard.
    window.calls.clear();
    // The second device keeps slot 1 after slot 0 is emptied; devices do not move up.
    emit tablet->PostActionMsg(1, 113, 1);
    EXPECT_EQ(window.calls, QStringList{"message 1 113 1"});

    // A pen display whose settings were never loaded still closes its area.
    CGlobalData::g_pxmlHelp = nullptr;
    // Takes the place of the first display in the driver's list, under a new handle, key and path,
    // and arrives in the free slot 0.
    driver.devices[0] = listedDevice(9, 0x520A, "M5c1028bd520b", "display-2", 0x30);
    notify("display-2", 1, "M5c1028bd520b");
    // Makes sure there are no loaded settings at the moment of removal. The disconnect call then
    // drops out, while the other three still come in the same order.
    CGlobalData::TabletArray[0]->m_pDevicesXMLData->pTabletData.reset();
    window.calls.clear();
    notify("display-2", 2, "M5c1028bd520b");
    EXPECT_EQ(window.calls, (QStringList{"yellow", "map", "diagnosis"}));
}

TEST_F(DeviceArrival, PlugCyclesLeaveNoDeviceObjectBehind)
{
    // One of each kind: a pen tablet, a pen display, a remote, a dongle and
    // a second pen tablet, plugged and unplugged again and again in
    // changing orders.
    struct Kind
    {
        int productId;
        const char *key;
        const char *path;
        uint8_t type;
    };
    const Kind kinds[] = {{0x5201, "M5c1028bd5201", "tablet", 0x10},
                          {0x520A, "M5c1028bd520a", "display", 0x30},
                          {0x5202, "M5c1028bd5202", "remote", 0x20},
                          {0x5211, "M5c1028bd5211", "dongle", 0x80},
                          {0x5203, "M5c1028bd5203", "tablet-2", 0x10}};
    driver.devices.clear();
    // The product ids differ, so they also serve as handles in the driver's list.
    for (const Kind &k : kinds)
        driver.devices << listedDevice(uint64_t(k.productId), k.productId, k.key, k.path, k.type);

    // Collects a weak pointer to each object made in all cycles, 40 times 5 or 200 in the end, so
    // that a leak in an early cycle is still seen after the loop.
    QList<QPointer<CTablet>> made;
    constexpr int kCycles = 40;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        for (const Kind &k : kinds)
            notify(k.path, 1, k.key);
        ASSERT_EQ(occupied(), kUsedTabletSlots) << "cycle " << cycle;
        for (CTablet *t : CGlobalData::TabletArray)
            if (t)
                made << t;
        // Every slot's object is the window's, and the window has no other.
        EXPECT_EQ(window.signalContext()->children().size(), kUsedTabletSlots) << "cycle " << cycle;
        for (int n = 0; n < 5; ++n) {
            // The starting point moves by one each cycle: cycle 0 removes 0 1 2 3 4, cycle 1
            // removes 1 2 3 4 0.
            const Kind &k = kinds[(n + cycle) % 5];
            // Odd cycles leave out the path and remove by key alone, which is unambiguous here
            // because the five keys differ.
            notify(cycle % 2 ? nullptr : k.path, 2, k.key);
        }
        ASSERT_EQ(occupied(), 0) << "cycle " << cycle;
    }
    // Without this count the check below would also pass if no object had been recorded.
    ASSERT_EQ(made.size(), kCycles * kUsedTabletSlots);
    int alive = 0;
    for (const QPointer<CTablet> &t : made)
        alive += !t.isNull();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(window.signalContext()->children().isEmpty());

    // What is still attached when the window goes, goes with it.
    notify("tablet", 1, "M5c1028bd5201");
    notify("remote", 1, "M5c1028bd5202");
    QPointer<CTablet> kept = CGlobalData::TabletArray[0];
    ASSERT_FALSE(kept.isNull());
    // Declared outside the block, so it can still be asked after the other window is gone.
    QPointer<CTablet> dongle;
    {
        RecordingWindow other;
        setDeviceLinkReceiver(&other);
        // Slots 0 and 1 belong to objects of the first window; the dongle takes slot 2 but is
        // owned by the second one.
        notify("dongle", 1, "M5c1028bd5211");
        ASSERT_EQ(other.signalContext()->children().size(), 1);
        dongle = other.signalContext()->findChild<CTablet *>();
        ASSERT_EQ(CGlobalData::TabletArray[2], dongle.data());
        // The receiver is switched back before the block ends, so the agent does not keep a
        // pointer to a destroyed window.
        setDeviceLinkReceiver(&window);
    }
    EXPECT_TRUE(dongle.isNull());
    EXPECT_EQ(CGlobalData::TabletArray[2], nullptr) << "a deleted object is left in its slot";
    EXPECT_EQ(CGlobalData::TabletArray[0], kept.data());
}

namespace {

// The driver leaves one question of the list's rebuild unanswered while
// `silent` is set: its reply carries no result.
struct Silence
{
    const char *question;
    const char *path;
    // A plain function pointer, so lambdas fit only if they capture nothing. The flag comes by
    // reference because one of the functions keeps looking at it after it has returned.
    void (*makeSilent)(FakeDriver &driver, const bool &silent);
};

void silenceCount(FakeDriver &driver, const bool &silent)
{
    // The handler reads the flag on each question, so a caller can flip it without installing a
    // new one. The flag has to stay alive for as long as the handler may run.
    driver.replies[QStringLiteral("TDvg")] = [&driver, &silent](platform::AEParams &reply) {
        if (silent) {
            reply.clear();
            return;
        }
        QByteArray count(4, '\0');
        // The count is taken when the question is asked, as four bytes with the low one first: one
        // device gives 01 00 00 00.
        qToLittleEndian<int32_t>(driver.devices.size(), count.data());
        reply.insert(QStringLiteral("tbCD"), count);
    };
}

} // namespace

TEST_F(DeviceArrival, AnArrivalTheDriverLeavesUnansweredIsAskedAgainUntilItIsServed)
{
    useManualTime();
    // Each remote arrives on a path of its own: the driver client's list
    // keeps what it last heard when the driver does not answer.
    const Silence silences[] = {
        {"the count", "remote-count", silenceCount},
        {"the handle", "remote-handle", [](FakeDriver &d, const bool &silent) {
             // 7 is the handle that the loop below gives its device. The flag is read once here,
             // so a change takes effect only when the function is called again.
             d.failingIds = silent ? QList<uint64_t>{7} : QList<uint64_t>{};
         }},
        {"the identity", "remote-identity", [](FakeDriver &d, const bool &silent) {
             if (silent)
                 d.replies[QStringLiteral("tbF6")] = [](platform::AEParams &reply) { reply.clear(); };
             else
                 d.replies.remove(QStringLiteral("tbF6"));
         }},
    };
    for (const Silence &s : silences) {
        SCOPED_TRACE(s.question);
        driver.devices = QList<FakeDevice>{listedDevice(7, 0x5202, "M5c1028bd5202", s.path, 0x20)};
        // Drops what the previous round installed, so that only one question goes unanswered at a
        // time.
        driver.replies.clear();
        driver.failingIds.clear();
        bool silent = true;
        s.makeSilent(driver, silent);
        window.calls.clear();
        notify(s.path, 1, "M5c1028bd5202");
        EXPECT_EQ(occupied(), 0);
        // "tabs" is recorded at the start of an attempt, before the driver's answer is known, so
        // it also counts the attempts made.
        EXPECT_EQ(window.calls, QStringList{"tabs"});

        // It is asked again, and served once the driver answers.
        passMs(250);
        EXPECT_EQ(occupied(), 0);
        silent = false;
        s.makeSilent(driver, silent);
        passMs(499);
        EXPECT_EQ(occupied(), 0) << "the second pause is longer";
        passMs(1);
        ASSERT_EQ(occupied(), 1);
        // Three attempts give three "tabs"; only the last got far enough to report the displays
        // and the remote.
        EXPECT_EQ(window.calls, (QStringList{"tabs", "tabs", "tabs", "displays 0", "remote 0 20"}));
        // Served once: nothing more is asked.
        const int rebuilds = driver.commandsOf("TDvg").size();
        passMs(10000);
        EXPECT_EQ(driver.commandsOf("TDvg").size(), rebuilds);
        // Frees the slot for the next round, which uses the same key and expects to begin with no
        // device attached.
        notify(s.path, 2, "M5c1028bd5202");
        ASSERT_EQ(occupied(), 0);
    }
}

TEST_F(DeviceArrival, ADriverThatKeepsTheWindowWaitingIsAskedAgainOnlyAfterSeveralTimesThatWait)
{
    useManualTime();
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x5202, "M5c1028bd52a0", "remote-hung", 0x20)};
    // Each unanswered question holds the window until its time runs out.
    int waitMs = 2000;
    // Moving the clock inside the handler makes the question itself take time. The quick empty
    // replies of the other tests take none, so the pauses there stay short.
    driver.replies[QStringLiteral("TDvg")] = [&](platform::AEParams &reply) {
        clock.advanceMs(waitMs);
        reply.clear();
    };
    auto asked = [&] { return driver.commandsOf("TDvg").size(); };
    notify("remote-hung", 1, "M5c1028bd52a0");
    ASSERT_EQ(asked(), 1);
    // The pause after each round, and how long the round after it waits.
    for (const auto &round : {std::make_pair(8000, 8000), std::make_pair(32000, 30000), std::make_pair(60000, 30000)}) {
        // Set before time passes, because the handler reads it when the next round asks. The pause
        // is counted from the end of a wait, not from its start.
        waitMs = round.second;
        const int before = asked();
        passMs(round.first - 1);
        EXPECT_EQ(asked(), before) << "asked again within " << round.first << " ms";
        passMs(1);
        EXPECT_EQ(asked(), before + 1) << "not asked again after " << round.first << " ms";
    }
    notify("remote-hung", 2, "M5c1028bd52a0");
}

TEST_F(DeviceArrival, AskingAgainWaitsLongerEachTimeUpToTwoSecondsAndEndsWhenTheDeviceOrTheDriverLeaves)
{
    useManualTime();
    driver.devices = QList<FakeDevice>{listedDevice(7, 0x5202, "M5c1028bd52a0", "remote-never", 0x20)};
    const bool silent = true;
    silenceCount(driver, silent);
    auto asked = [&] { return driver.commandsOf("TDvg").size(); };

    notify("remote-never", 1, "M5c1028bd52a0");
    ASSERT_EQ(asked(), 1);
    // The pause doubles from 250 and stays at 2000 once it gets there.
    for (int pause : {250, 500, 1000, 2000, 2000, 2000}) {
        const int before = asked();
        passMs(pause - 1);
        EXPECT_EQ(asked(), before) << "asked again before a pause of " << pause << " ms";
        passMs(1);
        EXPECT_EQ(asked(), before + 1) << "not asked again after a pause of " << pause << " ms";
    }
    // The device leaves: nothing more is asked for it.
    notify("remote-never", 2, "M5c1028bd52a0");
    int before = asked();
    passMs(10000);
    EXPECT_EQ(asked(), before);
    // The repeat is taken out of the queue, not merely ignored when it comes due.
    EXPECT_EQ(later.pending(), 0);

    // Nor when the driver leaves: it lists its devices anew when it is back.
    notify("remote-never", 1, "M5c1028bd52a0");
    DriverWentAway();
    // Counted after the new arrival has asked its own first question, so only repeats could raise
    // the number.
    before = asked();
    passMs(10000);
    EXPECT_EQ(asked(), before);
    EXPECT_EQ(occupied(), 0);
}
