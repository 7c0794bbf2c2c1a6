// The queue between a device's reader thread and the main thread: a reader
// that runs ahead waits for room instead of piling reports up, the main
// thread is asked to take once for each time it found the queue empty, no
// report is lost or reordered, and a reader waiting for room can be stopped.

#include "platform/ReportQueue.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quill::platform;

namespace {

std::vector<uint8_t> report(int n)
{
    return {0x02, 0xF0, uint8_t(n), uint8_t(n >> 8)};
}

} // namespace

TEST(ReportQueue, AReaderThatRunsAheadWaitsForRoomAndNothingIsLostOrReordered)
{
    constexpr size_t kCapacity = 8;
    constexpr int kReports = 5000;
    ReportQueue queue(16, kCapacity);
    std::atomic<int> wakes{0};
    std::atomic<int> put{0};
    std::atomic<pid_t> readerId{0};
    std::thread reader([&] {
        readerId = quill::test::currentThreadId();
        for (int n = 0; n < kReports; ++n) {
            const std::vector<uint8_t> r = report(n);
            ASSERT_TRUE(queue.put(r.data(), r.size(), [&] { ++wakes; }));
            ++put;
        }
    });
    // Nothing is taken yet: the reader stops at the queue's size, and waits.
    EXPECT_TRUE(quill::test::comesToSleep(readerId, [&] { return put.load() >= int(kCapacity); })) << put.load() << " put";
    EXPECT_EQ(put.load(), int(kCapacity));
    EXPECT_EQ(wakes.load(), 1);

    // The main thread takes what waits in turns, each turn until it finds
    // the queue empty; the next report after that asks it again.
    std::vector<uint8_t> out;
    int taken = 0;
    int turns = 0;
    while (taken < kReports) {
        if (wakes.load() <= turns) {
            std::this_thread::yield();
            continue;
        }
        ++turns;
        while (queue.take(out)) {
            ASSERT_EQ(out, report(taken)) << taken;
            ++taken;
        }
    }
    reader.join();
    EXPECT_EQ(wakes.load(), turns);
    EXPECT_FALSE(queue.take(out));
}

TEST(ReportQueue, AReportLongerThanTheSlotIsCutAndAStoppedQueueLetsItsReaderGo)
{
    ReportQueue queue(4, 1);
    const uint8_t longer[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(queue.put(longer, sizeof longer, [] {}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(queue.take(out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));

    // Full, with the reader waiting for room: stopping lets it go unqueued.
    ASSERT_TRUE(queue.put(longer, 2, [] {}));
    std::atomic<int> result{-1};
    std::atomic<pid_t> readerId{0};
    std::thread reader([&] {
        readerId = quill::test::currentThreadId();
        result = queue.put(longer, 2, [] {}) ? 1 : 0;
    });
    EXPECT_TRUE(quill::test::comesToSleep(readerId));
    EXPECT_EQ(result.load(), -1) << "the reader did not wait for room";
    queue.stop();
    reader.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(queue.put(longer, 2, [] {}));
}
