#include "agent/devicelink/CTBLDeviceControl.h"

#include "agent/devicelink/TabletDeviceIOControl.h"
#include "platform/LogCategories.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace quill::devicelink {

namespace {

std::array<uint8_t, 8> handleBytes(uint64_t value)
{
    std::array<uint8_t, 8> bytes{};
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

int CTBLDeviceControl::GetDeviceConnected()
{
    uint8_t reply[4] = {};
    if (TabletDeviceIOControl(cmd::TDvg, nullptr, 0, reply, sizeof reply) != 0)
        return 0;
    return qFromLittleEndian<int32_t>(reply);
}

int32_t CTBLDeviceControl::GetDeviceId(uint64_t index, uint64_t *handle)
{
    const auto input = handleBytes(index);
    uint8_t reply[8] = {};
    const int32_t status = TabletDeviceIOControl(cmd::TbID, input.data(), uint32_t(input.size()), reply, sizeof reply);
    if (status == 0 && handle)
        *handle = qFromLittleEndian<uint64_t>(reply);
    return status;
}

int32_t CTBLDeviceControl::GetTabletDeviceInfo(tagDeviceAttributes *out)
{
    const auto input = handleBytes(m_DevPtr);
    DeviceAttributesBytes reply{};
    const int32_t status =
        TabletDeviceIOControl(cmd::tbF6, input.data(), uint32_t(input.size()), reply.data(), uint32_t(reply.size()));
    if (status == 0 && out)
        *out = decodeDeviceAttributes(reply);
    return status;
}

int32_t CTBLDeviceControl::sendConfig(uint32_t code, tagTabletConfig *config)
{
    config->DeviceId = m_DevPtr;
    const QByteArray bytes = encodeTabletConfig(*config);
    return TabletDeviceIOControl(code, bytes.constData(), uint32_t(bytes.size()), nullptr, 0);
}

int32_t CTBLDeviceControl::sendReport(uint32_t code, tagPenTabletColor *report)
{
    report->selector = int64_t(m_DevPtr);
    const PenTabletColorBytes bytes = encode(*report);
    return TabletDeviceIOControl(code, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
}

int32_t CTBLDeviceControl::sendFlag(uint32_t code, uint32_t flag)
{
    ControlRecord record;
    record.selector = int64_t(m_DevPtr);
    record.first = int32_t(flag);
    const ControlRecordBytes bytes = encode(record);
    return TabletDeviceIOControl(code, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
}

int32_t CTBLDeviceControl::SendConfigFileInfoToDriver(tagTabletConfig *config) { return sendConfig(cmd::ConfigFile, config); }

int32_t CTBLDeviceControl::SendPenPressureData(tagPenNode *pen)
{
    pen->DeviceId = m_DevPtr;
    const QByteArray bytes = encodePenNode(*pen);
    return TabletDeviceIOControl(cmd::PenPressure, bytes.constData(), uint32_t(bytes.size()), nullptr, 0);
}

int32_t CTBLDeviceControl::SetChangeBEMode(uint32_t flag) { return sendFlag(cmd::tbFD, flag); }
int32_t CTBLDeviceControl::SetChangeScreenArea(tagTabletConfig *config) { return sendConfig(cmd::tbFF, config); }
int32_t CTBLDeviceControl::SetNotFoundScreenArea(tagTabletConfig *config) { return sendConfig(cmd::tbFx, config); }
int32_t CTBLDeviceControl::SetChangeTabletWorkArea(tagTabletConfig *config) { return sendConfig(cmd::tbFH, config); }
int32_t CTBLDeviceControl::SendScanGongleDevice(tagPenTabletColor *report) { return sendReport(cmd::tbFt, report); }
int32_t CTBLDeviceControl::SendSetOtherHandler(tagPenTabletColor *report) { return sendReport(cmd::tbFV, report); }
int32_t CTBLDeviceControl::SendRemoteTabletColor(tagPenTabletColor *report) { return sendReport(cmd::tbFp, report); }
int32_t CTBLDeviceControl::SendPenTabletColor(tagPenTabletColor *report) { return sendReport(cmd::tbFr, report); }
int32_t CTBLDeviceControl::SendUSBPairDevice(tagPenTabletColor *report) { return sendReport(cmd::tbFb, report); }
int32_t CTBLDeviceControl::SendPenPressureHold(uint32_t flag) { return sendFlag(cmd::tbFX, flag); }

int32_t CTBLDeviceControl::SendMouseMode(tagTabletConfig *config)
{
    qCDebug(lcAgent, "TabletConfig:%d,%d", config->LargePen_RelativeCoords, config->ThinPen_RelativeCoords);
    return sendConfig(cmd::MouseMode, config);
}

int32_t CTBLDeviceControl::SendOpenRadioMenuStatus(uint32_t flag) { return sendFlag(cmd::tbFd, flag); }

} // namespace quill::devicelink
