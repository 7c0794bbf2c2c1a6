// The packet ring at full speed: the main thread's entry fills it while a
// second thread takes the records out as the worker does, with nothing done
// for them. Every record is one the ring must carry (none may be dropped),
// so the figure is what the ring sustains, not what it throws away.

#include "agent/store/GlobalData.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Every heap allocation of the process is counted, so a benchmark can report
// how many one record costs.
static std::atomic<long> g_allocations{0};

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &t) noexcept
{
    return operator new(size, t);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quill;

constexpr uint16_t kStop = 0x8000;

void BM_PacketRing(benchmark::State &state)
{
    CGlobalData::ResetPacketRing();
    CGlobalData::SetPacketConsumerRunning(true);
    std::thread worker([] {
        TabletDataEX record;
        uint64_t sum = 0;
        do {
            CGlobalData::TakePacket(record);
            sum += record.nX;
        } while (record.wFlags != kStop);
        benchmark::DoNotOptimize(sum);
    });

    // A tip going down and up in turn: records that change the tip are never
    // dropped, so the producer waits whenever the worker falls behind.
    TabletDataEX record;
    record.wFlags = 0x09;
    record.bBtnMask = 0x01;
    uint32_t n = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        record.nX = n++;
        record.bBtnDown = uint8_t(n & 1);
        CGlobalData::PutPacket(record);
    }
    const long allocations = g_allocations.load() - before;

    record.wFlags = kStop;
    CGlobalData::PutPacket(record);
    worker.join();
    CGlobalData::SetPacketConsumerRunning(false);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["allocs_per_record"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["dropped"] = benchmark::Counter(double(CGlobalData::DroppedPackets()));
}
BENCHMARK(BM_PacketRing)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
