/*
 * Sends the commands of one tablet, and two static queries that need no tablet, through
 * TabletDeviceIOControl. A public operation picks a command code; the helpers sendConfig,
 * sendReport and sendFlag put m_DevPtr into the record, encode it and pass on the transport
 * status, where 0 is success. The class holds no state but that handle. The record pointers are
 * used without a null test, so callers must pass real records.
 */
#include "agent/devicelink/CTBLDeviceControl.h"

#include "agent/devicelink/TabletDeviceIOControl.h"
#include "platform/LogCategories.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace quill::devicelink {

namespace {

// qToLittleEndian writes eight bytes here, so kSelectorSize must not be smaller. The fixed byte
// order keeps the selector the same on any host.
std::array<uint8_t, kSelectorSize> handleBytes(uint64_t value)
{
    std::array<uint8_t, kSelectorSize> bytes{};
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Each sender checks, when built, that its record is the size the table
// gives its command, so the two sides cannot drift apart.
template <uint32_t Code>
int32_t sendConfig(uint64_t handle, tagTabletConfig *config)
{
    static_assert(commandInputSize(Code) == kTabletConfigSize, "a mapping-record command");
    // Must come before the encoding, or the bytes would carry whatever handle the caller's record
    // held. The caller finds its DeviceId overwritten afterwards.
    config->DeviceId = handle;
    const QByteArray bytes = encodeTabletConfig(*config);
    return TabletDeviceIOControl(Code, bytes.constData(), uint32_t(bytes.size()), nullptr, 0);
}

template <uint32_t Code>
int32_t sendReport(uint64_t handle, tagPenTabletColor *report)
{
    static_assert(commandInputSize(Code) == tagPenTabletColor::kSize, "a report command");
    // The record stores the handle as a signed number; the cast keeps the bit pattern.
    report->selector = int64_t(handle);
    const PenTabletColorBytes bytes = encode(*report);
    return TabletDeviceIOControl(Code, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
}

template <uint32_t Code>
int32_t sendFlag(uint64_t handle, uint32_t flag)
{
    static_assert(commandInputSize(Code) == ControlRecord::kSize, "a small-argument command");
    // Only the selector and the first argument are set; the other fields go out with the defaults
    // ControlRecord gives them.
    ControlRecord record;
    record.selector = int64_t(handle);
    record.first = int32_t(flag);
    const ControlRecordBytes bytes = encode(record);
    return TabletDeviceIOControl(Code, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
}

} // namespace

// A count of 0 is a successful answer, so callers must tell it apart from the -1 of a failed
// command.
int CTBLDeviceControl::GetDeviceConnected()
{
    uint8_t reply[commandOutputSize(cmd::TDvg)] = {};
    if (TabletDeviceIOControl(cmd::TDvg, nullptr, 0, reply, sizeof reply) != 0)
        return -1;
    return qFromLittleEndian<int32_t>(reply);
}

// The selector carries a list position here, not a handle. *handle is written only on status 0 and
// keeps its old value otherwise; a null handle just yields the status.
int32_t CTBLDeviceControl::GetDeviceId(uint64_t index, uint64_t *handle)
{
    const auto input = handleBytes(index);
    static_assert(commandInputSize(cmd::TbID) == kSelectorSize, "a selector");
    uint8_t reply[commandOutputSize(cmd::TbID)] = {};
    const int32_t status = TabletDeviceIOControl(cmd::TbID, input.data(), uint32_t(input.size()), reply, sizeof reply);
    if (status == 0 && handle)
        *handle = qFromLittleEndian<uint64_t>(reply);
    return status;
}

// The reply is decoded only after a successful command, so on failure *out keeps what it held and
// never receives the zeroed buffer.
int32_t CTBLDeviceControl::GetTabletDeviceInfo(tagDeviceAttributes *out)
{
    static_assert(commandInputSize(cmd::tbF6) == kSelectorSize, "a selector");
    static_assert(commandOutputSize(cmd::tbF6) == tagDeviceAttributes::kSize, "an identity record");
    const auto input = handleBytes(m_DevPtr);
    DeviceAttributesBytes reply{};
    const int32_t status =
        TabletDeviceIOControl(cmd::tbF6, input.data(), uint32_t(input.size()), reply.data(), uint32_t(reply.size()));
    if (status == 0 && out)
        *out = decodeDeviceAttributes(reply);
    return status;
}

int32_t CTBLDeviceControl::SendConfigFileInfoToDriver(tagTabletConfig *config)
{
    return sendConfig<cmd::ConfigFile>(m_DevPtr, config);
}

// Has its own body because tagPenNode has its own encoder and size, but follows the same order as
// sendConfig: handle, encode, send.
int32_t CTBLDeviceControl::SendPenPressureData(tagPenNode *pen)
{
    static_assert(commandInputSize(cmd::PenPressure) == kPenNodeSize, "a pen record");
    pen->DeviceId = m_DevPtr;
    const QByteArray bytes = encodePenNode(*pen);
    return TabletDeviceIOControl(cmd::PenPressure, bytes.constData(), uint32_t(bytes.size()), nullptr, 0);
}

// In these one-line operations the template argument is the only choice of command. A code whose
// table size does not fit the helper's record stops the build.
int32_t CTBLDeviceControl::SetChangeBEMode(uint32_t flag) { return sendFlag<cmd::tbFD>(m_DevPtr, flag); }
int32_t CTBLDeviceControl::SetChangeScreenArea(tagTabletConfig *config) { return sendConfig<cmd::tbFF>(m_DevPtr, config); }
int32_t CTBLDeviceControl::SetNotFoundScreenArea(tagTabletConfig *config) { return sendConfig<cmd::tbFx>(m_DevPtr, config); }
int32_t CTBLDeviceControl::SetChangeTabletWorkArea(tagTabletConfig *config) { return sendConfig<cmd::tbFH>(m_DevPtr, config); }
int32_t CTBLDeviceControl::SendScanGongleDevice(tagPenTabletColor *report) { return sendReport<cmd::tbFt>(m_DevPtr, report); }
int32_t CTBLDeviceControl::SendSetOtherHandler(tagPenTabletColor *report) { return sendReport<cmd::tbFV>(m_DevPtr, report); }
int32_t CTBLDeviceControl::SendRemoteTabletColor(tagPenTabletColor *report) { return sendReport<cmd::tbFp>(m_DevPtr, report); }
int32_t CTBLDeviceControl::SendPenTabletColor(tagPenTabletColor *report) { return sendReport<cmd::tbFr>(m_DevPtr, report); }
int32_t CTBLDeviceControl::SendUSBPairDevice(tagPenTabletColor *report) { return sendReport<cmd::tbFb>(m_DevPtr, report); }
int32_t CTBLDeviceControl::SendPenPressureHold(uint32_t flag) { return sendFlag<cmd::tbFX>(m_DevPtr, flag); }

int32_t CTBLDeviceControl::SendMouseMode(tagTabletConfig *config)
{
    // The log line already reads the record, so config must be valid before sendConfig is reached.
    qCDebug(lcAgent, "TabletConfig:%d,%d", config->LargePen_RelativeCoords, config->ThinPen_RelativeCoords);
    return sendConfig<cmd::MouseMode>(m_DevPtr, config);
}

int32_t CTBLDeviceControl::SendOpenRadioMenuStatus(uint32_t flag) { return sendFlag<cmd::tbFd>(m_DevPtr, flag); }

} // namespace quill::devicelink
