/*
 * Turns stored key assignments and a remote's key and dial reports into key chords, mouse
 * commands, program starts and changes of settings. An assignment goes from PlayAssignment through
 * ParseKeyCustomFunction to ActionLibrary, KeyEvents or RunApplication, and keys and mouse
 * commands leave through MacDriverHandleClass with the product id in m_nProductId. Presses are
 * remembered in m_HeldPresses, so that a release plays what its press played even if the
 * assignment has changed. For a remote, a profile has to be chosen first, then ParseRemotKeyData
 * lists the changed keys and DoRemoteKeys runs them. The current slot, product and pen are members
 * that the code reads throughout, so they must be set for the reporting device before anything is
 * played.
 */
#include "agent/functions/ActionFunctions.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/store/AssignmentSlots.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "common/SanitizerLocks.h"
#include "platform/KeyPosting.h"
#include "platform/LogCategories.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace quill {

using devicelink::MacDriverHandleClass;
using devicelink::sleeper;

namespace {

// Chord buffers have this length and start zero-filled; a code of 0 means an unused place.
constexpr int kChordSize = 16;
constexpr int kPostedKeys = 5;     // what the key poster plays of a chord
constexpr int kRemoteLabelKeys = 8;
// Indexes 0 to 7 are the assignable keys that carry labels. Index 8 steps to the next key set and
// index 9 to the next dial mode; these two play no assignment.
constexpr int kSetKeyIndex = 8;
constexpr int kDialKeyIndex = 9;

// Pauses of the executor's thread, in microseconds.
constexpr unsigned long kChordGapUs = 200;           // between chords of a key stroke
constexpr unsigned long kMixedPressGapUs = 200;      // mouse and key modifiers pressed together
constexpr unsigned long kMixedReleaseGapUs = 2000;   // and released
constexpr unsigned long kRemoteReportGapUs = 200;    // ring colour, dial speed, set line
constexpr unsigned long kRemoteLabelGapUs = 2000;    // one key label
constexpr unsigned long kDialKeystrokeGapUs = 1600;  // press and release of a dial key stroke
constexpr unsigned long kDialZoomGapUs = 1000;       // press and release of the dial's zoom
constexpr unsigned long kTumbleShiftGapUs = 600;

const char *const kPauseLog = "===============Mac SleepFuctions===================================";

bool isPenDisplayType(int type)
{
    return type == 48 || type == 50;
}

// Null for a null device, for one without data and for one without a tablet record, so callers
// need just one check.
tagTablet_XMLData *tabletRecord(CTablet *device)
{
    return device && device->m_pDevicesXMLData ? device->m_pDevicesXMLData->pTabletData.get() : nullptr;
}

// Keeps the low 16 bits: 0x12345678 gives 0x5678. The device must not be null.
int productIdOf(const CTablet *device)
{
    return uint16_t(device->m_DeviceAttributes.vend_pid);
}

// The front application's path contains `name` after its first character,
// without regard to case.
bool pathNames(const QString &path, const char *name)
{
    return path.indexOf(QLatin1String(name), 0, Qt::CaseInsensitive) > 0;
}

QString frontApplication()
{
    bool unchanged = false;
    return devicelink::GetForegroundApp(unchanged);
}

// The tumble releases what it pressed, even when another application came
// to the front in between; shared by every executor.
QMutex g_tumbleLock;
QString g_tumblePath;

// Set 2 asks for the text "RemoteWidget.SetC" and falls back to "Set C" when the language has
// none. A number outside the sets gives plain "Set", so it never indexes the array.
QString setText(int set)
{
    static const char *const english[kRemoteSetCount] = {"Set A", "Set B", "Set C", "Set D", "Set E"};
    if (set < 0 || set >= kRemoteSetCount)
        return QStringLiteral("Set");
    const QString text = CGlobalData::LanguageText(QStringLiteral("RemoteWidget.Set%1").arg(QChar('A' + set)));
    return text.isEmpty() ? QString::fromLatin1(english[set]) : text;
}

} // namespace

// -------------------------------------------------------- layout remap

void RemapKeyForLayout(int layout, unsigned char key, unsigned char out[5])
{
    // The key is put out unchanged first, so a layout or key that the table does not cover needs
    // nothing more. `out` must have room for five codes.
    std::memset(out, 0, kPostedKeys);
    out[0] = key;
    struct Remap
    {
        unsigned char first, second;
    };
    // The keys that move on a layout: Z (6), Y (16), = (24), - (27), ] (30), [ (33).
    constexpr unsigned char kKeys[6] = {6, 16, 24, 27, 30, 33};
    // Marks a key that stays where it is. Both halves are compared, so {255, 0} in the last row is
    // a replacement and not this mark.
    constexpr Remap kSame = {255, 255};
    // The row is the layout number and the column the key's place in kKeys. A second code means
    // two keys held together: key 24 on layout 3 becomes 56 with 44, while key 6 on layout 4
    // becomes 16 alone.
    static const Remap table[11][6] = {
        {kSame, kSame, kSame, kSame, kSame, kSame},                            // English
        {kSame, kSame, kSame, kSame, kSame, kSame},                            // Chinese Simplified
        {kSame, kSame, kSame, kSame, kSame, kSame},                            // Chinese Traditional
        {{13, 0}, kSame, {56, 44}, {24, 0}, {0, 0}, {0, 0}},                   // French
        {{16, 0}, {6, 0}, {30, 0}, {44, 0}, {0, 0}, {0, 0}},                   // German
        {kSame, kSame, {30, 0}, {44, 0}, {0, 0}, {0, 0}},                      // Italian
        {kSame, kSame, kSame, kSame, kSame, kSame},                            // Japanese
        {kSame, kSame, kSame, kSame, kSame, kSame},                            // Korean
        {{16, 0}, {6, 0}, {56, 23}, {44, 0}, {56, 24}, {24, 0}},               // Polish
        {kSame, kSame, {56, 24}, kSame, {50, 0}, {56, 50}},                    // Russian
        {kSame, kSame, {56, 24}, kSame, {255, 0}, {255, 0}},                   // Spanish
    };
    // 10 is the last row of the table; the two must change together.
    if (layout < 0 || layout > 10)
        return;
    for (int i = 0; i < 6; ++i) {
        if (kKeys[i] != key)
            continue;
        const Remap &r = table[layout][i];
        if (r.first == kSame.first && r.second == kSame.second)
            return;
        out[0] = r.first;
        out[1] = r.second;
        return;
    }
}

// ------------------------------------------------------------ the object

std::atomic<bool> ActionFunctions::m_bEraser{false};
std::atomic<bool> ActionFunctions::m_bChangeStatus{false};

// Both flags are static, so creating an executor clears the eraser state for all of them.
ActionFunctions::ActionFunctions()
{
    m_bEraser = false;
    m_bChangeStatus = false;
}

ActionFunctions::~ActionFunctions() = default;

// The profile pointers and the cache hold addresses inside remote records, so this has to run when
// those records are replaced, before the next report uses them. Pointers and owners are dropped
// together, so that neither outlives the other.
void ActionFunctions::ResetRemoteState()
{
    // A remote key held now keeps what its press played (HeldPresses): its
    // release still finds it.
    m_pCurRemoteAppConfig = nullptr;
    m_pCurRemoteKeyAppConfig = nullptr;
    m_CurRemoteOwner.reset();
    m_KeyRemoteOwner.reset();
    m_RemoteConfigCache.clear();
    m_bSeveralReleased = 0;
    m_bSeveralPressed = 0;
    m_ReleasedKeys.clear();
    m_PressedKeys.clear();
    m_nRemoteKeyIndex = -1;
    m_bRemoteKeyPressed = 0;
    m_bCaptionSuppressed = 1;
}

// Null for a slot out of range as well as for an empty one, so callers can pass a slot unchecked
// and test the result.
CTablet *ActionFunctions::SlotDevice(int slot) const
{
    if (slot < 0 || slot >= kTabletSlots)
        return nullptr;
    return CGlobalData::TabletArray[slot];
}

// Devices are taken to fill the slots from 0 without a gap: the first empty slot ends the search,
// as it does in the other slot loops below.
int ActionFunctions::FirstPenDisplaySlot()
{
    for (int slot = 0; slot < kTabletSlots; ++slot) {
        const CTablet *device = CGlobalData::TabletArray[slot];
        if (!device)
            return -1;
        if (isPenDisplayType(device->DeviceTypeCode()))
            return slot;
    }
    return -1;
}

// ------------------------------------------------- what presses played

void ActionFunctions::PlayAssignment(const tagKeyNode &function, bool pressed, bool remote)
{
    // The node's `id` is passed as the group and its `Actid` as the function within the group.
    ParseKeyCustomFunction(function.id, function.Actid, function.data, pressed, remote, false);
}

// Builds the record of a press from the executor's present slot, product and pen, without playing
// or storing it; PressHeld does both. The function is copied, so a later change of the assignment
// does not reach the release.
ActionFunctions::HeldPress ActionFunctions::Press(HeldSource source, int16_t position, const char *device,
                                                  const tagKeyNode &function, bool remote, bool hoverFired) const
{
    HeldPress held;
    held.slot = m_nTabletId;
    if (device)
        std::strncpy(held.device, device, sizeof held.device - 1);
    held.source = source;
    held.position = position;
    held.hoverFired = hoverFired;
    held.remote = remote;
    held.productId = m_nProductId;
    held.fromPenButton = m_bFromPenButton;
    held.penIndex = m_nPenIndex;
    held.function = function;
    return held;
}

// A null name is compared as an empty one; it does not match every device.
bool ActionFunctions::OfDevice(const HeldPress &held, const char *device)
{
    return std::strncmp(held.device, device ? device : "", sizeof held.device) == 0;
}

void ActionFunctions::PressHeld(const HeldPress &press)
{
    // A press whose release never came (a report lost on its way) lets go
    // of the first press's function before it plays its own.
    ReleaseHeld(press.source, press.position, press.device);
    // Press took the slot from m_nTabletId, and ReleaseHeld searches by that member too, so both
    // must run while the executor stands on the same device.
    m_HeldPresses.append(press);
    PlayAssignment(press.function, true, press.remote);
}

// A held press is told by slot, source, position and device together; the same key on two remotes
// gives two entries. False means nothing was held, and nothing is played.
bool ActionFunctions::ReleaseHeld(HeldSource source, int16_t position, const char *device)
{
    for (int i = 0; i < m_HeldPresses.size(); ++i) {
        const HeldPress &h = m_HeldPresses.at(i);
        if (h.slot != m_nTabletId || h.source != source || h.position != position || !OfDevice(h, device))
            continue;
        // The entry leaves the list before its release plays and is passed on as a value; `h` must
        // not be used after this.
        PlayHeldRelease(m_HeldPresses.takeAt(i));
        return true;
    }
    return false;
}

// Lets go of the current slot's presses that were fired while hovering. Unlike in ReleaseHeldOf, a
// null device here stands for the empty name and not for any device.
void ActionFunctions::ReleaseHoverFired(const char *device)
{
    for (int i = 0; i < m_HeldPresses.size();) {
        const HeldPress &h = m_HeldPresses.at(i);
        if (h.slot != m_nTabletId || !h.hoverFired || !OfDevice(h, device)) {
            ++i;
            continue;
        }
        // The next entry moves into place `i`, so the index stays: with entries 0 and 1 both
        // matching, position 0 is taken twice.
        PlayHeldRelease(m_HeldPresses.takeAt(i));
    }
}

// Releases all that is held for a slot, or for every slot with kEverySlot; a null device matches
// any. Walking from the end lets go of the latest press first, and taking an entry out does not
// move those still to be visited.
void ActionFunctions::ReleaseHeldOf(int slot, const char *device)
{
    for (int i = m_HeldPresses.size() - 1; i >= 0; --i) {
        const HeldPress &h = m_HeldPresses.at(i);
        if ((slot == kEverySlot || h.slot == slot) && (!device || OfDevice(h, device)))
            PlayHeldRelease(m_HeldPresses.takeAt(i));
    }
}

void ActionFunctions::PlayHeldRelease(const HeldPress &held)
{
    // The release acts for the device and pen of its press, which the
    // executor may since have left for another device's reports.
    const int slot = m_nTabletId, productId = m_nProductId, pen = m_nPenIndex;
    const uint8_t fromPenButton = m_bFromPenButton;
    m_nTabletId = held.slot;
    m_nProductId = held.productId;
    m_nPenIndex = held.penIndex;
    m_bFromPenButton = held.fromPenButton;
    PlayAssignment(held.function, false, held.remote);
    // The executor's own values go back, because the rest of the report being handled still reads
    // them.
    m_nTabletId = slot;
    m_nProductId = productId;
    m_nPenIndex = pen;
    m_bFromPenButton = fromPenButton;
}

// ------------------------------------------------- assignments, key events

void ActionFunctions::ParseKeyCustomFunction(int16_t group, int16_t id, const char *data, bool pressed,
                                             bool remote, bool)
{
    // Groups 1, 4, 5, 7 and 9 need just the id of a built-in function. Group 2 is a key stroke and
    // group 3 a set of modifiers, both described by the text in `data`; group 6 starts an
    // application or runs a built-in function. Any other group does nothing.
    switch (group) {
    case 1:
    case 4:
    case 5:
    case 7:
    case 9:
        ActionLibrary(id, pressed, remote, false);
        return;
    case 2:
    case 3:
    case 6:
        break;
    default:
        return;
    }
    // Read with the field's size as its limit, since the text comes from a fixed-size array.
    const QString text = assignment::readField(data, kKeyNodeDataSize);
    if (group == 6) {
        if (id != assignment::kRunApplicationId)
            ActionLibrary(id, pressed, remote, false);
        else if (pressed)
            RunApplication(text);
        return;
    }

    // The field count is checked before any field is read by position; a text with too few or too
    // many fields is ignored as a whole.
    const QStringList f = assignment::fields(text);
    const bool keyStroke = group == 2;
    if (f.size() != (keyStroke ? assignment::kKeyStrokeFields : assignment::kModifiersFields))
        return;
    const int tag = assignment::formTag(f);
    const QString codes = f.last();
    qCDebug(lcAgent) << "ParseCustomFunction nfId " << tag << "sFName" << f.at(1) << "sFData" << codes
             << (pressed ? "true" : "false");
    if (codes.isEmpty())
        return;

    if (!keyStroke) {
        if (tag != assignment::kModifiersForm)
            return;
        QVector<short> list = assignment::readModifierCodes(codes);
        qCDebug(lcAgent) << "QVector" << list;
        // Codes 5 to 9 are the mouse ones because ActionCorrectorData adds 300 and ActionLibrary
        // answers 305 to 309 with mouse commands. The pause is wanted only when the list has both
        // kinds.
        const bool mouse = std::any_of(list.begin(), list.end(), [](short c) { return c >= 5 && c <= 9; });
        const bool keys = std::any_of(list.begin(), list.end(), [](short c) { return c < 5 || c > 9; });
        ActionCorrectorData(list, pressed, mouse && keys);
        return;
    }

    if (tag != assignment::kKeyStrokeForm)
        return;
    const QVector<KeyChord> chords = assignment::readChords(codes);
    if (chords.size() == 1) {
        KeyChord keys = chords.first();
        // A lone modifier is played as a chord, so that it goes down and up.
        if (keys.size() == 1) {
            const uint16_t vk = keys.first().VK;
            // The filler makes the chord two entries long, so KeyEvents sends it through
            // MacKeyEvent instead of KeyEvent: 56 alone becomes {56, 255}, the chord that function
            // 301 plays.
            if (vk == 55 || vk == 56 || vk == 58 || vk == 59)
                keys.append({0, 255});
        }
        KeyEvents(keys, pressed);
        return;
    }
    // Several chords are a sequence and not something to hold: the press plays all of them, down
    // and up, and the release adds nothing.
    if (!pressed)
        return;
    for (const KeyChord &keys : chords) {
        KeyEvents(keys, true);
        KeyEvents(keys, false);
        sleeper().sleepUs(kChordGapUs);
        qCDebug(lcAgent, "%s", kPauseLog);
    }
}

void ActionFunctions::RunApplication(const QString &data)
{
    qCDebug(lcAgent) << "Run application" << data;
    const QStringList f = assignment::fields(data);
    // Fields 2 and 3 are read below, so a text with another number of fields has to stop here.
    if (f.size() != assignment::kRunApplicationFields)
        return;
    const QString name = f.at(2);
    const QString command = f.at(3);
    qCDebug(lcAgent) << "ParseCustomFunction nfId " << assignment::formTag(f) << "sFName" << name << "sFData" << command
             << "true";
    if (command.isEmpty())
        return;
    // A bundle or a desktop entry starts its program, told by its name
    // first, as opening a path does: an executable entry is still an entry,
    // and its own text never runs.
    if (platform::namesLaunchable(command)) {
        devicelink::OpenLocationApplication(command.toUtf8().constData());
        return;
    }
    const QFileInfo info(command);
    // A program starts as one path with no arguments, never through a shell.
    if (command.endsWith(QLatin1String(".exe")) || (info.isFile() && info.isExecutable())) {
        // The program starts in its own folder: "/opt/tool/run.exe" gives "/opt/tool/", "/run"
        // gives "/", and a name without a slash gives an empty folder.
        const int slash = command.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : command.left(slash + 1);
        qCDebug(lcAgent) << "Start" << command;
        platform::processes().startDetachedIn(command, {}, folder);
        return;
    }
    // A document or folder, by its path: "#", "?" and "%" are part of the name.
    const QString path = command.startsWith(QLatin1Char('/')) ? command : QLatin1Char('/') + command;
    if (!platform::documentOpener().openDocument(path))
        qWarning() << "Nothing opened" << path;
}

// Presses the codes in order and releases them in reverse, as fingers would. For codes 1 and 5
// with `pause`, functions 301 and 305 go down 200 microseconds apart, then 305 and 301 come up
// with 2000 microseconds after each one. An unmixed list gets no pauses.
void ActionFunctions::ActionCorrectorData(QVector<short> &codes, bool pressed, bool pause, bool)
{
    if (pressed) {
        for (short code : qAsConst(codes)) {
            ActionLibrary(300 + code, true, false, false);
            if (pause) {
                sleeper().sleepUs(kMixedPressGapUs);
                qCDebug(lcAgent, "%s", kPauseLog);
            }
        }
        return;
    }
    for (auto it = codes.crbegin(); it != codes.crend(); ++it) {
        ActionLibrary(300 + *it, false, false, false);
        if (pause) {
            sleeper().sleepUs(kMixedReleaseGapUs);
            qCDebug(lcAgent, "%s", kPauseLog);
        }
    }
}

// A single key goes through KeyEvent, which knows the wheel, volume and brightness keys by their
// `key` value. From two keys on only the VK codes are sent, so such a special key is not
// translated inside a chord.
void ActionFunctions::KeyEvents(QVector<tagKeyCode> keys, bool pressed)
{
    if (keys.isEmpty())
        return;
    if (keys.size() == 1) {
        KeyEvent(unsigned(keys.first().key), keys.first().VK, pressed);
        return;
    }
    unsigned long codes[kChordSize] = {};
    // Keys beyond the sixteenth are dropped, because the buffer ends there.
    const int n = std::min<int>(keys.size(), kChordSize);
    for (int i = 0; i < n; ++i)
        codes[i] = keys.at(i).VK;
    MacKeyEvent(codes, pressed);
}

// `key` is looked at first: a special key becomes a mouse command or a fixed code, and `VK` is
// then ignored. For the rest `VK` is what is sent and `key` is merely logged.
void ActionFunctions::KeyEvent(unsigned key, unsigned VK, bool pressed)
{
    unsigned long codes[kChordSize] = {};
    switch (key) {
    case assignment::kWheelUpKey:
        MouseCommand(5, pressed);
        return;
    case assignment::kWheelDownKey:
        MouseCommand(6, pressed);
        return;
    case assignment::kMiddleClickKey:
        MouseCommand(3, pressed);
        return;
    case assignment::kVolumeUpKey:
        codes[0] = 72;
        break;
    case assignment::kVolumeDownKey:
        codes[0] = 73;
        break;
    case assignment::kBrightnessUpKey:
        codes[0] = 145;
        break;
    case assignment::kBrightnessDownKey:
        codes[0] = 146;
        break;
    default:
        qCDebug(lcAgent) << "wVirtualKey:" << key;
        codes[0] = VK;
        break;
    }
    MacDriverHandleClass().sendMacKeyEvents(codes, pressed, m_nProductId);
}

// `codes` must point to a full zero-filled chord buffer; the log line alone reads three entries,
// however short the chord is.
void ActionFunctions::MacKeyEvent(unsigned long *codes, bool pressed)
{
    qCDebug(lcAgent, "-----%lu:%lu:%lu", codes[0], codes[1], codes[2]);
    MacDriverHandleClass().sendMacKeyEvents(codes, pressed, m_nProductId);
}

void ActionFunctions::GetCurrentKeyCode(unsigned char key, unsigned char *out)
{
    RemapKeyForLayout(CGlobalData::g_key_select, key, out);
}

// ------------------------------------------------------ built-in functions

void ActionFunctions::PlayChord(std::initializer_list<unsigned long> chord, bool pressed)
{
    unsigned long codes[kChordSize] = {};
    // The copy has no bound of its own, so a chord must not have more than kChordSize codes; the
    // longest one passed here has three.
    std::copy(chord.begin(), chord.end(), codes);
    // Only the last code in use is remapped, since the modifiers stand before it and stay where
    // they are on each layout.
    int last = -1;
    for (int i = 0; i < kPostedKeys; ++i)
        if (codes[i] != 0)
            last = i;
    if (last >= 0) {
        unsigned char out[kPostedKeys];
        GetCurrentKeyCode((unsigned char)codes[last], out);
        codes[last] = out[0];
        // A replacement of two codes takes one more place: {55, 24} on layout 3 becomes {55, 56,
        // 44}. The second code is written after the chord's last key, so nothing is overwritten.
        if (out[1] != 0 && last + 1 < kChordSize)
            codes[last + 1] = out[1];
    }
    MacKeyEvent(codes, pressed);
}

void ActionFunctions::MouseCommand(int command, bool pressed)
{
    MacDriverHandleClass().sendMouseEvent(command, pressed, m_nProductId);
}

void ActionFunctions::OpenSystemApplication(const char *path, bool pressed)
{
    // Opening happens on the press; the release has nothing to undo.
    if (!pressed)
        return;
    devicelink::OpenLocationApplication(platform::systemPath(QString::fromLatin1(path)).toUtf8().constData());
}

// Carries out a built-in function by its number; an unknown number does nothing. Chords and mouse
// commands pass `pressed` on, so the caller must call again with false or the key stays down.
// Functions that toggle or post a message mostly act on the press alone, and a second call is then
// harmless to their state.
void ActionFunctions::ActionLibrary(int id, bool pressed, bool remote, bool)
{
    switch (id) {
    case 1: PlayChord({11}, pressed); break;
    case 7:
        // The eraser lasts as long as the key is held. The change flag is set on the press and on
        // the release, since both alter the state.
        m_bEraser = pressed;
        m_bChangeStatus = true;
        break;
    case 8: PlayChord({58}, pressed); break;
    case 101: MouseCommand(1, pressed); break;
    case 102: MouseCommand(2, pressed); break;
    case 103: MouseCommand(3, pressed); break;
    case 104: MouseCommand(4, pressed); break;
    case 105: MouseCommand(7, pressed); break;
    case 110: MouseCommand(5, pressed); break;
    case 111: MouseCommand(6, pressed); break;
    case 210: PlayChord({55, 24}, pressed); break;
    case 211: PlayChord({55, 27}, pressed); break;
    // ActionCorrectorData reaches 301 to 310 by adding 300 to a stored modifier code, so code 1
    // lands here and code 10 on 310. Renumbering these would change what stored assignments do.
    case 301: PlayChord({56, 255}, pressed); break;
    case 302: PlayChord({58}, pressed); break;
    case 303: PlayChord({59}, pressed); break;
    case 304: PlayChord({49}, pressed); break;
    case 305: MouseCommand(1, pressed); break;
    case 306: MouseCommand(2, pressed); break;
    case 307: MouseCommand(3, pressed); break;
    case 308: MouseCommand(8, pressed); break;
    case 309: MouseCommand(7, pressed); break;
    case 310: PlayChord({55}, pressed); break;
    case 401: OpenFineMode(pressed, remote); break;
    case 402:
        if (pressed)
            postActionMessage(m_nTabletId, 402, remote ? 1 : 0);
        break;
    case 403:
        qCDebug(lcAgent, "ShowDriver No Implement");
        // Unlike 404 to 406, this one is posted on the release too, with 1 for down and 0 for up.
        postActionMessage(m_nTabletId, 403, pressed ? 1 : 0);
        break;
    case 404:
        if (pressed) {
            qCDebug(lcAgent, "ShowDriver No Implement");
            postActionMessage(m_nTabletId, 404, 1);
        }
        break;
    case 405:
        if (pressed) {
            qCDebug(lcAgent, "ShowPressureModifyUI");
            postActionMessage(m_nTabletId, 405, 1);
        }
        break;
    case 406:
        if (pressed) {
            qCDebug(lcAgent, "FineMode");
            postActionMessage(m_nTabletId, 406, 0);
        }
        break;
    case 407: MousePenModeToggle(pressed, remote); break;
    case 409: ChangeScreenActiveToggle(pressed, remote); break;
    case 412: RoteScreen90Degreeds(pressed, remote); break;
    case 413: CursorOffsetOnOff(pressed, remote); break;
    case 501: PlayChord({55, 33}, pressed); break;
    case 502: PlayChord({55, 30}, pressed); break;
    case 503: MouseCommand(5, pressed); break;
    case 504: MouseCommand(6, pressed); break;
    case 505: PlayChord({55, 24}, pressed); break;
    case 506: PlayChord({55, 27}, pressed); break;
    case 507: ChangeApplication(pressed); break;
    // The desktop's own chord for showing the desktop.
    case 508: PlayChord({platform::kShowDesktopModifierKeyCode, platform::kShowDesktopKeyCode}, pressed); break;
    case 509: OpenSystemApplication("/System/Applications/Launchpad.app", pressed); break;
    case 510: PlayChord({59, 124}, pressed); break;
    case 511: PlayChord({59, 123}, pressed); break;
    case 512: PlayChord({59, 19}, pressed); break;
    case 513: PlayChord({59, 18}, pressed); break;
    case 514: Tumble(pressed); break;
    case 515: PlayChord({55, 6}, pressed); break;
    case 516: PlayChord({55, 56, 6}, pressed); break;
    case 517: ChangePanScrollMode(pressed); break;
    // Two keys held together: let go of in the reverse order.
    case 603:
        // The press sends 91, then 65 with VK 30; the release sends 65 first and 91 last.
        KeyEvent(pressed ? 91 : 65, pressed ? 91 : 30, pressed);
        KeyEvent(pressed ? 65 : 91, pressed ? 30 : 91, pressed);
        break;
    case 604:
        KeyEvent(pressed ? 91 : 87, pressed ? 91 : 17, pressed);
        KeyEvent(pressed ? 87 : 91, pressed ? 17 : 91, pressed);
        break;
    case 607: OpenSystemApplication("/System/Library/CoreServices/Siri.app", pressed); break;
    case 608: OpenSystemApplication("/System/Library/CoreServices/Finder.app", pressed); break;
    default: break;
    }
}

void ActionFunctions::OpenFineMode(bool pressed, bool remote)
{
    if (pressed)
        postActionMessage(m_nTabletId, 401, remote ? 1 : 0);
}

void ActionFunctions::MousePenModeToggle(bool pressed, bool remote)
{
    if (!pressed)
        return;
    // Turns over the chosen pens' coordinate mode in the device's record. Each pen is inverted on
    // its own, so two pens in different modes stay different.
    auto flip = [](CTablet *device, bool large, bool thin) {
        tagTablet_XMLData *record = tabletRecord(device);
        if (!record)
            return;
        tagTabletConfig config = changeMapping(*record, [&](tagTabletConfig &c, bool &) {
            if (large)
                c.LargePen_RelativeCoords = !c.LargePen_RelativeCoords;
            if (thin)
                c.ThinPen_RelativeCoords = !c.ThinPen_RelativeCoords;
        }).config;
        // The driver gets the copy that changeMapping returned, so it sees the settings as this
        // change left them.
        MacDriverHandleClass().sendTabletConfig(&config, productIdOf(device));
    };
    if (remote) {
        for (int slot = 0; slot < kTabletSlots; ++slot) {
            CTablet *device = CGlobalData::TabletArray[slot];
            if (!device)
                break;
            flip(device, true, true);
        }
        return;
    }
    const bool onePen = m_bFromPenButton != 0;
    // From a pen's own button just that pen changes: index 1 the thin pen, any other index the
    // large one. From any other key both change.
    flip(SlotDevice(m_nTabletId), !onePen || m_nPenIndex != 1, !onePen || m_nPenIndex == 1);
}

void ActionFunctions::ChangeScreenActiveToggle(bool pressed, bool remote)
{
    if (!pressed)
        return;
    if (remote) {
        // A remote has no display of its own here, so one is looked for: the first pen display
        // whose screen is active, else the first pen display. With displays in slots 0 and 2 and
        // slot 2 active, slot 2 is chosen and switched off.
        int target = -1;
        int firstDisplay = -1;
        for (int slot = 0; slot < kTabletSlots && target < 0; ++slot) {
            CTablet *device = CGlobalData::TabletArray[slot];
            if (!device)
                break;
            tagTablet_XMLData *record = tabletRecord(device);
            if (!record || !isPenDisplayType(device->DeviceTypeCode()))
                continue;
            if (firstDisplay < 0)
                firstDisplay = slot;
            if (readMapping(*record).screenActive)
                target = slot;
        }
        // Reached when no display is active, so switching the first one on cannot leave two
        // active. That is why this branch needs no sweep over the others.
        if (target < 0)
            target = firstDisplay;
        if (target < 0)
            return;
        // The record cannot be null: a slot became a candidate only after its record was found.
        changeMapping(*tabletRecord(CGlobalData::TabletArray[target]),
                      [](tagTabletConfig &, bool &screenActive) { screenActive = !screenActive; });
        postActionMessage(target, 409, 1);
        return;
    }
    CTablet *own = SlotDevice(m_nTabletId);
    tagTablet_XMLData *record = tabletRecord(own);
    if (!record || !isPenDisplayType(own->DeviceTypeCode()))
        return;
    const bool active = changeMapping(*record, [](tagTabletConfig &, bool &screenActive) {
                            screenActive = !screenActive;
                        }).screenActive;
    if (active) {
        // At most one pen display has its screen switched on.
        for (int slot = 0; slot < kTabletSlots; ++slot) {
            CTablet *device = CGlobalData::TabletArray[slot];
            if (!device)
                break;
            tagTablet_XMLData *other = tabletRecord(device);
            // The own record is left out, or the switch just made would be undone.
            if (other && other != record)
                changeMapping(*other, [](tagTabletConfig &, bool &screenActive) { screenActive = false; });
        }
    }
    postActionMessage(m_nTabletId, 409, 0);
}

void ActionFunctions::RoteScreen90Degreeds(bool pressed, bool remote)
{
    if (!pressed)
        return;
    if (!remote) {
        postActionMessage(m_nTabletId, 412, 0);
        return;
    }
    // A remote turns the first pen display, and without one nothing is posted.
    const int slot = FirstPenDisplaySlot();
    if (slot >= 0)
        postActionMessage(slot, 412, 1);
}

void ActionFunctions::CursorOffsetOnOff(bool pressed, bool remote)
{
    if (!pressed)
        return;
    const int slot = remote ? FirstPenDisplaySlot() : m_nTabletId;
    CTablet *device = SlotDevice(slot);
    if (!device)
        return;
    // Any value other than 0 counts as on and goes to 0. The record is changed before the message
    // is posted, so the new value is in place when the message is handled.
    if (tagTablet_XMLData *record = tabletRecord(device))
        changeMapping(*record, [](tagTabletConfig &c, bool &) { c.PenOffSet = c.PenOffSet == 0 ? 1 : 0; });
    postActionMessage(slot, 413, remote ? 1 : 0);
}

// Steps the desktop's application switcher. The step key is let go at once but the modifier stays
// down, which keeps the switcher open until the key's release sends sendCommandRelease.
void ActionFunctions::ChangeApplication(bool pressed)
{
    MacDriverHandleClass facade;
    if (!pressed) {
        facade.sendCommandRelease(m_nProductId);
        return;
    }
    // Read before it is cleared: true means this press has to bring the modifier down as well,
    // while false means it is already down and the step key alone moves on.
    const bool free = facade.GetCommandOpert();
    facade.SetCommandOpert(false);
    if (free) {
        unsigned long chord[kChordSize] = {platform::kSwitcherModifierKeyCode, platform::kSwitcherStepKeyCode};
        MacKeyEvent(chord, true);
    } else {
        KeyEvent(platform::kSwitcherStepKeyCode, platform::kSwitcherStepKeyCode, true);
    }
    KeyEvent(platform::kSwitcherStepKeyCode, platform::kSwitcherStepKeyCode, false);
}

// The press stores the front application's path and the release reads it back, so both take the
// same branch: a press that sent mouse command 2 down gets command 2 up, whatever is in front by
// then.
void ActionFunctions::Tumble(bool pressed)
{
    QString path;
    {
        QMutexLocker lock(&g_tumbleLock);
        if (pressed)
            g_tumblePath = frontApplication();
        // Copied under the lock, so that the pause and the sending below do not hold up another
        // executor.
        path = g_tumblePath;
    }
    if (pathNames(path, "ZBrush")) {
        qCDebug(lcAgent, "Tumble zbrush");
        MouseCommand(2, pressed);
    } else if (pathNames(path, "Fusion360")) {
        qCDebug(lcAgent, "Tumble Fusion360");
        KeyEvent(56, 56, pressed);
        sleeper().sleepUs(kTumbleShiftGapUs);
        qCDebug(lcAgent, "%s", kPauseLog);
        MouseCommand(3, pressed);
    } else {
        qCDebug(lcAgent, "Tumble other Alt");
        MouseCommand(12, pressed);
    }
}

void ActionFunctions::ChangePanScrollMode(bool pressed)
{
    const QString path = frontApplication();
    if (pathNames(path, "Adobe") || pathNames(path, "Safari")) {
        if (pathNames(path, "Safari"))
            qCDebug(lcAgent, "Safari");
        MouseCommand(12, pressed);
    } else if (pathNames(path, "CLIP STUDIO")) {
        qCDebug(lcAgent, "CLIP STUDIO");
        KeyEvent(49, 49, pressed);
        MouseCommand(11, pressed);
    } else {
        qCDebug(lcAgent, "Tumble other Alt");
        MouseCommand(12, pressed);
    }
}

// ----------------------------------------------------------------- remote

int ActionFunctions::GetCurrenRemoteFunctionAppConfig(tagRemote_XMLData *remote)
{
    if (!remote)
        return 0;
    // The length is limited to the field, because an address that fills it has no terminating
    // zero.
    const QString key = QString::fromLatin1(remote->MacAddr, int(strnlen(remote->MacAddr, sizeof remote->MacAddr)));
    qCDebug(lcAgent) << "GetCurrenRemoteFunctionAppConfig:" << key;
    if (key.isEmpty())
        return 0;
    // The remote starts out with its common profile, and FindRemoteForeAppConfig can then replace
    // it with the front application's. Returns 1 when a profile was set, and 0 for no remote or an
    // empty address.
    auto it = m_RemoteConfigCache.find(key);
    if (it == m_RemoteConfigCache.end())
        it = m_RemoteConfigCache.insert(key, &remote->CommonAppConfig);
    m_pCurRemoteAppConfig = it.value();
    // The common profile is part of the remote's record, so there is no separate owner to hold.
    m_CurRemoteOwner.reset();
    return 1;
}

void ActionFunctions::FindRemoteForeAppConfig(tagRemote_XMLData *remote)
{
    if (!remote)
        return;
    const QString front = frontApplication();
    // The profile in use already belongs to the front application, so neither it nor the device
    // object's profile needs changing.
    if (m_pCurRemoteAppConfig &&
        front == QString::fromLocal8Bit(m_pCurRemoteAppConfig->path,
                                        int(strnlen(m_pCurRemoteAppConfig->path, sizeof m_pCurRemoteAppConfig->path))))
        return;
    const auto it = remote->AppConfigs.constFind(front);
    if (it != remote->AppConfigs.constEnd()) {
        // The owner is kept beside the raw pointer, so that the profile lives on while it is in
        // use even if its entry leaves the record.
        m_CurRemoteOwner = it.value();
        m_pCurRemoteAppConfig = m_CurRemoteOwner.get();
        if (!m_pCurRemoteAppConfig)
            return;
    } else {
        m_CurRemoteOwner.reset();
        m_pCurRemoteAppConfig = &remote->CommonAppConfig;
    }
    // The device object follows, so that what it sends from its active profile agrees with the
    // executor.
    if (CTablet *device = SlotDevice(m_nTabletId))
        device->m_pRemoteAppConfig = m_pCurRemoteAppConfig;
}

// Translates a key number, counted from 1, to its place in DefaultKeys: if entry 3 has Motid 5,
// number 5 gives 3. Returns -1 when no entry has the number.
int16_t ActionFunctions::GetRemoteKeyIndex(const tagRemote_XMLData *remote, int16_t number)
{
    if (!remote)
        return -1;
    for (int i = 0; i < kRemoteKeyCount; ++i)
        if (remote->DefaultKeys[i].Motid == number)
            return int16_t(i);
    return -1;
}

// Compares the record's present keys with the previous ones and lists those that changed. If the
// first key goes up while the third goes down, and the two map to indexes 0 and 2, the released
// list is {0}, the pressed list {2}, and the single-key fields hold index 2, pressed. The lists
// describe this record only, so they are emptied first.
void ActionFunctions::ParseRemotKeyData(TabletDataEX &record, tagRemote_XMLData *remote)
{
    m_bSeveralReleased = 0;
    m_bSeveralPressed = 0;
    m_ReleasedKeys.clear();
    m_PressedKeys.clear();
    m_nRemoteKeyIndex = -1;
    m_bRemoteKeyPressed = 0;
    for (int k = 0; k < kRemoteKeyCount; ++k) {
        const uint8_t now = record.KeyData.CurKey[k];
        if (now == record.KeyData.PreKey[k])
            continue;
        const int16_t index = GetRemoteKeyIndex(remote, int16_t(k + 1));
        qCDebug(lcAgent) << (now ? "Remote id down:" : "Remote id Up:") << index + 1;
        (now ? m_PressedKeys : m_ReleasedKeys).append(index);
        // A key without a mapping stays in its list as -1 and counts towards the "several" flags,
        // but it does not become the current key. DoRemoteKeys passes over it.
        if (index >= 0) {
            m_nRemoteKeyIndex = index;
            m_bRemoteKeyPressed = now ? 1 : 0;
        }
    }
    if (m_ReleasedKeys.size() > 1) {
        m_bSeveralReleased = 1;
        qCDebug(lcAgent) << "upNum:" << m_ReleasedKeys.size();
    }
    if (m_PressedKeys.size() >= 2) {
        m_bSeveralPressed = 1;
        qCDebug(lcAgent) << "downNum:" << m_PressedKeys.size();
    }
}

void ActionFunctions::DoRemoteKeys(tagRemote_XMLData *remote, uint8_t *address)
{
    // DoRemoteKeyAction takes its key from these two members and not from arguments, so they are
    // set anew for each entry.
    auto each = [&](const QVector<int16_t> &keys, uint8_t pressed) {
        for (int16_t index : keys) {
            if (index < 0)
                continue;
            m_nRemoteKeyIndex = index;
            m_bRemoteKeyPressed = pressed;
            DoRemoteKeyAction(remote, address);
        }
    };
    // Every change of the record runs, releases first: a record in which one
    // key goes up while another goes down must not leave the first one held,
    // and a release runs with the profile of its press before a press takes
    // the profile in front.
    each(m_ReleasedKeys, 0);
    each(m_PressedKeys, 1);
}

// Runs the one key that m_nRemoteKeyIndex and m_bRemoteKeyPressed describe. A press of index 0 to
// 7 plays the assignment of the profile's current key set, and nothing when that set is disabled;
// 8 and 9 change the set and the dial mode.
void ActionFunctions::DoRemoteKeyAction(tagRemote_XMLData *remote, uint8_t *address)
{
    const int index = m_nRemoteKeyIndex;
    const bool pressed = m_bRemoteKeyPressed != 0;
    qCDebug(lcAgent) << "KeyIndex" << index;
    const bool assignable = index >= 0 && index < kRemoteLabelKeys;
    const char *device = remote ? remote->MacAddr : nullptr;
    // The release plays what the press played, also when the key set, the
    // profile or the key's assignment changed since.
    if (!pressed) {
        if (assignable)
            ReleaseHeld(HeldSource::RemoteKey, int16_t(index), device);
        // The set and dial keys act on their press, so their release ends here without an effect.
        return;
    }
    TakeRemoteKeyPressProfile();
    tagRemoteAppConfigNode *profile = m_pCurRemoteKeyAppConfig;
    if (!profile)
        return;
    if (assignable) {
        const tagRemoteKeySet &set = profile->Sets[remotestate::KeySet(*profile)];
        bool enabled = false;
        {
            // Held for the flag alone: a key stroke of several chords pauses while it plays, and
            // the lock must not last that long.
            SanitizedLocker<QMutex> lock(&CGlobalData::RemoteMutex);
            enabled = set.enable;
        }
        // A copy, so that the remote page may assign the key while it runs.
        if (enabled)
            PressHeld(Press(HeldSource::RemoteKey, int16_t(index), device, readAssignment(set.Keys[index]), true));
    } else if (index == kSetKeyIndex) {
        ChangeOLEDFunctions(remote);
    } else if (index == kDialKeyIndex) {
        ChangeRemoteLRFunctions(address);
    }
}

// Fixes the profile for the action about to run. Pointer and owner are taken together, so the
// profile stays alive even if another one becomes current; the owner is empty for a common
// profile.
void ActionFunctions::TakeRemoteKeyPressProfile()
{
    m_pCurRemoteKeyAppConfig = m_pCurRemoteAppConfig;
    m_KeyRemoteOwner = m_CurRemoteOwner;
}

// Plays one step of the dial with the current mode's function. The ring entry is copied under the
// lock because the playing includes pauses. A disabled mode does nothing.
void ActionFunctions::DoRemoteRingAction()
{
    TakeRemoteKeyPressProfile();
    tagRemoteAppConfigNode *profile = m_pCurRemoteKeyAppConfig;
    if (!profile)
        return;
    const int mode = remotestate::DialMode(*profile);
    tagRingNode ring;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        ring = profile->Rings[mode - 1];
    }
    if (!ring.enable)
        return;
    qCDebug(lcAgent) << "RingID:" << m_nRingId << "Dir:" << m_nRingDir << "curSelectID" << mode << ring.id;
    // Ids 0 to 3 are built in and 4 is the user's own key stroke; any other id is ignored.
    if (ring.id >= 0 && ring.id <= 3) {
        RingActionLibrary(m_nRingId, ring.id, m_nRingDir);
    } else if (ring.id == 4) {
        qCDebug(lcAgent, "DoRingAction CustomFun");
        // The dial has no release of its own, so the press and release are both made here, 1600
        // microseconds apart.
        ParseRingCustomFunction(ring.data, m_nRingDir, true);
        sleeper().sleepUs(kDialKeystrokeGapUs);
        ParseRingCustomFunction(ring.data, m_nRingDir, false);
    }
}

// Each step is a complete press and release. Ring 0 with function 2 and direction -1 runs function
// 211, so {55, 27} goes down and comes up 1000 microseconds later; ring 1 does the same without
// the pause. Any direction other than 1 or -1 does nothing.
void ActionFunctions::RingActionLibrary(int ring, int function, int16_t direction)
{
    if ((direction != 1 && direction != -1) || (ring != 0 && ring != 1) || function > 3)
        return;
    const bool up = direction == 1;
    auto builtin = [this](int id, unsigned long gap) {
        ActionLibrary(id, true, false, false);
        if (gap)
            sleeper().sleepUs(gap);
        ActionLibrary(id, false, false, false);
    };
    auto keys = [this](bool f13) {
        const unsigned qtKey = f13 ? 0x0100003c : 0x0100003d; // Qt::Key_F13, Qt::Key_F14
        const unsigned vk = f13 ? 105 : 107;
        KeyEvent(qtKey, vk, true);
        KeyEvent(qtKey, vk, false);
    };
    if (ring == 0) {
        switch (function) {
        case 1: builtin(up ? 111 : 110, 0); break;
        case 2: builtin(up ? 210 : 211, kDialZoomGapUs); break;
        case 3: keys(up); break;
        default: break; // no built-in answers the dial's own ids
        }
    } else {
        switch (function) {
        case 0: keys(up); break;
        case 2: builtin(up ? 210 : 211, 0); break;
        default: break;
        }
    }
}

void ActionFunctions::ParseRingCustomFunction(const char *dialData, int16_t direction, bool press)
{
    const QStringList f = assignment::fields(assignment::readField(dialData, kKeyNodeDataSize));
    if (f.size() != assignment::kDialFields || assignment::formTag(f) != assignment::kDialForm)
        return;
    if (direction != 1 && direction != -1)
        return;
    // Field 4 holds the chords for direction -1 and field 5 those for direction 1; the field count
    // checked above makes both present.
    const QVector<KeyChord> chords = assignment::readChords(f.at(direction == -1 ? 4 : 5));
    if (chords.size() == 1) {
        qCDebug(lcAgent) << "tmpStr:" << f.at(direction == -1 ? 4 : 5);
        // The chord's keys go down in order and up the other way round.
        const KeyChord &chord = chords.first();
        // The keys go one by one through KeyEvent, so wheel and volume keys work inside a dial
        // chord too. Keys A and B go down as A, B and come up as B, A on the second call.
        if (press) {
            for (const tagKeyCode &key : chord)
                KeyEvent(unsigned(key.key), key.VK, true);
        } else {
            for (auto key = chord.crbegin(); key != chord.crend(); ++key)
                KeyEvent(unsigned(key->key), key->VK, false);
        }
        return;
    }
    if (!press)
        return;
    // A sequence is played whole in the press call, which is why the release call returned above.
    for (const KeyChord &keys : chords) {
        KeyEvents(keys, true);
        KeyEvents(keys, false);
    }
}

// A custom dial function shows the name stored with it. Without a name, or with the wrong number
// of fields, it falls back to the general text for id 4; a negative id gives an empty label.
QString ActionFunctions::RingLabel(const tagRingNode &ring) const
{
    if (ring.id < 0)
        return QString();
    if (ring.id == 4) {
        const QStringList f = assignment::fields(assignment::readField(ring.data, sizeof ring.data));
        if (f.size() == assignment::kDialFields && !f.at(1).isEmpty())
            return assignment::shownName(f.at(1));
    }
    return CGlobalData::LanguageText(QStringLiteral("RemoteRing.%1").arg(ring.id));
}

// Moves the dial to its next enabled mode, then shows that mode on the remote by colour, speed and
// label. It works on the profile taken at the key press, which must have been set before.
void ActionFunctions::ChangeRemoteLRFunctions(uint8_t *address)
{
    tagRemoteAppConfigNode *profile = m_pCurRemoteKeyAppConfig;
    if (!profile)
        return;
    QMutexLocker lock(&CGlobalData::RemoteMutex);
    const int current = remotestate::DialMode(*profile);
    const int order = profile->Rings[current - 1].orderid;
    // Modes follow one another by their `orderid`, 1 to 4 and round again, and not by their place
    // in the array.
    int next = order > 3 ? 1 : order + 1;
    // From order 3, with order 4 disabled and order 1 enabled, the search tries 4, wraps to 1 and
    // stops there. After four disabled finds it has been right round and gives up; an order that
    // no mode has ends it too. In both cases the mode stays as it was.
    for (int disabledFinds = 0; disabledFinds < 4;) {
        int found = 0;
        for (int mode = 1; mode <= kRemoteRingCount && !found; ++mode)
            if (profile->Rings[mode - 1].orderid == next)
                found = mode;
        if (!found)
            break;
        if (profile->Rings[found - 1].enable) {
            remotestate::SetDialMode(*profile, found);
            qCDebug(lcAgent) << "ChangeRemoteLRFunctions to" << found << "iCurOrderNum" << next;
            break;
        }
        ++disabledFinds;
        next = next >= 4 ? 1 : next + 1;
    }
    // Read again, because the search may have left the mode unchanged; the remote is then sent the
    // same values once more.
    const int mode = remotestate::DialMode(*profile);
    const tagRingNode ring = profile->Rings[mode - 1];
    // From here on only the copy is used, so the pauses between the reports do not keep others
    // waiting for the profiles.
    lock.unlock();
    qCDebug(lcAgent) << "iCurRingIndex" << mode << "nColorID" << ring.color << "nBrightID" << ring.colorbright
             << "nDialSensitivity" << ring.speed;
    CTablet *device = SlotDevice(m_nTabletId);
    if (device) {
        const tagRingColour colour = ringColour(ring.color, ring.colorbright);
        device->SetColor(colour.r, colour.g, colour.b, address);
        sleeper().sleepUs(kRemoteReportGapUs);
        device->SetRemoteLRSpeed(uint8_t(ring.speed), address);
        sleeper().sleepUs(kRemoteReportGapUs);
    }
    const QString label = RingLabel(ring);
    if (device) {
        device->SetRemoteOledText(6, 1, 0, label, address);
        sleeper().sleepUs(kRemoteReportGapUs);
    }
}

// Moves the remote to its next enabled key set and redraws its screen: ring colour first, then the
// set's name, then the eight labels. The set is changed even when a waiting press makes the
// drawing needless, or that later press would start from the wrong set.
void ActionFunctions::ChangeOLEDFunctions(tagRemote_XMLData *remote)
{
    tagRemoteAppConfigNode *profile = m_pCurRemoteAppConfig;
    if (!remote || !profile)
        return;
    const uint8_t *address = remote->mac;
    const int mode = remotestate::DialMode(*profile);
    // While a later press of the same key waits, only the set changes: the
    // screen is written once, for the set the last press chooses.
    CTablet *device = SlotDevice(m_nTabletId);
    const bool draw = !LaterSetKeyPressWaiting(*remote);
    if (device && draw) {
        tagRingNode ring;
        {
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            ring = profile->Rings[mode - 1];
        }
        const tagRingColour colour = ringColour(ring.color, ring.colorbright);
        device->SetColor(colour.r, colour.g, colour.b, address);
        sleeper().sleepUs(kRemoteReportGapUs);
    }
    qCDebug(lcAgent) << "ChangeOLEDFunctions" << assignment::readField(profile->path, sizeof profile->path);
    // Without a device the set is left unchanged too, so the profile does not move on while the
    // remote shows the old one.
    if (!device)
        return;
    QMutexLocker lock(&CGlobalData::RemoteMutex);
    const int current = remotestate::KeySet(*profile);
    int set = current;
    // Tries the other sets in a circle. With five sets, set 3 current and only set 1 enabled
    // besides, it tries 4 and 0 and takes 1. When no other set is enabled the current one stays.
    for (int step = 1; step < kRemoteSetCount; ++step) {
        const int candidate = (current + step) % kRemoteSetCount;
        if (profile->Sets[candidate].enable) {
            set = candidate;
            break;
        }
    }
    if (set == current && current == 0 && !profile->Sets[0].enable)
        qCDebug(lcAgent, "ChangeOLEDFunctions No find CurID");
    remotestate::SetKeySet(*profile, set);
    const tagRemoteKeySet &keys = profile->Sets[set];
    // Name and labels are gathered while the lock is held, so they all come from one state of the
    // set; sending them takes many pauses and follows after the unlock.
    QString name = assignment::readField(keys.name, sizeof keys.name);
    QString labels[kRemoteLabelKeys];
    for (int k = 0; k < kRemoteLabelKeys; ++k)
        labels[k] = ParseRemoteItemLabel(keys.Keys[k]);
    lock.unlock();
    if (!draw)
        return;
    if (name.isEmpty())
        name = setText(set);
    device->SetRemoteOledText(6, 1, 0, name, address);
    sleeper().sleepUs(kRemoteReportGapUs);
    // The remote's label places count from 1, the array from 0. The name above goes to the same
    // place as the dial label in ChangeRemoteLRFunctions, so the later of the two is what shows.
    for (int k = 1; k <= kRemoteLabelKeys; ++k) {
        device->SetRemoteOledText(0, short(k), 0, labels[k - 1], address);
        sleeper().sleepUs(kRemoteLabelGapUs);
    }
}

// Looks through the packets still waiting for another press of the set key on this remote, without
// taking any out. True lets ChangeOLEDFunctions skip a drawing that would soon be replaced.
bool ActionFunctions::LaterSetKeyPressWaiting(const tagRemote_XMLData &remote) const
{
    const int slot = m_nTabletId;
    return devicelink::PacketWaiting([&](const TabletDataEX &r) {
        if (r.nIndex != slot || !(r.wFlags & 0x02))
            return false;
        // A packet without a device key is taken to be this remote's; one with a key must match
        // its address.
        if (r.DevKey[0] && std::strncmp(r.DevKey, remote.MacAddr, sizeof r.DevKey) != 0)
            return false;
        // Only a change from up to down counts, so a set key that is merely still held in a
        // waiting packet does not put off the drawing. Positions are turned into key numbers by
        // adding 1, as in ParseRemotKeyData.
        for (int k = 0; k < kRemoteKeyCount; ++k)
            if (r.KeyData.CurKey[k] && !r.KeyData.PreKey[k] &&
                GetRemoteKeyIndex(&remote, int16_t(k + 1)) == kSetKeyIndex)
                return true;
        return false;
    });
}

QString ActionFunctions::ParseRemoteItemLabel(tagKeyNode node)
{
    return assignment::remoteItemLabel(node);
}

} // namespace quill
