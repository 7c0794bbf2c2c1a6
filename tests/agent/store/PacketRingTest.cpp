// The packet ring between the packet entry and the worker: 5000 records, a
// full ring drops pen movements at once and holds every other record until
// the worker makes room.

#include "agent/store/GlobalData.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

namespace quill::test {
namespace {

// Fills the global packet ring with numbered records and checks what PutPacket does once no slot
// is left. The number travels in nX, so a record read back shows both its order and whether its
// slot was overwritten, while the flags choose between a droppable pen movement (0x01) and a
// record that must be kept (0x02). Ring, counters and consumer flag are static state of
// CGlobalData, so the fixture resets them around each test.
TabletDataEX numbered(uint32_t n, uint16_t flags = 0x02)
{
    TabletDataEX r;
    r.wFlags = flags;
    r.nX = n;
    return r;
}

class FullPacketRing : public ::testing::Test
{
protected:
    FullPacketRing() { CGlobalData::ResetPacketRing(); }
    ~FullPacketRing() override
    {
        CGlobalData::SetPacketConsumerRunning(false);
        CGlobalData::ResetPacketRing();
    }

    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
    static void fill()
    {
        for (uint32_t n = 0; n < kPacketRingSize; ++n)
            ASSERT_TRUE(CGlobalData::PutPacket(numbered(n)));
    }
};

TEST_F(FullPacketRing, WhatMayBeDropped)
{
    struct Case
    {
        const char *what;
        uint16_t flags;
        uint8_t status;
        uint8_t mask;
        bool movement;
    };
    // The two 0x09, 0xA1 rows differ in the mask alone: a changed button bit turns a move into an
    // event that must be kept.
    const Case cases[] = {
        {"hover", 0x01, 0xA0, 0, true},
        {"a move with the tip down", 0x09, 0xA1, 0, true},
        {"the tip goes down", 0x09, 0xA1, 0x01, false},
        {"a barrel button goes up", 0x09, 0xA0, 0x02, false},
        {"the pen leaves", 0x01, 0xC0, 0, false},
        {"keys", 0x02, 0, 0, false},
        {"a dial step", 0x04, 0, 0, false},
        {"a reply", 0x10, 0, 0, false},
        {"a remote's keys", 0x22, 0, 0, false},
        {"not understood", 0x80, 0, 0, false},
    };
    for (const Case &c : cases) {
        TabletDataEX r;
        r.wFlags = c.flags;
        r.bStatus = c.status;
        r.bBtnMask = c.mask;
        EXPECT_EQ(CGlobalData::IsPenMovement(r), c.movement) << c.what;
    }
}

TEST_F(FullPacketRing, AFullRingDropsPenMovementsWithoutWaiting)
{
    fill();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CGlobalData::PutPacket(numbered(9000, 0x01)));
    EXPECT_FALSE(CGlobalData::PutPacket(numbered(9001, 0x01)));
    // The limit covers both calls together, so a quarter-second wait in either one fails.
    EXPECT_LT(timer.elapsed(), 250);
    EXPECT_EQ(CGlobalData::DroppedPackets(), 2u);
    EXPECT_EQ(CGlobalData::g_writeIndex, uint64_t(kPacketRingSize));

    // Nothing queued was touched; once a record is out, the next lands in
    // slot 0 and the counters go on past the ring's size.
    TabletDataEX out;
    CGlobalData::TakePacket(out);
    EXPECT_EQ(out.nX, 0u);
    ASSERT_TRUE(CGlobalData::PutPacket(numbered(5000, 0x01)));
    EXPECT_EQ(CGlobalData::g_DataBuffer[0].nX, 5000u);
    EXPECT_EQ(CGlobalData::g_writeIndex, uint64_t(kPacketRingSize + 1));
    for (uint32_t n = 1; n <= 5000; ++n) {
        CGlobalData::TakePacket(out);
        ASSERT_EQ(out.nX, n);
    }
    // The ring is empty here, so each record is put and taken singly. The index wraps by
    // remainder: record 12000 lies in slot 2000.
    for (uint32_t n = 5001; n < 12001; ++n) {
        ASSERT_TRUE(CGlobalData::PutPacket(numbered(n)));
        CGlobalData::TakePacket(out);
        ASSERT_EQ(out.nX, n);
        ASSERT_EQ(CGlobalData::g_DataBuffer[n % kPacketRingSize].nX, n);
    }
    EXPECT_EQ(CGlobalData::g_readIndex, 12001u);
}

TEST_F(FullPacketRing, APressWaitsForTheWorkerToMakeRoom)
{
    fill();
    // Without this flag the put below would be refused, as the next test shows.
    CGlobalData::SetPacketConsumerRunning(true);
    // The delay lets PutPacket meet a full ring first. Taking record 0 then frees slot 0, where
    // 7777 must land.
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        TabletDataEX out;
        CGlobalData::TakePacket(out);
    });
    EXPECT_TRUE(CGlobalData::PutPacket(numbered(7777, 0x02)));
    worker.join();
    EXPECT_EQ(CGlobalData::g_DataBuffer[0].nX, 7777u);
    EXPECT_EQ(CGlobalData::DroppedPackets(), 0u);
}

TEST_F(FullPacketRing, WithoutAWorkerAPressIsRefusedAndNothingIsOverwritten)
{
    fill();
    EXPECT_FALSE(CGlobalData::PutPacket(numbered(7777)));
    TabletDataEX out;
    for (uint32_t n = 0; n < kPacketRingSize; ++n) {
        CGlobalData::TakePacket(out);
        ASSERT_EQ(out.nX, n);
    }
}

} // namespace
} // namespace quill::test
