/*
 * Keeps the list of connected tablets, sends driver commands to one of them, and turns
 * notifications from the driver, the launcher and the workspace into calls through the callback
 * table. getConnectCount rebuilds the list from the driver's answers; a command then picks its
 * tablet under m_lock and talks to the driver after the lock is released. Incoming notifications
 * pass a sender check before a callback sees their data. The observers belong to services that can
 * be replaced, so shareInstance checks them again on the main thread. Key presses seen by the
 * event filter fill a separate table under its own lock.
 */
#include "agent/devicelink/QuillmereDriverSDK.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DriverCallbacks.h"
#include "agent/devicelink/TabletDeviceIOControl.h"
#include "common/SanitizerLocks.h"
#include "platform/LogCategories.h"
#include "platform/MacKeyCodes.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/ProgramPresence.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QThread>

#include <cstring>
#include <limits>

namespace quill::devicelink {

// The first six names are observed in registerObservers, while kPostMouseData is posted by
// sendMacMouseEvent. They are matched as text between processes, so the spelling must stay exactly
// as it is.
const char *const kDeviceArrived = "OnDevErorezEdeDeviceArrivedByOket";
const char *const kDeviceRemoved = "OnDevErorezEdeDeviceRemovedByOket";
const char *const kDevicePacket = "OnDevErorezEdeDeviceReceivedPacketByOket";
const char *const kScreenChange = "OnDevErorezEdeScreenChangeByOket";
const char *const kShowUI = "OnShowTrueQuillmereUI";
const char *const kHideUI = "OnHideTrueQuillmereUI";
const char *const kPostMouseData = "OnPostMouseDataToDriver";
const char *const kLauncherProcessName = "Quillmere";
const char *const kAgentProcessName = "QuillmereAgent";

namespace {

// The most bytes of one report that are handed to the packet callback; longer data is cut to this.
constexpr size_t kPacketBytes = 32;

// Without an application object there is no main thread to compare with, so every caller then
// counts as being on it.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A fixed-size text field up to its first zero.
QByteArray fieldText(const char *field, size_t size)
{
    // strnlen stops at the field's size, so a field filled to its last byte without a zero is not
    // read past its end.
    return QByteArray(field, int(strnlen(field, size)));
}

// The UTF-8 of a notification's text, or nothing when it has none: a
// missing text reaches the callbacks as a null pointer.
struct OptionalText
{
    // A key that is there with an empty text still counts as present: data() then gives a pointer
    // to an empty string, not null. The pointer leads into `bytes`, so it holds only as long as
    // this object lives.
    explicit OptionalText(const QVariantMap &info, const char *key)
    {
        auto it = info.constFind(QLatin1String(key));
        present = it != info.constEnd();
        if (present)
            bytes = it.value().toString().toUtf8();
    }
    char *data() { return present ? bytes.data() : nullptr; }
    bool present = false;
    QByteArray bytes;
};

} // namespace

// Reads an optional run of spaces, one optional sign and then digits, and stops at the first other
// character: " -12ab" gives -12. Text without digits gives 0, which a caller cannot tell from a
// real 0.
int leadingInteger(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Checked after each digit, so `value` is at most 2147483647 before the next
        // multiplication and cannot overflow 64 bits. Text beyond the range of int is held at its
        // nearest end; "-2147483648" also leaves here, with the right value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

QuillmereDriverSDK::QuillmereDriverSDK()
{
    deviceArray.reserve(32);
    registerObservers();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QuillmereDriverSDK::~QuillmereDriverSDK()
{
    unregisterObservers();
}

// The static is initialised once even when threads race for the first call, and the object is kept
// for the life of the process. Only the main thread goes on to listen(), because the observer ids
// and service pointers it changes have no lock.
QuillmereDriverSDK *QuillmereDriverSDK::shareInstance()
{
    static QuillmereDriverSDK *instance = new QuillmereDriverSDK;
    if (onMainThread())
        instance->listen();
    return instance;
}

// ---- Tablet list -------------------------------------------------------------

int QuillmereDriverSDK::getConnectCount(bool *complete)
{
    // The driver is asked without the lock: a command of another thread
    // picks its tablet from the old list meanwhile instead of waiting.
    const int count = CTBLDeviceControl::GetDeviceConnected();
    if (complete)
        *complete = count >= 0;
    // A driver that did not answer has not said its devices went: the list
    // stays as it was, for the commands of the devices already served.
    if (count < 0)
        return -1;
    // The new list is built aside, so the slow questions to the driver run while other threads
    // still use the old one.
    std::vector<TabletPtr> listed;
    listed.reserve(32);
    for (int index = 0; index < count; ++index) {
        uint64_t handle = 0;
        const int32_t status = CTBLDeviceControl::GetDeviceId(uint64_t(index), &handle);
        // A handle of 0 would reach the driver as position 0, some other
        // device, so a tablet without its own handle is left out.
        if (status != 0 || handle == 0) {
            qWarning("Driver list: no handle for position %d (%d); left out", index, status);
            if (complete)
                *complete = false;
            continue;
        }
        // The list is asked for one question at a time while devices come
        // and go: one that left after its handle was given has no identity.
        // The removal names a device by the path in its identity, so such an
        // entry would stay listed for good; it is left out like one without
        // a handle.
        auto tablet = std::make_shared<CTabletInfo>(handle);
        if (!tablet->identified()) {
            qCDebug(lcAgent, "Driver list: no identity for position %d; left out", index);
            if (complete)
                *complete = false;
            continue;
        }
        listed.push_back(std::move(tablet));
    }
    SanitizedLocker<QMutex> locker(&m_lock);
    // The driver's own count is kept and returned, not the list's length: if it reports 3 devices
    // and one has no handle, the result is 3, the list holds 2 and `complete` is false.
    deviceCount = count;
    // After the swap `listed` holds the old entries. The locker was declared later and so is
    // destroyed first, which means the old tablets are let go of after the lock is free. One that
    // a command is still using lives on through that command's pointer.
    deviceArray.swap(listed);
    return count;
}

// Looks a tablet up by its device path or, with "PID_" and a number, by its place in deviceArray:
// "PID_2" means the entry at index 2. Places are those of this list, in which devices left out by
// getConnectCount take no index. With a null path the paths are only logged and the result is
// false. `out` may be null when just the answer matters.
bool QuillmereDriverSDK::getHardDeviceInformation(tagDeviceAttributes *out, const char *path, const char *)
{
    SanitizedLocker<QMutex> locker(&m_lock);
    for (size_t i = 0; i < deviceArray.size(); ++i) {
        const tagDeviceAttributes &attributes = deviceArray[i]->m_DeviceAttributes;
        const QByteArray devicePath = fieldText(attributes.DevicePath, sizeof attributes.DevicePath);
        // An entry without a path can't be found, not even by position, but it still uses up its
        // index.
        if (devicePath.isEmpty())
            continue;
        qCDebug(lcAgent, "dPath:%s", devicePath.constData());
        if (!path)
            continue;
        const QByteArray wanted(path);
        bool match = false;
        if (wanted.startsWith("PID_")) {
            QByteArray position = wanted;
            position.replace("PID_", "");
            match = leadingInteger(QString::fromLatin1(position)) == int(i);
        } else {
            match = devicePath == wanted;
        }
        if (match) {
            if (out)
                *out = attributes;
            return true;
        }
    }
    return false;
}

// Hands out copies, so the caller may keep them after the list has been replaced or emptied.
std::vector<tagDeviceAttributes> QuillmereDriverSDK::listedTablets() const
{
    SanitizedLocker<QMutex> locker(&m_lock);
    std::vector<tagDeviceAttributes> out;
    for (const TabletPtr &t : deviceArray)
        out.push_back(t->m_DeviceAttributes);
    return out;
}

// Must be called with m_lock held, since it walks deviceArray and changes mTabletInfo. The first
// match wins, so two tablets of the same product can be told apart only by `key`; a null key
// accepts either.
QuillmereDriverSDK::TabletPtr QuillmereDriverSDK::getCurrentTablet(int productId, const char *key)
{
    for (const TabletPtr &t : deviceArray) {
        const tagDeviceAttributes &a = t->m_DeviceAttributes;
        // Only the low 16 bits of the id take part, read as a signed number: 0x9001 is compared as
        // -28671.
        if (a.vend_pid != static_cast<int16_t>(productId))
            continue;
        if (key && fieldText(a.mac, sizeof a.mac) != QByteArray(key))
            continue;
        mTabletInfo = t;
        return t;
    }
    // A failed search also clears the remembered tablet, so mTabletInfo does not go on pointing to
    // the pick of an earlier call.
    mTabletInfo.reset();
    return nullptr;
}

// The common path of the driver commands: the tablet is picked under the lock, `send` runs outside
// it and its status is returned unchanged. If nothing matches, `send` is not called and the caller
// gets procNotFound. `command` serves only the log line.
int32_t QuillmereDriverSDK::withTablet(int productId, const char *key,
                                       const std::function<int32_t(CTabletInfo &)> &send, const char *command)
{
    TabletPtr tablet;
    {
        SanitizedLocker<QMutex> locker(&m_lock);
        tablet = getCurrentTablet(productId, key);
    }
    if (!tablet) {
        qWarning("Driver command %s: no listed tablet 0x%04X%s%s; nothing sent", command, productId & 0xFFFF,
                 key ? " " : "", key ? key : "");
        return platform::procNotFound;
    }
    // The tablet stays alive in `tablet` while the driver takes its time;
    // the list stays free for every other thread meanwhile.
    return send(*tablet);
}

// A null record counts as nothing to do and returns noErr before any tablet is looked for. `send`
// is the CTabletInfo method that carries the command, so the configuration commands below differ
// only in that and in the name they log.
int32_t QuillmereDriverSDK::sendConfig(tagTabletConfig *config, int productId,
                                       int32_t (CTabletInfo::*send)(tagTabletConfig *), const char *command)
{
    if (!config)
        return platform::noErr;
    // The caller's record is only read: it may be the live settings record
    // the worker reads as well, so the product id goes into a copy.
    tagTabletConfig sent = *config;
    sent.ProductId = static_cast<uint16_t>(productId);
    // Capturing `sent` by reference is sound because withTablet calls the lambda before it
    // returns; a version that put the call off would need its own copy.
    return withTablet(productId, nullptr, [&](CTabletInfo &t) { return (t.*send)(&sent); }, command);
}

// `key` does two jobs here: it selects the tablet and it travels to the driver inside the record.
// A null key or report leaves its part of the record as constructed.
int32_t QuillmereDriverSDK::sendReport(const uint8_t report[32], int productId, const char *key,
                                       int32_t (CTabletInfo::*send)(tagPenTabletColor *), const char *command)
{
    return withTablet(productId, key, [&](CTabletInfo &t) {
        tagPenTabletColor record;
        record.productId = productId;
        // The added 1 takes the closing zero along when the field has room for it.
        if (key)
            std::memcpy(record.deviceKey, key, std::min(strlen(key) + 1, sizeof record.deviceKey));
        // The parameter is a plain pointer despite its [32], so the caller must supply as many
        // bytes as record.report holds, however short the actual message is.
        if (report)
            std::memcpy(record.report, report, sizeof record.report);
        return (t.*send)(&record);
    }, command);
}

int32_t QuillmereDriverSDK::SendTabletDataXmlConfigueToDriver(tagTabletConfig *config, int productId)
{
    return sendConfig(config, productId, &CTabletInfo::DoSendConfigFileInfoToDriver, "'tbF '");
}

int32_t QuillmereDriverSDK::SetChangeScreenArea(tagTabletConfig *config, int productId)
{
    return sendConfig(config, productId, &CTabletInfo::DoSetChangeScreenArea, "'tbFF'");
}

int32_t QuillmereDriverSDK::SetNotFoundScreenArea(tagTabletConfig *config, int productId)
{
    return sendConfig(config, productId, &CTabletInfo::DoSetNotFoundScreenArea, "'tbFx'");
}

int32_t QuillmereDriverSDK::SetChangeTabletWorkArea(tagTabletConfig *config, int productId)
{
    return sendConfig(config, productId, &CTabletInfo::DoSetChangeTabletWorkArea, "'tbFH'");
}

int32_t QuillmereDriverSDK::SendMouseMode(tagTabletConfig *config, int productId)
{
    return sendConfig(config, productId, &CTabletInfo::DoSendMouseMode, "'tbF`'");
}

// With no device counted this returns noErr quietly, where the other commands would log a warning
// and return procNotFound. `pen` is passed on as it is, without the copy that sendConfig makes.
int32_t QuillmereDriverSDK::SetMacPenPressureData(tagPenNode *pen, int productId)
{
    if (!pen || deviceCount == 0)
        return platform::noErr;
    return withTablet(productId, nullptr, [&](CTabletInfo &t) { return t.DoSendPenPressureData(pen); }, "'tbF$'");
}

int32_t QuillmereDriverSDK::SetChangeBEMode(uint32_t flag, int productId)
{
    return withTablet(productId, nullptr, [&](CTabletInfo &t) { return t.DoSetChangeBEMode(flag); }, "'tbFD'");
}

int32_t QuillmereDriverSDK::setPenPressureHold(uint32_t flag, int productId)
{
    return withTablet(productId, nullptr, [&](CTabletInfo &t) { return t.DoSetPenPressureHold(flag); }, "'tbFX'");
}

int32_t QuillmereDriverSDK::SendOpenRadioMenuStatus(uint32_t flag, int productId)
{
    return withTablet(productId, nullptr, [&](CTabletInfo &t) { return t.DoSetOpenRadioMenuStatus(flag); },
                      "'tbFd'");
}

// This and the four commands after it take a key as well as a product id, so a report can be aimed
// at one of several tablets of the same product.
int32_t QuillmereDriverSDK::setScanGongleDevice(const uint8_t report[32], int productId, const char *key)
{
    return sendReport(report, productId, key, &CTabletInfo::ScanGongleDevice, "'tbFt'");
}

int32_t QuillmereDriverSDK::setOtherHandler(const uint8_t report[32], int productId, const char *key)
{
    return sendReport(report, productId, key, &CTabletInfo::DoSetOtherHandler, "'tbFV'");
}

int32_t QuillmereDriverSDK::setRemoteTabletColor(const uint8_t report[32], int productId, const char *key)
{
    return sendReport(report, productId, key, &CTabletInfo::RemoteTabletColor, "'tbFp'");
}

int32_t QuillmereDriverSDK::setPenTabletColor(const uint8_t report[32], int productId, const char *key)
{
    return sendReport(report, productId, key, &CTabletInfo::PenTabletColor, "'tbFr'");
}

int32_t QuillmereDriverSDK::setUSBPairDevice(const uint8_t report[32], int productId, const char *key)
{
    return sendReport(report, productId, key, &CTabletInfo::DoSetUSBPairDevice, "'tbFb'");
}

// ---- Notifications -----------------------------------------------------------

void QuillmereDriverSDK::listen()
{
    // One client serves the whole process, and the services it hears can be
    // replaced under it (every test puts in its own): registered once, it
    // would go on listening to the first ones, or to none once they are gone.
    const bool same = m_center == &platform::notificationCenter() && !m_centerLife.expired()
                      && m_presence == &platform::programPresence() && !m_presenceLife.expired()
                      && m_workspace == &platform::workspace() && !m_workspaceLife.expired();
    // Comparing addresses alone would not do: a new service may be created where a destroyed one
    // stood. The lifetime handle tells the two apart, since it expires with the old object.
    if (same)
        return;
    // The old observers go first; otherwise a service that has not changed would call each handler
    // twice.
    unregisterObservers();
    registerObservers();
}

// A service whose lifetime has expired is not touched, as its pointer no longer leads to an
// object, and its observers need no removal. The fields are cleared in either case, so a second
// call does nothing and registerObservers can start from empty lists.
void QuillmereDriverSDK::unregisterObservers()
{
    if (!m_centerLife.expired())
        for (int id : m_observerIds)
            m_center->removeObserver(id);
    if (!m_workspaceLife.expired())
        for (int id : m_workspaceObserverIds)
            m_workspace->removeObserver(id);
    if (!m_presenceLife.expired())
        m_presence->removeObserver(m_presenceObserverId);
    m_observerIds.clear();
    m_workspaceObserverIds.clear();
    m_presenceObserverId = 0;
    m_center = nullptr;
    m_workspace = nullptr;
    m_presence = nullptr;
}

// Expects empty id lists, as after construction or unregisterObservers. The lifetime handles are
// taken along with the pointers, so that later calls can tell whether each service still exists.
void QuillmereDriverSDK::registerObservers()
{
    m_center = &platform::notificationCenter();
    m_centerLife = m_center->lifetime();
    platform::NotificationCenter &center = *m_center;
    // The stored lambda holds a bare `this`, which is why the destructor has to remove the
    // observers before the object goes.
    auto observe = [&](const char *name, void (QuillmereDriverSDK::*handler)(const platform::Notification &)) {
        m_observerIds.push_back(center.addObserver(QLatin1String(name), QString(),
                                                   [this, handler](const platform::Notification &n) {
                                                       (this->*handler)(n);
                                                   }));
    };
    m_presence = &platform::programPresence();
    m_presenceLife = m_presence->lifetime();
    // Reports the driver process coming and going, which none of the driver's own notifications
    // would tell after it has died.
    m_presenceObserverId = m_presence->addObserver(QLatin1String(kDriverProcessName), [this](qint64 pid, bool running) {
        OnDriverPresence(pid, running);
    });
    observe(kDeviceArrived, &QuillmereDriverSDK::OnTabletDeviceArrived);
    observe(kDeviceRemoved, &QuillmereDriverSDK::OnTabletDeviceRemoved);
    observe(kDevicePacket, &QuillmereDriverSDK::OnTabletDeviceReceivedPacketData);
    observe(kScreenChange, &QuillmereDriverSDK::OnTabletDeviceScreenChange);
    m_observerIds.push_back(center.addObserver(QLatin1String(kShowUI), QString(), [this](const platform::Notification &n) {
        // The sender is checked before the callback is looked up. The table is read at each
        // notification, so a callback set after registration is used too.
        if (fromProcess(n, kLauncherProcessName) && callBackTable().g_app_showUI_callBack)
            callBackTable().g_app_showUI_callBack(kLauncherProcessName);
    }));
    m_observerIds.push_back(center.addObserver(QLatin1String(kHideUI), QString(), [this](const platform::Notification &n) {
        if (fromProcess(n, kLauncherProcessName) && callBackTable().g_app_hideUI_callBack)
            callBackTable().g_app_hideUI_callBack(kLauncherProcessName);
    }));

    m_workspace = &platform::workspace();
    m_workspaceLife = m_workspace->lifetime();
    platform::Workspace &workspace = *m_workspace;
    m_workspaceObserverIds.push_back(
        workspace.addObserver(platform::WorkspaceEvent::DidActivateApplication, [](platform::WorkspaceEvent) {
            if (!callBackTable().g_app_callBack)
                return;
            // The name is read when the event comes in and its UTF-8 stays in a local, so the
            // pointer is good only during the callback.
            const QByteArray name = platform::workspace().frontApplicationName().toUtf8();
            callBackTable().g_app_callBack(name.constData());
        }));
    // The wake-up callback serves two events and tells them apart by its argument: 1 when the
    // machine wakes, 2 when the screens go to sleep.
    m_workspaceObserverIds.push_back(workspace.addObserver(platform::WorkspaceEvent::DidWake, [](platform::WorkspaceEvent) {
        if (callBackTable().g_wake_up_callBack)
            callBackTable().g_wake_up_callBack(1);
    }));
    m_workspaceObserverIds.push_back(
        workspace.addObserver(platform::WorkspaceEvent::ScreensDidSleep, [](platform::WorkspaceEvent) {
            if (callBackTable().g_wake_up_callBack)
                callBackTable().g_wake_up_callBack(2);
        }));
}

// The decision rests on the process behind the sender's pid, not on anything written in the
// notification. The name looked up afterwards is only for the log and is empty for pid 0.
bool QuillmereDriverSDK::fromProcess(const platform::Notification &n, const char *processName) const
{
    if (platform::processes().isProgram(n.senderPid, QLatin1String(processName)))
        return true;
    const QString sender = n.senderPid ? platform::processes().nameOfPid(n.senderPid) : QString();
    qWarning("Notification %s from pid %lld (%s) dropped: only %s posts it", qUtf8Printable(n.name),
             static_cast<long long>(n.senderPid), qUtf8Printable(sender), processName);
    return false;
}

void QuillmereDriverSDK::OnDriverPresence(qint64 pid, bool running)
{
    if (running) {
        qCDebug(lcAgent, "the driver serves again (pid %lld)", static_cast<long long>(pid));
        // The list is not refilled here; the receiver is told and takes it from there.
        deviceLinkReceiver().ReceiveDriverStarted();
        return;
    }
    // The list is emptied before DriverWentAway is called, so a command sent from then on finds no
    // tablet and returns procNotFound. The lock is given up first as well: a command made inside
    // that call would otherwise wait for a lock its own thread holds.
    qWarning("the driver (pid %lld) left the bus: its devices are taken out", static_cast<long long>(pid));
    {
        SanitizedLocker<QMutex> lock(&m_lock);
        deviceArray.clear();
        mTabletInfo.reset();
    }
    deviceCount = 0;
    DriverWentAway();
}

// Two conditions must hold: the object names the driver, and the sending process is the driver.
// The cheap text comparison comes first and spares the process lookup.
bool QuillmereDriverSDK::fromDriver(const platform::Notification &n) const
{
    if (n.object != QLatin1String(kDriverProcessName)) {
        qWarning("Notification %s with object \"%s\" dropped", qUtf8Printable(n.name), qUtf8Printable(n.object));
        return false;
    }
    return fromProcess(n, kDriverProcessName);
}

// Passes the arrival on with code 1, but does not add to deviceArray; that happens when
// getConnectCount next asks the driver.
void QuillmereDriverSDK::OnTabletDeviceArrived(const platform::Notification &n)
{
    if (!fromDriver(n) || !callBackTable().g_callBack)
        return;
    OptionalText path(n.userInfo, "DevicePath");
    OptionalText key(n.userInfo, "MacAddress");
    callBackTable().g_callBack(path.data(), 1, key.data());
}

void QuillmereDriverSDK::OnTabletDeviceRemoved(const platform::Notification &n)
{
    if (!fromDriver(n))
        return;
    // The callback gets code 2 while the tablet is still listed, so commands it sends can still
    // find the device. It also runs before the lock is taken, because those commands need m_lock
    // themselves.
    OptionalText path(n.userInfo, "DevicePath");
    OptionalText key(n.userInfo, "MacAddress");
    // What the leaving device's keys hold is let go of by its removal; the
    // keys other devices hold stay down until their own releases.
    if (callBackTable().g_callBack)
        callBackTable().g_callBack(path.data(), 2, key.data());
    // Without a path there is nothing to compare with the list, so only the callback has been
    // told.
    if (!path.present || path.bytes.isEmpty())
        return;
    SanitizedLocker<QMutex> locker(&m_lock);
    for (auto it = deviceArray.begin(); it != deviceArray.end(); ++it) {
        const tagDeviceAttributes &a = (*it)->m_DeviceAttributes;
        const QByteArray stored = fieldText(a.DevicePath, sizeof a.DevicePath);
        if (!stored.isEmpty() && stored == path.bytes) {
            deviceArray.erase(it);
            // Erasing makes `it` invalid, so the loop must end here; at most one entry goes for
            // each removal.
            return;
        }
    }
}

void QuillmereDriverSDK::OnTabletDeviceReceivedPacketData(const platform::Notification &n)
{
    if (!fromDriver(n) || !callBackTable().g_packet_callBack)
        return;
    const int productId = leadingInteger(n.userInfo.value(QStringLiteral("ProductID")).toString());
    const QByteArray data = n.userInfo.value(QStringLiteral("TabletPacket")).toByteArray();
    // Starts as zeros, so a short report is padded: 10 bytes arrive as length 10 followed by 22
    // zeros, while 40 bytes are cut to 32. The buffer is on the stack, so the callback must copy
    // whatever it wants to keep.
    unsigned char buffer[kPacketBytes] = {};
    const size_t length = std::min(size_t(data.size()), kPacketBytes);
    std::memcpy(buffer, data.constData(), length);
    OptionalText key(n.userInfo, "MacAddress");
    callBackTable().g_packet_callBack(buffer, int(length), productId, key.data());
}

void QuillmereDriverSDK::OnTabletDeviceScreenChange(const platform::Notification &n)
{
    if (!fromDriver(n))
        return;
    const int productId = leadingInteger(n.userInfo.value(QStringLiteral("ProductID")).toString());
    qCDebug(lcAgent, "OnTabletDeviceScreenChange:%d", productId);
    if (callBackTable().g_screen_change_callBack)
        callBackTable().g_screen_change_callBack(productId);
}

// The numbers travel as decimal text, the same form in which the driver's notifications bring
// their ProductID.
void QuillmereDriverSDK::sendMacMouseEvent(int flag, uint32_t state, int productId)
{
    // Built afresh for each post: the worker and the main thread post at once.
    QVariantMap info;
    info.insert(QStringLiteral("ProductID"), QString::number(productId));
    info.insert(QStringLiteral("MouseFlag"), QString::number(flag));
    info.insert(QStringLiteral("MouseState"), QString::number(state));
    platform::notificationCenter().post(QLatin1String(kPostMouseData), QLatin1String(kAgentProcessName), info);
}

// The product id is not used: the keys go to mCellHotKey whichever tablet caused them.
void QuillmereDriverSDK::sendMacKeysEvent(const unsigned long keys[5], bool press, int)
{
    mCellHotKey.FillAndPlay(keys, press);
}

// ---- Key monitor ---------------------------------------------------------------

bool QuillmereDriverSDK::eventFilter(QObject *watched, QEvent *event)
{
    // Learns which key code produces which text by watching the application's own key presses. The
    // event is passed on to the base class either way, so watching doesn't swallow keys.
    if (event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = platform::macKeyCodeForKeysym(key->nativeVirtualKey());
        // A negative code means the key has no Mac counterpart, and keys without text, such as
        // plain modifiers, could not be looked up later.
        if (code >= 0 && !key->text().isEmpty()) {
            // The typed text stays private: only the code is logged.
            qCDebug(lcAgent, "keyCode:%d", code);
            QMutexLocker locker(&m_keyLock);
            // Stored in upper case, so "a" and "A" share one entry, and a later press with the
            // same text replaces the code.
            keyCodeDict.insert(key->text().toUpper(), static_cast<uint16_t>(code));
        }
    }
    return QObject::eventFilter(watched, event);
}

// Knows only keys already pressed in this application and gives -1 for any other text or for null.
// The comparison is exact against the upper-case entries, so letters have to be passed in upper
// case: after a press of "q", "Q" is found.
long QuillmereDriverSDK::GetKeyCharToKeyCode(const char *text) const
{
    if (!text)
        return -1;
    QMutexLocker locker(&m_keyLock);
    auto it = keyCodeDict.constFind(QString::fromUtf8(text));
    return it == keyCodeDict.constEnd() ? -1 : long(it.value());
}

} // namespace quill::devicelink
