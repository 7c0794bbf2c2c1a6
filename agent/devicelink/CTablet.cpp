/*
 * Keeps the list of devices behind one connection and their settings in step with incoming
 * reports, and builds the 32-byte command reports that go back. Pairing reports lead through
 * ReceiveWirelessConnection to AddDevice or DelDevice, which change m_DeviceList and
 * m_pDevicesXMLData and announce it by signals; display reports update stored values and post
 * messages. A worker uses the same data, so it is made to forget a record, under a WorkerHold,
 * before that record is given up. Commands leave through Send, and the savers hand the settings to
 * the shared XMLHelp store.
 */
#include "agent/devicelink/CTablet.h"

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/functions/CAction.h"
#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "platform/LogCategories.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;
using devicelink::sleeper;
using devicelink::kRemoteReportPauseUs;

// The row is the colour and the column the level. Column 0 is black in every row, so level 0 shows
// no light whatever the colour.
const LightTable kRingColourTable = {
    {{0, 0, 0}, {85, 64, 85}, {170, 125, 170}, {255, 190, 255}},
    {{0, 0, 0}, {85, 0, 54}, {170, 0, 122}, {255, 0, 160}},
    {{0, 0, 0}, {0, 2, 85}, {0, 12, 170}, {0, 28, 254}},
    {{0, 0, 0}, {0, 50, 71}, {0, 111, 142}, {0, 222, 214}},
    {{0, 0, 0}, {14, 63, 3}, {28, 125, 6}, {43, 188, 10}},
    {{0, 0, 0}, {85, 44, 0}, {170, 100, 0}, {255, 165, 0}},
    {{0, 0, 0}, {85, 20, 0}, {170, 43, 0}, {255, 62, 0}},
    {{0, 0, 0}, {82, 2, 0}, {164, 7, 0}, {247, 19, 0}},
};

// An index out of range falls back instead of failing: a bad colour takes row 0, a bad level takes
// level 2. With the ring table, colour 99 at level 3 gives {255, 190, 255}, and colour 1 at level
// -1 gives {170, 0, 122}.
tagRingColour lightTableColour(const LightTable &table, int colour, int level)
{
    constexpr int kMediumLevel = 2;
    if (colour < 0 || colour >= kRingColours)
        colour = 0;
    if (level < 0 || level >= kRingLevels)
        level = kMediumLevel;
    return table[colour][level];
}

tagRingColour ringColour(int colour, int level)
{
    return lightTableColour(kRingColourTable, colour, level);
}

namespace {

constexpr int kReportSize = 32;
constexpr int kOledTextMaxUnits = 24;   // the remote shows no more
// Eight UTF-16 units. Placed at byte 16, such a chunk fills the report exactly to its end.
constexpr int kOledChunkBytes = 16;
constexpr int kRemoteKeysShown = 8;

// One outgoing report: byte 0 is the report id, the listed bytes follow from byte 1 and the rest
// stay 0. The constructor does not check the list's length, which must be at most 31.
struct Report
{
    uint8_t bytes[kReportSize] = {kReportId};

    Report(std::initializer_list<uint8_t> from1)
    {
        int i = 1;
        for (uint8_t b : from1)
            bytes[i++] = b;
    }
    // Bytes 10 to 15 name the device meant. With a null id they stay 0, and a list long enough to
    // reach byte 10 would be overwritten here.
    void setId(const uint8_t id[6])
    {
        if (id)
            std::memcpy(bytes + 10, id, 6);
    }
};

// The device key of a fixed text field, always terminated.
QByteArray keyText(const char *field, size_t size)
{
    // strnlen stops at the field's end, so a field filled to its last byte without a terminator is
    // still read within bounds.
    return QByteArray(field, int(strnlen(field, size)));
}

inline uint8_t at(const quint8 *report, int length, int i)
{
    return i < length ? report[i] : 0;
}

// Takes any type from 0x10 to 0x1F, more than the codes AddDevice accepts.
inline bool isPenTablet(uint8_t type)
{
    return (type & 0xF0) == 0x10;
}

} // namespace

CTablet::CTablet() : m_pDevicesXMLData(std::make_unique<tagDevicesXMLData>())
{
    // The static initialiser runs once per process, however many tablets are made. Qt needs these
    // names registered before a queued signal can carry the types.
    static const bool registered = [] {
        qRegisterMetaType<CTablet *>("CTablet*");
        qRegisterMetaType<tagMultiDriverData>("MULTIDRDATA");
        qRegisterMetaType<tagRemote_XMLData *>("REMOTEXMLDATA*");
        return true;
    }();
    Q_UNUSED(registered);
    m_pAction = new CAction;
    m_pAction->setParent(this);
    // A direct connection passes the message on at once, in the thread that emitted it.
    connect(m_pAction, &CAction::PostActionMsg, this, &CTablet::PostActionMsg, Qt::DirectConnection);
}

CTablet::~CTablet()
{
    // ReleseXMLData takes a hold of its own while this one is in force, so holds must nest. This
    // one also covers the slots and the device list.
    devicelink::WorkerHold hold;
    // Whoever deletes it (its removal, its owner's end, a test), no slot
    // goes on naming it for the worker or the pages to read.
    for (CTablet *&slot : CGlobalData::TabletArray)
        if (slot == this)
            slot = nullptr;
    DelTablet();
    qDeleteAll(m_DeviceList);
    m_DeviceList.clear();
}

void CTablet::DelTablet()
{
    ReleseXMLData();
}

// The worker forgets the record first and only then is the data given up; the other order could
// leave it using freed settings. m_pDevicesXMLData itself stays, now without its parts.
void CTablet::ReleseXMLData()
{
    if (!m_pDevicesXMLData)
        return;
    devicelink::WorkerHold hold;
    devicelink::ForgetDeviceInWorker(m_pDevicesXMLData.get());
    devicelink::FreeAfterRecord(std::move(m_pDevicesXMLData->pTabletData));
    m_pDevicesXMLData->RemoteDataList.clear();
}

// Null while no device is listed, even if tablet data exists. The pointer is borrowed and ends
// with the next ReleseXMLData or RemoveXMLdata.
tagTablet_XMLData *CTablet::GetTabletXMLData()
{
    if (m_DeviceList.isEmpty() || !m_pDevicesXMLData)
        return nullptr;
    return m_pDevicesXMLData->pTabletData.get();
}

// Copies the entry out, so the caller's copy outlives a later removal from the list. When nothing
// matches, out is left alone.
bool CTablet::FindDevice(tagDeviceInfo &out, const char *key)
{
    if (!key)
        return false;
    for (const tagDeviceInfo *d : m_DeviceList) {
        if (std::strncmp(d->MacAddr, key, sizeof d->MacAddr) == 0) {
            out = *d;
            return true;
        }
    }
    return false;
}

bool CTablet::AddTabletPart(const tagDeviceInfo &summary, const char *configName)
{
    // There is room for one tablet part only. A second device of such a type is refused here,
    // though AddDevice has already put it in the list.
    if (m_pDevicesXMLData->pTabletData)
        return false;
    m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    const bool loaded = LoadXML(summary);
    if (configName)
        putText(m_DeviceAttributes.ConfigName, sizeof m_DeviceAttributes.ConfigName, configName);
    // Announced even when the settings could not be loaded; only the return value tells.
    emit PenTabletDeviceConnect(m_nIndex, summary.DevType);
    return loaded;
}

bool CTablet::AddDevice(tagDeviceInfo summary)
{
    // A remote's load replaces a record of the same key.
    devicelink::WorkerHold hold;
    devicelink::ForgetDeviceInWorker(m_pDevicesXMLData.get(), false);
    // Listed before its type is looked at, so the entry stays even when this returns false. The
    // list owns the copy until DelDevice, ReflashDongleDevice or the destructor frees it.
    m_DeviceList.append(new tagDeviceInfo(summary));
    switch (summary.DevType) {
    case 0x10: case 0x12: case 0x13: case 0x15:
        return AddTabletPart(summary, nullptr);
    case 0x11: case 0x14:
        if (m_pDevicesXMLData->pTabletData)
            return false;
        m_DeviceAttributes.MaxX = 35600;
        m_DeviceAttributes.MaxY = 20200;
        // The size is the range over the resolution, times 100: an LDPI of 5080 gives 700 by 397,
        // fractions dropped. It must be set before AddTabletPart, since LoadXML takes missing work
        // areas from it. The test also keeps a zero LDPI out of the division.
        if (m_DeviceAttributes.LDPI > 0) {
            m_DeviceAttributes.Width = int16_t(3560000 / m_DeviceAttributes.LDPI);
            m_DeviceAttributes.Height = int16_t(2020000 / m_DeviceAttributes.LDPI);
        } else {
            qWarning("AddDevice: no resolution for %s; its size is left as reported", m_DeviceAttributes.mac);
        }
        return AddTabletPart(summary, "PenTabletBrisk");
    case 0x20: case 0x21: {
        const bool loaded = LoadXML(summary);
        // The signal carries a bare pointer; RemoteDataList keeps the ownership.
        if (!m_pDevicesXMLData->RemoteDataList.isEmpty())
            emit RemoteDeviceConnect(m_nIndex, summary.DevType, m_pDevicesXMLData->RemoteDataList.last().get());
        return loaded;
    }
    case 0x30:
        return AddTabletPart(summary, "DisplayTabletZiruz");
    case 0x32:
        return AddTabletPart(summary, "DisplayTabletQZ");
    default:
        return false;
    }
}

// False when there is no store or the store cannot load. Remotes are finished after the load; for
// tablets and pen displays the mapping is then completed, filling areas that were never set from
// the tablet's size and the screen's rectangle.
bool CTablet::LoadXML(tagDeviceInfo summary)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store || !store->LoadConfig(m_pDevicesXMLData.get(), summary))
        return false;
    const uint8_t type = summary.DevType;
    const bool display = isPenDisplayClass(type);
    if (!isPenTablet(type) && !display)
        return true;
    LoadLastScreemMapping(QString::fromLatin1(keyText(summary.MacAddr, sizeof summary.MacAddr)));
    tagTablet_XMLData *tablet = m_pDevicesXMLData->pTabletData.get();
    if (!tablet)
        return true;
    const float width = m_DeviceAttributes.Width, height = m_DeviceAttributes.Height;
    changeMapping(*tablet, [&](tagTabletConfig &c, bool &) {
        if (c.TW == 0 && c.TH == 0) {
            c.TW = width;
            c.TH = height;
        }
        // Reset only when the stored area exceeds the tablet in both directions; one that is too
        // large in just one is kept.
        if (c.Orientation == 0 && c.TW > width && c.TH > height) {
            c.TX = 0;
            c.TY = 0;
            c.TW = width;
            c.TH = height;
        }
        if (c.SW == 0 && c.SH == 0) {
            // An unknown screen number uses entry 0 for the rectangle, while ScreenId itself is
            // not changed.
            const int entry = c.ScreenId >= 0 && c.ScreenId < kDisplayEntries ? c.ScreenId : 0;
            const QRect &r = CGlobalData::ScreenArray[entry];
            c.SX = int16_t(r.left());
            c.SY = int16_t(r.top());
            // QRect's right() is left + width - 1, so a screen 1920 wide starting at 0 has right()
            // 1919 and needs the 1 added back.
            c.SW = int16_t(r.right() - r.left() + 1);
            c.SH = int16_t(r.bottom() - r.top() + 1);
        }
        // A pen display's work-area preset out of range reads as preset 1.
        if (c.PannelId >= 6 && display)
            c.PannelId = 1;
    });
    if (display) {
        BindScreenIDWithScreenDevice(0);
        CaculateTeskWorkYellowArea();
    }
    return true;
}

// Removes the first listed device with this key. If none matches, nothing changes and no signal is
// sent, so a repeated disconnect does no harm.
void CTablet::DelDevice(tagDeviceInfo summary)
{
    // Told before the hold: a window that closes may still talk to the driver.
    tagDeviceInfo listed;
    if (isPenTablet(summary.DevType) && m_pDevicesXMLData && m_pDevicesXMLData->pTabletData &&
        FindDevice(listed, summary.MacAddr))
        Leave();
    devicelink::WorkerHold hold;
    for (int i = 0; i < m_DeviceList.size(); ++i) {
        tagDeviceInfo *d = m_DeviceList[i];
        if (std::strncmp(d->MacAddr, summary.MacAddr, sizeof d->MacAddr) != 0)
            continue;
        // The entry is deleted a few lines down, so the type and key the signal needs are copied
        // first. The signal comes last, when its receivers already find the device gone.
        const int type = d->DevType;
        const QString key = QString::fromLatin1(keyText(d->MacAddr, sizeof d->MacAddr));
        // What its keys and buttons hold goes up: their releases will not come.
        devicelink::LetGoOfDeviceInWorker(m_nIndex.load(), d->MacAddr);
        delete m_DeviceList.takeAt(i);
        RemoveXMLdata(summary);
        emit DeviceDisconnect(m_nIndex, type, key);
        return;
    }
}

// Goes further than DelDevice, which leaves a remote's settings in place for its return: here its
// record in memory and its stored configuration go as well.
void CTablet::ForgetPairedDevice(const tagDeviceInfo &old)
{
    qCDebug(lcAgent, "mac: %s leaves its slot of the receiver", old.MacAddr);
    DelDevice(old);
    if (!isRemoteClass(old.DevType) || !m_pDevicesXMLData)
        return;
    const QString key = QString::fromLatin1(keyText(old.MacAddr, sizeof old.MacAddr));
    devicelink::ForgetDeviceInWorker(m_pDevicesXMLData.get(), false);
    QList<RemoteDataPtr> &remotes = m_pDevicesXMLData->RemoteDataList;
    // Runs backwards because removeAt shifts the later entries down; going forwards would skip the
    // one after each removal.
    for (int i = remotes.size() - 1; i >= 0; --i)
        if (remotes[i] && std::strncmp(remotes[i]->MacAddr, old.MacAddr, sizeof old.MacAddr) == 0)
            remotes.removeAt(i);
    if (XMLHelp *store = CGlobalData::g_pxmlHelp)
        store->RemoveRemoteConfig(key);
}

// Drops the tablet part for types 0x10 to 0x1F only. A remote's record stays in RemoteDataList.
void CTablet::RemoveXMLdata(tagDeviceInfo summary)
{
    if (isPenTablet(summary.DevType) && m_pDevicesXMLData) {
        devicelink::ForgetDeviceInWorker(m_pDevicesXMLData.get());
        devicelink::FreeAfterRecord(std::move(m_pDevicesXMLData->pTabletData));
    }
}

// Gives the group to remotes that have none yet (defaultgroup 0) and saves them. Without a store
// the choice still holds in memory. The result is true only for group 2 with at least one remote
// changed, so false after group 1 does not mean that nothing was done.
bool CTablet::ChangeRemoteDefaultGroupForQZ(int group)
{
    const int type = m_DeviceAttributes.TabletType;
    if ((group != 1 && group != 2) || (type != 0x20 && type != 0x21 && type != 0x80) || !m_pDevicesXMLData)
        return false;
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    bool taken = false;
    for (const RemoteDataPtr &remote : m_pDevicesXMLData->RemoteDataList) {
        if (!remote || remote->defaultgroup != 0)
            continue;
        remote->defaultgroup = uint16_t(group);
        taken = true;
        if (!store)
            continue;
        if (group == 1)
            store->SaveRemoteConfig(remote.get(), &remote->CommonAppConfig);
        else
            store->SaveRemoteCommonConfigToQZ(remote.get());
    }
    return group == 2 && taken;
}

// ---- device commands ----

void CTablet::Send(Channel channel, const uint8_t report[32], int productId, const char *key)
{
    MacDriverHandleClass facade;
    switch (channel) {
    case Channel::PenTabletColor: facade.sendPenTabletColor(report, productId, key); break;
    case Channel::RemoteTabletColor: facade.sendRemoteTabletColor(report, productId, key); break;
    case Channel::OtherHandler: facade.sendOtherHandler(report, productId, key); break;
    case Channel::UsbPair: facade.sendUSBPairDevice(report, productId, key); break;
    case Channel::ScanDongle: facade.sendScanDongleDevice(report, productId, key); break;
    }
}

QByteArray CTablet::OwnKey() const
{
    return keyText(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac);
}

// Keeps the low 16 bits of vend_pid; the cast to unsigned stops a high product id from turning
// negative.
int CTablet::OwnProductId() const
{
    return uint16_t(m_DeviceAttributes.vend_pid);
}

// Red, green and blue land in bytes 6 to 8, each cut to its low eight bits. Without a target the
// id bytes stay 0.
void CTablet::SetColor(int r, int g, int b, tagDeviceInfo *target)
{
    Report report{0xB4, 0x01, 0x01, 0x00, 0x00, uint8_t(r), uint8_t(g), uint8_t(b)};
    if (target)
        report.setId(target->mac);
    Send(Channel::PenTabletColor, report.bytes, OwnProductId(), OwnKey().constData());
}

// Builds the same bytes as the other overload but sends them on the remote channel. A null last
// argument could mean either overload, so it needs a cast.
void CTablet::SetColor(int r, int g, int b, const uint8_t id[6])
{
    Report report{0xB4, 0x01, 0x01, 0x00, 0x00, uint8_t(r), uint8_t(g), uint8_t(b)};
    report.setId(id);
    Send(Channel::RemoteTabletColor, report.bytes, OwnProductId(), OwnKey().constData());
}

void CTablet::SetOledBrightness(short level, const uint8_t id[6])
{
    // Byte 3 tells setting from asking: 1 here, with the level in byte 4, and 0 in
    // GetOledBrightness.
    Report report{0xB1, 0x0A, 0x01, uint8_t(level), 0x00};
    report.setId(id);
    Send(Channel::OtherHandler, report.bytes, OwnProductId(), OwnKey().constData());
}

// Only asks. The value arrives later as an input report, which CParseTabletData marks as reply
// kind 16.
void CTablet::GetOledBrightness(const uint8_t id[6])
{
    Report report{0xB1, 0x0A, 0x00};
    report.setId(id);
    Send(Channel::OtherHandler, report.bytes, OwnProductId(), OwnKey().constData());
}

void CTablet::GetBatteryValue(const uint8_t id[6])
{
    Report report{0xB4, 0x10};
    report.setId(id);
    Send(Channel::OtherHandler, report.bytes, OwnProductId(), OwnKey().constData());
}

// The answer comes back separately, as reply kind 1 in CParseTabletData.
void CTablet::GetSleepTime(const uint8_t id[6])
{
    Report report{0xB4, 0x08};
    report.setId(id);
    Send(Channel::OtherHandler, report.bytes, OwnProductId(), OwnKey().constData());
}

void CTablet::SetSleepTime(short time, const uint8_t id[6])
{
    // Byte 3 set to 1 makes this a write, where GetSleepTime leaves it 0. Only the low eight bits
    // of time are sent.
    Report report{0xB4, 0x08, 0x01, uint8_t(time)};
    report.setId(id);
    Send(Channel::OtherHandler, report.bytes, OwnProductId(), OwnKey().constData());
}

// Sends the text as UTF-16 in chunks of 16 bytes, at most three for 24 units. Ten units are 20
// bytes and so two reports: 16 bytes with byte 6 at 1, then 4 bytes with byte 6 at 0, the number
// still to come.
void CTablet::SetRemoteOledText(short kind, short index, int c, QString text, const uint8_t id[6])
{
    text = CGlobalData::CustomNameText(text);
    int units = std::min<int>(text.size(), kOledTextMaxUnits);
    // The cut falls between characters, never inside a surrogate pair.
    if (units < text.size() && units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    uint8_t bytes[2 * kOledTextMaxUnits] = {};
    // Written byte by byte as little endian, so the text does not depend on the host's order.
    for (int i = 0; i < units; ++i)
        putLE<uint16_t>(bytes + 2 * i, text.at(i).unicode());
    const int total = 2 * units;
    const int reports = (total + kOledChunkBytes - 1) / kOledChunkBytes;
    int sent = 0;
    int n = 0;
    // The test stands at the end so that an empty text still sends one report, with chunk length
    // 0.
    do {
        const int chunk = std::min(total - sent, kOledChunkBytes);
        Report report{0xB1, uint8_t(kind), uint8_t(index), uint8_t(c), uint8_t(chunk), uint8_t(reports - 1 - n)};
        report.setId(id);
        std::memcpy(report.bytes + 16, bytes + sent, size_t(chunk));
        Send(Channel::OtherHandler, report.bytes, m_nPid, OwnKey().constData());
        sent += chunk;
        ++n;
    } while (sent < total);
}

void CTablet::SetRemoteDirection(uint8_t direction, const uint8_t id[6])
{
    Report report{0xB1, direction};
    report.setId(id);
    Send(Channel::RemoteTabletColor, report.bytes, m_nPid, OwnKey().constData());
}

void CTablet::SetRemoteLRSpeed(uint8_t speed, const uint8_t id[6])
{
    Report report{0xB4, 0x04, 0x01, 0x01, speed};
    report.setId(id);
    Send(Channel::RemoteTabletColor, report.bytes, m_nPid, OwnKey().constData());
}

// Sets no device id, so bytes 10 to 15 stay 0, unlike in the other remote commands.
void CTablet::SetColorCommand(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f)
{
    Report report{0xB5, a, b, c, d, e, f};
    Send(Channel::RemoteTabletColor, report.bytes, m_nPid, OwnKey().constData());
}

// Refuses a device that is not connected. The product id goes high byte first, so 0x0912 is sent
// as 09 12, against the little-endian order of the label text.
bool CTablet::USBPairDevice(tagDeviceInfo named, uint8_t slot)
{
    if (!named.bConnect)
        return false;
    const uint16_t pid = uint16_t(named.nPid);
    Report report{0xB4, 0x20, slot, 0x28, 0xBD, uint8_t(pid >> 8), uint8_t(pid)};
    // The address sits at byte 8 in this command, not at byte 10 where setId would put it.
    std::memcpy(report.bytes + 8, named.mac, 6);
    report.bytes[14] = named.DevType;
    Send(Channel::UsbPair, report.bytes, m_nPid, OwnKey().constData());
    return true;
}

bool CTablet::ClearUSBPairDevice(tagDeviceInfo target, uint8_t slot)
{
    bool sent = false;
    if (target.bConnect) {
        Report report{0xB4, 0x40, slot};
        // Addressed by the target's own product id and key, whereas USBPairDevice uses this
        // object's.
        Send(Channel::UsbPair, report.bytes, target.nPid, keyText(target.MacAddr, sizeof target.MacAddr).constData());
        sent = true;
    }
    // Slot 0 stands for both: the two pairing entries are reset even when nothing was sent. Any
    // other slot leaves them as they are.
    if (slot == 0) {
        m_DeviceAttributes.tagDonglePairInfo[0] = tagDeviceInfo();
        m_DeviceAttributes.tagDonglePairInfo[1] = tagDeviceInfo();
    }
    return sent;
}

// Forgets every listed device and then asks for a new scan. The list has to be empty by then,
// because ReceiveWirelessConnection ignores a connection from a device it still finds listed.
void CTablet::ReflashDongleDevice()
{
    if (!isDongleClass(DeviceTypeCode()))
        return;
    if (!m_DeviceList.isEmpty() && m_pDevicesXMLData && m_pDevicesXMLData->pTabletData)
        Leave();
    {
        devicelink::WorkerHold hold;
        if (!m_DeviceList.isEmpty() && m_pDevicesXMLData) {
            devicelink::ForgetDeviceInWorker(m_pDevicesXMLData.get());
            devicelink::FreeAfterRecord(std::move(m_pDevicesXMLData->pTabletData));
        }
        if (!m_DeviceList.isEmpty())
            devicelink::LetGoOfDeviceInWorker(m_nIndex.load());
        // The signals read the entries, so they go out before qDeleteAll frees them.
        for (const tagDeviceInfo *d : m_DeviceList)
            emit DeviceDisconnect(m_nIndex, d->DevType, QString::fromLatin1(keyText(d->MacAddr, sizeof d->MacAddr)));
        qDeleteAll(m_DeviceList);
        m_DeviceList.clear();
    }
    // Sent after the hold, so the worker does not wait for the driver's answer.
    Report report{0xB8, 0x01};
    Send(Channel::ScanDongle, report.bytes, OwnProductId(), OwnKey().constData());
}

QString CTablet::ParseRemoteItemLabel(tagKeyNode key)
{
    return assignment::remoteItemLabel(key);
}

// Sends the ring colour and then the eight key labels of the current set, with pauses between
// them. With pauseBeforeLabel two pauses separate the colour and the first label and none follows
// the last; without it each label is followed by one. The reports of a single long label are not
// spaced.
void CTablet::SendRingAndLabels(tagRemoteAppConfigNode *profile, const uint8_t id[6], bool pauseBeforeLabel)
{
    const int mode = remotestate::DialMode(*profile);
    // Dial modes count from 1 and the array from 0, so DialMode must not return 0.
    const tagRingNode &ring = profile->Rings[mode - 1];
    const tagRingColour colour = ringColour(ring.color, ring.colorbright);
    SetColor(colour.r, colour.g, colour.b, id);
    sleeper().sleepUs(kRemoteReportPauseUs);
    const int set = remotestate::KeySet(*profile);
    for (int k = 0; k < kRemoteKeysShown; ++k) {
        const QString label = ParseRemoteItemLabel(profile->Sets[set].Keys[k]);
        if (pauseBeforeLabel)
            sleeper().sleepUs(kRemoteReportPauseUs);
        SetRemoteOledText(0, short(k + 1), 0, label, id);
        if (!pauseBeforeLabel)
            sleeper().sleepUs(kRemoteReportPauseUs);
    }
}

void CTablet::InitRemoteOLEDAndLed(tagRemote_XMLData *remote)
{
    if (!remote)
        return;
    tagRemoteAppConfigNode *profile = &remote->CommonAppConfig;
    // Points into the remote's record and owns nothing, so it is good only as long as that record
    // lives.
    m_pRemoteAppConfig = profile;
    // The command counts directions from 1: a rotation of 0 is sent as 1.
    SetRemoteDirection(uint8_t((remote->rotation & 0xFF) + 1), remote->mac);
    const int current = remotestate::KeySet(*profile);
    if (!profile->Sets[current].enable) {
        bool found = false;
        // Searches upwards from the set after the current one and wraps round, so the nearest
        // enabled set wins. If none is enabled, the current set stays and its labels are shown all
        // the same.
        for (int step = 1; step < kRemoteSetCount && !found; ++step) {
            const int next = (current + step) % kRemoteSetCount;
            if (profile->Sets[next].enable) {
                remotestate::SetKeySet(*profile, next);
                found = true;
            }
        }
        if (!found && current == 0)
            qCDebug(lcAgent, "InitRemoteOLEDAndLed No find CurID");
    }
    SendRingAndLabels(profile, remote->mac, false);
}

// Refreshes only colour and labels; unlike InitRemoteOLEDAndLed it neither sends the direction nor
// moves off a disabled set.
void CTablet::UpdateRemoteOLED(tagRemoteAppConfigNode *profile, const uint8_t id[6])
{
    if (!profile)
        return;
    qCDebug(lcAgent, "pRemoteAppConf->curID %d Ring Index %d", remotestate::load(profile->CurSet),
           remotestate::load(profile->wid));
    SendRingAndLabels(profile, id, true);
}

// ---- section savers ----

bool CTablet::SaveXML()
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    return store && store->SaveConfig(m_pDevicesXMLData.get(), DeviceTypeCode());
}

bool CTablet::SaveTabletConfig()
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    return store && store->SaveTabletConfig(m_pDevicesXMLData.get(), DeviceTypeCode());
}

// Shared path of the section savers: the member pointer names the store's method. While
// m_bResetFlag is set nothing is written and the result is false.
bool CTablet::SaveSection(bool (XMLHelp::*save)(tagDevicesXMLData *, unsigned char))
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store || m_bResetFlag)
        return false;
    return (store->*save)(m_pDevicesXMLData.get(), DeviceTypeCode());
}

bool CTablet::SavePenTabletConfig()
{
    return SaveSection(&XMLHelp::SavePenTabletConfig);
}

bool CTablet::SaveLargePenConfig()
{
    return SaveSection(&XMLHelp::SaveLargePenConfig);
}

bool CTablet::SaveThinPenConfig()
{
    return SaveSection(&XMLHelp::SaveThinPenConfig);
}

// Repeats the tests of SaveSection because the store's method takes no device type and so does not
// fit its member pointer.
bool CTablet::SaveRadialMenuConfig()
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store || m_bResetFlag)
        return false;
    return store->SaveRadialMenuConfig(m_pDevicesXMLData.get());
}

bool CTablet::SavePreferencesConfig()
{
    // SaveSection tests this too, but without the early return the screen mapping below would be
    // saved during a reset. The mapping is saved even when the section was not, and the result
    // speaks only for the section.
    if (m_bResetFlag)
        return false;
    const bool saved = SaveSection(&XMLHelp::SavePreferenceConfig);
    SaveLastScreenMapping();
    return saved;
}

bool CTablet::SaveRemoteConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    if (!store)
        return false;
    // A null profile chooses the overload that takes the remote alone.
    return profile ? store->SaveRemoteConfig(remote, profile) : store->SaveRemoteConfig(remote);
}

bool CTablet::AddRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    return store && profile && store->AddRemoteAPPConfig(remote, profile);
}

bool CTablet::RemoveRemoteAPPConfig(tagRemote_XMLData *remote, tagRemoteAppConfigNode *profile)
{
    XMLHelp *store = CGlobalData::g_pxmlHelp;
    return store && profile && store->RemoveRemoteAPPConfig(remote, profile);
}

// ---- status reports ----

void CTablet::ReceivActionMsg(int slot, int message, int value)
{
    emit PostActionMsg(slot, message, value);
}

// Byte 1 decides: 0xB5 is a display status, 0xF8 a pairing report, and others are dropped. Two
// bytes are needed to read it.
void CTablet::ReceiveTabletPackets(quint8 *report, int length)
{
    if (!report || length < 2)
        return;
    if (report[1] == 0xB5)
        ReceiveDisplayStatus(report, length);
    else if (report[1] == 0xF8) {
        // Pairing speaks of a receiver's slots: from any other device it
        // would list remotes that are not there.
        if (!isDongleClass(uint8_t(m_DeviceAttributes.TabletType))) {
            // Static, so the warning appears once per process and not once per device.
            static bool told = false;
            if (!told)
                qWarning("pairing report from %s, which is no receiver: such reports are ignored",
                         m_DeviceAttributes.mac);
            told = true;
            return;
        }
        // It changes the pairing record of the identity the worker copies.
        devicelink::WorkerHold hold;
        ReceiveWirelessConnection(report, length);
    }
}

void CTablet::ToggleScreenActive()
{
    // The action must know its slot before it toggles, since it acts on the tablet that
    // m_nTabletId names.
    m_pAction->m_nTabletId = m_nIndex;
    m_pAction->ChangeScreenActiveToggle(true, false);
}

// Byte 3 is the category, byte 4 the item, byte 5 a flag or block length, and the value starts at
// byte 6. Bytes past the end read as 0. Values are stored before their message is posted, so a
// direct receiver sees the new ones.
void CTablet::ReceiveDisplayStatus(const quint8 *report, int length)
{
    const uint8_t category = at(report, length, 3);
    const uint8_t sub = at(report, length, 4);
    const uint8_t flag = at(report, length, 5);
    const uint8_t v = at(report, length, 6);
    const int slot = m_nIndex;
    switch (category) {
    case 1:
        m_nColorSub = sub;
        if (sub == 1) {
            m_nColorPreset = v;
            emit PostActionMsg(slot, 111, v);
        } else if (sub == 2 || sub == 3) {
            if (sub == 2)
                m_nColorValue = v;
            else if (flag == 1 && v >= 1 && v <= 3)
                m_nColorChannel[v - 1] = at(report, length, 7);
            m_nColorPreset = 10;
            emit PostActionMsg(slot, 111, 10);
        }
        break;
    case 2:
        if (sub == 0xF0 && flag == 0)
            ToggleScreenActive();
        else if (sub == 0)
            m_nGamma = v;
        break;
    case 3:
        m_nBright = v;
        emit PostActionMsg(slot, 113, v);
        break;
    case 4:
        m_nContrast = v;
        emit PostActionMsg(slot, 114, v);
        break;
    case 5:
        if (sub == 9) {
            m_nStatus5_9 = v;
            emit PostActionMsg(slot, 590, v);
        } else if (sub == 2) {
            m_nWakeWithPen = v;
            emit PostActionMsg(slot, 520, v);
        } else if (sub == 1) {
            m_nStatus5_1 = v;
        }
        break;
    case 6:
        m_nStatus6 = v;
        break;
    case 16: {
        // Blocks run from byte 6 to the end of the report and no further.
        const int available = std::max(0, std::min(length, kReportSize) - 6);
        // The length the report claims is not taken on its word: a flag of 30 in a 20-byte report
        // gives 14, what is really there. 26 is the most a 32-byte report can hold after byte 6.
        const int count = std::min<int>({flag, 26, available});
        switch (sub) {
        case 1: {
            static const char digits[] = "0123456789abcdef";
            std::memset(m_szColorCmdReply, 0, sizeof m_szColorCmdReply);
            // The second condition keeps the last byte free, so the text stays terminated by the
            // memset above.
            for (int i = 0; i < count && 2 * i + 2 < int(sizeof m_szColorCmdReply); ++i) {
                m_szColorCmdReply[2 * i] = digits[report[6 + i] >> 4];
                m_szColorCmdReply[2 * i + 1] = digits[report[6 + i] & 0x0F];
            }
            qCDebug(lcAgent, "SetColorCommand pass");
            break;
        }
        case 2:
            // Both numbers come high byte first: 07 80 04 38 reads as "1920*1080".
            std::snprintf(m_szResolution, sizeof m_szResolution, "%d*%d",
                          at(report, length, 6) << 8 | at(report, length, 7),
                          at(report, length, 8) << 8 | at(report, length, 9));
            break;
        case 3:
        case 4: {
            uint8_t *block = sub == 3 ? m_InfoBlock3 : m_InfoBlock4;
            // The size of m_InfoBlock3 serves for both blocks, so the two must stay equally large
            // and hold at least 26 bytes. Clearing first removes the tail of a longer earlier
            // block.
            std::memset(block, 0, sizeof m_InfoBlock3);
            if (count > 0)
                std::memcpy(block, report + 6, size_t(count));
            break;
        }
        case 5: {
            char minutes[16];
            // Hours take two bytes, high one first, and minutes one: 00 0C 05 gives "12h 5m".
            std::snprintf(m_szTimeText, sizeof m_szTimeText, "%dh ",
                          at(report, length, 6) << 8 | at(report, length, 7));
            std::snprintf(minutes, sizeof minutes, "%dm", at(report, length, 8));
            std::strncat(m_szTimeText, minutes, sizeof m_szTimeText - std::strlen(m_szTimeText) - 1);
            break;
        }
        case 6:
            m_nInfo6 = v;
            break;
        case 7:
            // Stored signed but posted unsigned: 0xFF is kept as -1 and sent as 255.
            m_cInfo7 = int8_t(v);
            emit PostActionMsg(slot, 591, v);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

// Records what the receiver says of one slot and then adds or removes the device. Byte 2 holds the
// flags, with 0x02 for connected, byte 3 the slot, byte 4 the type and bytes 10 to 15 the address.
// Flags of 0 or a slot other than 1 or 2 change nothing.
void CTablet::ReceiveWirelessConnection(const quint8 *report, int length)
{
    const uint8_t flags = at(report, length, 2);
    const uint8_t slot = at(report, length, 3);
    if (flags == 0 || (slot != 1 && slot != 2))
        return;
    const uint8_t type = at(report, length, 4);
    tagDeviceInfo &pair = m_DeviceAttributes.tagDonglePairInfo[slot - 1];
    // Taken before the entry is overwritten, as the only way to tell later that another device
    // held the slot.
    const tagDeviceInfo before = pair;
    pair.bPair = true;
    pair.bConnect = (flags & 0x02) != 0;
    pair.DevType = type;
    for (int i = 0; i < 6; ++i)
        pair.mac[i] = at(report, length, 10 + i);
    putText(pair.MacAddr, sizeof pair.MacAddr, deviceKeyFromAddress(pair.mac).c_str());
    qCDebug(lcAgent, "mac: %s bConnect %s", pair.MacAddr, pair.bConnect ? "true" : "false");
    if ((type & 0xFE) == 0x20) {
        pair.KeyNum = 8;
        pair.RingNum = 1;
    } else if ((type & 0xF0) == 0x10) {
        pair.KeyNum = 3;
        pair.RingNum = 0;
    }
    const tagDeviceInfo copy = pair;
    // A different key in a slot already paired means the old device was replaced, so it is
    // forgotten before the new one is handled. The same device reporting again keeps its settings.
    if (before.bPair && std::strncmp(before.MacAddr, copy.MacAddr, sizeof copy.MacAddr) != 0)
        ForgetPairedDevice(before);
    if (!copy.bConnect) {
        // The device leaves the list, but its pairing entry stays, with bPair true and bConnect
        // false.
        DelDevice(copy);
        return;
    }
    // A connection repeated without a disconnect between (the dongle says it
    // again after a channel switch) is the device already listed: a second
    // entry would leave it connected after its one disconnect.
    tagDeviceInfo listed;
    if (FindDevice(listed, copy.MacAddr)) {
        qCDebug(lcAgent, "mac: %s is connected already", copy.MacAddr);
        return;
    }
    AddDevice(copy);
}

} // namespace quill
