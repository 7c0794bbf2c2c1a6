/*
 * Decodes one device report into an analysis record and then plays what the user assigned to
 * whatever changed in it. AnalysisTabletData picks the front application's profile and fills
 * m_MultiData and the two key-change lists; ActionTabletData reads them, so both must run in that
 * order, on the same executor and for the same record. Presses take their function from the
 * current profile, while releases go by the number or button position their press was held under.
 * Functions leave through the installed sink, whose default hands them back to the ActionFunctions
 * base. Eraser changes gather in two class-wide flags until EraserChange passes them to the
 * driver.
 */
#include "agent/functions/CAction.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/store/AssignmentSlots.h"
#include "agent/store/MappingFields.h"
#include "common/DeviceTable.h"
#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstring>

namespace quill {

namespace {

// Null means that the built-in runner is used. Atomic because executors on different threads read
// it.
std::atomic<ActionSink *> g_sink{nullptr};

// The remote whose report the analysis handled last, shared by every
// executor; only compared, never followed.
std::atomic<tagRemote_XMLData *> g_lastRemote{nullptr};

// Bits of the record's wFlags. One report may carry several: 0x09 is pen data together with pen
// buttons, and each part is then handled in turn.
constexpr uint16_t kPenData = 0x01;
constexpr uint16_t kKeys = 0x02;
constexpr uint16_t kDial = 0x04;
constexpr uint16_t kPenButtons = 0x08;
constexpr uint16_t kReply = 0x10;


// The group of functions that click a mouse button.
constexpr int16_t kMouseGroup = 1;
// The function id of the eraser.
constexpr int16_t kEraserFunction = 7;

} // namespace


// The call names the base class on purpose: CAction's own method of this name goes to the sink, so
// an unqualified call would come straight back here without end.
void ActionSink::keyFunction(CAction &action, int16_t group, int16_t id, const char *data, bool pressed,
                             bool remote)
{
    action.ActionFunctions::ParseKeyCustomFunction(group, id, data, pressed, remote);
}

void ActionSink::screenActiveToggle(CAction &action, bool pressed, bool remote)
{
    action.ActionFunctions::ChangeScreenActiveToggle(pressed, remote);
}

// The address is the one DoRemoteKeyAction has set for the length of its call; outside such a call
// the remote record's own address stands in.
void ActionSink::remoteKey(CAction &action, const TabletDataEX &, tagRemote_XMLData *remote)
{
    if (remote)
        action.DoRemoteKeys(remote, action.m_pRemoteAddress ? action.m_pRemoteAddress : remote->mac);
}

void ActionSink::remoteRing(CAction &action, const TabletDataEX &, tagRemote_XMLData *)
{
    action.ActionFunctions::DoRemoteRingAction();
}

// The pointer is loaded once, so the test and the use see the same sink even if another thread
// installs a different one in between.
ActionSink &actionSink()
{
    static ActionSink runner;
    ActionSink *s = g_sink.load();
    return s ? *s : runner;
}

// The sink is not owned: the caller must keep it alive until another is installed and no executor
// is still using it.
void setActionSink(ActionSink *sink)
{
    g_sink.store(sink);
}

CAction::CAction()
{
    // Both flags are static, so constructing any executor clears them for all of them.
    m_bEraser = false;
    m_bChangeStatus = false;
    const QString path = QCoreApplication::applicationFilePath();
    // Keeps what follows the last slash: "/a/b/Tool" gives "Tool". Without a slash lastIndexOf
    // returns -1, and mid(0) keeps the whole path.
    m_strOwnFileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void CAction::setTskWorkAreaScroll(float x, float y)
{
    m_fWorkAreaScrollX = x;
    m_fWorkAreaScrollY = y;
}

void CAction::SetDisplayNumbers(int first, int second)
{
    m_nFirstDisplay = first;
    m_nSecondDisplay = second;
}

// Records either the shared owner or the tablet, not both. ForgetTablet therefore matches only a
// common profile, which lives inside the tablet record, and leaves an application profile alone
// because its owner keeps it alive.
void CAction::setCurrentProfile(tagAppTabletConfigNode *profile, TabletProfilePtr owner,
                                const tagTablet_XMLData *tablet)
{
    m_pCurTabletAppConfig = profile;
    m_curRef.owner = std::move(owner);
    // Tests the member because the parameter is empty after the move.
    m_curRef.tablet = m_curRef.owner ? nullptr : tablet;
}

// The reference is copied along with the pointer: it shares ownership, so the profile of the last
// press stays valid when FindForeAppConfig moves on to another one.
void CAction::takeKeyPressProfile()
{
    m_pCurTabletKeyAppConfig = m_pCurTabletAppConfig;
    m_keyRef = m_curRef;
}

void CAction::ForgetDevice(const tagDevicesXMLData *settings, bool tabletPart)
{
    if (!settings)
        return;
    // The remote state is the remote keys' own; none of it may outlive a
    // remote record, so all of it goes.
    ResetRemoteState();
    if (tabletPart)
        ForgetTablet(settings->pTabletData.get());
}

// Compares addresses and follows none of them. It has to run before a new record can be given the
// same address, or pointers to the old record would pass for the new one.
void CAction::ForgetTablet(const tagTablet_XMLData *tablet)
{
    if (!tablet)
        return;
    if (m_curRef.tablet == tablet) {
        m_pCurTabletAppConfig = nullptr;
        m_curRef = ProfileRef();
    }
    if (m_keyRef.tablet == tablet) {
        m_pCurTabletKeyAppConfig = nullptr;
        m_keyRef = ProfileRef();
    }
    // A later record at this address then gets its own log entry for a bad mapping.
    m_LoggedBadMapping.remove(tablet);
}

// Held presses, armed pen buttons and the tip latch are left as they are; LetGoOfDevice is what
// releases the presses and forgets the armed buttons.
void CAction::Reset()
{
    m_pCurTabletKeyAppConfig = nullptr;
    m_pCurTabletAppConfig = nullptr;
    m_curRef = ProfileRef();
    m_keyRef = ProfileRef();
    ResetRemoteState();
    m_bEraser = false;
    m_bChangeStatus = false;
    m_nTabletId = 0;
    m_nProductId = 0;
    m_nPenIndex = 0;
}

// The result points into the profile and is valid only as long as that is. It is null only for a
// null profile; any pen index other than 1 gives the large pen.
const tagPenNode *CAction::CurrentPen(const tagAppTabletConfigNode *profile) const
{
    if (!profile)
        return nullptr;
    return m_nPenIndex == 1 ? &profile->ThinPen : &profile->LargePen;
}

// ---------------------------------------------------------------- analysis

tagMultiDriverData CAction::AnalysisTabletData(TabletDataEX &record, tagDeviceAttributes &identity,
                                               tagDevicesXMLData *settings, tagDeviceInfo &summary, bool &skip)
{
    m_nProductId = identity.vend_pid;
    // Starts from an empty record so that nothing of the last report is played again. Clearing the
    // counts is enough for the key lists, whose entries past the count are stale.
    m_MultiData = tagMultiDriverData();
    m_MultiData.wFlags = record.wFlags;
    m_nKeyReleases = 0;
    m_nKeyPresses = 0;
    const uint8_t type = summary.DevType;

    if (isPenTabletClass(type) || isPenDisplayClass(type)) {
        tagTablet_XMLData *tablet = settings ? settings->pTabletData.get() : nullptr;
        if (record.wFlags & kPenData) {
            FindForeAppConfig(tablet);
            // The caller must set skip to false beforehand, since it is only ever raised here.
            // Button decoding goes on after a failure because ActionTabletData still plays the
            // releases of a skipped report.
            if (!ParsePenData(record, identity, tablet))
                skip = true;
            if (record.wFlags & kPenButtons) {
                // The mask tells which buttons changed, bit 0 being the tip or eraser end;
                // bBtnDown is one state shared by all of them.
                m_MultiData.bBtnMask = record.bBtnMask;
                m_MultiData.bBtnDown = record.bBtnDown;
                // The tip goes down only once the pen really presses; a touch
                // that never gave pressure gives neither press nor release.
                if (m_MultiData.nPressure == 0) {
                    // Holds back a tip press without pressure. Mask 3 going down becomes mask 2,
                    // still down, with the latch set; mask 1 becomes 0 and the down state is
                    // cleared too, so the action step finds nothing to press.
                    if ((m_MultiData.bBtnMask & 1) && m_MultiData.bBtnDown == 1) {
                        // Barrel presses of the same report stay presses.
                        m_MultiData.bBtnMask &= ~1;
                        if (m_MultiData.bBtnMask == 0)
                            m_MultiData.bBtnDown = 0;
                        m_bTipLatch = 1;
                    } else if ((m_MultiData.bBtnMask & 1) && m_MultiData.bBtnDown == 0 && m_bTipLatch) {
                        // With the latch still set the tip's press was never played, so its
                        // release is dropped as well. With the latch clear the release passes,
                        // even though pressure is already 0.
                        m_MultiData.bBtnMask &= ~1;
                        m_bTipLatch = 0;
                    }
                } else if (m_bTipLatch && !(m_MultiData.bBtnMask != 0 && m_MultiData.bBtnDown == 0)) {
                    // A report that lets a barrel button go stays a release
                    // (one state for all its changes); the tip's press comes
                    // with the next report, which the touching tip brings.
                    m_MultiData.bBtnMask |= 1;
                    m_MultiData.bBtnDown = 1;
                    m_bTipLatch = 0;
                }
            }
        }
        if (record.wFlags & kKeys) {
            FindForeAppConfig(tablet);
            ParseKeyData(record, tablet);
        }
        if (record.wFlags & kDial) {
            FindForeAppConfig(tablet);
            m_MultiData.nRingId = record.nRingIndex;
            m_MultiData.nRingDir = record.nRingDir;
        }
    } else if (isRemoteClass(type)) {
        tagRemote_XMLData *remote = FindTheRemoteXml(record.DevKey, settings);
        if (remote) {
            if (record.wFlags & kKeys) {
                // Fetches the profile afresh for a newly loaded record, for a remote other than
                // the last one, or when none is set.
                if (remote->Loaded || remote != g_lastRemote.load() || !m_pCurRemoteAppConfig) {
                    qCDebug(lcAgent) << "remoteXml->bFirstload";
                    remote->Loaded = 0;
                    // The cache holds plain pointers, which may belong to the previous remote or
                    // the previous load.
                    m_RemoteConfigCache.clear();
                    GetCurrenRemoteFunctionAppConfig(remote);
                }
                ParseRemotKeyData(record, remote);
                // bKeyDown was cleared at the start, so 1 here means that this very report brought
                // a press.
                if (m_MultiData.bKeyDown == 1)
                    FindRemoteForeAppConfig(remote);
            }
            if (record.wFlags & kDial) {
                if (!m_pCurRemoteAppConfig || remote->Loaded || remote != g_lastRemote.load())
                    GetCurrenRemoteFunctionAppConfig(remote);
                m_MultiData.nRingId = record.nRingIndex;
                m_MultiData.nRingDir = record.nRingDir;
                // Kept as members as well, because the base's dial step takes no arguments.
                m_nRingId = record.nRingIndex;
                m_nRingDir = record.nRingDir;
                FindRemoteForeAppConfig(remote);
            }
        }
        // A null is stored too: after an unknown remote, the next known one counts as changed and
        // its profile is fetched again.
        g_lastRemote.store(remote);
    }
    return m_MultiData;
}

// Makes the front application's own profile current, or the common profile if it has none. A null
// tablet leaves the previous choice in place.
void CAction::FindForeAppConfig(tagTablet_XMLData *tablet)
{
    if (!tablet)
        return;
    bool unchanged = false;
    const QString path = devicelink::GetForegroundApp(unchanged);
    // The empty check matters: every string contains the empty string, so without it an unknown
    // own name would make any application look like the agent. With the agent in front, the
    // application set through setUIApp is looked up instead.
    const bool agentInFront = !m_strOwnFileName.isEmpty() && path.contains(m_strOwnFileName);
    const QString name = agentInFront ? m_strUIApp : path;

    // A copy of the shared pointer, so the profile cannot be freed while it is being made current.
    // An unknown name gives null.
    const TabletProfilePtr own = tablet->AppConfigs.value(name);
    if (own)
        setCurrentProfile(own.get(), own, tablet);
    else
        setCurrentProfile(&tablet->CommonAppConfig, nullptr, tablet);

    // The driver is told only when the front application has changed to one with its own profile.
    if (agentInFront || unchanged || !own)
        return;
    const tagPenNode *pen = CurrentPen(own.get());
    const int16_t id = readAssignment(pen->PenBtn[0].Key).Actid;
    // The command is a base for the pen plus a mode from slot 0's function: a thin pen with the
    // eraser sends 32 + 1 = 33, a large pen with function 103 sends 16 + 2 = 18.
    const int mode = (id >= 101 && id <= 106) ? 2 : id == kEraserFunction ? 1 : 0;
    devicelink::MacDriverHandleClass().sendMouseEvent((m_nPenIndex == 1 ? 32 : 16) + mode, true, m_nProductId);
}

// The returned pointer belongs to the settings and lives no longer than they do. The search does
// not stop at the first match, so the last one wins; null when there is none.
tagRemote_XMLData *CAction::FindTheRemoteXml(char *deviceKey, tagDevicesXMLData *settings)
{
    if (!settings || !deviceKey)
        return nullptr;
    tagRemote_XMLData *found = nullptr;
    for (const RemoteDataPtr &remote : settings->RemoteDataList)
        if (remote && std::strncmp(remote->MacAddr, deviceKey, sizeof remote->MacAddr) == 0)
            found = remote.get();
    return found;
}

// Searches the default profile, not the current one, so a key number gives the same slot whichever
// application is in front. The first match wins; -1 means the key has no slot.
short CAction::GetKeyIndex(tagTablet_XMLData *tablet, short keyNumber)
{
    if (!tablet)
        return -1;
    for (int i = 0; i < kProfileKeyCount; ++i)
        if (tablet->DefaultAppConfig.Keys[i].Motid == keyNumber)
            return short(i);
    return -1;
}

void CAction::ParseKeyData(TabletDataEX &record, tagTablet_XMLData *tablet)
{
    if (!tablet)
        return;
    const tagTabletConfig config = readMapping(*tablet).config;
    const int keyCount = qMin<int>(kProfileKeyCount, config.DeviceKeyNum);
    const int orientation = config.Orientation;
    // Key numbers start at 1, the state arrays at 0. Keys whose state did not change are passed
    // over, so holding a key down adds nothing.
    for (int n = 1; n <= kProfileKeyCount; ++n) {
        const uint8_t now = record.KeyData.CurKey[n - 1];
        if (now == record.KeyData.PreKey[n - 1])
            continue;
        const bool down = now != 0;
        qCDebug(lcAgent) << (down ? "KeyDown:" : "KeyUp:") << n;
        // The slot must be in range before it is mirrored. On a turned tablet with 8 keys, slot 2
        // becomes 8 - 1 - 2 = 5.
        int index = GetKeyIndex(tablet, short(n));
        if (index < 0 || index >= keyCount)
            continue;
        // The key row reads backwards on a turned tablet.
        if (orientation == 2 || orientation == 3)
            index = keyCount - 1 - index;
        if (index < 0 || index >= keyCount)
            continue;
        qCDebug(lcAgent) << (down ? "id down:" : "id Up:") << index;
        // The analysis record shows the last change; the action step plays
        // every one, releases first (a finger sliding from one key to the
        // next within one report lets go of the first).
        m_MultiData.nKeyIndex = int16_t(index);
        m_MultiData.bKeyDown = down ? 1 : 0;
        // Each key number adds at most one entry to one list, and both lists have kProfileKeyCount
        // places, so neither can overflow.
        KeyChange &change = down ? m_KeyPresses[m_nKeyPresses++] : m_KeyReleases[m_nKeyReleases++];
        change.number = int16_t(n);
        change.index = int16_t(index);
    }
}

// ------------------------------------------------------------------ action

void CAction::ActionTabletData(TabletDataEX &record, tagDevicesXMLData *settings, tagDeviceInfo &summary, bool skip)
{
    const uint8_t type = summary.DevType;
    tagTablet_XMLData *tablet = settings ? settings->pTabletData.get() : nullptr;
    if (isPenTabletClass(type) || isPenDisplayClass(type)) {
        // A report the pen mapping cannot place presses nothing, but what
        // its buttons let go of still comes up.
        if (skip)
            PlayReleases(record);
        else
            DoTabletAction(record, tablet, isPenDisplayClass(type));
    } else if (isRemoteClass(type)) {
        tagRemote_XMLData *remote = FindTheRemoteXml(record.DevKey, settings);
        if (!remote)
            return;
        if (record.wFlags & kKeys)
            DoRemoteAction(record, remote, summary.mac);
        if (record.wFlags & kDial)
            DoRemoteRingAction(record, remote);
        if ((record.wFlags & kReply) &&
            (record.nReplyKind == 1 || record.nReplyKind == 8 || record.nReplyKind == 16))
            emit PostRemoteOtherData(remote, short(record.nReplyKind), record.nReplyValue1, record.nReplyValue2);
    }
}

// EraserChange comes after the keys because a function they play may have changed the eraser
// state.
void CAction::DoRemoteAction(TabletDataEX &record, tagRemote_XMLData *remote, unsigned char *address)
{
    if (record.wFlags & kKeys)
        DoRemoteKeyAction(record, remote, address);
    EraserChange();
}

void CAction::DoTabletAction(TabletDataEX &record, tagTablet_XMLData *tablet, bool penDisplay)
{
    if (record.wFlags & kReply) {
        if (record.nReplyKind == 8)
            emit PostActionMsg(m_nTabletId, record.nReplyValue2 == 1 ? 802 : 801, record.nReplyValue1);
        else if (record.nReplyKind == 1 && record.nReplyValue2 == 0)
            emit PostActionMsg(m_nTabletId, 803, record.nReplyValue1);
    }
    // What went down comes up, whatever was switched off, turned or
    // assigned anew since: a release plays what its press played.
    PlayReleases(record);
    // Replies and releases come before this check because neither needs the tablet's settings;
    // presses do.
    if (!tablet) {
        qCDebug(lcAgent) << "!ptabletXmlData";
        return;
    }
    // The flag is class-wide, so the change may come from another executor; the next pen report
    // delivers it.
    if ((record.wFlags & kPenData) && m_bChangeStatus)
        EraserChange();
    // What follows reads the mapping record, which the window changes while
    // the worker runs: one copy serves the record. A pen movement needs
    // none of it, so the pen's path takes no copy.
    if (!(record.wFlags & (kPenButtons | kKeys)))
        return;
    const tagTabletConfig c = readMapping(*tablet).config;
    // Pen buttons and keys of a turned pen display press nothing.
    if (c.RotateDisableKey && penDisplay && c.Orientation != 0)
        return;
    // A zero bBtnDown means releases, which PlayReleases has already dealt with.
    if ((record.wFlags & kPenButtons) && m_MultiData.bBtnDown) {
        if (m_nPenIndex == 1 ? c.ThinPen_DisablePenButtons : c.LargePen_DisablePenButtons)
            return;
        DoPenBtnAction(false, record.DevKey);
        EraserChange();
    }
    if ((record.wFlags & kKeys) && !c.DisableQuickKey && m_nKeyPresses > 0) {
        for (int i = 0; i < m_nKeyPresses; ++i) {
            takeKeyPressProfile();
            if (!m_pCurTabletKeyAppConfig)
                continue;
            m_bFromPenButton = 0;
            // Held under the key's number, not its slot: if the tablet is turned while the key is
            // down, the slot changes (2 becomes 5 with 8 keys) but the number still finds the
            // press.
            PressHeld(Press(HeldSource::TabletKey, m_KeyPresses[i].number, record.DevKey,
                            readAssignment(m_pCurTabletKeyAppConfig->Keys[m_KeyPresses[i].index]), false));
        }
        EraserChange();
    }
}

// Relies on m_MultiData and the release list as the analysis of this same record left them. It
// reads no profile, so it also works for a skipped report or without settings.
void CAction::PlayReleases(const TabletDataEX &record)
{
    const bool buttons = (record.wFlags & kPenButtons) && !m_MultiData.bBtnDown;
    const bool keys = (record.wFlags & kKeys) && m_nKeyReleases > 0;
    if (buttons)
        ReleasePenButtons(record.DevKey);
    for (int i = 0; keys && i < m_nKeyReleases; ++i)
        ReleaseHeld(HeldSource::TabletKey, m_KeyReleases[i].number, record.DevKey);
    if (buttons || keys)
        EraserChange();
}

// Does nothing unless a change is pending. Several changes within one step reach the driver as one
// call with the final state.
void CAction::EraserChange()
{
    if (!m_bChangeStatus)
        return;
    const bool eraser = m_bEraser;
    qCDebug(lcAgent) << "m_bChangeStatus" << "m_bEraser" << (eraser ? "true" : "false");
    devicelink::MacDriverHandleClass().SetChangeBEMode(eraser, m_nProductId);
    m_bChangeStatus = false;
}

// A null device, a negative button and kEverySlot each match anything. It runs backwards so that a
// removal does not shift entries still to be visited.
void CAction::ForgetArmedButtons(int slot, const char *device, int16_t button)
{
    for (int i = m_HeldButtons.size() - 1; i >= 0; --i) {
        const HeldPress &b = m_HeldButtons.at(i);
        if ((slot == kEverySlot || b.slot == slot) && (!device || OfDevice(b, device))
            && (button < 0 || b.position == button))
            m_HeldButtons.remove(i);
    }
}

// The eraser step comes last because the releases before it may themselves change the eraser
// state.
void CAction::LetGoOfDevice(int slot, const char *device)
{
    ReleaseHeldOf(slot, device);
    ForgetArmedButtons(slot, device);
    EraserChange();
}

void CAction::ReleasePenButtons(const char *device)
{
    // One bit per button: mask 5 handles positions 0 and 2.
    for (int slot = 0; slot < 4; ++slot) {
        if (!(m_MultiData.bBtnMask & (1 << slot)))
            continue;
        // The tip lets go of the mouse clicks it fired while armed buttons
        // were held; a button lets go of its own, fired or pressed.
        if (slot == 0 && !m_bEraserEndInUse)
            ReleaseHoverFired(device);
        // Disarmed whether or not it ever clicked, so that the next touch of the tip does not fire
        // it.
        ForgetArmedButtons(m_nTabletId, device, int16_t(slot));
        // The result is ignored: a button that was armed but never fired holds nothing, and that
        // is no error.
        ReleaseHeld(HeldSource::PenButton, int16_t(slot), device);
    }
}

// Handles the buttons set in the mask, for a press. Outside hover-click mode, or for a function
// that is no mouse click, a button is played at once. A mouse click in hover-click mode is armed
// instead and fires when the tip touches.
void CAction::DoPenBtnAction(bool, const char *device)
{
    const tagPenNode *current = CurrentPen(m_pCurTabletAppConfig);
    const bool hoverClick = current && current->HoverClick == 1;
    for (int slot = 0; slot < 4; ++slot) {
        if (!(m_MultiData.bBtnMask & (1 << slot)))
            continue;
        if (slot == 0 && m_bEraserEndErases)
            continue;
        if (slot == 0 && !m_bEraserEndInUse) {
            // The tip: it fires the mouse-click buttons armed while hovering.
            if (!hoverClick)
                continue;
            // Copied by value: marking the copy as fired leaves the armed entry unchanged, so it
            // can click again at each further touch until its button is released.
            for (HeldPress armed : qAsConst(m_HeldButtons)) {
                if (armed.slot != m_nTabletId || !OfDevice(armed, device))
                    continue;
                armed.hoverFired = true;
                PressHeld(armed);
            }
            continue;
        }
        takeKeyPressProfile();
        if (!m_pCurTabletKeyAppConfig) {
            qCDebug(lcAgent) << "Error DoPenBtnAction: m_pCurTabletKeyAppConfig == nullptr";
            continue;
        }
        // CurrentPen cannot be null here, since the profile was checked just above.
        const tagKeyNode key = readAssignment(CurrentPen(m_pCurTabletKeyAppConfig)->PenBtn[slot].Key);
        // The driver itself reports an eraser end that erases.
        if (slot == 0 && key.Actid == kEraserFunction)
            return;
        m_bFromPenButton = 1;
        HeldPress press = Press(HeldSource::PenButton, int16_t(slot), device, key, false);
        if (!hoverClick || key.id != kMouseGroup) {
            PressHeld(press);
            continue;
        }
        // Appended before hoverFired is set, so the armed entry stays unmarked and only the played
        // copy carries the mark.
        m_HeldButtons.append(press);
        press.hoverFired = true;
        // With bit 0 of the status already set, the click is played right away instead of waiting
        // for another tip press.
        if (m_MultiData.bStatus & 1)
            PressHeld(press);
    }
}

// ------------------------------------------- what the function runners take

void CAction::ParseKeyCustomFunction(int16_t group, int16_t id, const char *data, bool pressed, bool remote)
{
    actionSink().keyFunction(*this, group, id, data, pressed, remote);
}

// The node's id is the function group and its Actid the function's id within it. As an override,
// it also brings the base's plays of held presses to the sink.
void CAction::PlayAssignment(const tagKeyNode &function, bool pressed, bool remote)
{
    ParseKeyCustomFunction(function.id, function.Actid, function.data, pressed, remote);
}

// The base method is not virtual, so only calls made through CAction take this way to the sink.
void CAction::ChangeScreenActiveToggle(bool pressed, bool remote)
{
    actionSink().screenActiveToggle(*this, pressed, remote);
}

void CAction::ParseRemotKeyData(TabletDataEX &record, tagRemote_XMLData *remote)
{
    ActionFunctions::ParseRemotKeyData(record, remote);
    // A negative index means the parse found no key; the key fields of the analysis record then
    // keep their initial values.
    if (m_nRemoteKeyIndex >= 0) {
        m_MultiData.nKeyIndex = m_nRemoteKeyIndex;
        m_MultiData.bKeyDown = m_bRemoteKeyPressed;
    }
}

// The address is lent by the caller and cleared afterwards, so that no pointer to it outlives the
// call.
void CAction::DoRemoteKeyAction(TabletDataEX &record, tagRemote_XMLData *remote, unsigned char *address)
{
    m_pRemoteAddress = address;
    actionSink().remoteKey(*this, record, remote);
    m_pRemoteAddress = nullptr;
}

void CAction::DoRemoteRingAction(TabletDataEX &record, tagRemote_XMLData *remote)
{
    actionSink().remoteRing(*this, record, remote);
}

} // namespace quill
