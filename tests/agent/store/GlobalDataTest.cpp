// The process-wide data: the packet ring's two ends and the display mask.

#include "StoreFixture.h"

#include <QThread>

#include <atomic>

using namespace quill;
using namespace quill::test;

TEST(PacketRing, TheProducerWaitsWhileTheRingIsFullAndTheWorkerWhileItIsEmpty)
{
    const uint64_t start = CGlobalData::g_writeIndex;
    TabletDataEX record;
    for (int i = 0; i < kPacketRingSize; ++i) {
        record.nX = uint32_t(i);
        CGlobalData::PutPacket(record);
    }
    EXPECT_EQ(CGlobalData::g_usedSem.available(), kPacketRingSize);

    std::atomic<bool> put{false};
    std::unique_ptr<QThread> producer(QThread::create([&] {
        TabletDataEX last;
        last.nX = 99999;
        CGlobalData::PutPacket(last);
        put = true;
    }));
    producer->start();
    QThread::msleep(50);
    EXPECT_FALSE(put);

    TabletDataEX out;
    CGlobalData::TakePacket(out);
    EXPECT_EQ(out.nX, 0u);
    ASSERT_TRUE(producer->wait(5000));
    EXPECT_TRUE(put);

    // Records come out in order, the last one after the wrap.
    for (int i = 1; i < kPacketRingSize; ++i) {
        CGlobalData::TakePacket(out);
        ASSERT_EQ(out.nX, uint32_t(i));
    }
    std::atomic<bool> taken{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TabletDataEX a, b;
        CGlobalData::TakePacket(a);
        EXPECT_EQ(a.nX, 99999u);
        CGlobalData::TakePacket(b);
        EXPECT_EQ(b.nX, 7u);
        taken = true;
    }));
    worker->start();
    QThread::msleep(50);
    EXPECT_FALSE(taken);
    TabletDataEX seven;
    seven.nX = 7;
    CGlobalData::PutPacket(seven);
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(taken);
    EXPECT_EQ(CGlobalData::g_writeIndex - start, uint64_t(kPacketRingSize) + 2);
    EXPECT_EQ(CGlobalData::g_readIndex, CGlobalData::g_writeIndex);
    EXPECT_EQ(CGlobalData::g_unusedSem.available(), kPacketRingSize);
}

namespace {

void resetDisplays(int screens, int ownDisplay)
{
    for (auto &entry : CGlobalData::DisplayContentArray)
        entry = tagDisplayContent();
    CGlobalData::ScreenNum = screens;
    CGlobalData::DisplayContentArray[0].Binding = int16_t(ownDisplay);
}

QString enabledFlags()
{
    QString flags;
    for (const auto &entry : CGlobalData::DisplayContentArray)
        flags += entry.Enabled ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

} // namespace

TEST_F(StoreTest, DisplayMaskRoundTripsWithTheOwnDisplayForcedOn)
{
    const struct
    {
        int screens;
        int own;
        long mask;
        const char *flags;     // entries 0..9 after LoadDisableScreenValue
        const char *readBack;  // GetDisCheckScreenValue
    } cases[] = {
        {3, 0, 6, "1001000000", "6"},
        {3, 2, 6, "1011000000", "2"},
        {3, 2, 0, "1111000000", "0"},
        {2, 1, 7, "0100000000", "5"},    // the own display stays on, entry 0 may go off
        {12, 0, 0x3FF, "0000000000", "1023"},  // only entries 0 to 9 exist
        {-1, 0, 6, "0000000000", "0"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.flags);
        resetDisplays(test.screens, test.own);
        store->LoadDisableScreenValue(test.mask);
        EXPECT_EQ(enabledFlags(), QLatin1String(test.flags));
        const QString kept = store->GetDisCheckScreenValue();
        EXPECT_EQ(kept, QLatin1String(test.readBack));

        // The main window keeps the mask over a new enumeration.
        resetDisplays(test.screens, test.own);
        store->LoadDisableScreenValue(kept.toLong());
        EXPECT_EQ(enabledFlags(), QLatin1String(test.flags));
    }
    resetDisplays(0, 0);
}
