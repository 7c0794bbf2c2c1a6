#pragma once
// The command channel of one tablet: one operation per command code, each
// putting the tablet's handle in front of its payload and sending it through
// TabletDeviceIOControl. Payloads are encoded only by common/; codes and
// record sizes come from the command table in common/DriverCommands.h.

#include "common/DriverCommands.h"
#include "common/DriverRecords.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"
#include "platform/AppleEvents.h"

#include <cstdint>

namespace quill::devicelink {

// The agent names the command codes as its client always has.
namespace cmd = quill::commands;

class CTBLDeviceControl
{
public:
    // The driver keeps no state per client, so opening and closing a
    // channel sends nothing.
    explicit CTBLDeviceControl(uint64_t handle) : m_DevPtr(handle) {}
    CTBLDeviceControl(const CTBLDeviceControl &) = delete;
    CTBLDeviceControl &operator=(const CTBLDeviceControl &) = delete;

    // 'TDvg': the driver's device count; -1 when the command fails.
    static int GetDeviceConnected();
    // 'TbID': the handle of list position `index`; the status of the command.
    static int32_t GetDeviceId(uint64_t index, uint64_t *handle);

    // Each returns the transport status. The record operations write the
    // handle into the caller's record first, as the driver reads it.
    int32_t GetTabletDeviceInfo(tagDeviceAttributes *out);
    int32_t SendConfigFileInfoToDriver(tagTabletConfig *config);
    int32_t SendPenPressureData(tagPenNode *pen);
    int32_t SetChangeBEMode(uint32_t flag);
    int32_t SetChangeScreenArea(tagTabletConfig *config);
    int32_t SetNotFoundScreenArea(tagTabletConfig *config);
    int32_t SetChangeTabletWorkArea(tagTabletConfig *config);
    int32_t SendScanGongleDevice(tagPenTabletColor *report);
    int32_t SendSetOtherHandler(tagPenTabletColor *report);
    int32_t SendRemoteTabletColor(tagPenTabletColor *report);
    int32_t SendPenTabletColor(tagPenTabletColor *report);
    int32_t SendUSBPairDevice(tagPenTabletColor *report);
    int32_t SendPenPressureHold(uint32_t flag);
    int32_t SendMouseMode(tagTabletConfig *config);
    int32_t SendOpenRadioMenuStatus(uint32_t flag);

    uint64_t m_DevPtr = 0;
};

} // namespace quill::devicelink
