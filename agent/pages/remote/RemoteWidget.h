#pragma once
// The page of one wireless remote: the five key sets of the application
// profile shown, its eight key pickers, the four dial-mode tiles, the
// application's name and the battery. Every change is written into the
// remote's record and saved at once; what the remote must know goes out as
// device reports through the device object of the page's slot. GUI thread
// only.

#include "agent/store/RemoteXMLData.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui { class RemoteWidget; }

namespace quill {

class CTablet;
class EditAppDialog;
class FixLengTextButton;
class KeyMenuListView;
class NumberCombox;
class RemoteDialClickSeqWidget;
class RemoteKeyAllSetsView;

class RemoteWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kKeys = 8;
    static constexpr int kTiles = kRemoteRingCount;

    RemoteWidget(tagRemote_XMLData *record, QWidget *parent = nullptr);
    ~RemoteWidget() override;

    // Called by the window.
    void SetCurrentDeviceNum(int slot) { m_iDeviceNum = slot; }
    int GetCurTabletID() const { return m_iDeviceNum; }
    tagRemote_XMLData *GetRemoteXmlData() const { return m_pRemoteXml; }
    void SetRemoteXmlDate(tagRemote_XMLData *record) { m_pRemoteXml = record; }
    int GetOledBright() const { return m_iOledBright; }
    // The application profile the page shows.
    tagRemoteAppConfigNode *GetCurAppConfig() const { return m_pCurAppConfig; }
    int GetCurTab() const { return m_iCurTab; }
    QString GetCurAppPath() const { return m_strCurAppPath; }
    void OnSelectAppItem(QString path, int index, bool sendOled);
    void UpdateRemoteOLEDText();
    void ReFlashOLEDForReset();
    void SetBatteryValue(int level, int charging);
    void UpdateSleepTimeForRemote(int minutes);
    void UpdateOledBrightness(short level);
    void SetOledBrightness(int id);
    void SetRemoteWidgetName();
    void OnRemoteDeviceVerticalDisplay();
    void OnRemoteChangeVerticalDisplay();
    void OnUpdateCurAppRenameForUI(QString name);
    // Puts the shown profile and the remote's own settings back to their
    // defaults and makes the profile live; asks nothing.
    void ResetRemoteCurAppSetting();
    // Reads a remote profile file into the shown profile, makes it live and
    // saves; a file that does not read changes and shows nothing.
    void onSaveSignalRemoteAppConfig(QString path);
    bool AddAPPSaveToConfigFile(tagRemoteAppConfigNode *profile);
    bool RemoveAPPSaveToConfigFile(tagRemoteAppConfigNode *profile);

    // Key sets and keys.
    void CreateRemotKeyUI();
    void SetKeyTabEnable();
    void OnSelectTabButton(int n);
    void LoadConfigToTabKeyUI();
    int16_t AnalysisCustomString(QString &label, QString &tip, int set, int key);

    // Dial-mode tiles.
    void CreateDialClickSequence();
    void LoadConfigToDialClickSequence();
    // The mode at `place` of the click sequence one place later or earlier.
    void SortDownClickSequence(int place);
    void SortUpClickSequence(int place);

    // Name, application label and battery.
    void OnDynamicUpdatePosition();
    void OnDynamicUpdateEditBtnPosition();

    // What the customize menu marks as chosen: the orientation entry
    // (101..104), the sleep entry (301..305, 0 for none) and the brightness
    // entry (501..504).
    struct CustomizeMarks
    {
        int orientation = 101;
        int sleep = 0;
        int brightness = 504;
    };
    CustomizeMarks GetCustomizeMarks() const;

    // The maker's default profile of the shown application; false (out
    // unchanged) when there is none.
    bool GetDefalutRemoteAppConfig(tagRemoteAppConfigNode *out) const;
    static QString ConvertAppNameToConfigName(const QString &name);

    // The device object to send and save through: the one in the page's slot
    // when the slot is 0..4 and that object serves this remote; else null.
    CTablet *ServingDevice() const;
    // The profile live on the remote: the device object's, or the record's
    // common profile while it has none; null without a serving device.
    tagRemoteAppConfigNode *LiveAppConfig() const;

    NumberCombox *KeyPicker(int key) const { return key >= 1 && key <= kKeys ? m_pKeyCombox[key - 1] : nullptr; }
    RemoteDialClickSeqWidget *Tile(int i) const { return i >= 0 && i < kTiles ? m_pDialSeqWidget[i] : nullptr; }
    Ui::RemoteWidget *form() const { return ui; }

signals:
    void DeleteWidget();
    void QStringAndIntSignals(QString text, int code, quill::tagRemote_XMLData *record);
    void CopyAndPasteFun(bool isCopy, int curTab);

public slots:
    void SetToolButtonEnable(int num, bool isenable);
    void onRemoteButtonLabelHighLight(int num, bool isHighlight);
    void OnNumberComboxChange(int key, short kind, short id, QString data);
    void onEditApplicationNameNotes(QString name, QString notes);
    void onEditApplicationButtonClicked();

    // Key-set options, customize menu, reset.
    void OptionMenuSelectedAction(QString str, int iActionID);
    void RemoteCustomizeMenuSelectedAction(QString str, int iActionID);
    void onCopyRemoteSettings();
    void on_CustomTabButtonOption_clicked() { CustomTabButtonOption(); }
    void on_RemoteRestoreBtn_clicked();

    // Dial-mode glow, press and order.
    void onDialSeqWidgetHover(QString style);
    void onDialSeqWidgetLeave();
    void onDialSeqWidgetMousePress(int id);
    void on_SortPushButton_clicked();
    void on_SortPushDown1_clicked() { SortDownClickSequence(1); }
    void on_SortPushDown2_clicked() { SortDownClickSequence(2); }
    void on_SortPushDown3_clicked() { SortDownClickSequence(3); }
    void on_SortPushUp2_clicked() { SortUpClickSequence(2); }
    void on_SortPushUp3_clicked() { SortUpClickSequence(3); }
    void on_SortPushUp4_clicked() { SortUpClickSequence(4); }

    // Set tabs, customize opener, save.
    void on_CustomTabButtonA_pressed();
    void on_CustomTabButtonB_clicked();
    void on_CustomTabButtonC_clicked();
    void on_CustomTabButtonD_clicked();
    void on_CustomTabButtonE_clicked();
    void on_RemoteCustomsizeButton_clicked();
    void on_RemoteSaveBtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitLanguageUI();
    void RemoteCustomsizeButton();
    void CustomTabButtonOption();
    // Keys 1..8 of a set from the record's eight default assignments.
    void SetDefaultKeys(tagRemoteKeySet &set) const;
    // The defaults the key-set options restore: the maker default profile's
    // sets, else five enabled sets of the record's default keys.
    bool DefaultSets(tagRemoteKeySet *sets) const;
    // Saves the shown profile through the serving device; false without one.
    bool SaveShownProfile();
    // Dial-mode editing: the circle of the remote picture in an
    // orientation, a move in the click sequence, and the current mode's
    // ring colour and dial speed sent to the remote.
    QLabel *DialCircle(int orientation) const;
    void MoveClickSequence(int place, bool down);
    void SendCurrentDialMode();

    Ui::RemoteWidget *ui;
    tagRemote_XMLData *m_pRemoteXml = nullptr;
    int m_iDeviceNum = -1;
    tagRemoteAppConfigNode *m_pCurAppConfig = nullptr;
    int m_iCurTab = 0;
    bool m_bTabEnable[kRemoteSetCount] = {};
    QString m_strCurAppPath;
    int m_iCurAppIndex = 1;
    NumberCombox *m_pKeyCombox[kKeys] = {};
    FixLengTextButton *m_pTabButton[kRemoteSetCount] = {};
    RemoteDialClickSeqWidget *m_pDialSeqWidget[kTiles] = {};
    QString m_strColorBorder[8];
    QString m_strNoBorder;
public:
    RemoteKeyAllSetsView *AllSetsView() const { return m_pAllSetsView; }

private:
    RemoteKeyAllSetsView *m_pAllSetsView = nullptr;
    EditAppDialog *m_pEditAppDialog = nullptr;
    int m_iOledBright = 504;
    bool m_bLowBatteryShown = false;
    // The catalog of the remote's functions, for the pickers' names.
    std::unique_ptr<KeyMenuListView> m_pCatalog;
};

} // namespace quill
