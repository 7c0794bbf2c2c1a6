#include "agent/devicelink/DataAction.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/functions/CAction.h"
#include "agent/store/GlobalData.h"
#include "common/DeviceTable.h"
#include "common/SanitizerLocks.h"
#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QThread>
#include <QVarLengthArray>

#include <cstring>
#include <vector>

namespace quill::devicelink {

namespace {

// Held by the worker while it handles a record (but not across its waits),
// and by whatever on the main thread must not overlap the worker's reading.
QRecursiveMutex g_workerLock;
// How deep this thread holds g_workerLock, and whether it is the worker.
thread_local int t_holdDepth = 0;
thread_local bool t_onWorker = false;

// The running worker's executor, for ForgetDeviceInWorker. Under the lock.
CAction *g_workerAction = nullptr;

// The record the worker is inside of, and what waits for its end. All of it
// is read and written under g_workerLock.
struct RecordInHand
{
    bool active = false;
    // The settings of the record's device, whose remote records are kept.
    const tagDevicesXMLData *settings = nullptr;
    QVarLengthArray<QList<RemoteDataPtr>, 2> remotePins;
    // Executor changes the main thread asked for meanwhile.
    bool reset = false;
    bool forgetRemotes = false;
    QVarLengthArray<const tagTablet_XMLData *, 2> forgetTablets;
    // What the main thread let go of meanwhile.
    std::vector<std::shared_ptr<void>> retired;
};
RecordInHand g_inHand;

// Devices that left, whose held functions the worker lets go of before its
// next record; under g_workerLock.
struct Leaving
{
    int slot = 0;
    bool whole = true; // the slot's every device, else `device`
    char device[sizeof(TabletDataEX::DevKey)] = {};
};
QVarLengthArray<Leaving, 4> g_leaving;
// Set when the worker has more to do than take records (a stop, a device's
// leaving): its wait for a record ends.
std::atomic<bool> g_attention{false};

CTablet *deviceInSlot(int slot)
{
    return __atomic_load_n(&CGlobalData::TabletArray[slot], __ATOMIC_ACQUIRE);
}

// Keeps the remote records of the device in hand alive: a copy of its list
// (a reference count, no copy of the records), again whenever the window
// replaced the list since the last copy.
void pinRemotes()
{
    if (!g_inHand.active || !g_inHand.settings)
        return;
    const QList<RemoteDataPtr> &now = g_inHand.settings->RemoteDataList;
    if (now.isEmpty())
        return;
    if (g_inHand.remotePins.isEmpty() || !now.isSharedWith(g_inHand.remotePins.last()))
        g_inHand.remotePins.append(now);
}

void beginRecord()
{
    g_inHand.active = true;
}

// The record is done: the executor changes that waited for it run, and what
// the window let go of meanwhile is freed.
void endRecord(CAction *action)
{
    if (action) {
        // While these play, what the main thread asks is noted, as during a
        // record; a device leaving meanwhile is taken in the next round.
        while (!g_leaving.isEmpty()) {
            const QVarLengthArray<Leaving, 4> leaving = g_leaving;
            g_leaving.clear();
            for (const Leaving &l : leaving)
                action->LetGoOfDevice(l.slot, l.whole ? nullptr : l.device);
        }
        if (g_inHand.reset) {
            action->Reset();
        } else {
            if (g_inHand.forgetRemotes)
                action->ResetRemoteState();
            for (const tagTablet_XMLData *tablet : qAsConst(g_inHand.forgetTablets))
                action->ForgetTablet(tablet);
        }
    }
    g_inHand.reset = false;
    g_inHand.forgetRemotes = false;
    g_inHand.forgetTablets.clear();
    g_inHand.retired.clear();
    g_inHand.remotePins.clear();
    g_inHand.settings = nullptr;
    g_inHand.active = false;
}

} // namespace

WorkerHold::WorkerHold()
{
    g_workerLock.lock();
    handOverTo(&g_workerLock);
    ++t_holdDepth;
}

WorkerHold::~WorkerHold()
{
    --t_holdDepth;
    handOverFrom(&g_workerLock);
    g_workerLock.unlock();
}

WorkerWait::WorkerWait()
{
    if (!t_onWorker || t_holdDepth == 0)
        return;
    m_released = t_holdDepth;
    t_holdDepth = 0;
    for (int i = 0; i < m_released; ++i) {
        handOverFrom(&g_workerLock);
        g_workerLock.unlock();
    }
}

WorkerWait::~WorkerWait()
{
    if (!m_released)
        return;
    for (int i = 0; i < m_released; ++i) {
        g_workerLock.lock();
        handOverTo(&g_workerLock);
    }
    t_holdDepth = m_released;
    pinRemotes();
}

void ForgetDeviceInWorker(const tagDevicesXMLData *settings, bool tabletPart)
{
    WorkerHold hold;
    if (!g_workerAction || !settings)
        return;
    if (!g_inHand.active) {
        g_workerAction->ForgetDevice(settings, tabletPart);
        return;
    }
    g_inHand.forgetRemotes = true;
    if (tabletPart && settings->pTabletData)
        g_inHand.forgetTablets.append(settings->pTabletData.get());
}

void LetGoOfDeviceInWorker(int slot, const char *device)
{
    WorkerHold hold;
    if (!g_workerAction)
        return;
    Leaving leaving;
    leaving.slot = slot;
    leaving.whole = device == nullptr;
    if (device)
        std::strncpy(leaving.device, device, sizeof leaving.device - 1);
    g_leaving.append(leaving);
    if (!g_inHand.active) {
        g_attention = true;
        WakePacketConsumer();
    }
}

void FreeAfterRecord(std::shared_ptr<void> owned)
{
    WorkerHold hold;
    if (g_inHand.active && owned)
        g_inHand.retired.push_back(std::move(owned));
}

void DeleteDeviceAfterRecord(CTablet *device)
{
    if (!device)
        return;
    // The object may have an owner that goes before a postponed delete runs
    // (the window, at the program's end): it is deleted once either way.
    QPointer<CTablet> guarded(device);
    QThread *home = device->thread();
    FreeAfterRecord(std::shared_ptr<CTablet>(device, [guarded, home](CTablet *) {
        if (home == QThread::currentThread())
            delete guarded.data();
        else if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == home)
            QMetaObject::invokeMethod(app, [guarded] { delete guarded.data(); }, Qt::QueuedConnection);
        else if (CTablet *t = guarded.data())
            t->deleteLater();
    }));
}

DataAction::DataAction()
{
    m_pAction = new CAction;
    m_pAction->setParent(this);
    connect(m_pAction, &CAction::PostActionMsg, this, &DataAction::ReceivActionMsg, Qt::DirectConnection);
    connect(m_pAction, &CAction::PostRemoteOtherData, this, &DataAction::ReceiveRemoteOtherValue,
            Qt::DirectConnection);
}

DataAction::~DataAction()
{
    WorkerHold hold;
    if (g_workerAction == m_pAction)
        g_workerAction = nullptr;
}

void DataAction::ResetAction()
{
    WorkerHold hold;
    if (g_inHand.active && g_workerAction == m_pAction)
        g_inHand.reset = true;
    else
        m_pAction->Reset();
}

void DataAction::SetActionUIAPP(QString application)
{
    WorkerHold hold;
    if (m_pAction)
        m_pAction->setUIApp(application);
}

void DataAction::RequestStop()
{
    m_bStop = true;
    g_attention = true;
    WakePacketConsumer();
}

void DataAction::ReceivActionMsg(int slot, int message, int value)
{
    qCDebug(lcAgent) << "DataAction ReceivActionMsg:" << slot << message << value;
    emit PostActionMsg(slot, message, value);
}

void DataAction::ReceiveRemoteOtherValue(tagRemote_XMLData *remote, short kind, int value, int value2)
{
    emit PostRemoteOtherData(remote, kind, value, value2);
}

void DataAction::run()
{
    t_onWorker = true;
    {
        WorkerHold hold;
        g_workerAction = m_pAction;
    }
    TabletDataEX record;
    for (;;) {
        if (!TakePacket(record, g_attention)) {
            // No record: what else was asked (a device's leaving) is done
            // the way a record's end does it.
            WorkerHold hold;
            g_attention = false;
            beginRecord();
            endRecord(m_pAction);
            if (m_bStop)
                break;
            continue;
        }
        WorkerHold hold;
        beginRecord();
        Handle(record);
        endRecord(m_pAction);
    }
    {
        WorkerHold hold;
        // The worker ends with the program (its session's end, a quit): what
        // the devices' keys and buttons hold goes up, not left down in the
        // system after it.
        m_pAction->LetGoOfDevice(CAction::kEverySlot);
        if (g_workerAction == m_pAction)
            g_workerAction = nullptr;
    }
    // Whoever waits for the thread's end may touch what the worker did.
    handOverFrom(thread());
    thread()->quit();
}

void DataAction::Handle(TabletDataEX &record)
{
    const int slot = record.nIndex;
    if (slot >= kUsedTabletSlots)
        return;
    CTablet *tablet = deviceInSlot(slot);
    // A record of a device that left before the worker came to it, its slot
    // since taken by another product, is not the new device's.
    if (!tablet || record.nProductId != tablet->m_DeviceAttributes.vend_pid)
        return;
    tagDeviceAttributes identity = tablet->m_DeviceAttributes;
    const uint8_t type = uint8_t(identity.TabletType);
    tagDeviceInfo summary;
    if (isPenTabletClass(type) || isPenDisplayClass(type) || isRemoteClass(type)) {
        if (!tablet->FindDevice(summary, identity.mac)) {
            qCDebug(lcAgent, isRemoteClass(type) ? "Can not Find USB Remote Device" : "Can not Find USB Tablet Device");
            return;
        }
        std::memcpy(record.DevKey, identity.mac, sizeof record.DevKey);
        record.DevKey[sizeof record.DevKey - 1] = 0;
        if (isRemoteClass(type))
            record.wFlags |= 0x20;
    } else if (isDongleClass(type)) {
        if (!tablet->FindDevice(summary, record.DevKey)) {
            qCDebug(lcAgent, "Can not Find Dongle Device");
            return;
        }
    } else {
        return; // no device of the system has another type
    }

    m_pAction->m_nTabletId = slot;
    m_pAction->SetDisplayNumbers(tablet->m_nScreenIndex, tablet->m_nSwitchScreen);
    if (tablet->m_bSetAreaMode) {
        tablet->SetAreaAction(record);
        return;
    }
    bool skip = false;
    tagDevicesXMLData *settings = tablet->m_pDevicesXMLData.get();
    g_inHand.settings = settings;
    pinRemotes();
    const tagMultiDriverData data = m_pAction->AnalysisTabletData(record, identity, settings, summary, skip);
    emit SentMultiData(tablet, data, m_pAction->m_bEraserEndInUse != 0, m_pAction->m_nPenIndex,
                       QString::fromLatin1(summary.MacAddr, int(strnlen(summary.MacAddr, sizeof summary.MacAddr))));
    m_pAction->setTskWorkAreaScroll(tablet->m_fWorkAreaScrollX, tablet->m_fWorkAreaScrollY);
    m_pAction->ActionTabletData(record, settings, summary, skip);
}

PacketWorker StartPacketWorker(DeviceLinkReceiver &window)
{
    qRegisterMetaType<CTablet *>();
    qRegisterMetaType<tagMultiDriverData>("MULTIDRDATA");
    qRegisterMetaType<tagMultiDriverData>();
    qRegisterMetaType<tagRemote_XMLData *>();

    PacketWorker worker;
    worker.action = new DataAction;
    QObject *context = window.signalContext();
    DeviceLinkReceiver *w = &window;
    QObject::connect(worker.action, &DataAction::SentMultiData, context,
                     [w](CTablet *t, const tagMultiDriverData &data, bool eraser, int pen, const QString &key) {
                         w->ReceivMultiData(t, data, eraser, pen, key);
                     }, Qt::QueuedConnection);
    QObject::connect(worker.action, &DataAction::PostActionMsg, context,
                     [w](int slot, int message, int value) { w->ReceivActionMsg(slot, message, value); },
                     Qt::QueuedConnection);
    QObject::connect(worker.action, &DataAction::PostRemoteOtherData, context,
                     [w](tagRemote_XMLData *remote, short kind, int value, int value2) {
                         w->ReceiveRemoteOtherData(remote, kind, value, value2);
                     }, Qt::QueuedConnection);
    worker.thread = new QThread;
    worker.action->moveToThread(worker.thread);
    QObject::connect(worker.thread, &QThread::started, worker.action, &DataAction::run);
    QObject::connect(worker.thread, &QThread::finished, worker.action, &QObject::deleteLater);
    worker.thread->start(QThread::InheritPriority);
    return worker;
}

bool StopPacketWorker(PacketWorker &worker, unsigned long timeoutMs)
{
    if (!worker.thread)
        return true;
    if (worker.action)
        worker.action->RequestStop();
    if (!worker.thread->wait(timeoutMs))
        return false;
    handOverTo(worker.thread);
    delete worker.thread;
    worker = PacketWorker();
    return true;
}

} // namespace quill::devicelink
