#pragma once
// The agent's one settings window. It receives what the device link hands
// the window (device arrival, reports, show and hide requests) and owns the
// packet worker's thread.
//
// MainWindow is one class whose areas stand beside their pages: an area's
// members are defined in a MainWindow*.cpp file in its page's folder, whose
// CMakeLists.txt hands that file to the shell's library, so the class links
// once, with its form. An area's state is one struct declared in its folder
// (the *Area.h files below), of which the window holds one member; the rest
// of the shell's own state stays in the class. The sections of this header
// follow the same areas.
//   agent/shell/
//     MainWindow.cpp                  start-up, the left list and the page each entry shows,
//                                     the settings menu, show and hide, the quit chord, the
//                                     users of report forwarding
//     MainWindowTexts.cpp             the window's texts from the language file; help buttons
//                                     placed after their labels
//     UpdatesArea.h                   m_updates: the state of MainWindowUpdates.cpp
//     MainWindowUpdates.cpp           update checks and the two updater buttons
//   agent/pages/devices/
//     DevicesArea.h                   m_devices: the state of MainWindowDevices.cpp
//     MainWindowDevices.cpp           devices coming and going (their pages, left-list entries,
//                                     home tiles), the action messages, the profiles that
//                                     follow the front application, the reload after a wake
//     PensArea.h                      m_pens: the state of MainWindowPens.cpp and MainWindowPenOptions.cpp
//     MainWindowPens.cpp              the two pen pages and the pressure settings with their
//                                     dialog and its live pen data
//     MainWindowPenOptions.cpp        the pens' customize menus and the radial menu page
//     AppsArea.h                      m_apps: the state of MainWindowApps.cpp
//     MainWindowApps.cpp              the application strip: select, add, delete, name, notes
//     MainWindowRemoteEvents.cpp      a remote page's requests of the window (rename, copy from
//                                     another remote) and the remote's own reports
//     MainWindowRename.cpp            renaming a pen tablet or pen display
//   agent/pages/display/
//     ScreensArea.h                   m_screens: the state of MainWindowDisplay.cpp
//     MainWindowDisplay.cpp           the screens, their changes and the precision rectangle
//     PenDisplayArea.h                m_penDisplay: the state of MainWindowPenDisplay*.cpp
//     MainWindowPenDisplay.cpp        the pen-display page and the tablet preferences: display
//                                     switch and its shortcut, rotation, picture controls,
//                                     sleep time, resets, calibration, cursor offset
//     MainWindowPenDisplayColour.cpp  the pen display's colour presets and user colour mode
//     VirtualTabletArea.h             m_virtualArea: the state of MainWindowVirtualArea.cpp
//     MainWindowVirtualArea.cpp       the virtual tablet area's picture, overlays and dialog
//   agent/pages/remote/
//     RemoteArea.h                    m_remote: the state of MainWindowRemote.cpp
//     MainWindowRemote.cpp            the key-set clipboard every remote page shares
//   agent/pages/profiles/
//     ProfilesArea.h                  m_profiles: the state of MainWindowProfiles.cpp
//     MainWindowProfiles.cpp          pairing and diagnostics: their menu entries, the
//                                     update-check choice, the diagnostic window's feed
//     MainWindowTransfer.cpp          the settings export dialog and the import of settings files

#include "agent/devicelink/DataAction.h"
#include "common/KeyNode.h"
#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/AppsArea.h"
#include "agent/pages/devices/DevicesArea.h"
#include "agent/pages/devices/PensArea.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/display/PenDisplayArea.h"
#include "agent/pages/display/ScreenCalibrate.h"
#include "agent/pages/display/ScreensArea.h"
#include "agent/pages/display/TeskScreenSelectArea.h"
#include "agent/pages/display/TeskWorkAreaWidget.h"
#include "agent/pages/display/VirtualTabletArea.h"
#include "agent/pages/profiles/DiagnosisFunction.h"
#include "agent/pages/profiles/ProfilesArea.h"
#include "agent/pages/remote/RemoteArea.h"
#include "agent/widgets/WireHPMessage.h"
#include "agent/shell/UpdatesArea.h"
#include "agent/shell/WindowFrame.h"
#include "platform/GlobalHotKey.h"

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QButtonGroup;
class QKeySequence;
class QLabel;
class QListWidgetItem;
class QSettings;
class QVBoxLayout;

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace Ui {
class MainWindow;
}

namespace quill {

class ApplyToAllAPP;
class CTablet;
class CustomizeMenu;
class DialogEnumProcess;
class MyLrc;
class XMLHelp;
class FixLengTextButton;
class PenPressureDialog;
class PentabletWidget;
class RemoteWidget;
class SaveRetry;
class TipsToolButton;

class MainWindow : public QMainWindow, public devicelink::DeviceLinkReceiver
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The form's widgets, for the tests and the screenshots that click them.
    Ui::MainWindow *form() const { return ui; }

    bool Init();
    // Rebuilds the application strip and the current device's preference
    // controls (at start and after the settings were imported).
    void UpdateDefaultUI();
    void InitConfigfiles();
    // The settings version of an XML settings file (see SettingsFolder.h).
    static QString GetXMLFileVersion(const QString &path, QString &unused);
    // True when ~/.Quillmere/config.xml and the file at `path` carry one and
    // the same settings version; on a missing version `reason` is emptied.
    bool GetConfigXMLFileVersion(const QString &path, QString &reason);
    static bool copyDirectoryFiles(const QString &source, const QString &target, bool overwrite);
    // Settings that a full disk kept from being saved, tried once more as the
    // agent ends; true when none are left unsaved.
    bool SaveUnsavedSettings();
    // The agent's last work as its session ends (a signal, the X server
    // gone): the packet worker stops and lets go of what the devices' keys
    // and buttons hold, then the settings not yet saved are saved. A worker
    // that does not stop within kLetGoMs (waiting on the driver) leaves the
    // save its time.
    static constexpr unsigned long kLetGoMs = 4000;
    void LastWork();
    // What the box says when settings cannot be saved.
    static QString SavingFailsText();
    // What the box says when the settings file `link` is a link that is not
    // followed, and the agent runs with its defaults.
    static QString SettingsSetAsideText(const QString &link);
    void InitSystemTray() {}
    // Places the window on the screen under the pointer (at its last place
    // there) and brings it to the front.
    void OnShowDriver();
    // The front application is one of this installation's programs.
    static bool IsCurFocusWinIsDriverUI();
    static bool IsDriverUIPath(const QString &bundlePath);
    QPoint savedPosition(int screen) const { return m_screenPositions[screen]; }

    const QString &language() const { return m_strLanguage; }
    const QString &configVersion() const { return m_strConfigVersion; }
    const QString &appsPath() const { return m_strAppsPath; }
    bool notCheckUpdate() const { return m_bNotCheckUpdate; }
    bool notShowWiredConMessage() const { return m_bNotShowWiredConMessage; }
    const QString &driverVersion() const { return m_strDriverVersion; }

    void ReceviceWindowOpenHandleNoti(bool) override;
    void ReceviceWindowHideHandleNoti(bool) override;

    // The window's texts from the language file; runs once
    // (agent/shell/MainWindowTexts.cpp).
    void InitLanguageUI();
    // Sizes `label` to its text and puts `button` after it; with a maximum
    // width (above 0) the label is cut to it and the button follows it there.
    static void PlaceButtonAfterLabel(QLabel *label, QWidget *button, int maxWidth);
    // Places a help button after its label; its note closes when the device
    // it speaks of goes.
    void EditPushBtnPositionForQLabel(QLabel *label, TipsToolButton *button, int maxWidth);

    // The left list's fixed entries and the page each shows
    // (agent/shell/MainWindow.cpp).
    void InitListWidgetLeftButton();
    QListWidgetItem *homeItem() const { return m_pHomeItem; }
    QListWidgetItem *largePenItem() const { return m_pLargePenItem; }
    QListWidgetItem *thinPenItem() const { return m_pThinPenItem; }
    QListWidgetItem *dividerItem() const { return m_pDividerItem; }
    QListWidgetItem *preferencesItem() const { return m_pPreferencesItem; }
    QWidget *pageOf(QListWidgetItem *item) const { return m_itemPages.value(item); }
    void setSelectedAppIndex(int index) { m_apps.m_nSelectedApp = index; }

    // The driver passes every report of the current device while any window
    // that shows its live data is open: the first user turns it on, the last
    // one's leaving turns it off. A user that needs no reports (the radial
    // menu) counts without turning it on.
    void AcquirePenDataForwarding(bool switchOn = true);
    void ReleasePenDataForwarding();
    int penDataForwardingUsers() const { return m_nPenDataUsers; }
    DiagnosisFunction *diagnosisWindow() const { return m_profiles.m_pDiagnosis; }
    // Pairing and diagnostics (agent/pages/profiles/MainWindowProfiles.cpp):
    // the diagnostic window follows the device list; a dongle's object
    // leaving its slot is told to the pairing dialog.
    void ReflashDeviceItem() override;
    QString DeleteMapItem(CTablet *tablet) override;
    void ReceivMultiData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen,
                         const QString &deviceKey) override;
private:
    pages::ProfilesArea m_profiles;

public:
    platform::GlobalHotKey *displaySwitchHotKey() const { return m_penDisplay.m_pDisplaySwitchHotKey; }
    // The display check boxes of the display-switch cycle go into this layout.
    QVBoxLayout *displaySwitchLayout() const { return m_penDisplay.m_pDisplaySwitchLayout; }

public slots:
    void OnShowLabel(QString text);
    void OnShowRinglrc(QStringList lines, int current);
    void on_MinipushButton_clicked();
    void on_ClosedpushButton_clicked();
    void on_listWidget_left_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void onClickListItem(QListWidgetItem *item);
    void on_btn_setting_clicked();
    void SettingMenuSelectedAction(QString text, int index);
    void OnDeleteApp();
    void onExportConfiguration();
    void onImportConfiguration();
    void onRestoreAllSetting();
    void onPairDevice();
    void onDiagnosisFun();
    void onCheckUpdateDriver(bool notCheck);
    // The display-switch shortcut; the display settings register its key
    // and act on it.
    void onCatchHotKey();

    // Slots the form binds by name, defined beside their pages.
    // Update checks (agent/shell/MainWindowUpdates.cpp).
    void on_btn_update_clicked();
    void on_btn_firmwareupdate_clicked();
    // Tablet preferences and pen-display page
    // (agent/pages/display/MainWindowPenDisplay.cpp, the colour list and
    // custom colour in MainWindowPenDisplayColour.cpp).
    void on_PreferenceRestoreBtn_clicked();
    void on_PreferencesSaveBtn_clicked();
    void on_DisableTabletBtn_stateChanged(int state);
    void on_SleepTimeSlider_valueChanged(int state);
    // Pen-display page.
    void on_ResetDisplay_clicked();
    void on_PreferDisplayTabWidget_tabBarClicked(int state);
    void on_PreferDisBtnCheckBox_stateChanged(int state);
    void on_PreferWakeWithPenCheckBox_stateChanged(int state);
    void on_PreferColorListView_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_RgbAppliedCustBtn11_clicked();
    void on_RgbLabelCustomtextEdit11_textChanged();
    void on_PreferDisBtnCuriffset_stateChanged(int state);
    void on_DisplayControlLabel3_clicked();
    void on_PreferDisBtnVirtualControl_stateChanged(int) {}
    void on_RecalibrateBtn_clicked();
    void on_DisplaySwitchBtn_clicked();
    void on_DisplaySwitchControl_stateChanged(int state);

    // ---- Screens and their changes, the pen display's screen named by hand and
    // the precision rectangle (agent/pages/display/MainWindowDisplay.cpp).
public:
    void EnumDisplay(bool keepSwitchFlags) override;
    static void SortQRectRect(QRect *source, QRect *sorted, int n, bool moveEntries, bool followPrimary);
    void ReceviceScreenChangeHandleNoti(int productId) override;
    void ReceviceScreenChangeTimeout() override;
    void onDeskScreenChanged(int productId);
    void RecvScreenChangeTimeout();
    void CloseTskYellowArea() override;
    void RePaintScreenYellowArea(CTablet *device);
    // The screens' sleep and wake, which tests set as a wake would leave them.
    pages::ScreensArea &screens() { return m_screens; }
private:
    // The screen tables anew and every device bound to its screen again;
    // whether a pen display found one.
    bool RebindScreens();
    // The window's own display service changed its layout (a screen turned,
    // turned back, or named late by the compositor): the pen displays' screens
    // and orientations follow it.
    void FollowDisplays();
    pages::ScreensArea m_screens;
    QPoint m_screenPositions[kMaxWindowScreens + 1];
public:
    // Connected by hand to the screen menu's choice: as a slot its name would
    // send Qt looking for an object "mapping_display".
    void on_mapping_display_IndexChanged(int index);
public slots:
    void GetBERect(QRect rect);
signals:
    void TskDisConnect();

signals:
    void PenTabletChange();
    void HideDialog();
    void DongleConnect(bool connected, int slot);
    // The settings menu is about to run (tests and screenshots reach it here).
    void settingMenuOpened(QWidget *menu);

protected:
    // Tells the driver to pass, or stop passing, the current device's reports.
    virtual void sendPenDataForwarding(bool on);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    Ui::MainWindow *ui;
    devicelink::PacketWorker m_worker;
    // The process-wide parts this window set up where none were (the
    // settings store, the caption window, the language files): they end with
    // the window, and CGlobalData's names that still point at them are
    // cleared, so that a window made later sets up its own and none is left
    // behind. Parts someone else set up are theirs.
    std::unique_ptr<XMLHelp> m_ownStore;
    std::unique_ptr<MyLrc> m_ownCaption;
    std::unique_ptr<QSettings> m_ownTexts;
    std::unique_ptr<QSettings> m_ownNames;
    // Settings that could not be saved are tried again; the user hears of it
    // once in the box below, until they are saved.
    std::unique_ptr<SaveRetry> m_saveRetry;
    QPointer<ApplyToAllAPP> m_savingFailsBox;
    void OnSavingFails();
    // A notice box that does not wait for the user.
    ApplyToAllAPP *OpenNotice(const QString &text);
    QString m_strLanguage;
    QString m_strAppsPath;
    QString m_strConfigVersion;
    QString m_strDriverVersion;
    bool m_bNotCheckUpdate = false;
    bool m_bNotShowWiredConMessage = false;
    bool m_bFirstActivate = false;
    QuitChord m_quitChord;
    QListWidgetItem *m_pHomeItem = nullptr;
    QListWidgetItem *m_pLargePenItem = nullptr;
    QListWidgetItem *m_pThinPenItem = nullptr;
    QListWidgetItem *m_pDividerItem = nullptr;
    QListWidgetItem *m_pPreferencesItem = nullptr;
    QHash<QListWidgetItem *, QWidget *> m_itemPages;
    int m_nPenDataUsers = 0;
    bool m_bPenDataForwarded = false;

    // ---- Devices in the window: arrival and removal, home page, action messages, switching, wake
    // (agent/pages/devices/MainWindowDevices.cpp)
public:
    int EnumMacHidDevice();
    static int GetEmptyTabletArray();
    void ReloadDevices();
    void InitHomeUI();
    pages::tagHomeCellInfo SetHomeCellInfo(int type, QListWidgetItem *entry, QString name, int kind,
                                           QString configName);
    void RedrawHomePenInfoWidget();
    void UpdateHomePenInfoCell(QListWidgetItem *entry, QString title);
    void UpdateHomePenInfoCell(QListWidgetItem *entry, bool charging, int level);
    bool RemoveCellByItem(QListWidgetItem *entry);
    void UpdateTabletBatteryDisplay(int level, int charging, int slot);
    void AddRemote(tagRemote_XMLData *record, bool select, int slot);
    void SetLeftWidgetTabletEnable(bool enable, int type);
    void UpdateUIForChangeDevices(bool remotes, short);
    int PenTabletExitItem(const char *key, short type);
    void ActionForAppChange(QString appPath);
    tagAppTabletConfigNode *GetTabletAppConfig(QString appPath, CTablet *device);
    void ReceiceApplicationActiveName(const char *name) override;
    void ReceviceWakeUpAppHandleNoti(int kind) override;
    void ReceiveDriverStarted() override;
    // The window's first activation shows the selected application's profile.
    void PushSelectedApplicationOnFirstActivation();
    // The display operations the action messages call.
    void ChangeMappingScreen(CTablet *device);
    void DisplaySwitchRorationChanged(CTablet *device, int rotation);
    void GetDisplaySwitchCMBIndex(CTablet *device);
    void RgbAppliedBtnFunction(CTablet *device, int mode, bool ask);
    void UpdatePentabletSleepTimeForUI(int time);

    const QList<PentabletWidget *> &devicePages() const { return m_devices.m_devicePages; }
    const QList<RemoteWidget *> &remotePages() const { return m_devices.m_remotePages; }
    const QList<pages::tagHomeCellInfo> &homeCells() const { return m_devices.m_homeCells; }
    JingXiMode *precisionModeWindow() const { return m_devices.m_pJingXiMode; }
    RadialDialog *radialMenu() const { return m_devices.m_pRadialDialog; }
    bool devicesReloaded() const { return m_screens.m_afterWake; }
    bool displaySleep() const { return m_screens.m_displaysAsleep; }
    QRect rememberedScreen() const { return m_screens.m_unionBeforeSleep; }

public slots:
    void onPenTabletDeviceConnect(int slot, short type) override;
    void InsertTabletWidgetUI(int slot, short type);
    void onRemoteDeviceConnect(int slot, short type, REMOTEXMLDATA *record) override;
    void onDeviceDisconnect(int slot, int type, const QString &key) override;
    void ReceivActionMsg(int slot, int id, int value) override;
    void onTurnHomeClickedWidget(QListWidgetItem *entry);
    void onShowLowBattery(QString, int) {}
    void CloseJingxiMode();
    void onFlippingScreen(int);
    void on_DisplaySwitchIndexChanged(int index);

signals:
    // The use-the-cable notice is about to run (tests and screenshots reach it here).
    void cableNoticeOpened(QWidget *box);

private:
    QString currentAppPath() const;
    void SelectHomeEntry(bool click);
    // After a device went: the list marks the entry of the page shown, or,
    // when the page shown before went with the device, shows Home.
    void MarkEntryOfPageShown(QWidget *shownBefore);
    void RemoveDevicePage(int index);
    void ShowCableNotice();
    void TogglePrecisionMode(int slot, int value);
    void ShowWindowAt(QListWidgetItem *target, CTablet *guard);
    void OpenRadialMenu(int slot);
    void SwitchDisplay(CTablet *device);

    pages::DevicesArea m_devices;

    // ---- Pen pages and pressure settings (agent/pages/devices/MainWindowPens.cpp)
public:
    void InitPenUI();
    void UpdateTabletPENUIByAppChange();
    void UpdatePenWidgetTabBtn();
    void UpdatePenImage(int type);
    void RePaintPenLabel(QLabel *label, bool highlighted, int pen, int part);
    bool GetDefalutTabletAppConfig(tagAppTabletConfigNode *out, tagAppTabletConfigNode *profile, CTablet *device);
    void ResetLPenPageSetting(CTablet *device);
    void ResetTPenPageSetting(CTablet *device);
    void SetLargePenSliderValue(int level);
    void SetThinPenSliderValue(int level);
    // The profile the pen pages show, while the current device still holds it.
    tagAppTabletConfigNode *CurrentPenProfile() const;
    int penPictureType() const { return m_pens.m_nPenPictureType; }
    const QList<FixLengTextButton *> &largePenTabs() const { return m_pens.m_largePenTabs; }
    const QList<FixLengTextButton *> &thinPenTabs() const { return m_pens.m_thinPenTabs; }
    PenPressureDialog *pressureDialog() const { return m_pens.m_pPressureDialog; }
public slots:
    void onSelectLPenTabWidget(int index);
    void on_LPENRestoreBtn_clicked();
    void on_TPENRestoreBtn_clicked();
    void on_LPENSaveBtn_clicked();
    void on_TPENSaveBtn_clicked();
    void OnLargePenKeyEraserComBoxChange(short group, short id, QString data);
    void OnLargePenKey1ComBoxChange(short group, short id, QString data);
    void OnLargePenKey2ComBoxChange(short group, short id, QString data);
    void OnLargePenKey3ComBoxChange(short group, short id, QString data);
    void OnThinPenKeyEraserComBoxChange(short group, short id, QString data);
    void OnThinPenKey1ComBoxChange(short group, short id, QString data);
    void OnThinPenKey2ComBoxChange(short group, short id, QString data);
    void onLargePenEraserLabelHighLight(bool on);
    void onLargePenTopLabelHighLight(bool on);
    void onLargePenMidLabelHighLight(bool on);
    void onLargePenBottomLabelHighLight(bool on);
    void onThinPenBottomLabelHighLight(bool on);
    void onThinPenTopLabelHighLight(bool on);
    void onThinPenEraserLabelHighLight(bool on);
    void on_LargePenPresspushButton_clicked();
    void on_ThinPenPresspushButton_clicked();
    void on_horizontalSlider_large_valueChanged(int level);
    void on_horizontalSlider_thin_valueChanged(int level);
private:
    void ChangePenKey(int pen, int record, short group, short id, const QString &data);
    bool ResetPenPageSetting(CTablet *device, int pen);
    bool ConfirmPenPageReset(QListWidgetItem *entry);
    void PenSliderChanged(int pen, int level);
    void RefusePenChoice(const char *what, const char *why = nullptr);
    // Saves the pen `pen` of the current device; false when the choice just
    // made is not stored and nothing keeps it to be written later.
    bool SavePenChoice(CTablet *device, int pen);
    void OpenPressureDialog(int pen);
    tagPenNode *LivePenRecord(int pen) const;
    void ApplyPressureToAllApps(int pen, const tagPressBezier &curve);
    bool IsHeldDevice(const CTablet *device) const;
    void RouteLivePenData(CTablet *device, const MULTIDRDATA &record, bool eraser, int pen);
    pages::PensArea m_pens;

    // ---- Pen customize menus and the radial menu page (agent/pages/devices/MainWindowPenOptions.cpp)
public:
    void InitRadialMenuUI();
    void ResetRadialSetting();
    // The one way the current device changes: whatever shows a device (the
    // pen pages with their strips and the profile their choices go to, the
    // radial page, the preferences page and its picker) follows it there.
    void SetCurrentDevice(CTablet *tablet) override;
    // Makes `device` current; shown afresh when it was current already.
    void ShowDevice(CTablet *device);
    CustomizeMenu *customizeMenu(int pen) const { return m_pens.m_pCustomizeMenus[pen == 1 ? 1 : 0]; }
public slots:
    void on_LPenCustomMenuBtn_clicked();
    void on_TPenCustomMenuBtn_clicked();
    void onPenCustomizeSelect(int pen, int action, int value);
    void OnRadialNumberComboxChange(int item, short group, short id, QString data);
    void on_RadialPicSaveBtn_clicked();
    void on_RadialPicRestoreBtn_clicked();
private:
    void OpenCustomizeMenu(int pen);
    tagRadialSetNode *CurrentRadialSet() const;
    void RefillRadialSelectors();
    void ShowCurrentDevice();

    // ---- Application strip and remote events (agent/pages/devices/MainWindowApps.cpp, MainWindowRemoteEvents.cpp)
public:
    void InitAppListUI();
    static QString GetDefaultAppName(QString name);
    static QString ConvertAppNameToConfigName(QString name);
    // Adds `path` with its starting profiles (choice 1 defaults, 2 the profile
    // for all others, 3 a copy of `from`'s); false when the strip refuses it.
    bool AddApplication(const QString &path, int choice, const QString &from);
    void RemoveApplication(const QString &path);
    bool CheckChangeRemoteDefaultForQZ(int mode);
    void ReceiveRemoteOtherData(REMOTEXMLDATA *remote, short kind, int value, int extra) override;
public slots:
    void onSelectAppItem(QString path, int index);
    void OnAddApplication();

    void onEditApplicationButtonClicked();
    void onEditApplicationNameNotes(QString name, QString notes);
    void onUIUpdateAppRename(QString name);
    void onDynamicUpdateEditBtnPosition();
    void onRemoteQStringAndIntSignal(QString text, int code, quill::tagRemote_XMLData *record);
    void onRenameRemote(QString name, int slot, quill::tagRemote_XMLData *record);
    void onRemoteDeviceCopyAndPasteFun(QString name, int slot);
signals:
    // Boxes about to run (tests and screenshots reach them here).
    void applicationLimitOpened(QWidget *box);
    void applicationPickerOpened(DialogEnumProcess *picker);
    void remoteRenameOpened(QWidget *dialog);
private:
    RemoteWidget *RemotePageOf(const tagRemote_XMLData *record) const;
    RemoteWidget *ShownRemotePage() const;
    QString FreeRemoteName(QString name, const tagRemote_XMLData *record) const;
    pages::AppsArea m_apps;

    // ---- The radial menu asks for its page; that request has no effect.
public slots:
    void onShowRadialPage() {}

    // ---- Update checks: the service's replies show the two updater buttons
    // (agent/shell/MainWindowUpdates.cpp).
public:
    bool CheckUpdateService();
    bool CheckFirmwareUpdate(QString projectSign, QString currentVersion);
    // The folder the updater programs are taken from (the agent's own).
    void setUpdaterFolder(const QString &folder) { m_updates.m_strUpdaterFolder = folder; }
    // How long a request may go unanswered before it is given up (30 s).
    void setUpdateTimeLimit(int milliseconds) { m_updates.m_nUpdateTimeLimitMs = milliseconds; }
    QNetworkAccessManager *updateNetwork() const { return m_updates.m_pUpdateNetwork; }
    const QString &serviceUrl() const { return m_updates.m_strServiceUrl; }
public slots:
    void on_GetDriverFinished(QNetworkReply *reply);
    void on_CheckFirmwareUpdateFinished(QNetworkReply *reply);
private:
    QNetworkReply *SendUpdateRequest(const QUrl &url, void (MainWindow::*finished)(QNetworkReply *));
    // Releases the reply; true with data's `field` in `latest` for a valid
    // answer. `failed`: the request itself failed.
    bool ReadUpdateReply(QNetworkReply *reply, const char *slot, const char *field, QString &latest,
                         bool *failed = nullptr);
    void StartUpdater(const QString &name, qint64 &pid);
    // False, said once in the log, when no update host is set.
    bool UpdateHostConfigured(const QString &base);

    UpdatesArea m_updates;

    // ---- Settings transfer: the export dialog and the import of settings files
    // (agent/pages/profiles/MainWindowTransfer.cpp)
private:
    // The remote page of the device list's current entry, if it is one.
    RemoteWidget *SelectedRemotePage() const;
    // One pass of the import; true when the user asked for another file.
    bool ImportPass();
    void ImportWholeSettings(const QString &file, bool focus);

    // ---- Pen-display page: display switch and rotation, preferences, colours,
    // picture controls and sleep time, calibration, cursor offset, precision mode
    // (agent/pages/display/MainWindowPenDisplay.cpp, MainWindowPenDisplayColour.cpp).
public:
    void InitDisplayView();
    void UpdatePreferenceUI();
    void RepaintPreferenceDisplayCheckBox();
    void SetDisplaySwitchCheckBoxStatus();
    void UpdateCurrentScreenHotKeyLight();
    void SetPreferColorLisetViewItemForDevice(short deviceType);
    void ResetPreferenceSetting(CTablet *device);
    // The virtual work area's pictures and dialog, filled in by their page.
    void RePaintTeskWorkArea(CTablet *device, bool show);
    void PaintUIPreferenceTeskWorkArea();
    void EditVirtualControlShow(int mode);
    QButtonGroup *displaySwitchGroup() const { return m_penDisplay.m_pDisplaySwitchGroup; }
    ScreenCalibrate *screenCalibrate() const { return m_penDisplay.m_pScreenCalibrate; }
    int colorRowInForce() const { return m_penDisplay.m_nColorRow; }
public slots:
    void onDisplaySwitchlineEdit(const QKeySequence &sequence);
    void onDisplaySwitchCheckBoxLayoutslot(int id, bool checked);
    void onSelectpreferenceItem(int deviceType, int index);
    void RgbAppliedBtnMessage(int id);
    void onShowCustomRGBChange(int code, int value);
    void on_TeskBrightQSliderValueChanged(int value);
    void on_TeskContrastQSliderValueChanged(int value);
    void GetScreenCalibrate(float kx, float ky, float xlc, float ylc);
    void onCalibrateInDriver(float kx, float ky, float xlc, float ylc);
signals:
    void PenMovePos();
private:
    pages::PenDisplayArea m_penDisplay;

    // ---- Virtual tablet area: the switched pen display's overlays and their dialog
    // (agent/pages/display/MainWindowVirtualArea.cpp).
public:
    TeskScreenSelectArea *screenAreaOverlay() const { return m_virtualArea.m_screenAreaOverlay; }
    TeskWorkAreaWidget *workAreaOverlay() const { return m_virtualArea.m_workAreaOverlay; }
    int customEditFlags() const { return m_virtualArea.m_customEditFlags; }
public slots:
    void on_EditInCustomModeInYellowWorkArea(int flags);
    void onTeskWorkAreaWidgetButtonAction(int slot, int button);
private:
    void closeWorkAreaOverlay();
    void FinishCustomEdit();
    pages::VirtualTabletArea m_virtualArea;

    // ---- Device rename (agent/pages/devices/MainWindowRename.cpp)
public slots:
    void onPushButtonEditDisplayNameClicked(int slot);
    void onHomeItemClickedRenameButton(QListWidgetItem *entry);

    // ---- Remote key-set clipboard, shared by every remote page (agent/pages/remote/MainWindowRemote.cpp)
public slots:
    void onRemoteCopyAndPasteFun(bool copy, int set);
public:
    // The copied key slots; empty until the first copy.
    const std::vector<tagKeyNode> &remoteKeyClipboard() const { return m_remote.m_remoteKeyClipboard; }
private:
    pages::RemoteArea m_remote;
};

} // namespace quill
