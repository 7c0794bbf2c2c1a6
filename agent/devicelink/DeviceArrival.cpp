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
#include "platform/Clock.h"
#include "platform/LogCategories.h"
#include "platform/LoginSession.h"
#include "platform/MainThread.h"

#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cstring>
#include <vector>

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

// Arrivals the driver has not answered for yet (a question of the list's
// rebuild went unanswered, and the device was not in what came back): asked
// again after a pause that grows to kLongestAskPauseMs, until the driver
// answers or the device leaves. The questions are asked on the main thread,
// so a driver that keeps the window waiting on them (one that hangs until
// each question's time runs out) is asked only after a pause several times
// as long as that wait. Main thread only; each window's go with it.
struct UnservedArrival
{
    DeviceLinkReceiver *window = nullptr;
    QByteArray path;
    QByteArray address;
    bool hasAddress = false;
    int attempts = 0;
    uint64_t turn = 0; // the pause whose end asks again
};
std::vector<UnservedArrival> g_unserved;
uint64_t g_nextTurn = 0;
QSet<DeviceLinkReceiver *> g_watchedWindows;

constexpr int kFirstAskPauseMs = 250;
constexpr int kLongestAskPauseMs = 2000;
// The pause after an unanswered round that kept the window waiting, against
// that wait, and its bound.
constexpr int kPausePerWait = 4;
constexpr int kLongestPauseAfterAWaitMs = 60000;

bool sameArrival(const UnservedArrival &u, const DeviceLinkReceiver &window, const char *path, const char *address)
{
    return u.window == &window && u.path == QByteArray(path ? path : "") && u.hasAddress == (address != nullptr) &&
           (!address || u.address == QByteArray(address));
}

std::vector<UnservedArrival>::iterator findUnserved(const DeviceLinkReceiver &window, const char *path,
                                                    const char *address)
{
    return std::find_if(g_unserved.begin(), g_unserved.end(),
                        [&](const UnservedArrival &u) { return sameArrival(u, window, path, address); });
}

void Arrive(DeviceLinkReceiver &window, char *path, const char *address);

// The arrival of `path` and `address` is asked again after a pause; the
// round that went unanswered kept the window `waitedMs`.
void AskAgainLater(DeviceLinkReceiver &window, const char *path, const char *address, qint64 waitedMs)
{
    auto it = findUnserved(window, path, address);
    if (it == g_unserved.end()) {
        DeviceLinkReceiver *w = &window;
        if (!g_watchedWindows.contains(w)) {
            g_watchedWindows.insert(w);
            QObject::connect(window.signalContext(), &QObject::destroyed, [w] {
                g_watchedWindows.remove(w);
                g_unserved.erase(std::remove_if(g_unserved.begin(), g_unserved.end(),
                                                [w](const UnservedArrival &u) { return u.window == w; }),
                                 g_unserved.end());
            });
        }
        UnservedArrival u;
        u.window = w;
        u.path = QByteArray(path ? path : "");
        u.hasAddress = address != nullptr;
        u.address = QByteArray(address ? address : "");
        it = g_unserved.insert(g_unserved.end(), u);
    }
    const int attempts = ++it->attempts;
    const int pauseMs = std::max<qint64>(std::min(kLongestAskPauseMs, kFirstAskPauseMs << std::min(attempts - 1, 8)),
                                         std::min<qint64>(kLongestPauseAfterAWaitMs, waitedMs * kPausePerWait));
    // Said when the pauses grow, then seldom: a driver that never answers
    // would otherwise fill the log.
    if ((attempts & (attempts - 1)) == 0)
        qWarning("ReceiveUsbMsg: the driver did not answer for %s (%s), %d time(s); asked again in %d ms",
                 address ? address : "no address", path ? path : "", attempts, pauseMs);
    const uint64_t turn = it->turn = ++g_nextTurn;
    DeviceLinkReceiver *w = &window;
    platform::runOnMainThread(pauseMs, [w, turn] {
        auto due = std::find_if(g_unserved.begin(), g_unserved.end(),
                                [turn](const UnservedArrival &u) { return u.turn == turn; });
        if (due == g_unserved.end())
            return; // served or gone meanwhile
        QByteArray path = due->path;
        const QByteArray address = due->address;
        const bool hasAddress = due->hasAddress;
        Arrive(*w, path.data(), hasAddress ? address.constData() : nullptr);
    }, window.signalContext());
}

// The device left: its arrival needs asking no more.
void ForgetUnserved(const DeviceLinkReceiver &window, const char *path, const char *address)
{
    g_unserved.erase(std::remove_if(g_unserved.begin(), g_unserved.end(),
                                    [&](const UnservedArrival &u) {
                                        // A removal without a path names the device by its address alone.
                                        return path ? sameArrival(u, window, path, address)
                                                    : u.window == &window && u.hasAddress && address &&
                                                          u.address == QByteArray(address);
                                    }),
                     g_unserved.end());
}

void Arrive(DeviceLinkReceiver &window, char *path, const char *address)
{
    window.ShowTabWidget();
    MacDriverHandleClass facade;
    bool answered = false;
    const int64_t askedAtMs = platform::clock().monotonicMs();
    facade.InitBackstageDriver(&answered);
    tagDeviceAttributes identity;
    const bool listed = facade.GetTabletDeviceInfo(&identity, path, address);
    if (!listed && !answered) {
        // A driver busy with a flood of reports may answer late; the device
        // is served once it does. One that answered all without the device
        // has lost it already: its removal follows.
        AskAgainLater(window, path, address, platform::clock().monotonicMs() - askedAtMs);
        return;
    }
    auto asked = findUnserved(window, path, address);
    if (asked != g_unserved.end()) {
        if (listed)
            qWarning("ReceiveUsbMsg: the driver gave the identity of %s after %d unanswered request(s)",
                     address ? address : "no address", asked->attempts);
        g_unserved.erase(asked);
    }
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
    ForgetUnserved(window, path, address);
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
        // lets go of the device's profiles and of what its keys and buttons
        // hold, and what a record in hand still reads stays until that
        // record ends.
        WorkerHold hold;
        ForgetDeviceInWorker(tablet->m_pDevicesXMLData.get());
        LetGoOfDeviceInWorker(slot);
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
    // A driver that comes back lists its devices anew.
    g_unserved.clear();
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
