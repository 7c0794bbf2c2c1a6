#pragma once
// The packet ring's two ends: the packet entry puts parsed reports in on the
// main thread, the packet worker takes them out in order on its own thread.
// The records and the two counters are CGlobalData's fields; this file is
// the hand-over between the ends.
//
// One producer, one consumer, no lock. The producer publishes a record by
// advancing g_writeIndex, the consumer frees it by advancing g_readIndex.
// Each end keeps its own state on cache lines of its own and looks at the
// other's counter only when what it knew of runs out. While the worker is
// busy neither end makes a system call: the consumer sleeps only after a
// short spin finds the ring empty, and only then does the producer wake it.
//
// A flood never makes the main thread wait: when the ring is (nearly) full a
// pen movement or a key press is dropped at once, a press together with its
// release, so that no key stays held. Releases and every other record keep a
// reserve of the ring to themselves; only when even that is full does the
// producer wait, for at most a millisecond. The drops of one flood are
// counted and logged once, when a second has gone by without a drop.

#include "agent/store/GlobalData.h"

#include <atomic>
#include <cstdint>

namespace quill::devicelink {

// Room kept for what may not be dropped (releases, the tip, dial steps,
// replies): presses and movements stop when no more than this is free, so
// that the releases of the presses already queued always find a place.
constexpr int kPacketRingReserve = 500;

// The producer end, on the main thread. False when the record was dropped.
bool PutPacket(const TabletDataEX &record);
// The same end for a record built where it is queued, which spares a copy
// per report: the next slot, cleared, when the ring takes any record as it
// stands (room above the reserve, no flood's drops to settle); null when the
// record must go through PutPacket instead. The record built there reaches
// the consumer at PublishPacketSlot; no other record may be put in between.
TabletDataEX *ClearedPacketSlot();
void PublishPacketSlot();
// The consumer end: blocks while no record is filled.
void TakePacket(TabletDataEX &record);
// The same for a consumer that may be stopped: its stop request sets `stop`
// and calls WakePacketConsumer. False, with the record untouched and the
// ring as it was, when `stop` is set.
bool TakePacket(TabletDataEX &record, const std::atomic<bool> &stop);
void WakePacketConsumer();

// A hover or a move that changes no button, tip, key or dial: the next
// report says as much, so it may be dropped when the ring is full.
bool IsPenMovement(const TabletDataEX &record);
// A key record in which some key goes down.
bool IsKeyPress(const TabletDataEX &record);
// Records dropped since the last reset.
uint64_t DroppedPackets();
// Whether the consumer has taken every record put in; from any thread.
bool PacketsAllTaken();
// Empties the ring and starts both counters again at 0; only while neither
// end is in use.
void ResetPacketRing();

// For the consumer only: whether a record still waiting in the ring (taken
// after the one in hand) satisfies `match`. Those records stay where they
// are until the consumer takes them, so they may be read here.
template <typename Match>
bool PacketWaiting(Match &&match)
{
    const uint64_t end = __atomic_load_n(&CGlobalData::g_writeIndex, __ATOMIC_ACQUIRE);
    for (uint64_t i = CGlobalData::g_readIndex; i != end; ++i)
        if (match(CGlobalData::g_DataBuffer[i % kPacketRingSize]))
            return true;
    return false;
}

} // namespace quill::devicelink
