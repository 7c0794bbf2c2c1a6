/*
 * Walks the driver's list by index and turns each device found in the device table into a placed,
 * started CTablet. An unknown or zero vend_pid, a device already in a slot, or a lack of free
 * slots skips to the next index. What remains is placed in a slot, started by StartDevice, given
 * its notice and remote flags, and connected to the window last. The facade lives for one walk,
 * and InitBackstageDriver has to run first because its result bounds the loop.
 */
#include "agent/pages/devices/DeviceEnumeration.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "common/DeviceTable.h"
#include "platform/LogCategories.h"
#include "platform/LoginSession.h"

#include <QByteArray>
#include <QDebug>

#include <cstring>

namespace quill::pages {

using devicelink::DeviceLinkReceiver;
using devicelink::MacDriverHandleClass;

namespace {

// The length stops at N, so a field that fills its whole array without a closing zero is still
// read within bounds. The copy adds the terminator that constData() callers need.
template <size_t N>
QByteArray fieldOf(const char (&field)[N])
{
    return QByteArray(field, int(strnlen(field, N)));
}

void StartDevice(DeviceLinkReceiver &window, MacDriverHandleClass &facade, CTablet *tablet)
{
    const tagDeviceAttributes &identity = tablet->m_DeviceAttributes;
    const uint8_t type = uint8_t(identity.TabletType);
    tagDeviceInfo summary = devicelink::DeviceSummaryOf(identity);
    // A dongle keeps only its summary, with KeyNum cleared after the scan. It returns before
    // AddDevice, so it is never made the current device here.
    if (isDongleClass(type)) {
        devicelink::ScanDongle(facade, summary);
        summary.KeyNum = 0;
        tablet->m_DeviceInfo = summary;
        return;
    }
    tablet->m_DeviceInfo = summary;
    const bool loaded = tablet->AddDevice(summary);
    if (isPenDisplayClass(type)) {
        tablet->SetColorCommand(0, 0xF0, 0, 0, 0, 0);
        tablet->SetColorCommand(0, 0x10, 0xF0, 0, 0, 0);
        tablet->SetColorCommand(0, 0x05, 0x02, 0, 0, 0);
    }
    // Each loaded pen device is made current in its turn, so the last such call of a walk is for
    // the last one in the driver's list.
    if ((isPenTabletClass(type) || isPenDisplayClass(type)) && loaded) {
        window.SetCurrentDevice(tablet);
        if (tagTablet_XMLData *settings = tablet->GetTabletXMLData()) {
            tagTabletConfig config = readMapping(*settings).config;
            facade.SetConfigFileInformation(&config, tablet->m_nPid);
        }
    }
}

} // namespace

int EnumerateDevices(DeviceLinkReceiver &window)
{
    MacDriverHandleClass facade;
    const int count = facade.InitBackstageDriver();
    qCDebug(lcAgent) << "InitBackstageDriver count:" << count;
    for (int n = 0; n < count; ++n) {
        tagDeviceAttributes identity;
        // The number is the loop index, not a product id: the fourth device is asked for as
        // "PID_3".
        const QByteArray selector = "PID_" + QByteArray::number(n);
        facade.GetTabletDeviceInfo(&identity, selector.constData(), nullptr);
        // The class tests below and in StartDevice read TabletType, so it has to be set before the
        // identity is tested or placed.
        identity.TabletType = identity.DeviceType[1];
        const int length = int(strnlen(identity.ConfigName, sizeof identity.ConfigName));
        qCDebug(lcAgent) << "name:" << QByteArray(identity.ConfigName, length);

        const tagOketDevice *row = findOketDevice(uint16_t(identity.vend_pid));
        // The row is dereferenced when the device is placed, so a missing one must stop here.
        if (!row || identity.vend_pid == 0)
            continue;
        // Its arrival notification may have come first (a driver that starts
        // again announces what it opens).
        const uint8_t type = uint8_t(identity.TabletType);
        if (!isDongleClass(type) && devicelink::DeviceInSlots(fieldOf(identity.DevicePath).constData(), fieldOf(identity.mac).constData()))
            continue;
        const int slot = devicelink::FreeTabletSlot();
        if (slot < 0) {
            // Five device objects is all the slots hold; this one is not served.
            qWarning("EnumMacHidDevice: all %d device slots are taken; device %d (0x%04X) is not served",
                     kUsedTabletSlots, n, unsigned(identity.vend_pid));
            continue;
        }

        CTablet *tablet = devicelink::PlaceDevice(window, slot, identity, *row, int32_t(identity.vend_pid));
        StartDevice(window, facade, tablet);
        tablet->m_bDongleFlag = devicelink::NeedsCableNotice(identity);
        tablet->m_bRemoteDesktop = platform::loginSession().isRemote() ? 1 : 0;
        devicelink::ConnectDeviceMessagesToWindow(tablet, window);
    }
    return 0;
}

} // namespace quill::pages
