// The packet entry: every report the driver passes on reaches the agent's
// main thread here. Status reports go straight to their device object; the
// rest are parsed and queued for the packet worker.

#include "agent/devicelink/PacketEntry.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/GlobalData.h"
#include "common/DeviceTable.h"

#include <QtGlobal>

#include <cstring>

namespace quill::devicelink {

namespace {

constexpr int kSenderIdAt = 12;
constexpr int kSenderIdSize = 6;

bool sameAddress(const char (&mac)[14], const char *address)
{
    return std::strncmp(mac, address, sizeof mac) == 0 && strnlen(address, sizeof mac) < sizeof mac;
}

} // namespace

void ReceviceTabletHotKeyData(unsigned char *data, int length, int productId, const char *address)
{
    if (!data || length < 2) {
        // Said once: a device that sends such reports sends many.
        static bool told = false;
        if (!told)
            qWarning("packet entry: a report of %d bytes from %s is too short to read; such reports are dropped",
                     data ? length : 0, address ? address : "no address");
        told = true;
        return;
    }
    CTablet *matched = nullptr;
    int slot = 0;
    for (; address && slot < kUsedTabletSlots; ++slot) {
        CTablet *t = CGlobalData::TabletArray[slot];
        if (t && int(t->m_DeviceAttributes.vend_pid) == productId && sameAddress(t->m_DeviceAttributes.mac, address)) {
            matched = t;
            break;
        }
    }
    // A report from an address that no slot holds is nobody's, a status
    // report included: handing it to another device would mix their states.
    if (!matched)
        return;
    // The slot is a number on its own, which publishes nothing else: a
    // relaxed store does, and only when it changes, so that the report path
    // neither fences nor dirties a line the worker reads.
    if (matched->m_nIndex.load(std::memory_order_relaxed) != slot)
        matched->m_nIndex.store(slot, std::memory_order_relaxed);
    if (data[1] == 0xF8 || data[1] == 0xB5) {
        matched->ReceiveTabletPackets(data, length);
        return;
    }

    // Parsed where it is queued while the ring takes any record; else aside,
    // for the ring to look at what it says.
    static TabletDataEX aside;
    TabletDataEX *queued = ClearedPacketSlot();
    TabletDataEX &record = queued ? *queued : (aside = TabletDataEX());
    matched->ParserFor(data, length).ParseData(data, length, &record);
    record.nProductId = productId;
    record.nIndex = uint16_t(slot);
    if (queued)
        PublishPacketSlot();
    else
        PutPacket(aside);
}

} // namespace quill::devicelink

namespace quill {

CParseTabletData &CTablet::ParserFor(const uint8_t *report, int length)
{
    if (!isDongleClass(DeviceTypeCode()) || length < devicelink::kSenderIdAt + devicelink::kSenderIdSize)
        return m_OwnParser;
    const uint8_t *id = report + devicelink::kSenderIdAt;
    for (SenderParser &s : m_SenderParsers)
        if (s.used && std::memcmp(s.id, id, sizeof s.id) == 0)
            return s.parser;
    // A new sender takes a free place, else the one taken longest ago.
    SenderParser *place = nullptr;
    for (SenderParser &s : m_SenderParsers)
        if (!s.used) {
            place = &s;
            break;
        }
    if (!place) {
        place = &m_SenderParsers[m_nNextSenderParser];
        m_nNextSenderParser = (m_nNextSenderParser + 1) % kSenderParsers;
    }
    place->used = true;
    std::memcpy(place->id, id, sizeof place->id);
    place->parser = CParseTabletData();
    return place->parser;
}

} // namespace quill
