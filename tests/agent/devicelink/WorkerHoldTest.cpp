// The window beside a busy worker: a remote's set key rewrites the remote's
// screen (its ring colour, the set's name and eight labels: ten device
// commands with their pauses) through the in-process driver, while the main
// thread does what the window does with the device objects. The window
// never waits for the driver or a pause, and what it removes meanwhile stays
// valid for the record in hand.

#include "TabletFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "support/ProcessStateGuard.h"
#include "support/Spin.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace quill;
using namespace quill::devicelink;
using quill::test::spinFor;
using quill::test::spinUntil;

namespace {

constexpr const char *kKey = "M5c1028bd5202";
constexpr const char *kPath = "remote-path";
constexpr int kProductId = 0x5202;
constexpr int kScreenCommands = 10;

struct NoWindow : DeviceLinkReceiver
{
};

// Pauses not taken, so that only the driver's time counts.
struct NoPauses : Sleeper
{
    void sleepUs(unsigned long) override {}
};

class WorkerHoldTest : public ::testing::Test
{
protected:
    test::ProcessStateGuard processState;
    test::FakeDriver driver;
    NoWindow window;
    PacketWorker worker;
    CTablet *remote = nullptr;
    RemoteDataPtr record;
    // How many screen commands reached the driver, and how long the driver
    // takes for each (the first may take longer).
    std::atomic<int> screenCommands{0};
    std::atomic<int> firstAnswerMs{0};
    std::atomic<int> answerMs{0};
    std::atomic<bool> inFirstCommand{false};

    void SetUp() override
    {
        driver.devices = {test::listedDevice(1, kProductId, kKey, kPath, 0x20)};
        MacDriverHandleClass().InitBackstageDriver();
        for (const char *code : {"tbFp", "tbFV"})
            driver.replies.insert(QLatin1String(code), [this](platform::AEParams &) { answer(); });

        remote = new CTablet;
        tagDeviceAttributes &a = remote->m_DeviceAttributes;
        putText(a.mac, sizeof a.mac, kKey);
        putText(a.DevicePath, sizeof a.DevicePath, kPath);
        a.vend_pid = int16_t(kProductId);
        a.TabletType = 0x20;
        a.DeviceType[1] = 0x20;
        remote->m_nPid = kProductId;
        remote->m_nIndex = 0;
        auto *summary = new tagDeviceInfo;
        summary->DevType = 0x20;
        putText(summary->MacAddr, sizeof summary->MacAddr, kKey);
        remote->m_DeviceList << summary;
        record = std::make_shared<tagRemote_XMLData>();
        putText(record->MacAddr, sizeof record->MacAddr, kKey);
        const uint8_t id[6] = {0x5c, 0x10, 0x28, 0xbd, 0x52, 0x02};
        std::memcpy(record->mac, id, sizeof id);
        for (int i = 0; i < kRemoteKeyCount; ++i)
            record->DefaultKeys[i].Motid = int16_t(i + 1);
        record->CommonAppConfig.Sets[0].enable = true;
        record->CommonAppConfig.Sets[1].enable = true;
        remote->m_pDevicesXMLData->RemoteDataList << record;
        CGlobalData::TabletArray[0] = remote;
        worker = StartPacketWorker(window);
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopPacketWorker(worker));
        spinFor(20);
        CGlobalData::TabletArray[0] = nullptr;
        delete remote;
    }

    void answer()
    {
        const int n = ++screenCommands;
        const int ms = n == 1 ? firstAnswerMs.load() : answerMs.load();
        inFirstCommand = n == 1;
        if (ms > 0)
            QThread::msleep(ulong(ms));
        inFirstCommand = false;
    }

    static qint64 msTaken(const std::function<void()> &action)
    {
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    }
};

TEST_F(WorkerHoldTest, WhileTheDriverTakesThreeSecondsTheWindowsActionsReturnAtOnce)
{
    NoPauses noPauses;
    setSleeper(&noPauses);
    firstAnswerMs = 3000;
    test::feedRemoteSetKey(true);
    test::feedRemoteSetKey(false);
    ASSERT_TRUE(spinUntil([&] { return inFirstCommand.load(); }, 5000));

    // What the window reads of the device and changes in the executor.
    tagDeviceInfo pairing;
    EXPECT_LT(msTaken([&] {
                  WorkerHold hold;
                  pairing = remote->m_DeviceAttributes.tagDonglePairInfo[0];
                  EXPECT_EQ(remote->m_DeviceList.size(), 1);
              }), 50);
    EXPECT_LT(msTaken([&] { worker.action->SetActionUIAPP(QStringLiteral("/usr/bin/gimp")); }), 50);
    EXPECT_LT(msTaken([&] { worker.action->ResetAction(); }), 50);
    // The device leaves: its remote record goes from its list and the window
    // lets go of it, while the worker still writes the record's labels.
    QByteArray path(kPath);
    EXPECT_LT(msTaken([&] { ReceiveTabletAddRemoveDeviceNotification(window, path.data(), 2, kKey); }), 50);
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);
    EXPECT_TRUE(remote->m_pDevicesXMLData->RemoteDataList.isEmpty());
    record.reset();
    EXPECT_TRUE(inFirstCommand.load()) << "the actions ran while the driver was still answering";

    // The record in hand finishes on the record it began with.
    ASSERT_TRUE(spinUntil([&] { return screenCommands.load() >= kScreenCommands; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return CGlobalData::g_readIndex == CGlobalData::g_writeIndex; }, 5000));
    spinFor(50);
    EXPECT_EQ(screenCommands.load(), kScreenCommands);
    const QList<test::SentReport> sent = test::sentReports(driver);
    ASSERT_EQ(sent.size(), kScreenCommands);
    for (const test::SentReport &r : sent) {
        EXPECT_EQ(r.key, QByteArray(kKey));
        // The remote's id, copied from the record the press began with.
        EXPECT_EQ(r.report.mid(10, 6), QByteArray::fromHex("5c1028bd5202")) << r.code.toStdString();
    }
    // The executor changes waited for the record's end, and took effect.
    WorkerHold hold;
    CAction *action = worker.action->action();
    EXPECT_EQ(action->m_strUIApp, QStringLiteral("/usr/bin/gimp"));
    EXPECT_EQ(action->m_pCurRemoteAppConfig, nullptr);
    EXPECT_EQ(action->m_pCurRemoteKeyAppConfig, nullptr);
}

TEST_F(WorkerHoldTest, TheMainThreadWaitsForBookkeepingOnlyWhileASetKeyRewritesTheScreen)
{
    // The real pauses, and a driver that takes 10 ms for each device command:
    // one press keeps the worker inside its record for over 100 ms.
    answerMs = 10;
    constexpr int kPresses = 4;
    qint64 longestWaitUs = 0;
    int holds = 0;
    for (int n = 0; n < kPresses; ++n) {
        const int before = screenCommands.load();
        test::feedRemoteSetKey(true);
        test::feedRemoteSetKey(false);
        QElapsedTimer timer;
        while (screenCommands.load() < before + kScreenCommands) {
            timer.start();
            {
                WorkerHold hold;
                ++holds;
            }
            longestWaitUs = std::max(longestWaitUs, timer.nsecsElapsed() / 1000);
            QThread::usleep(200);
        }
    }
    EXPECT_EQ(screenCommands.load(), kPresses * kScreenCommands);
    EXPECT_GT(holds, kPresses * kScreenCommands) << "the main thread took its hold inside the records";
    // A record lasts over 100 ms; the wait is for the worker's bookkeeping
    // between two waits (microseconds), with room for a loaded machine.
    EXPECT_LT(longestWaitUs, 20000) << "longest wait " << longestWaitUs << " us";
    RecordProperty("longest_main_thread_wait_us", int(longestWaitUs));
}

} // namespace
