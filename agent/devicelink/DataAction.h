#pragma once
// The packet worker: one thread takes the parsed reports out of the packet
// ring in order and runs the action executor on them. What concerns the
// agent's windows leaves it as queued signals. The worker is the middle of
// a device report's road (PacketEntry.h says it whole: driver, bus, packet
// entry, ring, worker, executor, posted key or device command). A device
// command of the executor then takes the road of a setting, file by file;
// the hops in brackets are indirect, so a search for the next name finds
// nothing:
//   agent/pages/*/MainWindow*.cpp, the pages  a control changes the settings record (the
//                                 store writes config.xml) and makes a MacDriverHandleClass
//   agent/devicelink/MacDriverHandleClass.cpp  the device link's door forwards to [sdk()],
//                                 the process's one QuillmereDriverSDK
//   agent/devicelink/QuillmereDriverSDK.cpp  withTablet picks the listed tablet by product
//                                 id (and key) and sends through its CTabletInfo
//   agent/devicelink/CTBLDeviceControl.cpp  the tablet's command channel: the command code
//                                 and the payload, encoded by common/
//   agent/devicelink/TabletDeviceIOControl.cpp  one Apple Event to the driver over the
//                                 session bus (platform/DBusAppleEvents.h), waiting at most
//                                 kCommandTimeoutMs for the reply; the window's settings
//                                 do not wait (ReplyNotAwaited): [the reply handler] logs
//                                 a failure when the answer reaches the event loop
//   driver/DriverProcess.cpp      installs [the handler] stAEHandler_DeviceControl
//   driver/CommandChannel.cpp     runCommand decodes the payload and picks the device
//                                 (GetTablet)
//   driver/CTablet*.cpp           the device object keeps the setting (CTabletMapping.cpp: the
//                                 mapping the pen path applies) or writes it to the device as
//                                 an output report (CTabletReports.cpp writeOutputReport,
//                                 through platform/HidManager.h)
// Pen modes and mouse functions (MacDriverHandleClass::sendMouseEvent) go
// instead as the notification kPostMouseData, which driver/AppDelegate.cpp
// hands to CTablet::SendMacMouseEvent (CTabletMouse.cpp).
//
// Locks. The worker holds g_workerLock (WorkerHold) while it handles a record,
// but never while it waits: around every pause of the key player or of a
// device's reports (DevicePause.h) and every command to the driver
// (TabletDeviceIOControl) it lets go (WorkerWait) and takes the lock again
// after. The main thread takes WorkerHold to change what a record's handling
// reads (a slot, a device's list of summaries, its identity, its settings
// record); it thus waits at most for the stretch of bookkeeping between two
// of the worker's waits, never for the driver or a sleep. What the main
// thread does while the worker is inside a record, paused in a wait, must
// not pull anything from under it, so:
//   - an executor change that drops pointers (ResetAction,
//     ForgetDeviceInWorker) is applied at once when the worker is between
//     records, else noted and applied by the worker when the record ends;
//   - the releases of what a leaving device holds (LetGoOfDeviceInWorker)
//     are played by the worker: noted, and the worker woken when it is
//     between records;
//   - a tablet settings record or a device object the main thread lets go
//     of goes through FreeAfterRecord / DeleteDeviceAfterRecord: freed at
//     once between records, else kept until the record in hand is done;
//   - a device's remote records are shared; the worker keeps a copy of the
//     device's list of them for the record (taken again after each wait when
//     the list changed), so a remote record the window drops lives on until
//     the record ends.

#include "agent/devicelink/MultiDriverData.h"
#include "agent/store/DevicesXMLData.h"
#include "agent/store/TabletDataEX.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace quill {
class CAction;
class CTablet;
}

namespace quill::devicelink {

class DeviceLinkReceiver;

class DataAction : public QObject
{
    Q_OBJECT
public:
    DataAction();
    ~DataAction() override;

    // Resets the worker's executor between two records: at once when the
    // worker is between records, else when the record in hand ends.
    void ResetAction();
    // The window's own application, for the profile while it is in front;
    // a value the worker reads under its hold, so it changes at once.
    void SetActionUIAPP(QString application);
    // Ends `run` once the record in hand is done; the thread then finishes.
    void RequestStop();

    CAction *action() const { return m_pAction; }

public slots:
    // The worker loop; entered once, on the worker thread, when it starts.
    void run();
    void ReceivActionMsg(int slot, int message, int value);
    void ReceiveRemoteOtherValue(quill::tagRemote_XMLData *remote, short kind, int value, int value2);

signals:
    void SentMultiData(quill::CTablet *tablet, quill::tagMultiDriverData data, bool eraser, int pen, QString key);
    void PostActionMsg(int slot, int message, int value);
    void PostRemoteOtherData(quill::tagRemote_XMLData *remote, short kind, int value, int value2);

private:
    void Handle(TabletDataEX &record);

    CAction *m_pAction = nullptr;
    std::atomic<bool> m_bStop{false};
};

// Held by main-thread code while it changes what the worker reads (a slot,
// a device object's summaries, identity or settings): the worker is then
// between two records or paused in a wait, and reads none of it. Holds nest.
class WorkerHold
{
public:
    WorkerHold();
    ~WorkerHold();
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;
};

// On the worker, inside a record: lets go of the worker's hold for a pause
// or a command to the driver, and takes it again after. Anywhere else it
// does nothing.
class WorkerWait
{
public:
    WorkerWait();
    ~WorkerWait();
    WorkerWait(const WorkerWait &) = delete;
    WorkerWait &operator=(const WorkerWait &) = delete;

private:
    int m_released = 0;
};

// Makes the running worker's executor drop its pointers into a device's
// settings, which are about to be freed: at once when the worker is between
// records, else when the record in hand ends (what is freed meanwhile goes
// through FreeAfterRecord). Never waits for the record in hand.
// With `tabletPart` false only the remotes' records are about to go.
void ForgetDeviceInWorker(const tagDevicesXMLData *settings, bool tabletPart = true);

// The devices in `slot` left (only `device` of it, a device key, when
// given): the worker's executor lets go of what their keys and buttons still
// hold, playing each function's release on the worker, before it takes
// another record: at once when it is between records, else when the record
// in hand ends. Never waits for the worker.
void LetGoOfDeviceInWorker(int slot, const char *device = nullptr);

// Frees `owned` at once when the worker is between records, else once the
// record in hand is done: the record's handling may still read it.
void FreeAfterRecord(std::shared_ptr<void> owned);
// A device object leaving for good the same way; it is deleted on its own
// thread.
void DeleteDeviceAfterRecord(CTablet *device);

// The worker and its thread, as the main window keeps them.
struct PacketWorker
{
    DataAction *action = nullptr;
    QThread *thread = nullptr;
};

// Creates the worker, wires its results to the window's receivers (queued,
// on the window's thread) and starts its thread at the caller's priority.
PacketWorker StartPacketWorker(DeviceLinkReceiver &window);
// Stops the worker and waits for its thread; the worker lets go of what
// every device's keys and buttons hold as it ends, and deletes itself.
// False when the thread did not finish within `timeoutMs`.
bool StopPacketWorker(PacketWorker &worker, unsigned long timeoutMs = 10000);

} // namespace quill::devicelink
