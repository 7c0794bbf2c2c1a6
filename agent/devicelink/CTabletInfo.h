#pragma once
// One tablet the driver listed: its handle, its identity record and its
// command channel. The forwarders hand their argument to the channel.

#include "agent/devicelink/CTBLDeviceControl.h"

#include <memory>

namespace quill::devicelink {

class CTabletInfo
{
public:
    // Opens the channel and asks for the identity ('tbF6'), once more when
    // the first reply has no device key.
    explicit CTabletInfo(uint64_t handle);

    // Whether the driver answered the identity request.
    bool identified() const { return m_bIdentified; }

    int32_t DoSendConfigFileInfoToDriver(tagTabletConfig *c) { return m_DevControl->SendConfigFileInfoToDriver(c); }
    int32_t DoSendPenPressureData(tagPenNode *p) { return m_DevControl->SendPenPressureData(p); }
    int32_t DoSetChangeBEMode(uint32_t f) { return m_DevControl->SetChangeBEMode(f); }
    int32_t DoSetChangeScreenArea(tagTabletConfig *c) { return m_DevControl->SetChangeScreenArea(c); }
    int32_t DoSetNotFoundScreenArea(tagTabletConfig *c) { return m_DevControl->SetNotFoundScreenArea(c); }
    int32_t DoSetChangeTabletWorkArea(tagTabletConfig *c) { return m_DevControl->SetChangeTabletWorkArea(c); }
    int32_t ScanGongleDevice(tagPenTabletColor *r) { return m_DevControl->SendScanGongleDevice(r); }
    int32_t DoSetOtherHandler(tagPenTabletColor *r) { return m_DevControl->SendSetOtherHandler(r); }
    int32_t RemoteTabletColor(tagPenTabletColor *r) { return m_DevControl->SendRemoteTabletColor(r); }
    int32_t PenTabletColor(tagPenTabletColor *r) { return m_DevControl->SendPenTabletColor(r); }
    int32_t DoSetUSBPairDevice(tagPenTabletColor *r) { return m_DevControl->SendUSBPairDevice(r); }
    int32_t DoSetPenPressureHold(uint32_t f) { return m_DevControl->SendPenPressureHold(f); }
    int32_t DoSendMouseMode(tagTabletConfig *c) { return m_DevControl->SendMouseMode(c); }
    int32_t DoSetOpenRadioMenuStatus(uint32_t f) { return m_DevControl->SendOpenRadioMenuStatus(f); }

    uint64_t DevId = 0;
    std::unique_ptr<CTBLDeviceControl> m_DevControl;
    tagDeviceAttributes m_DeviceAttributes;

private:
    bool m_bIdentified = false;
};

} // namespace quill::devicelink
