/*
 * Runs one opened HID tablet interface for the guide. InitTablet opens it, fills m_Attributes,
 * starts the reading thread, and then either probes for wireless devices or adds the attached one.
 * Wireless and light reports go from DeviceThread::run straight into ReceiveTabletPackets on the
 * reading thread, which updates the device list and settings records under XMLMutex and then wakes
 * a waiting InitTablet. DelTablet undoes this in a fixed order: thread, handle, records.
 */
#include "guide/CTablet.h"

#include "guide/GlobalData.h"
#include "guide/XMLHelp.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"

#include <QDebug>
#include <QMessageBox>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>

namespace quill::guide {

namespace {

constexpr uint8_t kReportId = 2;

void showOpenFailureBox()
{
    QMessageBox box(QMessageBox::Warning, CGlobalData::Text(QStringLiteral("Common.warning"), QStringLiteral("warning")),
                    CGlobalData::Text(QStringLiteral("Common.tips1"),
                                      QStringLiteral("Your account has no access to the device. Give your account "
                                                     "access to the device, then plug it in again.")),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

OpenFailureNotice g_openFailureNotice = showOpenFailureBox;

// Makes the text key by which list entries and remote records are matched: "M", twelve lower-case
// hex digits and the terminator fill the 14 bytes exactly. Address 01 02 0a ff 00 10 gives
// "M01020aff0010".
void deviceKey(const uint8_t *address, char (&key)[14])
{
    std::snprintf(key, sizeof key, "M%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
}

// The zero fill matters: ApplyTabletDefaults takes a zero size as not set. It also means the
// record must hold plain data only, as memset would overwrite a member that has a constructor.
tagTablet_XMLData *newTabletRecord()
{
    auto *t = new tagTablet_XMLData;
    std::memset(t, 0, sizeof *t);
    return t;
}

} // namespace

void setOpenFailureNotice(OpenFailureNotice notice)
{
    g_openFailureNotice = notice ? notice : showOpenFailureBox;
}

// ---------------------------------------------------------------- DeviceThread

DeviceThread::DeviceThread(hid_device *handle, int productId, int deviceIndex)
    : m_pHidDevice(handle), m_nProductId(productId), m_nDeviceIndex(deviceIndex)
{
}

// The stop request is seen only between reads, so the thread ends only once hid_read has returned.
// Asking for n >= 2 makes sure buffer[1] came from the device and not from the zero fill.
void DeviceThread::run()
{
    quint8 buffer[32];
    while (!isInterruptionRequested()) {
        std::memset(buffer, 0, sizeof buffer);
        const int n = hid_read(m_pHidDevice, buffer, sizeof buffer);
        if (n >= 2 && (buffer[1] == 0xF8 || buffer[1] == 0xB4))
            emit MySentTabletPackets(buffer, n);
        else if (n < 0)
            QThread::msleep(1); // gone or closing: nothing comes until the stop
    }
    qCDebug(lcGuide) << "DeviceThread Thread exit" << m_nProductId << m_nDeviceIndex;
}

// ---------------------------------------------------------------- CTablet

CTablet::CTablet() : m_pDevicesXMLData(new tagDevicesXMLData)
{
    std::memset(&m_Attributes, 0, sizeof m_Attributes);
    const QString folder = platform::settingsFolder();
    m_pXMLHelp = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"));
    qCDebug(lcGuide) << "homePath:" << folder;
}

// The thread has to be joined first, because until then it may still add to or delete from
// m_DeviceList and the records.
CTablet::~CTablet()
{
    DelTablet();
    qDeleteAll(m_DeviceList);
    m_DeviceList.clear();
    delete m_pDevicesXMLData;
}

void CTablet::StartReport(uint8_t argument, uint8_t (&report)[10])
{
    std::memset(report, 0, sizeof report);
    report[0] = kReportId;
    report[1] = 0xB0;
    report[2] = argument;
}

void CTablet::StartReportBehindReceiver(const uint8_t (&address)[6], uint8_t (&report)[32])
{
    std::memset(report, 0, sizeof report);
    report[0] = kReportId;
    report[1] = 0xB0;
    report[2] = 0x04;
    // Bytes 10 to 15, the same place where a wireless connect report carries the address.
    std::memcpy(report + 10, address, 6);
}

// Scales the maxima to hundredths of the LDPI unit, rounding down: 35600 * 100 / 5080 gives 700.
// LDPI is read as unsigned so that values above 32767 don't turn negative, and 0 becomes 5080 to
// avoid dividing by zero. A 24-bit maximum times 100 still fits in 32 unsigned bits.
void CTablet::ComputeSize()
{
    const uint32_t dpi = uint16_t(m_Attributes.LDPI) ? uint16_t(m_Attributes.LDPI) : 5080u;
    m_Attributes.Width = int16_t(m_Attributes.MaxX * 100u / dpi);
    m_Attributes.Height = int16_t(m_Attributes.MaxY * 100u / dpi);
}

bool CTablet::InitTablet(const char *path, const tagOketDevice &row)
{
    qDeleteAll(m_DeviceList);
    m_DeviceList.clear();

    m_pHidDevice = hid_open_path(path);
    if (!m_pHidDevice) {
        qCDebug(lcGuide) << "hid_open_path Failed!";
        qWarning() << "The device" << path << "cannot be opened; the user needs access to it";
        // With the default box this blocks until the user closes it, so InitTablet returns only
        // after that.
        g_openFailureNotice();
        return false;
    }
    m_nProductId = int(row.ProductId);
    std::snprintf(m_Attributes.DevicePath, sizeof m_Attributes.DevicePath, "%s", path);
    std::snprintf(m_Attributes.Pid, sizeof m_Attributes.Pid, "PID_%04X", unsigned(row.ProductId & 0xFFFF));
    std::snprintf(m_Attributes.ConfigName, sizeof m_Attributes.ConfigName, "%.55s", row.DeviceName);

    // The call's result is not checked; bytes it leaves untouched stay 0, and an LDPI of 0 is
    // replaced below.
    uint8_t parameters[64] = {};
    hid_get_indexed_string2(m_pHidDevice, 100, parameters, sizeof parameters);
    // The low 16 bits come from two neighbouring bytes, bits 16 to 23 from byte 10 (byte 11 for
    // Y). Bytes 0x10, 0x8B and 0x00 give 35600; with 0x01 in byte 10 it would be 101136.
    m_Attributes.MaxX = uint32_t(parameters[0]) | uint32_t(parameters[1]) << 8 | uint32_t(parameters[10]) << 16;
    m_Attributes.MaxY = uint32_t(parameters[2]) | uint32_t(parameters[3]) << 8 | uint32_t(parameters[11]) << 16;
    m_Attributes.MaxPressure = uint32_t(parameters[6]) | uint32_t(parameters[7]) << 8;
    m_Attributes.LDPI = int16_t(uint16_t(parameters[8] | parameters[9] << 8));
    if (m_Attributes.LDPI == 0)
        m_Attributes.LDPI = 5080;
    ComputeSize();

    m_pDeviceThread = new DeviceThread(m_pHidDevice, m_nProductId, m_nDeviceIndex);
    // The signal carries a pointer to the thread's stack buffer, so the slot has to finish before
    // the next read; a queued connection would see overwritten bytes.
    connect(m_pDeviceThread, &DeviceThread::MySentTabletPackets, this, &CTablet::ReceiveTabletPackets,
            Qt::DirectConnection);
    // Must run before the probe below, since the answer arrives through this thread.
    m_pDeviceThread->start();

    uint8_t type[64] = {};
    hid_get_indexed_string2(m_pHidDevice, 110, type, sizeof type);
    std::memcpy(m_Attributes.DeviceType, type, sizeof m_Attributes.DeviceType);
    const uint8_t deviceType = type[1];
    m_Attributes.TabletType = deviceType;

    if (deviceType == 0x80) {
        uint8_t probe[12] = {kReportId, 0xB8, 0x01};
        // Locked before the write so that an early answer can't call wakeAll before the wait
        // begins; wait releases the mutex. The first waking report ends the wait, so a second
        // device may be added after InitTablet has returned. A timeout still counts as success. A
        // caller holding XMLMutex would keep the reading thread from answering.
        QMutexLocker locker(&m_Mutex);
        hid_write(m_pHidDevice, probe, sizeof probe);
        if (!m_WaitCondition.wait(&m_Mutex, kProbeWaitMs))
            qCDebug(lcGuide) << "not device 没有枚举已经连接的设备";
        return true;
    }
    if (!isPenType(deviceType) && !isRemoteType(deviceType))
        return true;

    uint8_t address[16] = {};
    hid_get_indexed_string2(m_pHidDevice, 103, address, sizeof address);
    deviceKey(address, m_Attributes.mac);
    qCDebug(lcGuide) << (isRemoteType(deviceType) ? "Remote Mac:" : "Tablet Mac:") << m_Attributes.mac;
    tagDeviceInfo device;
    std::memset(&device, 0, sizeof device);
    device.bPair = true;
    device.bConnect = true;
    device.DevType = deviceType;
    // In tagDeviceInfo, MacAddr holds the text key and mac the six raw bytes, whereas
    // m_Attributes.mac is the text key.
    std::memcpy(device.MacAddr, m_Attributes.mac, sizeof device.MacAddr);
    if (isRemoteType(deviceType)) {
        device.KeyNum = type[4];
        device.RingNum = 1;
    } else {
        device.KeyNum = 3;
        device.RingNum = 0;
    }
    {
        // The reading thread is already running and may change the same list.
        QMutexLocker locker(&CGlobalData::XMLMutex);
        AddDevice(device);
    }
    uint8_t start[10];
    StartReport(uint8_t(row.StartCode), start);
    hid_write(m_pHidDevice, start, sizeof start);
    return true;
}

// Called with XMLMutex held, so the order is XMLMutex, then m_Mutex. Code holding m_Mutex must not
// ask for XMLMutex, or the two threads can block each other.
void CTablet::WakeWaiters()
{
    QMutexLocker locker(&m_Mutex);
    m_WaitCondition.wakeAll();
}

// XMLMutex is held to the end, also while AddDevice and DelDevice emit their signals, so directly
// connected slots run on the calling thread under that lock.
void CTablet::ReceiveTabletPackets(quint8 *report, int length)
{
    if (!report)
        return;
    QMutexLocker locker(&CGlobalData::XMLMutex);
    if (length >= 6 && report[1] == 0xB4) {
        if (report[2] != 0x01 || report[3] != 0x00)
            return;
        if (report[4] == 2) {
            m_Attributes.TabletLightValue = report[5];
            WakeWaiters();
            qCDebug(lcGuide) << "TabletLightValue" << report[5];
        }
        if (report[4] == 1) {
            m_Attributes.WheelLightValue = report[5];
            WakeWaiters();
            qCDebug(lcGuide) << "WheelLightValue" << report[5];
        }
        return;
    }
    // Light reports shorter than 6 bytes end here too.
    if (report[1] != 0xF8)
        return;
    // The address occupies bytes 10 to 15, so 16 is the least length that holds it.
    if (length < 16) {
        qWarning() << "A wireless report of" << length << "bytes is too short; ignored";
        return;
    }
    if (report[2] == 0 || (report[3] != 1 && report[3] != 2))
        return;
    tagDeviceInfo &slot = m_Attributes.tagDonglePairInfo[report[3] - 1];
    slot.bPair = true;
    // Only bit 1 tells the connection: 0x03 is connected, 0x01 is a paired device that has left.
    slot.bConnect = (report[2] & 0x02) != 0;
    slot.DevType = report[4];
    std::memcpy(slot.mac, report + 10, sizeof slot.mac);
    deviceKey(slot.mac, slot.MacAddr);
    qCDebug(lcGuide) << "mac:" << slot.MacAddr << "bConnect" << (slot.bConnect ? "true" : "false");
    qCDebug(lcGuide) << "Device mac" << slot.MacAddr;
    if (isRemoteType(slot.DevType)) {
        slot.KeyNum = 8;
        slot.RingNum = 1;
    } else if (slot.DevType == 0x10) {
        slot.KeyNum = 3;
        slot.RingNum = 0;
    }
    const tagDeviceInfo device = slot;
    if (device.bConnect) {
        AddDevice(device);
        uint8_t start[32];
        StartReportBehindReceiver(device.mac, start);
        if (m_pHidDevice)
            hid_write(m_pHidDevice, start, sizeof start);
    } else {
        DelDevice(device);
    }
    WakeWaiters();
}

// Fills only what the loaded settings left at zero. TW and TH are judged separately, but the
// screen area is replaced only when both SW and SH are 0.
void CTablet::ApplyTabletDefaults()
{
    tagTablet_XMLData *t = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData : nullptr;
    if (!t)
        return;
    if (t->TW == 0)
        t->TW = m_Attributes.Width;
    if (t->TH == 0)
        t->TH = m_Attributes.Height;
    if (t->SW == 0 && t->SH == 0) {
        // A screen index from the file outside the table means all displays.
        const int index = t->ScreenIndex >= 0 && t->ScreenIndex < kScreenEntries ? t->ScreenIndex : 0;
        const QRect r = CGlobalData::ScreenArray[index];
        t->SX = int16_t(r.left());
        t->SY = int16_t(r.top());
        // QRect::right() is the last column inside, so left 0 and right 1919 give a width of 1920.
        t->SW = int16_t(r.right() - r.left() + 1);
        t->SH = int16_t(r.bottom() - r.top() + 1);
    }
}

// Returns whether settings were loaded, not whether the device was listed: the entry is appended
// first and stays even when a second pen tablet or an unknown type is refused. A new pen record is
// announced even if loading failed. Callers hold XMLMutex.
bool CTablet::AddDevice(tagDeviceInfo device)
{
    m_DeviceList.append(new tagDeviceInfo(device));
    if (!m_pDevicesXMLData)
        return false;
    const uint8_t type = device.DevType;
    bool loaded = false;
    if (type == 0x10 || type == 0x12 || type == 0x13 || type == 0x15) {
        if (m_pDevicesXMLData->pTabletData) {
            qCDebug(lcGuide) << "只允许添加一个Tablet";
            return false;
        }
        m_pDevicesXMLData->pTabletData = newTabletRecord();
        loaded = m_pXMLHelp && m_pXMLHelp->LoadConfig(m_pDevicesXMLData, device);
        if (loaded)
            ApplyTabletDefaults();
    } else if (type == 0x11 || type == 0x14) {
        if (m_pDevicesXMLData->pTabletData)
            return false;
        m_pDevicesXMLData->pTabletData = newTabletRecord();
        // Replaces the maxima read from the descriptor. ComputeSize must follow before
        // ApplyTabletDefaults, which copies Width and Height; at 5080 they become 700 and 397.
        m_Attributes.MaxX = 35600;
        m_Attributes.MaxY = 20200;
        ComputeSize();
        loaded = m_pXMLHelp && m_pXMLHelp->LoadConfig(m_pDevicesXMLData, device);
        if (loaded)
            ApplyTabletDefaults();
        std::snprintf(m_Attributes.ConfigName, sizeof m_Attributes.ConfigName, "PenTabletBrisk");
    } else if (type == 0x30 || type == 0x32) {
        if (m_pDevicesXMLData->pTabletData)
            return false;
        m_pDevicesXMLData->pTabletData = newTabletRecord();
        ComputeSize();
        // No defaults are applied for these types, here or in LoadXML, so sizes missing from the
        // settings stay 0.
        loaded = m_pXMLHelp && m_pXMLHelp->LoadConfig(m_pDevicesXMLData, device);
        std::snprintf(m_Attributes.ConfigName, sizeof m_Attributes.ConfigName, "DisplayTabletZiruz");
    } else if (isRemoteType(type)) {
        loaded = m_pXMLHelp && m_pXMLHelp->LoadConfig(m_pDevicesXMLData, device);
        if (!m_pDevicesXMLData->RemoteDataList.isEmpty())
            emit RemoteDeviceConnect(m_nDeviceIndex, m_Attributes.TabletType, m_pDevicesXMLData->RemoteDataList.last());
        return loaded;
    } else {
        return false;
    }
    emit PenTabletDeviceConnect(m_nDeviceIndex, type);
    return loaded;
}

// Removes the first entry with the same key; an unknown key changes nothing and emits nothing. The
// tablet record is already freed when the signal goes out, so receivers must not use an earlier
// pointer to it.
void CTablet::DelDevice(tagDeviceInfo device)
{
    for (int i = 0; i < m_DeviceList.size(); ++i) {
        if (std::strncmp(m_DeviceList[i]->MacAddr, device.MacAddr, sizeof device.MacAddr) != 0)
            continue;
        const int type = m_DeviceList[i]->DevType;
        delete m_DeviceList.takeAt(i);
        RemoveXMLdata(device);
        emit DeviceDisconnect(m_nDeviceIndex, type,
                              QString::fromLatin1(device.MacAddr, int(strnlen(device.MacAddr, sizeof device.MacAddr))));
        return;
    }
}

// Frees the pen record only; a remote's record stays listed until LoadXML replaces it or
// ReleseXMLData frees it.
void CTablet::RemoveXMLdata(tagDeviceInfo device)
{
    if (isPenType(device.DevType) && m_pDevicesXMLData && m_pDevicesXMLData->pTabletData) {
        delete m_pDevicesXMLData->pTabletData;
        m_pDevicesXMLData->pTabletData = nullptr;
    }
}

void CTablet::ReleseXMLData()
{
    if (!m_pDevicesXMLData)
        return;
    delete m_pDevicesXMLData->pTabletData;
    m_pDevicesXMLData->pTabletData = nullptr;
    qDeleteAll(m_pDevicesXMLData->RemoteDataList);
    m_pDevicesXMLData->RemoteDataList.clear();
}

bool CTablet::LoadXML(tagDeviceInfo device)
{
    if (!m_pXMLHelp || !m_pDevicesXMLData)
        return false;
    if (isRemoteType(device.DevType)) {
        // A reload replaces the remote's record instead of listing it twice.
        QList<tagRemote_XMLData *> &remotes = m_pDevicesXMLData->RemoteDataList;
        // Runs backwards because takeAt shifts the later entries down. Pointers handed out earlier
        // for this remote end here, even if the load below fails.
        for (int i = remotes.size() - 1; i >= 0; --i) {
            if (std::strncmp(remotes[i]->DeviceKey, device.MacAddr, sizeof device.MacAddr) == 0)
                delete remotes.takeAt(i);
        }
    }
    if (!m_pXMLHelp->LoadConfig(m_pDevicesXMLData, device))
        return false;
    if (device.DevType >= 0x10 && device.DevType <= 0x15)
        ApplyTabletDefaults();
    return true;
}

// The thread uses the handle, so it is joined before hid_close. Don't call this with XMLMutex
// held: the thread may be waiting for it, and wait() would never return. Afterwards LoadXML,
// SaveXML and SaveApplication return false, as the XML helper is gone.
void CTablet::DelTablet()
{
    if (m_pDeviceThread) {
        m_pDeviceThread->requestInterruption();
        m_pDeviceThread->wait();
        delete m_pDeviceThread;
        m_pDeviceThread = nullptr;
    }
    if (m_pHidDevice) {
        hid_close(m_pHidDevice);
        m_pHidDevice = nullptr;
    }
    m_pXMLHelp.reset();
    ReleseXMLData();
}

bool CTablet::SaveXML()
{
    return m_pXMLHelp && m_pXMLHelp->SaveConfig(m_pDevicesXMLData);
}

bool CTablet::SaveApplication()
{
    return m_pXMLHelp && m_pXMLHelp->SaveApplist();
}

// The object keeps ownership; the pointer lasts until RemoveXMLdata or ReleseXMLData deletes the
// record.
tagTablet_XMLData *CTablet::GetTabletXMLData() const
{
    if (m_DeviceList.isEmpty() || !m_pDevicesXMLData)
        return nullptr;
    return m_pDevicesXMLData->pTabletData;
}

} // namespace quill::guide
