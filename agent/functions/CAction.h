#pragma once
// The action executor: turns one parsed device report into the functions the
// user assigned to the pen's buttons and eraser end, the tablet keys and the
// remote's keys and dial. The analysis step picks the front application's
// profile and decodes pen, key and dial data; the action step hands every
// change to the executor of that kind of assignment.
//
// One executor is used by one thread only: the packet worker's on the worker,
// a device object's and the radial menu's on the main thread.

#include "agent/devicelink/MultiDriverData.h"
#include "agent/functions/ActionFunctions.h"
#include "agent/store/DevicesXMLData.h"
#include "agent/store/TabletDataEX.h"
#include "common/DriverRecords.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>

namespace quill {

class CAction;

// Where the executor hands what it has decided: this one runs the functions
// (key strokes, built-in functions, the remote's keys and dial); tests
// install one that records the calls instead.
class ActionSink
{
public:
    virtual ~ActionSink() = default;
    virtual void keyFunction(CAction &action, int16_t group, int16_t id, const char *data, bool pressed,
                             bool remote);
    virtual void screenActiveToggle(CAction &action, bool pressed, bool remote);
    virtual void remoteKey(CAction &action, const TabletDataEX &record, tagRemote_XMLData *remote);
    virtual void remoteRing(CAction &action, const TabletDataEX &record, tagRemote_XMLData *remote);
};

ActionSink &actionSink();
void setActionSink(ActionSink *sink); // nullptr restores the one that runs the functions

class CAction : public QObject, public ActionFunctions
{
    Q_OBJECT
public:
    CAction();

    tagMultiDriverData AnalysisTabletData(TabletDataEX &record, tagDeviceAttributes &identity,
                                          tagDevicesXMLData *settings, tagDeviceInfo &summary, bool &skip);
    void ActionTabletData(TabletDataEX &record, tagDevicesXMLData *settings, tagDeviceInfo &summary, bool skip);
    void DoTabletAction(TabletDataEX &record, tagTablet_XMLData *tablet, bool penDisplay);
    void DoRemoteAction(TabletDataEX &record, tagRemote_XMLData *remote, unsigned char *address);

    void FindForeAppConfig(tagTablet_XMLData *tablet);
    tagRemote_XMLData *FindTheRemoteXml(char *deviceKey, tagDevicesXMLData *settings);
    bool ParsePenData(TabletDataEX &record, tagDeviceAttributes &identity, tagTablet_XMLData *tablet);
    void ParseKeyData(TabletDataEX &record, tagTablet_XMLData *tablet);
    short GetKeyIndex(tagTablet_XMLData *tablet, short keyNumber);
    // The pen buttons that went down in the record in hand, of `device`.
    void DoPenBtnAction(bool, const char *device = nullptr);

    void Reset();
    void ChangeScreenActiveToggle(bool pressed, bool remote);
    void setUIApp(QString application) { m_strUIApp = application; }
    void setTskWorkAreaScroll(float x, float y);
    int InitInput() { return 0; }

    // An assignment of a key or pen button, through the sink.
    void ParseKeyCustomFunction(int16_t group, int16_t id, const char *data, bool pressed, bool remote);
    // A radial-menu item: its function pressed and released at once.
    void DoRadialMenuAction(tagKeyNode &node);
    // The remote's key parse, also into the analysis record; its key and
    // dial steps, through the sink.
    void ParseRemotKeyData(TabletDataEX &record, tagRemote_XMLData *remote);
    using ActionFunctions::DoRemoteKeyAction;
    using ActionFunctions::DoRemoteRingAction;
    void DoRemoteKeyAction(TabletDataEX &record, tagRemote_XMLData *remote, unsigned char *address);
    void DoRemoteRingAction(TabletDataEX &record, tagRemote_XMLData *remote);

    // The pen display's two display numbers of the device object whose
    // report comes next (its bound screen and its second screen, 1-based).
    void SetDisplayNumbers(int first, int second);
    // Drops every pointer into a device's settings about to be freed; the
    // application profiles the executor still holds stay alive on their own.
    // With `tabletPart` false only the remotes' records are about to go.
    void ForgetDevice(const tagDevicesXMLData *settings, bool tabletPart = true);
    // The tablet part of ForgetDevice: pointers into one tablet record.
    void ForgetTablet(const tagTablet_XMLData *tablet);
    // The devices in `slot` left (only `device` when given; every device with
    // kEverySlot, as the program ends): what their keys and buttons hold
    // goes up, and their armed buttons are forgotten.
    void LetGoOfDevice(int slot, const char *device = nullptr);
    using ActionFunctions::ResetRemoteState;

    // The device slot, product id, pen index, from-pen-button flag, the
    // eraser flags and the remote state are the function runners'.
    tagMultiDriverData m_MultiData;
    uint8_t m_bEraserEndErases = 0;
    uint8_t m_bTipLatch = 0;
    tagAppTabletConfigNode *m_pCurTabletAppConfig = nullptr;
    tagAppTabletConfigNode *m_pCurTabletKeyAppConfig = nullptr;
    QString m_strUIApp;
    QString m_strOwnFileName;
    float m_fWorkAreaScrollX = 0;
    float m_fWorkAreaScrollY = 0;
    uint8_t m_bEraserEndInUse = 0;
    // The address of the remote whose keys run now.
    unsigned char *m_pRemoteAddress = nullptr;
    // The pen buttons whose mouse click is armed in hover-click mode, as
    // their presses found them: each clicks (HeldPresses, hoverFired) while
    // the tip touches.
    QVector<HeldPress> m_HeldButtons;

signals:
    void PostActionMsg(int tabletId, int msgId, int msgData);
    void PostRemoteOtherData(quill::tagRemote_XMLData *remoteXml, short type, int value, int charging);

protected:
    void postActionMessage(int slot, int message, int value) override { emit PostActionMsg(slot, message, value); }
    void PlayAssignment(const tagKeyNode &function, bool pressed, bool remote) override;

private:
    // A profile the executor acts on, with what keeps it valid: the shared
    // owner of an application profile, or the tablet record that embeds the
    // common profile (dropped by ForgetTablet).
    struct ProfileRef
    {
        TabletProfilePtr owner;
        const tagTablet_XMLData *tablet = nullptr;
    };
    void setCurrentProfile(tagAppTabletConfigNode *profile, TabletProfilePtr owner, const tagTablet_XMLData *tablet);
    void takeKeyPressProfile();
    void EraserChange();
    // The releases of the record in hand: its pen buttons' and its keys'.
    void PlayReleases(const TabletDataEX &record);
    // The pen buttons that went up in the record in hand, of `device`.
    void ReleasePenButtons(const char *device);
    void ForgetArmedButtons(int slot, const char *device, int16_t button = -1);
    const tagPenNode *CurrentPen(const tagAppTabletConfigNode *profile) const;
    // Logs a pen mapping that cannot be made, once per tablet record.
    bool RefuseMapping(const tagTablet_XMLData *tablet, const char *why);
    // The steps of ParsePenData that set the executor's own state
    // (PenDecoding.cpp): which pen the report is of and whether its eraser
    // end is in use (its pen record returned); the relative motion; the
    // point on the mapped screen (the reason it cannot be placed, else
    // nullptr); the pressure after the pen's curve.
    const tagPenNode *NotePenInUse(uint8_t status);
    void MoveRelative(uint64_t px, uint64_t py, uint8_t status, int16_t speed);
    const char *PlaceOnScreen(const tagTabletConfig &c, bool screenActive, bool penDisplay, int displayNumber,
                              uint64_t px, uint64_t py, int64_t heldWidth, int64_t heldHeight);
    void ShapePressure(uint32_t raw, uint8_t status, uint32_t maxPressure, const tagTabletConfig &c,
                       const tagPenNode *pen, bool disableTip);

    // What the last key parse found changed, each key of the tablet's row by
    // its number and its slot: every release and every press of the report.
    struct KeyChange
    {
        int16_t number = 0;
        int16_t index = 0;
    };
    KeyChange m_KeyReleases[kProfileKeyCount];
    KeyChange m_KeyPresses[kProfileKeyCount];
    int m_nKeyReleases = 0;
    int m_nKeyPresses = 0;
    ProfileRef m_curRef;
    ProfileRef m_keyRef;
    int m_nFirstDisplay = 0;
    int m_nSecondDisplay = 1;
    QSet<const tagTablet_XMLData *> m_LoggedBadMapping;
};

} // namespace quill

