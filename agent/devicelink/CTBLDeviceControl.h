#pragma once
// The command channel of one tablet: one operation per command code, each
// putting the tablet's handle in front of its payload and sending it through
// TabletDeviceIOControl. Payloads are encoded only by common/.

#include "common/DriverRecords.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"
#include "platform/AppleEvents.h"

#include <cstdint>

namespace quill::devicelink {

namespace cmd {
using platform::fourCC;
constexpr uint32_t TDvg = fourCC("TDvg");
constexpr uint32_t TbID = fourCC("TbID");
constexpr uint32_t tbF6 = fourCC("tbF6");
constexpr uint32_t ConfigFile = 0x74624620; // "tbF" and a space
constexpr uint32_t PenPressure = fourCC("tbF$");
constexpr uint32_t tbFD = fourCC("tbFD");
constexpr uint32_t tbFF = fourCC("tbFF");
constexpr uint32_t tbFx = fourCC("tbFx");
constexpr uint32_t tbFH = fourCC("tbFH");
constexpr uint32_t tbFt = fourCC("tbFt");
constexpr uint32_t tbFV = fourCC("tbFV");
constexpr uint32_t tbFp = fourCC("tbFp");
constexpr uint32_t tbFr = fourCC("tbFr");
constexpr uint32_t tbFb = fourCC("tbFb");
constexpr uint32_t tbFX = fourCC("tbFX");
constexpr uint32_t MouseMode = 0x74624660; // "tbF" and a grave accent
constexpr uint32_t tbFd = fourCC("tbFd");
} // namespace cmd

class CTBLDeviceControl
{
public:
    // The driver keeps no state per client, so opening and closing a
    // channel sends nothing.
    explicit CTBLDeviceControl(uint64_t handle) : m_DevPtr(handle) {}
    CTBLDeviceControl(const CTBLDeviceControl &) = delete;
    CTBLDeviceControl &operator=(const CTBLDeviceControl &) = delete;

    // 'TDvg': the driver's device count; 0 when the command fails.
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

private:
    int32_t sendConfig(uint32_t code, tagTabletConfig *config);
    int32_t sendReport(uint32_t code, tagPenTabletColor *report);
    int32_t sendFlag(uint32_t code, uint32_t flag);
};

} // namespace quill::devicelink
