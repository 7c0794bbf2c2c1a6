#pragma once
// One device interface the guide opens itself: its identity and geometry
// from the string descriptors, the reading thread, the start of reporting
// (or, for the wireless receiver, the probe for the devices behind it), the
// devices it stands for with their settings records, and the signals that
// tell the wizard when one connects or leaves.

#include "guide/GuideRecords.h"
#include "guide/HidApi.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace quill::guide {

class XMLHelp;

// Reports 0xF8 (wireless connect) and 0xB4 (light values) go to the device
// object on this thread; every other report is passed over.
class DeviceThread : public QThread
{
    Q_OBJECT
public:
    DeviceThread(hid_device *handle, int productId, int deviceIndex);

signals:
    void MySentTabletPackets(quint8 *report, int length);

protected:
    void run() override;

private:
    hid_device *m_pHidDevice;
    int m_nProductId;
    int m_nDeviceIndex;
};

class CTablet : public QObject
{
    Q_OBJECT
public:
    // How long InitTablet waits for a receiver to name its devices.
    static constexpr int kProbeWaitMs = 500;

    CTablet();
    ~CTablet() override;

    bool InitTablet(const char *path, const tagOketDevice &row);
    bool AddDevice(tagDeviceInfo device);
    void DelDevice(tagDeviceInfo device);
    void RemoveXMLdata(tagDeviceInfo device);
    void ReleseXMLData();
    bool LoadXML(tagDeviceInfo device);
    void DelTablet();
    bool SaveXML();
    bool SaveApplication();
    // The tablet record while the object stands for a device; null otherwise.
    tagTablet_XMLData *GetTabletXMLData() const;

    // The rest is read and changed under CGlobalData::XMLMutex.
    tagDeviceAttributes m_Attributes;
    QList<tagDeviceInfo *> m_DeviceList;
    tagDevicesXMLData *m_pDevicesXMLData = nullptr;
    int m_nProductId = 0;
    int m_nDeviceIndex = 0;

    // The 10-byte start of reporting of a directly attached device.
    static void StartReport(uint8_t argument, uint8_t (&report)[10]);
    // The 32-byte start of reporting for a device behind the receiver.
    static void StartReportBehindReceiver(const uint8_t (&address)[6], uint8_t (&report)[32]);

public slots:
    void ReceiveTabletPackets(quint8 *report, int length);

signals:
    void PenTabletDeviceConnect(int deviceIndex, short deviceType);
    void RemoteDeviceConnect(int deviceIndex, short objectType, quill::guide::REMOTEXMLDATA *record);
    void DeviceDisconnect(int deviceIndex, int deviceType, QString deviceKey);

private:
    void ApplyTabletDefaults();
    void WakeWaiters();
    void ComputeSize();

    std::unique_ptr<XMLHelp> m_pXMLHelp;
    hid_device *m_pHidDevice = nullptr;
    DeviceThread *m_pDeviceThread = nullptr;
    QMutex m_Mutex;
    QWaitCondition m_WaitCondition;
};

// Shows the warning that a device could not be opened; tests replace it.
using OpenFailureNotice = void (*)();
void setOpenFailureNotice(OpenFailureNotice notice); // null restores the box

} // namespace quill::guide
