/*
 * Carries requests from the agent to the driver client and events from the driver back to the
 * window. InitMacDriver registers the free functions below, which pass events on towards the
 * installed receiver; the command methods go the other way, through the shared QuillmereDriverSDK
 * instance. The remaining methods ask the platform layer about processes, versions and displays.
 * Some state outlasts a call: GetTabletScreenDisplayID stores the pen display's id that
 * SetTeskScreenRotate later turns, and SetCommandOpert raises a count of presses that
 * sendCommandRelease lowers after a delay.
 */
#include "agent/devicelink/MacDriverHandleClass.h"

#include "agent/devicelink/DeviceArrival.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/DriverCallbacks.h"
#include "agent/devicelink/QuillmereDriverSDK.h"
#include "agent/devicelink/TabletDeviceIOControl.h"
#include "platform/Displays.h"
#include "platform/KeyPosting.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ProgramClaim.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QDebug>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace quill::devicelink {

namespace {

// Stays 0 until a pen display is found or an id is set; 0 is within kLastDriverTurnedDisplay, so a
// turn asked for before that goes to the driver.
std::atomic<uint32_t> g_tesk_screen_display_id{0};
// Switcher presses whose release has not been handled yet, and whether the
// agent holds no switcher modifier.
std::atomic<int> g_key_state{0};
// Goes false in sendCommandRelease, not at the press, and true again once the delayed key-up has
// been sent.
std::atomic<bool> g_command_value_end{true};

// Capacity of the display lists below. A count is cut to it before a list is indexed, so a larger
// answer cannot lead past the array's end.
constexpr int kMaxDisplays = 10;
constexpr int kScreenSettleMs = 10000;
constexpr int kCommandReleaseMs = 500;
constexpr int kColourReportPauseUs = 3000;
// Display ids up to this one are turned by the driver; larger ones here.
constexpr uint32_t kLastDriverTurnedDisplay = 99;
// The keyboard layouts the guide offers (English .. Spanish).
constexpr int kLastKeyboardLayout = 10;

// Looked for anywhere in a display's product name, with case respected, so text before or after
// the match does no harm.
const char *const kPenDisplayNames[] = {"Pen Display", "RPX1612", "QMD2412", "QMD1612"};

QuillmereDriverSDK &sdk()
{
    return *QuillmereDriverSDK::shareInstance();
}

QRect frameOf(double x, double y, double width, double height)
{
    // QRect's corners are inclusive, hence the minus one: a display 1920 wide at x 0 gets the
    // right edge 1919 and so the width 1920. A size of 0 gives the right edge -1, which QRect
    // counts as width 0.
    const int left = int(x), top = int(y);
    return QRect(QPoint(left, top), QPoint(int(x + width - 1), int(y + height - 1)));
}

int quarterTurnsOf(double degrees)
{
    // Rounding comes first so that 89.99 counts as 90. The remainder keeps the sign of the angle,
    // so -90 is lifted to 270 and gives 3. Angles off a quarter turn, such as 45, count as
    // unturned.
    const int d = int(std::lround(degrees)) % 360;
    switch (d < 0 ? d + 360 : d) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
    }
}

} // namespace

// ---- Set-up ---------------------------------------------------------------------

void MacDriverHandleClass::InitMacDriver()
{
    // An event whose entry is still empty is skipped, so this has to run before any driver event
    // is expected to reach the window.
    registerCallBack(ReceviceTabletDeviceAddAndRemove);
    registerTabletPacketCallBack(ReceviceTabletPacketData);
    registerApplicationCallBack(ReceviceApplicationName);
    registerAppShowUICallBack(OnShowNotification);
    registerAppHideUICallBack(OnHideNotification);
    registerWakeUpCallBack(ReceviceWakeUpAppHandleNoti);
    registerScreenChangeCallBack(ReceviceScreenChangeHandleNoti);
}

int MacDriverHandleClass::InitBackstageDriver(bool *complete)
{
    return sdk().getConnectCount(complete);
}

bool MacDriverHandleClass::GetTabletDeviceInfo(tagDeviceAttributes *out, const char *path, const char *key)
{
    return sdk().getHardDeviceInformation(out, path, key);
}

void ReceviceTabletDeviceAddAndRemove(char *path, int state, const char *key)
{
    // Unlike the callbacks below, this one goes through the free function of DeviceArrival.h and
    // not straight to the receiver.
    ReceviceTabletAddRemove(path, state, key);
}

void ReceviceTabletPacketData(unsigned char *data, int length, int productId, const char *key)
{
    deviceLinkReceiver().ReceviceTabletHotKeyData(data, length, productId, key);
}

void ReceviceApplicationName(const char *name)
{
    deviceLinkReceiver().ReceiceApplicationActiveName(name);
}

void OnShowNotification(const char *)
{
    qCDebug(lcAgent, "OnShowNotification:");
    deviceLinkReceiver().ReceviceWindowOpenHandleNoti(true);
}

void OnHideNotification(const char *)
{
    qCDebug(lcAgent, "OnHideNotification");
    deviceLinkReceiver().ReceviceWindowHideHandleNoti(true);
}

void ReceviceWakeUpAppHandleNoti(int event)
{
    deviceLinkReceiver().ReceviceWakeUpAppHandleNoti(event);
}

void ReceviceScreenChangeHandleNoti(int productId)
{
    deviceLinkReceiver().ReceviceScreenChangeHandleNoti(productId);
}

// ---- Commands ---------------------------------------------------------------------

// The settings the driver keeps: no caller acts on their status, so from the
// window they leave without waiting for the driver's answer (a refusal is
// still logged when it comes). The device reports further down wait: the
// pauses between reports sent in a row are timed from the driver's answer,
// given once it has written the report to the device.

void MacDriverHandleClass::SetConfigFileInformation(tagTabletConfig *config, int productId)
{
    // The guard acts for as long as it lives, so it must be a named variable declared before the
    // driver call; an unnamed temporary would be gone by the next statement.
    ReplyNotAwaited notAwaited;
    if (config)
        sdk().SendTabletDataXmlConfigueToDriver(config, productId);
}

void MacDriverHandleClass::SetPenPressureData(tagPenNode *pen, int productId)
{
    ReplyNotAwaited notAwaited;
    sdk().SetMacPenPressureData(pen, productId);
}

void MacDriverHandleClass::SetChangeBEMode(bool on, int productId)
{
    ReplyNotAwaited notAwaited;
    sdk().SetChangeBEMode(on ? 1 : 0, productId);
}

void MacDriverHandleClass::SetChangeScreenArea(tagTabletConfig *config, int productId, int mode)
{
    ReplyNotAwaited notAwaited;
    // The area goes out first, then the mode as an event number counted from 48: mode 2 is sent as
    // event 50 with state 1. The one guard covers both calls.
    sdk().SetChangeScreenArea(config, productId);
    sdk().sendMacMouseEvent(48 + mode, 1, productId);
}

void MacDriverHandleClass::sendNotFoundScreenConfig(tagTabletConfig *config, int productId)
{
    ReplyNotAwaited notAwaited;
    sdk().SetNotFoundScreenArea(config, productId);
}

void MacDriverHandleClass::SetChangeTabletWorkArea(tagTabletConfig *config, int productId)
{
    ReplyNotAwaited notAwaited;
    sdk().SetChangeTabletWorkArea(config, productId);
}

void MacDriverHandleClass::sendTabletConfig(tagTabletConfig *config, int productId)
{
    ReplyNotAwaited notAwaited;
    if (config)
        sdk().SendMouseMode(config, productId);
}

void MacDriverHandleClass::sendPenPressureHold(bool on, int productId)
{
    ReplyNotAwaited notAwaited;
    sdk().setPenPressureHold(on ? 1 : 0, productId);
}

// Waited for: once it returns with "closed", the driver forwards the pen's
// reports no longer, and the window that asked for them may be gone.
void MacDriverHandleClass::sendOpenRadioMenu(bool open, int productId)
{
    // No ReplyNotAwaited may be added here, or the caller could destroy its window while reports
    // for it are still being forwarded.
    sdk().SendOpenRadioMenuStatus(open ? 1 : 0, productId);
}

void MacDriverHandleClass::sendScanDongleDevice(const uint8_t report[32], int productId, const char *key)
{
    sdk().setScanGongleDevice(report, productId, key);
}

void MacDriverHandleClass::sendOtherHandler(const uint8_t report[32], int productId, const char *key)
{
    sdk().setOtherHandler(report, productId, key);
}

void MacDriverHandleClass::sendRemoteTabletColor(const uint8_t report[32], int productId, const char *key)
{
    sdk().setRemoteTabletColor(report, productId, key);
}

void MacDriverHandleClass::sendPenTabletColor(const uint8_t report[32], int productId, const char *key)
{
    // Reports sent in a row reach the device spaced out; the worker pauses
    // without its hold, like every pause.
    sleeper().sleepUs(kColourReportPauseUs);
    // The pause stands before the send, so the first report of a row is held back by 3 ms as well,
    // and a caller sending several needs no pause of its own.
    sdk().setPenTabletColor(report, productId, key);
}

void MacDriverHandleClass::sendUSBPairDevice(const uint8_t report[32], int productId, const char *key)
{
    sdk().setUSBPairDevice(report, productId, key);
}

void MacDriverHandleClass::sendMouseEvent(int flag, bool state, int productId)
{
    sdk().sendMacMouseEvent(flag, state ? 1 : 0, productId);
}

void MacDriverHandleClass::sendChangeScreenActive(bool active, int productId)
{
    // The same driver call as sendMouseEvent, with the event number fixed at 14.
    sdk().sendMacMouseEvent(14, active ? 1 : 0, productId);
}

int MacDriverHandleClass::sendGetKeyCharToKeyCode(const char *character)
{
    return int(sdk().GetKeyCharToKeyCode(character));
}

void MacDriverHandleClass::SendPostShowUI()
{
    platform::notificationCenter().post(QStringLiteral("OnShowQuillmereAgent"), QString());
}

void MacDriverHandleClass::SendPostQuitUI()
{
    platform::notificationCenter().post(QStringLiteral("OnQuitQuillmereUI"), QString());
}

// ---- Windows ----------------------------------------------------------------------

void MacDriverHandleClass::showNoActiveWindow(QWidget *window)
{
    // This only marks the window. Qt looks at the mark when the window is shown, so it has to be
    // set before the show.
    if (window)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
}

void MacDriverHandleClass::onShowWindow(QWidget *window)
{
    if (!window)
        return;
    // showNormal also ends a minimised, maximised or full-screen state; onShowForeFontApp leaves
    // it out and so keeps the window's state as it is.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void MacDriverHandleClass::onShowForeFontApp(QWidget *window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

// ---- Key posting ------------------------------------------------------------------

void MacDriverHandleClass::sendMacKeyEvents(const unsigned long keys[5], bool down, int productId)
{
    // Posted events need no permission here, so there is nothing to check.
    sdk().sendMacKeysEvent(keys, down, productId);
}

void MacDriverHandleClass::InitKeyEvent()
{
    // Starts the client with its observers and key monitor. No chord is
    // posted: any chord would reach whatever application is in front.
    QuillmereDriverSDK::shareInstance();
}

void MacDriverHandleClass::SetCommandOpert(bool)
{
    // Counts the call whatever its argument. Each press needs exactly one sendCommandRelease: with
    // one too few the count never returns to 0 and the modifier's key-up is not sent.
    ++g_key_state;
}

bool MacDriverHandleClass::GetCommandOpert()
{
    return g_command_value_end.load();
}

void MacDriverHandleClass::sendCommandRelease(int productId)
{
    // Cleared before the delay starts, so GetCommandOpert answers false for the whole wait.
    g_command_value_end = false;
    qCDebug(lcAgent, "g_command_value_end");
    // The product id is captured by value because the lambda runs after this method has returned.
    // With two presses counted and releases asked for at 0 and 200 ms, the callback at 500 ms
    // lowers the count to 1 and returns; the one at 700 ms reaches 0 and sends the key-up.
    platform::runOnMainThread(kCommandReleaseMs, [productId] {
        // A later press still waits for its own release.
        if (--g_key_state != 0)
            return;
        qCDebug(lcAgent, "sendCommandRelease");
        const unsigned long keys[5] = {platform::kSwitcherModifierKeyCode, 0, 0, 0, 0};
        sdk().sendMacKeysEvent(keys, false, productId);
        // Set only after the key-up has been handed over, so whoever sees true does not act ahead
        // of it.
        g_command_value_end = true;
    });
}

// ---- Processes ----------------------------------------------------------------------

namespace {

// This session's agent claim, taken by the first start and kept for the
// process's life; the kernel gives it up however the agent ends.
platform::ProgramClaim &agentClaim()
{
    // The path stands first because the claim's initialiser reads it. Both are built once, on the
    // first call, even when two threads make it together.
    static const QString path = platform::sessionClaimPath(QStringLiteral("agent"));
    static platform::ProgramClaim claim(path, platform::runsThisProgram(QStringLiteral("agent"), path));
    return claim;
}

} // namespace

bool MacDriverHandleClass::GetQuillmereAgentRun()
{
    // Not by counting the agents in the process list: two starts at once
    // each found the other and both ended, or found none and both ran. The
    // claim is taken in the same step as the look.
    switch (agentClaim().tryTake()) {
    // The question is whether another agent runs, so holding the claim ourselves answers false.
    case platform::ProgramClaim::State::Held:
        return false;
    case platform::ProgramClaim::State::HeldByOther:
        return true;
    case platform::ProgramClaim::State::Unavailable:
        break;
    }
    // Said by the claim; the process list is the best look left.
    return platform::processes().countByName(QLatin1String(kAgentProcessName)) > 0;
}

bool MacDriverHandleClass::GetQuillmereDriverRun()
{
    return platform::processes().countByName(QLatin1String(kDriverProcessName)) > 0;
}

bool MacDriverHandleClass::GetQuillmereRun()
{
    return platform::processes().countByName(QLatin1String(kLauncherProcessName)) > 0;
}

bool MacDriverHandleClass::FindLauchWindow(const QString &name)
{
    const QList<platform::LaunchedApplication> apps = platform::workspace().launchedApplications();
    // Compares the whole name, case included; part of a name finds nothing.
    return std::any_of(apps.cbegin(), apps.cend(), [&](const platform::LaunchedApplication &a) { return a.name == name; });
}

QStringList MacDriverHandleClass::getLauchApplicationPaths()
{
    QStringList paths;
    for (const platform::LaunchedApplication &a : platform::workspace().launchedApplications())
        paths << a.path;
    return paths;
}

// ---- System queries -----------------------------------------------------------------

QString MacDriverHandleClass::GetCurrentSystemVersion()
{
    return platform::systemVersion();
}

QString MacDriverHandleClass::BundleVersion(const QString &infoPlistPath)
{
    QVariantMap plist;
    if (!platform::readPropertyList(infoPlistPath, plist))
        return QString();
    const QString shortVersion = plist.value(QStringLiteral("CFBundleShortVersionString")).toString();
    auto build = plist.constFind(QStringLiteral("CFBundleVersion"));
    // Short version 2.1 with build 45 gives "2.1-45"; without a build key the answer is "2.1" with
    // no dash. A file that cannot be read has already given an empty string.
    if (build == plist.constEnd())
        return shortVersion;
    return shortVersion + QLatin1Char('-') + build.value().toString();
}

QString MacDriverHandleClass::GetDriverCurrentVersion()
{
    const QString bundle = platform::currentBundle();
    // With no bundle there is no Info.plist to read; going on would look for /Contents at the root
    // of the disk.
    if (bundle.isEmpty())
        return QString();
    return BundleVersion(bundle + QStringLiteral("/Contents/Info.plist"));
}

int MacDriverHandleClass::GetKeyBoardSelect()
{
    const QString path = QStringLiteral("com.quillmere.config_run.plist");
    QVariantMap plist;
    // No readable flag file means layout 0, the same answer as a file without the key.
    if (!platform::readFlagFile(path, plist))
        return 0;
    bool ok = false;
    // The ok flag tells text from a real 0: "abc" converts to 0 with ok false and is refused,
    // while a missing key takes the default 0 with ok true and passes without a warning.
    const int layout = plist.value(QStringLiteral("KeyBoard"), 0).toInt(&ok);
    // The flags are a file the user can edit by hand: a value outside the guide's list
    // is refused.
    if (!ok || layout < 0 || layout > kLastKeyboardLayout) {
        qWarning("Keyboard layout %s in %s refused", qUtf8Printable(plist.value(QStringLiteral("KeyBoard")).toString()),
                 qUtf8Printable(path));
        return 0;
    }
    return layout;
}

void MacDriverHandleClass::SetPlistVersion(const QString &plistPath, const QString &shortVersion,
                                           const QString &version)
{
    // Only an existing file is updated; none is created.
    if (!QFile::exists(plistPath))
        return;
    QVariantMap plist;
    // The new values go into the map read here, so the file's other keys are written back with
    // them. After a failed read the map could not be relied on for those keys, and the file is
    // left alone.
    if (!platform::readPropertyList(plistPath, plist))
        return;
    const QString shortKey = QStringLiteral("CFBundleShortVersionString");
    const QString buildKey = QStringLiteral("CFBundleVersion");
    // A missing key reads as an empty string, so equality alone would take it for a match when the
    // wanted version is empty; contains rules that out. A file that already has both values is not
    // rewritten.
    if (plist.value(shortKey).toString() == shortVersion && plist.value(buildKey).toString() == version
        && plist.contains(shortKey) && plist.contains(buildKey))
        return;
    plist.insert(shortKey, shortVersion);
    plist.insert(buildKey, version);
    if (!platform::writePropertyList(plistPath, plist))
        qWarning("Writing the version into %s failed", qUtf8Printable(plistPath));
}

QStringList MacDriverHandleClass::GetAllScreenImagePath()
{
    platform::DisplayInfo list[kMaxDisplays];
    const int n = std::min(platform::displays().activeDisplays(list, kMaxDisplays), kMaxDisplays);
    QStringList paths;
    // A path is added even when it is empty, so entry i keeps belonging to display i of the list.
    for (int i = 0; i < n; ++i)
        paths << platform::workspace().desktopPicture(list[i].id);
    return paths;
}

// ---- Displays ---------------------------------------------------------------------

QRect MacDriverHandleClass::getAllScreenFrame(int n)
{
    platform::DisplayInfo list[kMaxDisplays];
    // These are the online displays, while the index-based methods below use the active ones; a
    // position in one list need not mean the same display in the other.
    const int count = std::min(platform::displays().onlineDisplays(list, kMaxDisplays), kMaxDisplays);
    // Displays are numbered from 1 here; 0 or less asks for the frame around all of them.
    if (n >= 1) {
        // A number past the end gives the rectangle of width and height 0 that the union also
        // gives when there are no displays.
        if (n > count)
            return QRect(QPoint(0, 0), QPoint(-1, -1));
        const platform::DisplayInfo &d = list[n - 1];
        return frameOf(d.x, d.y, d.width, d.height);
    }
    // The union starts from the empty rectangle at the origin.
    double left = 0, top = 0, right = 0, bottom = 0;
    // A display 1920 wide at x 0 and one 1280 wide at x -1280 give left -1280 and right 1920, so a
    // width of 3200. The origin is part of the result even when no display touches it.
    for (int i = 0; i < count; ++i) {
        left = std::min(left, list[i].x);
        top = std::min(top, list[i].y);
        right = std::max(right, list[i].x + list[i].width);
        bottom = std::max(bottom, list[i].y + list[i].height);
    }
    return frameOf(left, top, right - left, bottom - top);
}

int MacDriverHandleClass::GetTabletScreenDisplayID(int &rotation)
{
    platform::DisplayInfo list[kMaxDisplays];
    const int count = std::min(platform::displays().activeDisplays(list, kMaxDisplays), kMaxDisplays);
    // The first match wins. The index returned is a position in the active list, as
    // GetTabletScreenName and GetScreenRotation take it, and holds only until the displays change.
    for (int i = 0; i < count; ++i) {
        const QString name = platform::displays().productName(list[i].id);
        const bool penDisplay = std::any_of(std::begin(kPenDisplayNames), std::end(kPenDisplayNames),
                                            [&](const char *n) { return name.contains(QLatin1String(n)); });
        if (!penDisplay)
            continue;
        g_tesk_screen_display_id = list[i].id;
        rotation = quarterTurnsOf(list[i].rotation);
        return i;
    }
    // Without a match the caller's rotation and the stored id keep their earlier values, so only
    // the -1 tells that nothing was found.
    return -1;
}

void MacDriverHandleClass::GetTabletScreenName(int index, char out[128])
{
    platform::DisplayInfo list[kMaxDisplays];
    const int count = std::min(platform::displays().activeDisplays(list, kMaxDisplays), kMaxDisplays);
    // On a bad index the buffer is not written at all, so the caller must have put something valid
    // in it beforehand.
    if (!out || index < 0 || index >= count)
        return;
    // The cut to 127 leaves room for the terminator in the 128 bytes; it counts bytes of UTF-8,
    // not characters.
    const QByteArray name = platform::displays().productName(list[index].id).toUtf8().left(127);
    std::memcpy(out, name.constData(), size_t(name.size()));
    out[name.size()] = '\0';
}

int MacDriverHandleClass::GetScreenCount()
{
    platform::DisplayInfo list[kMaxDisplays];
    return platform::displays().activeDisplays(list, kMaxDisplays);
}

int MacDriverHandleClass::GetScreenRotation(int index)
{
    platform::DisplayInfo list[kMaxDisplays];
    const int count = std::min(platform::displays().activeDisplays(list, kMaxDisplays), kMaxDisplays);
    // An index outside the list answers 0, the same as an unturned display.
    return index >= 0 && index < count ? quarterTurnsOf(list[index].rotation) : 0;
}

void MacDriverHandleClass::SetTeskScreenRotate(int quarterTurns, bool check)
{
    // Read once, so the range test and the turn concern the same display even if another thread
    // stores a new id in between.
    const uint32_t id = g_tesk_screen_display_id;
    if (id <= kLastDriverTurnedDisplay) {
        QVariantMap info;
        // The values travel as text: three quarter turns are posted as "270". Posting the request
        // gives no result back, so a failed turn is not seen here.
        info.insert(QStringLiteral("ScreenRotate"), QString::number(quarterTurns * 90));
        info.insert(QStringLiteral("RotateCheck"), QString::number(check ? 1 : 0));
        platform::notificationCenter().post(QStringLiteral("OnSendTeskScreenRotate"),
                                            QLatin1String(kDriverProcessName), info);
        return;
    }
    // Keeps the angle to 0, 90, 180 or 270; a value of 4 would ask for 360 degrees and -1 for -90.
    if (quarterTurns < 0 || quarterTurns > 3) {
        qWarning("Pen display rotation %d is no quarter turn", quarterTurns);
        return;
    }
    if (!platform::displays().rotateDisplay(id, quarterTurns * 90))
        qWarning("Pen display %u could not be turned to %d degrees", id, quarterTurns * 90);
}

void MacDriverHandleClass::ScreenChangeTimeout(int wait)
{
    // The argument is a yes or no, not a length: any value but 0 means the full ten seconds. The
    // receiver is looked up when the call runs, so a window replaced during the wait is not
    // called.
    platform::runOnMainThread(wait ? kScreenSettleMs : 0, [] { deviceLinkReceiver().ReceviceScreenChangeTimeout(); });
}

uint32_t MacDriverHandleClass::teskScreenDisplayId()
{
    return g_tesk_screen_display_id;
}

void MacDriverHandleClass::setTeskScreenDisplayId(uint32_t id)
{
    // Holds until the next search that finds a pen display overwrites it. The value also decides
    // who turns the display: up to 99 the driver, above that this process.
    g_tesk_screen_display_id = id;
}

} // namespace quill::devicelink
