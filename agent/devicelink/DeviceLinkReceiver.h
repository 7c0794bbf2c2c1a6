#pragma once
// Where the facade's callbacks and the device objects' signals end: the
// device arrival and removal, the packet entry and the main window's
// handlers. The program installs its main window as the receiver; until it
// does, nothing is received (there is no window to receive it).

#include "agent/store/RemoteXMLData.h"
#include "agent/devicelink/MultiDriverData.h"

#include <QObject>
#include <QString>

namespace quill {
class CTablet;
}

namespace quill::devicelink {

class DeviceLinkReceiver
{
public:
    virtual ~DeviceLinkReceiver() = default;
    // A device arrived or left: the arrival and removal of the device link
    // (ReceiveTabletAddRemoveDeviceNotification) run with this receiver as
    // the window.
    virtual void ReceviceTabletAddRemove(char *devicePath, int state, const char *deviceKey);
    // An input report: the packet entry (devicelink::ReceviceTabletHotKeyData).
    virtual void ReceviceTabletHotKeyData(unsigned char *report, int length, int productId, const char *deviceKey);
    virtual void ReceiceApplicationActiveName(const char * /*name*/) {}
    virtual void ReceviceWindowOpenHandleNoti(bool) {}
    virtual void ReceviceWindowHideHandleNoti(bool) {}
    virtual void ReceviceWakeUpAppHandleNoti(int /*event*/) {}
    virtual void ReceviceScreenChangeHandleNoti(int /*productId*/) {}
    virtual void ReceviceScreenChangeTimeout() {}
    // The driver is on the bus again after it went away: the devices it has
    // are listed as at start.
    virtual void ReceiveDriverStarted() {}

    // The window's receivers of the device objects' signals.
    virtual void onPenTabletDeviceConnect(int /*slot*/, short /*type*/) {}
    virtual void onRemoteDeviceConnect(int /*slot*/, short /*type*/, REMOTEXMLDATA * /*remote*/) {}
    virtual void onDeviceDisconnect(int /*slot*/, int /*typeCode*/, const QString & /*address*/) {}
    virtual void ReceivActionMsg(int /*slot*/, int /*message*/, int /*value*/) {}
    virtual void ReceiveRemoteOtherData(REMOTEXMLDATA * /*remote*/, short /*kind*/, int /*value*/, int /*value2*/) {}
    virtual void ReceivMultiData(CTablet *, const MULTIDRDATA &, bool /*eraser*/, int /*pen*/,
                                 const QString & /*deviceKey*/) {}

    // What the arrival and removal ask of the window besides.
    // Takes the device object's first entry out of CGlobalData::TabletMap
    // and answers its name; empty when it has none.
    virtual QString DeleteMapItem(CTablet *tablet);
    virtual void EnumDisplay(bool /*reportChange*/) {}
    virtual void CloseTskYellowArea() {}
    // The diagnostic window's device list, when that window is open.
    virtual void ReflashDeviceItem() {}
    virtual void ShowTabWidget() {}
    virtual CTablet *CurrentDevice() const { return m_pCurrentDevice; }
    virtual void SetCurrentDevice(CTablet *tablet) { m_pCurrentDevice = tablet; }

    // The connections from device objects to this receiver live on this
    // object; the removal cuts them here.
    QObject *signalContext() { return &m_signalContext; }

private:
    CTablet *m_pCurrentDevice = nullptr;
    QObject m_signalContext;
};

DeviceLinkReceiver &deviceLinkReceiver();
void setDeviceLinkReceiver(DeviceLinkReceiver *receiver); // nullptr restores the one that does nothing
// False while no window receives (the one that does nothing is in place).
bool hasDeviceLinkReceiver();

} // namespace quill::devicelink
