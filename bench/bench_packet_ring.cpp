// The packet ring at full speed: the packet entry (matching, parsing,
// queueing) fills it on one thread while a second thread takes the records
// out as the worker does, with nothing done for them. Every report is a key
// change, which the ring must carry (none may be dropped), so the figure is
// what the ring sustains, not what it throws away: like a device that the
// worker keeps up with, the producer does not run into the room the ring
// keeps for releases (a flood's drops are the ring tests' business).

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/PacketEntry.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace quill;

constexpr uint16_t kStop = 0x8000;

void BM_PacketRing(benchmark::State &state)
{
    devicelink::ResetPacketRing();
    std::thread worker([] {
        TabletDataEX record;
        uint64_t sum = 0;
        do {
            devicelink::TakePacket(record);
            sum += record.KeyData.CurKey[0];
        } while (record.wFlags != kStop);
        benchmark::DoNotOptimize(sum);
    });

    // A device object in the last slot, so that the entry looks at them all.
    static const char kKey[] = "M0a0b0c0d0e0f";
    CTablet tablet;
    putText(tablet.m_DeviceAttributes.mac, sizeof tablet.m_DeviceAttributes.mac, kKey);
    tablet.m_DeviceAttributes.vend_pid = 0x5201;
    CGlobalData::TabletArray[kUsedTabletSlots - 1] = &tablet;

    // Key 1 goes down and up in turn.
    uint8_t report[32] = {0x02, 0xF0};
    uint32_t n = 0;
    const long before = bench::allocationCount();
    constexpr uint64_t kBelowReserve = kPacketRingSize - devicelink::kPacketRingReserve;
    uint64_t seenRead = 0;
    for (auto _ : state) {
        while (CGlobalData::g_writeIndex - seenRead >= kBelowReserve) {
            seenRead = __atomic_load_n(&CGlobalData::g_readIndex, __ATOMIC_ACQUIRE);
            if (CGlobalData::g_writeIndex - seenRead >= kBelowReserve)
                std::this_thread::yield();
        }
        report[2] = uint8_t(++n & 1);
        devicelink::ReceviceTabletHotKeyData(report, sizeof report, 0x5201, kKey);
    }
    const long allocations = bench::allocationCount() - before;

    TabletDataEX stop;
    stop.wFlags = kStop;
    devicelink::PutPacket(stop);
    worker.join();
    CGlobalData::TabletArray[kUsedTabletSlots - 1] = nullptr;
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["allocs_per_record"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["dropped"] = benchmark::Counter(double(devicelink::DroppedPackets()));
}
BENCHMARK(BM_PacketRing)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
