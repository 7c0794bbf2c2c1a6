#include "agent/devicelink/DeviceArrival.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "common/Bytes.h"
#include "common/DeviceTable.h"
#include "platform/LogCategories.h"
#include "platform/LoginSession.h"

#include <QSettings>

#include <cstring>

namespace quill::devicelink {

namespace {

QByteArray fieldText(const char *field, size_t size)
{
    return QByteArray(field, int(strnlen(field, size)));
}

// The notification names a device by its whole path; without a path the
// address alone decides.
bool sameDevice(const CTablet &tablet, const char *path, const char *address)
{
    const tagDeviceAttributes &a = tablet.m_DeviceAttributes;
    if (path && fieldText(a.DevicePath, sizeof a.DevicePath) != QByteArray(path))
        return false;
    return fieldText(a.mac, sizeof a.mac) == QByteArray(address ? address : "");
}

void Arrive(DeviceLinkReceiver &window, char *path, const char *address)
{
    window.ShowTabWidget();
    MacDriverHandleClass facade;
    facade.InitBackstageDriver();
    tagDeviceAttributes identity;
    facade.GetTabletDeviceInfo(&identity, path, address);
    const uint8_t type = identity.DeviceType[1];
    identity.TabletType = type;
    window.EnumDisplay(false);

    if (!isDongleClass(type) && DeviceInSlots(path, address))
        return;
    const uint16_t productId = uint16_t(identity.vend_pid);
    const tagOketDevice *row = ArrivingRow(identity);
    if (!row)
        return;
    const int slot = FreeTabletSlot();
    if (slot < 0) {
        qWarning("ReceiveUsbMsg: all %d device slots are taken; %s is not served", kUsedTabletSlots,
                 address ? address : "");
        return;
    }

    CTablet *tablet = PlaceDevice(window, slot, identity, *row, productId);

    tagDeviceInfo summary = DeviceSummaryOf(identity);
    if (isDongleClass(type)) {
        ScanDongle(facade, summary);
        summary.KeyNum = 0;
    }
    tablet->m_DeviceInfo = summary;
    qCDebug(lcAgent, "DeviceType: 0x%x", type);

    if (!isDongleClass(type)) {
        const bool loaded = tablet->AddDevice(summary);
        if (isPenDisplayClass(type)) {
            tablet->SetColorCommand(0, 0x10, 0xF0, 0, 0, 0);
            tablet->SetColorCommand(0, 0x05, 0x02, 0, 0, 0);
            sleeper().sleepUs(kPictureCommandPauseUs);
            tablet->SetColorCommand(0, 0xF0, 0, 0, 0, 0);
        }
        if ((isPenTabletClass(type) || isPenDisplayClass(type)) && loaded) {
            window.SetCurrentDevice(tablet);
            if (tagTablet_XMLData *settings = tablet->GetTabletXMLData()) {
                tagTabletConfig config = readMapping(*settings).config;
                facade.SetConfigFileInformation(&config, productId);
            }
        }
    }
    tablet->m_bDongleFlag = NeedsCableNotice(identity);
    tablet->m_bRemoteDesktop = platform::loginSession().isRemote() ? 1 : 0;
    ConnectDeviceMessagesToWindow(tablet, window);
}

void Remove(DeviceLinkReceiver &window, char *path, const char *address)
{
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        CTablet *tablet = CGlobalData::TabletArray[slot];
        if (!tablet)
            continue;
        if (!address)
            return;
        if (!sameDevice(*tablet, path, address))
            continue;
        // The windows let go of the device while all it holds is still there.
        tablet->Leave();
        // The worker finds the slot empty at its next record; its executor
        // lets go of the device's profiles, and what a record in hand still
        // reads stays until that record ends.
        WorkerHold hold;
        ForgetDeviceInWorker(tablet->m_pDevicesXMLData.get());
        while (!tablet->m_DeviceList.isEmpty()) {
            tagDeviceInfo *summary = tablet->m_DeviceList.takeFirst();
            const uint8_t type = summary->DevType;
            const QString key = QString::fromLatin1(fieldText(summary->MacAddr, sizeof summary->MacAddr));
            delete summary;
            if (isPenTabletClass(type) || isPenDisplayClass(type)) {
                if (tablet->m_pDevicesXMLData && tablet->m_pDevicesXMLData->pTabletData) {
                    FreeAfterRecord(std::move(tablet->m_pDevicesXMLData->pTabletData));
                    window.onDeviceDisconnect(slot, type, key);
                }
                if (isPenDisplayClass(type))
                    window.CloseTskYellowArea();
            } else if (isRemoteClass(type)) {
                window.onDeviceDisconnect(slot, type, key);
            }
        }
        window.DeleteMapItem(tablet);
        QObject::disconnect(tablet, nullptr, window.signalContext(), nullptr);
        tablet->DelTablet();
        CGlobalData::TabletArray[slot] = nullptr;
        if (window.CurrentDevice() == tablet)
            window.SetCurrentDevice(nullptr);
        // Every plug cycle would otherwise leave an object and its records
        // behind; a record the worker is inside of keeps it until its end.
        DeleteDeviceAfterRecord(tablet);
        window.ReflashDeviceItem();
    }
}

} // namespace

CTablet *PlaceDevice(DeviceLinkReceiver &window, int slot, tagDeviceAttributes identity, const tagOketDevice &row,
                     int32_t productId)
{
    auto *tablet = new CTablet;
    tablet->setParent(window.signalContext());
    tablet->m_nIndex = slot;
    NameDeviceFromTable(identity, row);
    tablet->m_DeviceAttributes = identity;
    tablet->m_nPid = productId;
    {
        WorkerHold hold;
        CGlobalData::TabletArray[slot] = tablet;
    }
    ConnectDeviceToWindow(tablet, window);
    return tablet;
}

void NameDeviceFromTable(tagDeviceAttributes &identity, const tagOketDevice &row)
{
    putText(identity.ConfigName, sizeof identity.ConfigName, row.DeviceName);
    QByteArray title;
    if (QSettings *names = CGlobalData::Name_Config)
        title = names->value(QStringLiteral("Common/") + QString::fromLatin1(fieldText(identity.Pid, sizeof identity.Pid)))
                    .toString()
                    .toLatin1();
    putText(identity.TitleName, sizeof identity.TitleName, title.constData());
}

tagDeviceInfo DeviceSummaryOf(const tagDeviceAttributes &identity)
{
    tagDeviceInfo summary;
    summary.bPair = false;
    summary.bConnect = true;
    summary.DevType = identity.DeviceType[1];
    summary.KeyNum = 3;
    summary.RingNum = 0;
    std::memcpy(summary.MacAddr, identity.mac, sizeof summary.MacAddr);
    summary.MacAddr[sizeof summary.MacAddr - 1] = 0;
    std::memcpy(summary.mac, identity.origin_mac, sizeof summary.mac);
    summary.nPid = int(identity.vend_pid);
    return summary;
}

void ScanDongle(MacDriverHandleClass &facade, const tagDeviceInfo &summary)
{
    uint8_t probe[32] = {kReportId, 0xB8, 0x01};
    facade.sendScanDongleDevice(probe, summary.nPid, summary.MacAddr);
}

bool NeedsCableNotice(const tagDeviceAttributes &identity)
{
    const uint32_t productId = uint32_t(identity.vend_pid);
    return identity.vend_vid == 0 && (productId == 0x520C || productId == 0x520D);
}

const tagOketDevice *ArrivingRow(const tagDeviceAttributes &identity)
{
    const uint16_t productId = uint16_t(identity.vend_pid);
    const tagOketDevice *row = productId ? findOketDevice(productId) : nullptr;
    if (!row)
        return nullptr;
    return uint16_t(identity.vend_vid) == kVendorId || NeedsCableNotice(identity) ? row : nullptr;
}

bool DeviceInSlots(const char *path, const char *address)
{
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        const CTablet *t = CGlobalData::TabletArray[slot];
        if (t && sameDevice(*t, path, address))
            return true;
    }
    return false;
}

void DriverWentAway()
{
    // Each device leaves as its removal notification would take it, so the
    // pages, the list and the tiles let go of it the usual way.
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        const CTablet *t = CGlobalData::TabletArray[slot];
        if (!t)
            continue;
        const QByteArray address = fieldText(t->m_DeviceAttributes.mac, sizeof t->m_DeviceAttributes.mac);
        QByteArray path = fieldText(t->m_DeviceAttributes.DevicePath, sizeof t->m_DeviceAttributes.DevicePath);
        deviceLinkReceiver().ReceviceTabletAddRemove(path.data(), 2, address.constData());
    }
}

int FreeTabletSlot()
{
    for (int slot = 0; slot < kUsedTabletSlots; ++slot)
        if (!CGlobalData::TabletArray[slot])
            return slot;
    return -1;
}

void ConnectDeviceToWindow(CTablet *tablet, DeviceLinkReceiver &window)
{
    QObject *context = window.signalContext();
    DeviceLinkReceiver *w = &window;
    QObject::connect(tablet, &CTablet::PenTabletDeviceConnect, context,
                     [w](int slot, short type) { w->onPenTabletDeviceConnect(slot, type); });
    QObject::connect(tablet, &CTablet::RemoteDeviceConnect, context,
                     [w](int slot, short type, tagRemote_XMLData *remote) { w->onRemoteDeviceConnect(slot, type, remote); });
    QObject::connect(tablet, &CTablet::DeviceDisconnect, context,
                     [w](int slot, int type, const QString &key) { w->onDeviceDisconnect(slot, type, key); });
}

void ConnectDeviceMessagesToWindow(CTablet *tablet, DeviceLinkReceiver &window)
{
    QObject *context = window.signalContext();
    DeviceLinkReceiver *w = &window;
    QObject::connect(tablet, &CTablet::PostActionMsg, context,
                     [w](int slot, int message, int value) { w->ReceivActionMsg(slot, message, value); });
    QObject::connect(tablet, &CTablet::SentMultiData, context,
                     [w](CTablet *t, const tagMultiDriverData &data, bool eraser, int pen, const QString &key) {
                         w->ReceivMultiData(t, data, eraser, pen, key);
                     });
}

void ReceiveTabletAddRemoveDeviceNotification(DeviceLinkReceiver &window, char *path, int state,
                                              const char *address)
{
    qCDebug(lcAgent, "ReceiveUsbMsg Vid:%s mac:%s,state:%d", path ? path : "", address ? address : "", state);
    if (path && state == 1)
        Arrive(window, path, address);
    else
        Remove(window, path, address);
}

void ReceviceTabletAddRemove(char *path, int state, const char *address)
{
    if (state == 0)
        return;
    deviceLinkReceiver().ReceviceTabletAddRemove(path, state, address);
}

} // namespace quill::devicelink
