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
#include "agent/devicelink/PacketRing.h"
#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "support/Gate.h"
#include "support/ProcessStateGuard.h"
#include "support/Spin.h"

#include <QPointer>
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
    // The slot owns it once placed; its removal deletes it.
    QPointer<CTablet> remote;
    RemoteDataPtr record;
    // How many screen commands reached the driver; the driver holds the
    // first of them, or every one, until the test lets it answer.
    std::atomic<int> screenCommands{0};
    std::atomic<bool> holdFirst{false};
    std::atomic<bool> holdEvery{false};
    test::Gate answers;

    void SetUp() override
    {
        driver.devices = {test::listedDevice(1, kProductId, kKey, kPath, 0x20)};
        MacDriverHandleClass().InitBackstageDriver();
        for (const char *code : {"tbFp", "tbFV"})
            driver.replies.insert(QLatin1String(code), [this](platform::AEParams &) { answer(); });

        auto *tablet = new CTablet;
        remote = tablet;
        tagDeviceAttributes &a = tablet->m_DeviceAttributes;
        putText(a.mac, sizeof a.mac, kKey);
        putText(a.DevicePath, sizeof a.DevicePath, kPath);
        a.vend_pid = int16_t(kProductId);
        a.TabletType = 0x20;
        a.DeviceType[1] = 0x20;
        tablet->m_nPid = kProductId;
        tablet->m_nIndex = 0;
        auto *summary = new tagDeviceInfo;
        summary->DevType = 0x20;
        putText(summary->MacAddr, sizeof summary->MacAddr, kKey);
        tablet->m_DeviceList << summary;
        record = std::make_shared<tagRemote_XMLData>();
        putText(record->MacAddr, sizeof record->MacAddr, kKey);
        const uint8_t id[6] = {0x5c, 0x10, 0x28, 0xbd, 0x52, 0x02};
        std::memcpy(record->mac, id, sizeof id);
        for (int i = 0; i < kRemoteKeyCount; ++i)
            record->DefaultKeys[i].Motid = int16_t(i + 1);
        record->CommonAppConfig.Sets[0].enable = true;
        record->CommonAppConfig.Sets[1].enable = true;
        tablet->m_pDevicesXMLData->RemoteDataList << record;
        CGlobalData::TabletArray[0] = tablet;
        worker = StartPacketWorker(window);
    }

    void TearDown() override
    {
        answers.openForGood();
        EXPECT_TRUE(StopPacketWorker(worker));
        spinFor(20);
        delete remote.data();
    }

    void answer()
    {
        const int n = ++screenCommands;
        if (holdEvery || (holdFirst && n == 1))
            answers.pass();
    }
    bool driverAnswering() const { return answers.waiting() > 0; }
};

TEST_F(WorkerHoldTest, WhileTheDriverHoldsItsAnswerTheWindowsActionsAreDone)
{
    NoPauses noPauses;
    setSleeper(&noPauses);
    holdFirst = true;
    test::feedRemoteSetKey(true);
    test::feedRemoteSetKey(false);
    ASSERT_TRUE(spinUntil([&] { return driverAnswering(); }, 15000));

    // What the window reads of the device and changes in the executor; the
    // driver answers only when the test lets it, so none of it waited.
    tagDeviceInfo pairing;
    {
        WorkerHold hold;
        pairing = remote->m_DeviceAttributes.tagDonglePairInfo[0];
        EXPECT_EQ(remote->m_DeviceList.size(), 1);
    }
    worker.action->SetActionUIAPP(QStringLiteral("/usr/bin/gimp"));
    worker.action->ResetAction();
    // The device leaves: its remote record goes from its list and the window
    // lets go of it, while the worker still writes the record's labels.
    QByteArray path(kPath);
    ReceiveTabletAddRemoveDeviceNotification(window, path.data(), 2, kKey);
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);
    EXPECT_TRUE(remote->m_pDevicesXMLData->RemoteDataList.isEmpty());
    record.reset();
    EXPECT_TRUE(driverAnswering()) << "the actions waited for the driver's answer";
    answers.openForGood();

    // The record in hand finishes on the record it began with, and only
    // then is the device object deleted.
    EXPECT_FALSE(remote.isNull());
    ASSERT_TRUE(spinUntil([&] { return screenCommands.load() >= kScreenCommands; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return devicelink::PacketsAllTaken(); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return remote.isNull(); }, 5000));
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

TEST_F(WorkerHoldTest, TheMainThreadsHoldIsTakenInsideEveryDeviceCommandOfASetKeysRewrite)
{
    // The real pauses, and a driver that holds every device command until
    // the test lets it answer: a hold the main thread takes meanwhile is
    // given while the worker is inside its record, never at its end.
    holdEvery = true;
    constexpr int kPresses = 2;
    for (int n = 0; n < kPresses; ++n) {
        const int before = screenCommands.load();
        test::feedRemoteSetKey(true);
        test::feedRemoteSetKey(false);
        for (int c = 1; c <= kScreenCommands; ++c) {
            SCOPED_TRACE(testing::Message() << "press " << n << ", command " << c);
            ASSERT_TRUE(spinUntil([&] { return screenCommands.load() == before + c && driverAnswering(); }, 15000));
            {
                WorkerHold hold;
            }
            EXPECT_TRUE(driverAnswering()) << "the hold waited for the driver's answer";
            answers.let();
        }
    }
    ASSERT_TRUE(spinUntil([&] { return devicelink::PacketsAllTaken(); }, 5000));
    EXPECT_EQ(screenCommands.load(), kPresses * kScreenCommands);
}

} // namespace
