#pragma once
// What the action executor runs once it knows which function a key, button
// or dial step carries: assignments with their data strings, the built-in
// functions by id, the remote's keys, key sets, dial modes and screen labels.
// The executor is this class's one heir; it supplies the message road to the
// windows. An object is used by one thread only.

#include "agent/store/AssignmentData.h"
#include "agent/store/RemoteXMLData.h"
#include "agent/store/TabletDataEX.h"
#include "common/KeyNode.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>

namespace quill {

class CTablet;

// The keyboard-layout remap of built-in chords for the keyboard chosen in
// the guide (0 English ... 10 Spanish): out[0] replaces the key (0: no key),
// out[1] is a second key or 0, out[2] to out[4] are 0.
void RemapKeyForLayout(int layout, unsigned char key, unsigned char out[5]);

class ActionFunctions
{
public:
    ActionFunctions();
    virtual ~ActionFunctions();
    ActionFunctions(const ActionFunctions &) = delete;
    ActionFunctions &operator=(const ActionFunctions &) = delete;

    // ---- assignments and key events
    // Runs one assignment for a press or a release; `data` is read up to its
    // NUL, at most one data field long.
    void ParseKeyCustomFunction(int16_t group, int16_t id, const char *data, bool pressed, bool remote,
                                bool = false);
    void ActionCorrectorData(QVector<short> &codes, bool pressed, bool pause, bool = false);
    void KeyEvents(QVector<tagKeyCode> keys, bool pressed);
    void KeyEvent(unsigned key, unsigned VK, bool pressed);
    // Hands a chord of up to 16 codes to the key poster (it plays the first five).
    void MacKeyEvent(unsigned long *codes, bool pressed);
    // The remap for CGlobalData::g_key_select.
    static void GetCurrentKeyCode(unsigned char key, unsigned char *out);

    // ---- built-in functions
    void ActionLibrary(int id, bool pressed, bool remote, bool = false);
    void OpenFineMode(bool pressed, bool remote);
    void MousePenModeToggle(bool pressed, bool remote);
    void ChangeScreenActiveToggle(bool pressed, bool remote);
    void RoteScreen90Degreeds(bool pressed, bool remote);
    void CursorOffsetOnOff(bool pressed, bool remote);
    void ChangeApplication(bool pressed);
    void ChangePanScrollMode(bool pressed);

    // ---- the remote
    int GetCurrenRemoteFunctionAppConfig(tagRemote_XMLData *remote);
    void FindRemoteForeAppConfig(tagRemote_XMLData *remote);
    void ParseRemotKeyData(TabletDataEX &record, tagRemote_XMLData *remote);
    static int16_t GetRemoteKeyIndex(const tagRemote_XMLData *remote, int16_t number);
    // On the worker: whether a press of the remote's set key waits in the
    // packet ring behind the record in hand.
    bool LaterSetKeyPressWaiting(const tagRemote_XMLData &remote) const;
    // The keys of one parse: every released key, else every pressed key,
    // else the one key found, each through DoRemoteKeyAction.
    void DoRemoteKeys(tagRemote_XMLData *remote, uint8_t *address);
    void DoRemoteKeyAction(tagRemote_XMLData *remote, uint8_t *address);
    void DoRemoteRingAction();
    void ChangeRemoteLRFunctions(uint8_t *address);
    void RingActionLibrary(int ring, int function, int16_t direction);
    void ParseRingCustomFunction(const char *dialData, int16_t direction, bool press);
    void ChangeOLEDFunctions(tagRemote_XMLData *remote);
    static QString ParseRemoteItemLabel(tagKeyNode node);

    // ---- what presses played
    // A key or button whose press played a function holds that function, a
    // copy of its assignment as the press found it, until its release plays
    // the same function's release: whatever the window changed, disabled or
    // turned, and whichever application came to the front, in between. What
    // a device still holds when it leaves is let go of then.
    enum class HeldSource : uint8_t { TabletKey, PenButton, RemoteKey };
    struct HeldPress
    {
        int slot = 0;                 // the device slot of the press
        char device[14] = {};         // the device key of its record
        HeldSource source = HeldSource::TabletKey;
        int16_t position = 0;         // key number, pen-button slot or remote key index
        bool hoverFired = false;      // a mouse click the tip fired in hover-click mode
        bool remote = false;
        int productId = 0;
        uint8_t fromPenButton = 0;
        int penIndex = 0;
        tagKeyNode function;
    };
    // A press of the key or button at `position` of `device` (a device key;
    // null: none) in the current device slot, of `function`.
    HeldPress Press(HeldSource source, int16_t position, const char *device, const tagKeyNode &function,
                    bool remote, bool hoverFired = false) const;
    // Whether `held` is of `device`.
    static bool OfDevice(const HeldPress &held, const char *device);
    // Plays `press` and holds it; one still held at its key or button (its
    // release never came) is released first.
    void PressHeld(const HeldPress &press);
    // Plays the release of what the press at `position` holds; false when
    // it holds nothing.
    bool ReleaseHeld(HeldSource source, int16_t position, const char *device);
    // Releases the mouse clicks the tip fired for `device`, in the order fired.
    void ReleaseHoverFired(const char *device);
    // Releases everything the presses of the devices in `slot` hold (only
    // of `device` when given; of every slot with kEverySlot, as the program
    // ends), the last pressed first.
    static constexpr int kEverySlot = -1;
    void ReleaseHeldOf(int slot, const char *device = nullptr);
    const QVector<HeldPress> &HeldPresses() const { return m_HeldPresses; }

    // Class-wide: the eraser function is held down; it changed and the
    // driver has not been told yet.
    static std::atomic<bool> m_bEraser;
    static std::atomic<bool> m_bChangeStatus;

    int m_nTabletId = 0;                 // device slot of the report
    int m_nProductId = 0;                // passed with every mouse command and key chord
    uint8_t m_bFromPenButton = 0;        // 1: started by a pen button, 0: by a key
    int m_nPenIndex = 0;                 // 0 large pen, 1 thin pen

    // Remote state. An application's profile is held by its owner too, so
    // that a page removing the profile does not free it under a held key.
    tagRemoteAppConfigNode *m_pCurRemoteAppConfig = nullptr;
    tagRemoteAppConfigNode *m_pCurRemoteKeyAppConfig = nullptr;
    RemoteProfilePtr m_CurRemoteOwner;
    RemoteProfilePtr m_KeyRemoteOwner;
    QMap<QString, tagRemoteAppConfigNode *> m_RemoteConfigCache;
    uint8_t m_bCaptionSuppressed = 1;
    uint8_t m_bSeveralReleased = 0;
    uint8_t m_bSeveralPressed = 0;
    QVector<int16_t> m_ReleasedKeys;
    QVector<int16_t> m_PressedKeys;
    int16_t m_nRemoteKeyIndex = -1;
    uint8_t m_bRemoteKeyPressed = 0;
    int16_t m_nRingId = 0;
    int16_t m_nRingDir = 0;

protected:
    // The message road to the windows: (device slot, message id, value).
    virtual void postActionMessage(int slot, int message, int value) = 0;
    // Plays one assignment of a key or button: ParseKeyCustomFunction here,
    // the executor's sink in the executor.
    virtual void PlayAssignment(const tagKeyNode &function, bool pressed, bool remote);
    // Clears the remote key state (the executor's reset).
    void ResetRemoteState();

private:
    void PlayChord(std::initializer_list<unsigned long> chord, bool pressed);
    void MouseCommand(int command, bool pressed);
    void OpenSystemApplication(const char *path, bool pressed);
    void TakeRemoteKeyPressProfile();
    void RunApplication(const QString &data);
    void Tumble(bool pressed);
    CTablet *SlotDevice(int slot) const;
    // The slot of the first pen display, scanning from 0 to the first empty
    // slot; -1 when there is none.
    static int FirstPenDisplaySlot();
    QString RingLabel(const tagRingNode &ring) const;
    // Plays the release of `held` in the context of its press.
    void PlayHeldRelease(const HeldPress &held);

    QVector<HeldPress> m_HeldPresses; // in the order pressed
};

} // namespace quill
