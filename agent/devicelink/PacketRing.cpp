#include "agent/devicelink/PacketRing.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QSemaphore>
#include <QtGlobal>

#include <chrono>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quill::devicelink {

namespace {

constexpr uint16_t kPenDataFlag = 0x01;
constexpr uint16_t kKeysFlag = 0x02;
constexpr uint16_t kPenButtonsFlag = 0x08;
constexpr uint8_t kPenLeft = 0xC0;
constexpr int kKeys = int(sizeof(tagDevKeyData::CurKey));

constexpr uint64_t kReserved = kPacketRingReserve;
// The longest the main thread waits for the worker to free a record.
constexpr auto kLongestWait = std::chrono::milliseconds(1);
// A flood is over, and its drops told in one line, after this long with
// nothing dropped: the ring may fill and drain many times within one.
constexpr int64_t kQuietMs = 1000;
// When the records it knew of run out, the consumer pauses this long (a
// microsecond or a few) before each look at the producer's counter. A
// consumer as quick as the producer would otherwise look after every record
// or two, and each look pulls the counter's line, and the lines of the
// records being written (its prefetcher runs ahead of its reads), away from
// the producer, which then waits for them. A burst is taken in one go
// instead, each record at most that much later.
constexpr int kPollPauses = 128;
// 4096 pauses of looking in all (tens of µs) before the consumer goes to
// sleep: reports come in bursts, and a sleeping consumer costs the producer
// a wake-up.
constexpr int kSpins = 4096 / kPollPauses;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Acquire, paired with the producer's release in publishSlot(): once the counter
// is in sight, so are the bytes of every record below it.
uint64_t loadWrite(int order = __ATOMIC_ACQUIRE)
{
    return __atomic_load_n(&CGlobalData::g_writeIndex, order);
}

// Acquire, paired with the consumer's release in takeFilled(): its copy of a
// record is finished before the producer writes over that record.
uint64_t loadRead()
{
    return __atomic_load_n(&CGlobalData::g_readIndex, __ATOMIC_ACQUIRE);
}

// The consumer's sleep: it says so in `asleep`, and whoever clears the flag
// owes it one release of `wake`. The producer publishes without a fence, so
// its look at the flag may pass a record it has just written; the consumer's
// first wait is therefore a short one, after which that record is in sight.
struct alignas(64) SleepFlag
{
    std::atomic<bool> flag{false};
};
SleepFlag g_consumerAsleep;
QSemaphore g_wake;
constexpr int kFirstSleepMs = 5;

void wakeConsumer()
{
    // A relaxed look first, since this runs for every record and the flag is
    // nearly always down; the exchange decides who owes the release.
    if (g_consumerAsleep.flag.load(std::memory_order_relaxed) && g_consumerAsleep.flag.exchange(false))
        g_wake.release();
}

// ---- the producer's own state (main thread only) ----

// Keys whose press was dropped: hidden from the device's records until they
// are released, so that the worker sees neither the press nor its release.
struct DroppedKeys
{
    uint32_t mask = 0;
    uint16_t slot = 0;
    int32_t productId = 0;
    char devKey[sizeof(TabletDataEX::DevKey)] = {};
};
constexpr int kDroppedKeyDevices = 16;

struct DropRun
{
    uint64_t movements = 0;
    uint64_t presses = 0;
    uint64_t others = 0;
    int64_t lastDropMs = 0;
    bool lookAsked = false; // a look at the run is due on the main thread
    uint64_t total() const { return movements + presses + others; }
};

// Aligned, and so padded, to whole cache lines: what the producer reads for
// every record shares no line with what the consumer writes for every record.
struct alignas(64) ProducerSide
{
    // g_writeIndex as the producer last stored it: the consumer's looks take
    // that counter's line away, and reading it back would wait for the line.
    uint64_t written = 0;
    uint64_t knownRead = 0; // the consumer's counter when last read
    int droppedKeyDevices = 0; // entries with a mask
    DropRun run;
    DroppedKeys droppedKeys[kDroppedKeyDevices];
};
ProducerSide g_producer;
alignas(64) std::atomic<uint64_t> g_droppedTotal{0};

bool sameDevice(const DroppedKeys &d, const TabletDataEX &r)
{
    return d.mask && d.slot == r.nIndex && d.productId == r.nProductId &&
           std::memcmp(d.devKey, r.DevKey, sizeof d.devKey) == 0;
}

// Takes the dropped keys of the record's device out of its key states;
// true when that leaves a key record with nothing in it.
bool hideDroppedKeys(TabletDataEX &r)
{
    for (DroppedKeys &d : g_producer.droppedKeys) {
        if (!sameDevice(d, r))
            continue;
        bool changed = false;
        for (int k = 0; k < kKeys; ++k) {
            if (!(d.mask & (1u << k)))
                continue;
            changed = changed || r.KeyData.CurKey[k] != r.KeyData.PreKey[k];
            if (!r.KeyData.CurKey[k])
                d.mask &= ~(1u << k);
            r.KeyData.CurKey[k] = 0;
            r.KeyData.PreKey[k] = 0;
        }
        if (!d.mask)
            --g_producer.droppedKeyDevices;
        const bool keysOnly = r.wFlags == kKeysFlag;
        return keysOnly && changed && std::memcmp(r.KeyData.CurKey, r.KeyData.PreKey, kKeys) == 0;
    }
    return false;
}

void rememberDroppedKeys(const TabletDataEX &r, uint32_t pressed)
{
    DroppedKeys *place = nullptr;
    for (DroppedKeys &d : g_producer.droppedKeys)
        if (sameDevice(d, r)) {
            place = &d;
            break;
        }
    for (DroppedKeys &d : g_producer.droppedKeys)
        if (!place && !d.mask)
            place = &d;
    if (!place) {
        // More devices with a dropped key held than any setup has: the
        // oldest entry's keys reach the worker again at their release.
        place = &g_producer.droppedKeys[0];
        place->mask = 0;
        --g_producer.droppedKeyDevices;
    }
    if (!place->mask) {
        ++g_producer.droppedKeyDevices;
        place->slot = r.nIndex;
        place->productId = r.nProductId;
        std::memcpy(place->devKey, r.DevKey, sizeof place->devKey);
    }
    place->mask |= pressed;
}

uint32_t pressedKeys(const TabletDataEX &r)
{
    uint32_t pressed = 0;
    if (r.wFlags & kKeysFlag)
        for (int k = 0; k < kKeys; ++k)
            if (r.KeyData.CurKey[k] && !r.KeyData.PreKey[k])
                pressed |= 1u << k;
    return pressed;
}

void endDropRun()
{
    DropRun &run = g_producer.run;
    qWarning("packet ring: the worker fell behind; %llu records were dropped "
             "(%llu pen movements, %llu key presses with their releases, %llu others)",
             static_cast<unsigned long long>(run.total()), static_cast<unsigned long long>(run.movements),
             static_cast<unsigned long long>(run.presses), static_cast<unsigned long long>(run.others));
    const bool lookAsked = run.lookAsked;
    run = DropRun();
    run.lookAsked = lookAsked;
}

bool floodOver(int64_t nowMs)
{
    return nowMs - g_producer.run.lastDropMs >= kQuietMs;
}

// The run is told once it is over, also when no record comes after it:
// a look on the producer's thread (the main thread) a second after the
// last drop.
void lookAtRunLater(int64_t delayMs)
{
    g_producer.run.lookAsked = true;
    platform::runOnMainThread(int(delayMs), [] {
        DropRun &run = g_producer.run;
        run.lookAsked = false;
        if (!run.total())
            return;
        const int64_t now = platform::clock().monotonicMs();
        if (floodOver(now))
            endDropRun();
        else
            lookAtRunLater(run.lastDropMs + kQuietMs - now);
    });
}

void countDrop(uint64_t DropRun::*kind)
{
    DropRun &run = g_producer.run;
    ++(run.*kind);
    run.lastDropMs = platform::clock().monotonicMs();
    if (!run.lookAsked)
        lookAtRunLater(kQuietMs);
    // Relaxed: a count for the record, which orders nothing else.
    g_droppedTotal.fetch_add(1, std::memory_order_relaxed);
}

uint64_t freeRecords(uint64_t written)
{
    if (written - g_producer.knownRead >= uint64_t(kPacketRingSize) - kReserved)
        g_producer.knownRead = loadRead();
    return uint64_t(kPacketRingSize) - (written - g_producer.knownRead);
}

bool waitForRoom(uint64_t written)
{
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    do {
        std::this_thread::yield();
        if (freeRecords(written) > 0)
            return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

TabletDataEX &slotAt(uint64_t index)
{
    return CGlobalData::g_DataBuffer[index % kPacketRingSize];
}

// The record in the slot at `written` goes to the consumer.
void publishSlot(uint64_t written)
{
    // Release: the record's bytes are in sight before the counter that says so.
    __atomic_store_n(&CGlobalData::g_writeIndex, written + 1, __ATOMIC_RELEASE);
    g_producer.written = written + 1;
    wakeConsumer();
}

// Whether the ring takes a record as it stands, with no look at what it says.
bool takesAnyRecord(uint64_t room)
{
    return room > kReserved && !g_producer.droppedKeyDevices && !g_producer.run.total();
}

} // namespace

bool IsPenMovement(const TabletDataEX &record)
{
    const uint16_t others = record.wFlags & ~(kPenDataFlag | kPenButtonsFlag);
    return (record.wFlags & kPenDataFlag) && others == 0 && record.bStatus != kPenLeft &&
           (!(record.wFlags & kPenButtonsFlag) || record.bBtnMask == 0);
}

bool IsKeyPress(const TabletDataEX &record)
{
    return pressedKeys(record) != 0;
}

bool PutPacket(const TabletDataEX &given)
{
    const uint64_t written = g_producer.written;
    uint64_t room = freeRecords(written);
    if (takesAnyRecord(room)) {
        slotAt(written) = given;
        publishSlot(written);
        return true;
    }

    TabletDataEX record = given;
    if (g_producer.droppedKeyDevices && hideDroppedKeys(record))
        return false; // the release of a press the worker never saw
    if (room <= kReserved) {
        if (IsPenMovement(record)) {
            countDrop(&DropRun::movements);
            return false;
        }
        if (const uint32_t pressed = pressedKeys(record)) {
            rememberDroppedKeys(record, pressed);
            countDrop(&DropRun::presses);
            for (int k = 0; k < kKeys; ++k)
                if (pressed & (1u << k))
                    record.KeyData.CurKey[k] = 0;
            // What else the record says (a release beside the press) goes on.
            const bool keysOnly = (record.wFlags & ~kKeysFlag) == 0;
            if (keysOnly && std::memcmp(record.KeyData.CurKey, record.KeyData.PreKey, kKeys) == 0)
                return false;
        }
        if (room == 0 && !waitForRoom(written)) {
            countDrop(&DropRun::others);
            return false;
        }
    }
    // The run ends when the flood is over, however often the ring drained
    // and filled again within it.
    if (g_producer.run.total() && room > kReserved && floodOver(platform::clock().monotonicMs()))
        endDropRun();
    slotAt(written) = record;
    publishSlot(written);
    return true;
}

TabletDataEX *ClearedPacketSlot()
{
    const uint64_t written = g_producer.written;
    if (!takesAnyRecord(freeRecords(written)))
        return nullptr;
    TabletDataEX &slot = slotAt(written);
    slot = TabletDataEX();
    return &slot;
}

void PublishPacketSlot()
{
    publishSlot(g_producer.written);
}

namespace {

struct alignas(64) ConsumerSide
{
    uint64_t knownWrite = 0; // the producer's counter when last read
};
ConsumerSide g_consumer;

// Waits for a filled record; false when `stop` was set first.
bool awaitFilled(const std::atomic<bool> *stop)
{
    const uint64_t read = CGlobalData::g_readIndex;
    for (int spins = 0;; ++spins) {
        // A stopped consumer takes nothing, records or not.
        if (stop && stop->load())
            return false;
        // Records the consumer knows of are taken without looking at the
        // producer's counter, which the producer keeps writing.
        if (g_consumer.knownWrite != read)
            return true;
        if (spins < kSpins) {
            for (int i = 0; i < kPollPauses; ++i)
                relax();
            g_consumer.knownWrite = loadWrite();
            continue;
        }
        spins = 0;
        // Sequentially consistent, as is the look at the counter after it:
        // the flag is up before that look. The producer's look at the flag
        // has no fence, which the short first sleep covers (see above).
        g_consumerAsleep.flag.store(true);
        auto goesOn = [&] { return loadWrite(__ATOMIC_SEQ_CST) != read || (stop && stop->load()); };
        if (!goesOn() && g_wake.tryAcquire(1, kFirstSleepMs))
            continue; // woken: the waker took the flag
        if (!goesOn()) {
            g_wake.acquire(); // nothing after the short wait: asleep until woken
            continue;
        }
        // Whoever takes the flag first owes or got the release.
        if (!g_consumerAsleep.flag.exchange(false))
            g_wake.acquire();
    }
}

void takeFilled(TabletDataEX &record)
{
    const uint64_t read = CGlobalData::g_readIndex;
    record = slotAt(read);
    // Release: the copy above is finished before the producer may reuse the record.
    __atomic_store_n(&CGlobalData::g_readIndex, read + 1, __ATOMIC_RELEASE);
}

} // namespace

void TakePacket(TabletDataEX &record)
{
    awaitFilled(nullptr);
    takeFilled(record);
}

bool TakePacket(TabletDataEX &record, const std::atomic<bool> &stop)
{
    if (!awaitFilled(&stop))
        return false;
    takeFilled(record);
    return true;
}

void WakePacketConsumer()
{
    wakeConsumer();
}

uint64_t DroppedPackets()
{
    return g_droppedTotal.load();
}

bool PacketsAllTaken()
{
    return loadRead() == loadWrite();
}

void ResetPacketRing()
{
    while (g_wake.tryAcquire())
        ;
    g_consumerAsleep.flag = false;
    CGlobalData::g_writeIndex = 0;
    CGlobalData::g_readIndex = 0;
    g_producer = ProducerSide();
    g_consumer = ConsumerSide();
    g_droppedTotal = 0;
}

} // namespace quill::devicelink
