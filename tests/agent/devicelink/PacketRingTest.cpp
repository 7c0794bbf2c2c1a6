// The packet ring between the packet entry and the worker: records come out
// in order past the ring's size, a flood never holds the main thread, no
// key is left held by what the flood drops, and a flood is told in one line.

#include "agent/devicelink/PacketRing.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "support/Bounds.h"
#include "support/CapturedLog.h"
#include "support/ProcessStateGuard.h"
#include "support/ThreadState.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quill::test {
namespace {

using namespace quill::devicelink;

constexpr int kTaken = kPacketRingSize - kPacketRingReserve;

TabletDataEX numbered(uint32_t n, uint16_t flags = 0x10)
{
    TabletDataEX r;
    r.wFlags = flags;
    r.nX = n;
    return r;
}

TabletDataEX keys(std::initializer_list<int> down, std::initializer_list<int> before, uint16_t slot = 0)
{
    TabletDataEX r;
    r.wFlags = 0x02;
    r.nIndex = slot;
    r.nProductId = 0x5211;
    for (int k : down)
        r.KeyData.CurKey[k] = 1;
    for (int k : before)
        r.KeyData.PreKey[k] = 1;
    return r;
}

class PacketRingTest : public ::testing::Test
{
protected:
    test::ProcessStateGuard processState;
    // Time moves, and the ring's look at a flood runs, when a test says so.
    platform::TestClock clock;
    platform::ManualMainQueue later;

    PacketRingTest()
    {
        platform::setClock(&clock);
        platform::setManualMainQueue(&later);
    }

    void passMs(int64_t ms)
    {
        clock.advanceMs(ms);
        later.runDue(clock.monotonicMs());
    }

    // Hover up to where the reserve begins.
    static void fillToTheReserve()
    {
        for (int n = 0; n < kTaken; ++n)
            ASSERT_TRUE(PutPacket(numbered(uint32_t(n), 0x01)));
    }
    static std::vector<TabletDataEX> takeAll()
    {
        std::vector<TabletDataEX> out;
        while (CGlobalData::g_readIndex != CGlobalData::g_writeIndex) {
            out.emplace_back();
            TakePacket(out.back());
        }
        return out;
    }
};

TEST_F(PacketRingTest, WhatMayBeDropped)
{
    struct Case
    {
        const char *what;
        TabletDataEX record;
        bool movement;
        bool press;
    };
    auto pen = [](uint16_t flags, uint8_t status, uint8_t mask) {
        TabletDataEX r;
        r.wFlags = flags;
        r.bStatus = status;
        r.bBtnMask = mask;
        return r;
    };
    TabletDataEX remoteDown = keys({3}, {});
    remoteDown.wFlags = 0x22;
    const Case cases[] = {
        {"hover", pen(0x01, 0xA0, 0), true, false},
        {"a move with the tip down", pen(0x09, 0xA1, 0), true, false},
        {"the tip goes down", pen(0x09, 0xA1, 0x01), false, false},
        {"a barrel button goes up", pen(0x09, 0xA0, 0x02), false, false},
        {"the pen leaves", pen(0x01, 0xC0, 0), false, false},
        {"a key goes down", keys({2}, {}), false, true},
        {"a second key goes down beside one held", keys({1, 2}, {1}), false, true},
        {"a key goes up", keys({}, {2}), false, false},
        {"keys held, nothing changes", keys({2}, {2}), false, false},
        {"a remote's key goes down", remoteDown, false, true},
        {"a dial step", pen(0x04, 0, 0), false, false},
        {"a reply", pen(0x10, 0, 0), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsPenMovement(c.record), c.movement) << c.what;
        EXPECT_EQ(IsKeyPress(c.record), c.press) << c.what;
    }
}

TEST_F(PacketRingTest, RecordsComeOutInOrderPastTheRingsSizeAndTheWorkerSleepsWhileItIsEmpty)
{
    constexpr uint32_t kRecords = 3 * kPacketRingSize + 17;
    std::vector<uint32_t> seen;
    seen.reserve(kRecords);
    std::atomic<pid_t> workerId{0};
    std::thread worker([&] {
        workerId = currentThreadId();
        TabletDataEX out;
        for (uint32_t n = 0; n < kRecords; ++n) {
            TakePacket(out);
            seen.push_back(out.nX);
        }
    });
    bool sleeps = true;
    for (uint32_t n = 0; n < kRecords; ++n) {
        // Pauses now and then, until the worker has run dry and sleeps.
        if (n % 997 == 0 && sleeps)
            sleeps = comesToSleep(workerId);
        while (!PutPacket(numbered(n)))
            std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(sleeps) << "the worker never slept on the empty ring";
    ASSERT_EQ(seen.size(), size_t(kRecords));
    for (uint32_t n = 0; n < kRecords; ++n)
        ASSERT_EQ(seen[n], n);
    EXPECT_EQ(CGlobalData::g_readIndex, uint64_t(kRecords));
    EXPECT_EQ(CGlobalData::g_DataBuffer[(kRecords - 1) % kPacketRingSize].nX, kRecords - 1);
}

TEST_F(PacketRingTest, AStopWakesASleepingWorkerAndLeavesTheRingAsItWas)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> taken{true};
    std::atomic<pid_t> workerId{0};
    std::thread worker([&] {
        workerId = currentThreadId();
        TabletDataEX out;
        taken = TakePacket(out, stop);
    });
    // Asleep on the empty ring (after its short spin).
    EXPECT_TRUE(comesToSleep(workerId));
    stop = true;
    WakePacketConsumer();
    worker.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(CGlobalData::g_readIndex, 0u);
}

TEST_F(PacketRingTest, AFloodDropsMovementsAndPressesWithTheirReleasesAtOnceAndIsToldOnceOver)
{
    ASSERT_TRUE(PutPacket(keys({4}, {})));           // queued before the flood: its release must come
    for (int n = 1; n < kTaken; ++n)
        ASSERT_TRUE(PutPacket(numbered(uint32_t(n), 0x01)));
    CapturedLog log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PutPacket(numbered(1, 0x01)));      // hover
    EXPECT_FALSE(PutPacket(keys({4, 6}, {4})));      // key 6 goes down: dropped
    EXPECT_TRUE(PutPacket(keys({4, 6}, {4, 6})));    // held: a record that changes nothing, as ever
    EXPECT_TRUE(PutPacket(keys({6}, {4, 6})));       // key 4's release keeps its place
    EXPECT_FALSE(PutPacket(keys({}, {6})));          // key 6's release goes with its press
    EXPECT_TRUE(PutPacket(keys({}, {6}, 1)));        // another device's release is its own
    // No worker runs: a put that waited for one would never return.
    EXPECT_LT(timer.elapsed(), atOnceOrNeverMs());
    EXPECT_EQ(DroppedPackets(), 2u);
    EXPECT_TRUE(log.matching(QStringLiteral("dropped")).isEmpty()) << "told when the flood is over";

    // The worker has caught up, but the flood may go on: told once a second
    // has gone by without a drop.
    const std::vector<TabletDataEX> out = takeAll();
    ASSERT_TRUE(PutPacket(numbered(2, 0x01)));
    passMs(999);
    EXPECT_TRUE(log.matching(QStringLiteral("dropped")).isEmpty());
    clock.advanceMs(1);
    ASSERT_TRUE(PutPacket(numbered(3, 0x01)));
    const QStringList told = log.matching(QStringLiteral("records were dropped"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("2 records were dropped (1 pen movements, 1 key presses")))
        << told[0].toStdString();

    ASSERT_EQ(out.size(), size_t(kTaken + 3));
    EXPECT_EQ(out[0].KeyData.CurKey[4], 1);                    // the press queued before
    const TabletDataEX &held = out[kTaken], &release = out[kTaken + 1], &other = out[kTaken + 2];
    EXPECT_EQ(held.KeyData.CurKey[6] | held.KeyData.PreKey[6], 0) << "key 6 is hidden";
    EXPECT_EQ(release.KeyData.PreKey[4], 1);                   // key 4's release
    EXPECT_EQ(release.KeyData.CurKey[4], 0);
    EXPECT_EQ(release.KeyData.CurKey[6] | release.KeyData.PreKey[6], 0);
    EXPECT_EQ(other.nIndex, 1);
    EXPECT_EQ(other.KeyData.PreKey[6], 1);
}

TEST_F(PacketRingTest, AFloodIsToldInOneLineHoweverOftenTheRingFillsAndDrainsWithinIt)
{
    CapturedLog log;
    // A worker a little slower than the reports: the ring fills, drops a
    // movement and drains again, every 300 ms.
    for (int swing = 0; swing < 5; ++swing) {
        fillToTheReserve();
        EXPECT_FALSE(PutPacket(numbered(0, 0x01)));
        takeAll();
        passMs(300);
    }
    EXPECT_TRUE(log.matching(QStringLiteral("dropped")).isEmpty());
    // No report follows the flood: it is told all the same.
    passMs(1000);
    QStringList told = log.matching(QStringLiteral("records were dropped"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("5 records were dropped (5 pen movements, 0 key presses")))
        << told[0].toStdString();
    EXPECT_EQ(DroppedPackets(), 5u);

    // A later flood is a flood of its own.
    fillToTheReserve();
    EXPECT_FALSE(PutPacket(keys({3}, {})));
    takeAll();
    passMs(1000);
    told = log.matching(QStringLiteral("records were dropped"));
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].contains(QStringLiteral("1 records were dropped (0 pen movements, 1 key presses")))
        << told[1].toStdString();
}

TEST_F(PacketRingTest, AFullRingHoldsTheMainThreadAMillisecondAtMostAndOverwritesNothing)
{
    fillToTheReserve();
    for (int n = 0; n < kPacketRingReserve; ++n)
        ASSERT_TRUE(PutPacket(numbered(uint32_t(kTaken + n))));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PutPacket(keys({}, {3})));
    // The wait is a millisecond; a put that waited for the worker (none runs)
    // would never return.
    EXPECT_LT(timer.elapsed(), atOnceOrNeverMs());
    EXPECT_EQ(DroppedPackets(), 1u);
    const std::vector<TabletDataEX> out = takeAll();
    ASSERT_EQ(out.size(), size_t(kPacketRingSize));
    for (uint32_t n = 0; n < out.size(); ++n)
        ASSERT_EQ(out[n].nX, n);
}

TEST_F(PacketRingTest, AWaitingWorkerSeesTheRecordsStillInTheRing)
{
    ASSERT_TRUE(PutPacket(numbered(1)));
    ASSERT_TRUE(PutPacket(numbered(2)));
    ASSERT_TRUE(PutPacket(numbered(3)));
    TabletDataEX out;
    TakePacket(out);
    auto has = [](uint32_t n) { return PacketWaiting([n](const TabletDataEX &r) { return r.nX == n; }); };
    EXPECT_FALSE(has(1));
    EXPECT_TRUE(has(2));
    EXPECT_TRUE(has(3));
    TakePacket(out);
    TakePacket(out);
    EXPECT_FALSE(has(3));
}

} // namespace
} // namespace quill::test
