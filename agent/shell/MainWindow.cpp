/*
 * Runs the agent's settings window: it opens the shared texts, captions and settings store, builds
 * the pages, and then serves as the receiver of the device link. The constructor's order matters,
 * because the pages read the shared parts that InitConfigfiles puts into CGlobalData. Closing the
 * window only hides it, so the devices stay served. At the end the packet worker is stopped first,
 * then the settings are saved, and last the shared parts this window made are freed.
 */
#include "agent/shell/MainWindow.h"

#include "platform/LogCategories.h"
#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/functions/MyLrc.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "agent/shell/AgentVersion.h"
#include "agent/shell/LanguageSetup.h"
#include "agent/shell/SettingMenuList.h"
#include "agent/shell/SettingsFolder.h"
#include "agent/store/GlobalData.h"
#include "agent/store/SaveRetry.h"
#include "agent/store/XMLHelp.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TranslucentWindow.h"
#include "agent/widgets/WireHPMessage.h"
#include "platform/DirectoryCopy.h"
#include "platform/Displays.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QSignalMapper>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSysInfo>
#include <QTabBar>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QVariantMap>
#include <QtDebug>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

// The global is cleared only while it points at this window's own object. A part that was there
// before the window, and so is not in `own`, stays in use.
template <typename T>
void releaseProcessPart(T *&global, std::unique_ptr<T> &own)
{
    if (global == own.get())
        global = nullptr;
    own.reset();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Quillmere"));
    // No key yet: the display settings register the one the user chose.
    m_penDisplay.m_pDisplaySwitchHotKey = new platform::GlobalHotKey(this);
    useTranslucencyWhereComposited(this, ui->main_widget);
    {
        MacDriverHandleClass link;
        link.SendPostShowUI();
        link.InitKeyEvent();
    }
    setWindowFlags(Qt::WindowMinMaxButtonsHint);
    m_pens.m_pPenTabMapper = new QSignalMapper(this);
    // One mapper serves the tabs of the pen pages: the number mapped to a sender tells the slot
    // which one spoke.
    connect(m_pens.m_pPenTabMapper, &QSignalMapper::mappedInt, this, &MainWindow::onSelectLPenTabWidget);
    // Qt can carry a MULTIDRDATA in a queued call between threads only once the type is
    // registered.
    qRegisterMetaType<MULTIDRDATA>("MULTIDRDATA");
    // Comes before the page set-up below, which reads its texts, and the application lists,
    // through CGlobalData.
    InitConfigfiles();
    InitPenUI();
    InitRadialMenuUI();
    // However the radial menu closes, its count of the driver's forwarding
    // ends; the driver hears of it only when no other user is left.
    RadialDialog::SetCloseHandler([this](int, int) { ReleasePenDataForwarding(); });
    for (QPushButton *edit : {ui->pushButton_editApp_LargePen, ui->pushButton_editApp_ThinPen}) {
        connect(edit, &QPushButton::clicked, this, &MainWindow::onEditApplicationButtonClicked);
        connect(edit, &QPushButton::clicked, this, &MainWindow::onDynamicUpdateEditBtnPosition);
    }
    InitListWidgetLeftButton();
    InitHomeUI();
    InitLanguageUI();
    if (CGlobalData::g_pxmlHelp) {
        CGlobalData::g_pxmlHelp->LoadApplist();
        CGlobalData::g_pxmlHelp->LoadEditApplist();
    }
    // The pen-display page's set-up fills what the text pass left empty, and
    // makes the display-switch boxes' group before a device found in Init
    // fills them.
    InitDisplayView();
    EnumDisplay(true);
    Init();
    UpdateDefaultUI();
    ui->MainWindowTitWidget->hide();
    // The title strip is hidden, so the content is moved up by 35 to close the gap: 727 - 35 fills
    // the window's height of 692.
    ui->main_widget->setGeometry(0, -35, 996, 727);
    setGeometry(222, 104, 996, 692);
    CGlobalData::g_key_select = MacDriverHandleClass().GetKeyBoardSelect();
    ui->lab_logo->setPixmap(QPixmap(QStringLiteral(":/image/Res/logi.png")));
    ui->lab_logo->setScaledContents(true);
    // The window filters its own events, so eventFilter sees them before the window's normal
    // handling does.
    installEventFilter(this);
    ui->pushButton_editApp_LargePen->hide();
    ui->pushButton_editApp_ThinPen->hide();
    connect(m_penDisplay.m_pDisplaySwitchHotKey, &platform::GlobalHotKey::activated, this, &MainWindow::onCatchHotKey);
    // Queued: a change may come while a control of the page is in its own
    // handler (a turn the agent makes itself).
    platform::displays().addReconfigurationCallback(
        this, [this] { QMetaObject::invokeMethod(this, &MainWindow::FollowDisplays, Qt::QueuedConnection); });
}

MainWindow::~MainWindow()
{
    // The handler holds `this`. It is taken out before the radial dialog is deleted, so that its
    // closing cannot call into a window that is half gone.
    RadialDialog::SetCloseHandler(nullptr);
    // The windows it keeps without being their parent go with it.
    delete m_devices.m_pRadialDialog.data();
    delete m_devices.m_pWireNotice.data();
    delete m_devices.m_pJingXiMode.data();
    MacDriverHandleClass().SendPostQuitUI();
    // Another receiver may have been set since Init; only this window's own registration is taken
    // back. The cast gives the address of the base part, which need not equal the window's own
    // address.
    if (&devicelink::deviceLinkReceiver() == static_cast<devicelink::DeviceLinkReceiver *>(this))
        devicelink::setDeviceLinkReceiver(nullptr);
    // The worker reads the window's receivers: it ends before they do.
    if (m_worker.thread)
        devicelink::StopPacketWorker(m_worker);
    // The last save needs both m_saveRetry and the store, so it runs before either goes;
    // m_saveRetry was made on the store and goes first.
    SaveUnsavedSettings();
    m_saveRetry.reset();
    // The entries out of the list are the window's own.
    for (QListWidgetItem *item : {m_pLargePenItem, m_pThinPenItem}) {
        if (item && !item->listWidget())
            delete item;
    }
    delete ui;
    // Only after the form is gone, so its widgets never outlive the texts and the store they were
    // filled from.
    releaseProcessPart(CGlobalData::g_pxmlHelp, m_ownStore);
    releaseProcessPart(CGlobalData::Show_Info, m_ownCaption);
    releaseProcessPart(CGlobalData::Language_Config, m_ownTexts);
    releaseProcessPart(CGlobalData::Name_Config, m_ownNames);
}

// Opens what the rest of the window reads. Refused links are set aside before the settings folder
// is prepared, and the folder is prepared before the store is made on it. A shared part that
// already exists is used as it is and not owned, which is what lets the destructor leave it alone.
void MainWindow::InitConfigfiles()
{
    m_strLanguage = ChooseLanguageName(SystemPreferredLanguages());
    SettingsFolderPaths paths;
    paths.contents = ContentsFolderOfProgramDir(QCoreApplication::applicationDirPath());
    paths.home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    // Told once the window is built; the devices are served meanwhile.
    const QString refused = SetAsideRefusedLinks(paths);
    if (!refused.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, refused] { OpenNotice(SettingsSetAsideText(refused)); }, Qt::QueuedConnection);
    m_strAppsPath = paths.userApps();
    m_strConfigVersion = PrepareSettingsFolder(paths);
    if (!CGlobalData::Show_Info) {
        m_ownCaption = std::make_unique<MyLrc>();
        CGlobalData::Show_Info = m_ownCaption.get();
    }
    if (!CGlobalData::Language_Config && !CGlobalData::Name_Config
        && SetupLanguageConfig(paths.resources(), m_strLanguage)) {
        // A true result hands both objects to the caller; the two owners take them here and free
        // them in the destructor.
        m_ownTexts.reset(CGlobalData::Language_Config);
        m_ownNames.reset(CGlobalData::Name_Config);
    }
    if (!CGlobalData::g_pxmlHelp) {
        m_ownStore = std::make_unique<XMLHelp>(paths.userConfig(), paths.userTemplate(), m_strAppsPath);
        m_ownStore->SetFactoryFolder(paths.factoryFolder());
        CGlobalData::g_pxmlHelp = m_ownStore.get();
    }
    // Made on the store in use, whether this window created it or found it.
    m_saveRetry = std::make_unique<SaveRetry>(*CGlobalData::g_pxmlHelp);
    // Told from inside a save: the box comes once the save is done.
    connect(m_saveRetry.get(), &SaveRetry::SavingFails, this, &MainWindow::OnSavingFails, Qt::QueuedConnection);
    // Captions are asked for from the worker too: they are shown on this thread.
    connect(CGlobalData::Show_Info, &MyLrc::EmitAction, this, &MainWindow::OnShowLabel);
    connect(CGlobalData::Show_Info, &MyLrc::EmitRingLrc, this, &MainWindow::OnShowRinglrc);
}

QString MainWindow::GetXMLFileVersion(const QString &path, QString &)
{
    return quill::GetXMLFileVersion(path);
}

// Tells whether the file at `path` has the same version as the user's own config.xml. A version
// that cannot be read, on either side, counts as no match. As a side effect m_strConfigVersion is
// refreshed as soon as the user's own version is known, even if the comparison then fails.
bool MainWindow::GetConfigXMLFileVersion(const QString &path, QString &reason)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString mine = quill::GetXMLFileVersion(platform::settingsFolderIn(home) + QStringLiteral("/config.xml"));
    if (mine.isEmpty()) {
        reason.clear();
        return false;
    }
    m_strConfigVersion = mine;
    qCDebug(lcAgent) << "XmlVersion" << mine;
    const QString theirs = quill::GetXMLFileVersion(path);
    if (theirs.isEmpty()) {
        reason.clear();
        return false;
    }
    return mine == theirs;
}

bool MainWindow::SaveUnsavedSettings()
{
    // With no m_saveRetry there is nothing to save through, and that counts as success.
    return !m_saveRetry || m_saveRetry->SaveNow();
}

void MainWindow::LastWork()
{
    // The wait is limited to kLetGoMs so that a stuck worker cannot hold up the exit; the settings
    // are saved in either case.
    if (m_worker.thread && !devicelink::StopPacketWorker(m_worker, kLetGoMs))
        qWarning("the keys and buttons still held are not let go of: the packet worker did not stop within %lu ms",
                 kLetGoMs);
    SaveUnsavedSettings();
}

QString MainWindow::SavingFailsText()
{
    return languageText(QStringLiteral("Error.203"), QStringLiteral("Settings cannot be saved now (is the disk full?). "
                                                                    "Your changes are kept and saved as soon as they "
                                                                    "can be."));
}

QString MainWindow::SettingsSetAsideText(const QString &link)
{
    // The ### marks where the link goes, so a translated text can place it wherever its grammar
    // wants it.
    return insertName(languageText(QStringLiteral("Error.204"),
                                   QStringLiteral("Your settings link ### is not followed: until Quillmere "
                                                  "starts again, it uses its default settings and does not keep "
                                                  "your changes.")),
                      QStringLiteral("###"), link);
}

void MainWindow::OnSavingFails()
{
    // One box for a spell of failing saves, as the failed export has; the
    // tries go on behind it.
    if (m_savingFailsBox && m_savingFailsBox->isVisible())
        return;
    m_savingFailsBox = OpenNotice(SavingFailsText());
}

// Shows a notice without waiting for the answer: open() returns at once, where exec() would block.
// The box therefore lives on the heap and deletes itself when closed, and a caller may use the
// returned pointer only until then.
ApplyToAllAPP *MainWindow::OpenNotice(const QString &text)
{
    auto *box = new ApplyToAllAPP(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->InitLanguageUI(4, QString());
    box->SetEditText(text);
    box->ShowDialogInCenter();
    box->open();
    return box;
}

bool MainWindow::copyDirectoryFiles(const QString &source, const QString &target, bool overwrite)
{
    return platform::copyDirectoryFiles(source, target, overwrite);
}

// Connects the window to the device link. The receiver is registered and the packet worker runs
// before the devices are enumerated, so both are in place for a device that is found at once.
bool MainWindow::Init()
{
    for (QWidget *hidden : std::initializer_list<QWidget *>{ui->PreferDisBtnVirtualControlgroupBox,
                                                           ui->DisplaySwitchLabel3, ui->DisplaySwitchTips3,
                                                           ui->DisplayControlLabel1})
        hidden->hide();
    devicelink::setDeviceLinkReceiver(this);
    connect(ui->preference_items, &QPrefenceItemWidget::onSelectItem, this, &MainWindow::onSelectpreferenceItem);
    ui->PreferColorListView->setFocusPolicy(Qt::NoFocus);

    // The guide writes these flags when the user chose them; no file is no choice.
    QVariantMap flags;
    platform::readFlagFile(Guide_InfoPlist, flags);
    // A key that is not in the map reads as false, so without the guide's file neither choice is
    // in force.
    m_bNotCheckUpdate = flags.value(QStringLiteral("notcheckupdate")).toBool();
    m_bNotShowWiredConMessage = flags.value(QStringLiteral("notshowwiredconmessage")).toBool();
    // The driver is asked only if no version is known yet, and the agent's own version fills in if
    // that brings none. Since the test below compares with that same constant, the fallback also
    // means no update check.
    if (m_strDriverVersion.isNull())
        m_strDriverVersion = MacDriverHandleClass().GetDriverCurrentVersion();
    if (m_strDriverVersion.isNull())
        m_strDriverVersion = kAgentShortVersion;
    ui->lab_version->setText(m_strDriverVersion);
    // A bundle with its build number ("1.3.5-88") asks for updates; one
    // whose build number could not be written does not.
    if (m_strDriverVersion != kAgentShortVersion)
        CheckUpdateService();
    else
        qCDebug(lcAgent) << "driver version" << m_strDriverVersion;
    // The check keeps a second run from starting a second worker over the first.
    if (!m_worker.thread)
        m_worker = devicelink::StartPacketWorker(*this);
    EnumMacHidDevice();
    connect(ui->widget_apps, &QAppItemWidget::onSelectAppItem, this, &MainWindow::onSelectAppItem);
    connect(ui->btn_addapp, &QPushButton::clicked, this, &MainWindow::OnAddApplication);
    return true;
}

// Fills the controls from the current device's settings. The type code picks the page: 0x10 to
// 0x1F and 0x80 fill the mapping page, 0x30 and 0x32 the display preferences. With another type,
// or no device or settings, only the application list is refreshed. Of the display types, 0x30
// alone shows the disable-button and display-switch widgets.
void MainWindow::UpdateDefaultUI()
{
    InitAppListUI();
    CTablet *tablet = CurrentDevice();
    if (!tablet)
        return;
    tagTablet_XMLData *settings = tablet->GetTabletXMLData();
    if (!settings)
        return;
    const int type = tablet->DeviceTypeCode();
    if ((type >= 0x10 && type <= 0x1F) || type == 0x80) {
        // The last mapping is found by the device's mac and loaded before the mapping widget is
        // given the tablet.
        tablet->LoadLastScreemMapping(QString::fromLatin1(tablet->m_DeviceAttributes.mac));
        ui->widget_mapping->InitTablet(tablet, false);
        // Live: its handler saves a changed state.
        ui->DisableTabletBtn->setChecked(settings->TabletConfig.DisableQuickKey != 0);
        // This method may run again for the same window; a unique connection keeps the slot from
        // being called twice per change.
        connect(this, &MainWindow::PenTabletChange, ui->widget_mapping, &PreferencesMapping::OnHideDialog,
                Qt::UniqueConnection);
        return;
    }
    if (type != 0x30 && type != 0x32)
        return;
    const bool large = type == 0x30;
    // Sets a box without its signals, so that showing a stored value is not taken for a change by
    // the user.
    const auto setQuietly = [](QAbstractButton *box, bool checked) {
        const QSignalBlocker quiet(box);
        box->setChecked(checked);
    };
    if (large)
        setQuietly(ui->PreferDisBtnCheckBox, settings->TabletConfig.DisableQuickKey != 0);
    ui->PrereferDisplayDisableBtnWidget->setVisible(large);
    // The box shows the opposite of the flag: it is checked while m_bVirtualControl is false.
    setQuietly(ui->PreferDisBtnVirtualControl, !m_penDisplay.m_bVirtualControl);
    SetDisplaySwitchCheckBoxStatus();
    {
        const QSignalBlocker quiet(ui->RgbLabelCustomtextEdit11);
        ui->RgbLabelCustomtextEdit11->setText(settings->ColorNotes);
    }
    setQuietly(ui->DisplaySwitchControl, settings->TabletConfig.RotateDisableKey != 0);
    ui->DisplaySwitchWidget->setVisible(large);
}

// Brings the window up on the screen the pointer is on, at the place kept for that screen. Screens
// count from 1 here; if the pointer is on none of them, the window stays where it is.
void MainWindow::OnShowDriver()
{
    const int screen = ScreenOfPoint(QCursor::pos(), CGlobalData::ScreenArray, CGlobalData::ScreenNum);
    // The saved places are the client area's origin: the client area goes
    // there, so a window shown and dragged again does not creep by its frame.
    if (screen > 0)
        setGeometry(QRect(WindowPlaceOnScreen(CGlobalData::ScreenArray[screen], m_screenPositions[screen], size()),
                          size()));
    MacDriverHandleClass link;
    // Visible, active and not minimized means the window is in front already, so the link is given
    // onShowForeFontApp rather than onShowWindow.
    if (isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive && !isMinimized()) {
        link.onShowForeFontApp(this);
        return;
    }
    link.onShowWindow(this);
}

void MainWindow::ReceviceWindowOpenHandleNoti(bool)
{
    // A window already in front is left alone; OnShowDriver would move it to the pointer's screen.
    if (isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive && !isMinimized())
        return;
    OnShowDriver();
}

void MainWindow::ReceviceWindowHideHandleNoti(bool)
{
    hide();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    switch (event->type()) {
    // The mouse button let go on the window frame, as at the end of a drag by the title bar: the
    // moment to keep the new place.
    case QEvent::NonClientAreaMouseButtonRelease: {
        // The centre decides which screen the window belongs to when it lies across two. A frame
        // at (100, 50) with a size of 996 by 692 has it at (598, 396).
        const QPoint centre = frameGeometry().topLeft() + QPoint(width() / 2, height() / 2);
        const int screen = ScreenOfPoint(centre, CGlobalData::ScreenArray, CGlobalData::ScreenNum);
        if (screen == 0)
            return false;
        // The client area's origin, not the frame's, because OnShowDriver puts it back with
        // setGeometry.
        m_screenPositions[screen] = mapToGlobal(QPoint(0, 0));
        WriteWindowPositions(m_screenPositions, CGlobalData::ScreenNum);
        return false;
    }
    case QEvent::WindowActivate:
        // The first activation alone pushes the selected application, and its event is kept from
        // the window by returning true. Later ones pass through untouched.
        if (m_bFirstActivate)
            return false;
        qCDebug(lcAgent) << "WindowActivate";
        m_bFirstActivate = true;
        PushSelectedApplicationOnFirstActivation();
        return true;
    case QEvent::WindowDeactivate:
        qCDebug(lcAgent) << "WindowDeactivate";
        return false;
    default:
        return false;
    }
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    m_quitChord.press(event->key());
}

// The chord takes effect on a release for which m_quitChord answers true; which key was let go is
// not looked at. The window hides before the quit is posted.
void MainWindow::keyReleaseEvent(QKeyEvent *)
{
    if (!m_quitChord.release())
        return;
    qCDebug(lcAgent) << "quit chord";
    hide();
    MacDriverHandleClass().SendPostQuitUI();
}

// Refusing the event keeps the window object alive, and with it the worker and the link's
// receiver. The form's own close button ends up here too, through close().
void MainWindow::closeEvent(QCloseEvent *event)
{
    hide();
    event->ignore();
}

bool MainWindow::IsDriverUIPath(const QString &bundlePath)
{
    // The name must come after the start of the path: "/Applications/Quillmere/x.app" has it at 14
    // and counts, while a path that begins with it gives 0 and one without it -1.
    return bundlePath.indexOf(QLatin1String("Quillmere"), 0, Qt::CaseInsensitive) > 0;
}

bool MainWindow::IsCurFocusWinIsDriverUI()
{
    bool unchanged = false;
    return IsDriverUIPath(devicelink::GetForegroundApp(unchanged));
}

void MainWindow::OnShowLabel(QString text)
{
    CGlobalData::Show_Info->ShowInfoText(text, true);
}

void MainWindow::OnShowRinglrc(QStringList lines, int current)
{
    CGlobalData::Show_Info->DrawTips(lines, current);
}

void MainWindow::on_MinipushButton_clicked()
{
    showMinimized();
}

void MainWindow::on_ClosedpushButton_clicked()
{
    close();
}

// ---- Navigation and the settings menu ----------------------------------------------

void MainWindow::InitListWidgetLeftButton()
{
    ui->tabWidget->tabBar()->setObjectName(QStringLiteral("MidtabWidgetTabBar"));
    QListWidget *list = ui->listWidget_left;
    if (list->count() > 0) {
        list->clear();
        for (QListWidgetItem *item : {m_pLargePenItem, m_pThinPenItem})
            delete item;
        m_itemPages.clear();
    }
    // Makes one navigation entry and records the page it leads to in m_itemPages. An entry made
    // with inList false has no list as its owner, so the window has to delete it.
    const auto entry = [&](const char *key, const char *english, QWidget *page, bool inList) {
        const QString text = languageText(QLatin1String(key), QLatin1String(english));
        auto *item = new QListWidgetItem(text, inList ? list : nullptr);
        item->setToolTip(text);
        m_itemPages.insert(item, page);
        return item;
    };
    m_pHomeItem = entry("MainWindow.Home", "Home", ui->tab_home, true);
    m_pLargePenItem = entry("MainWindow.LargePen", "3-Button Pen", ui->tab_largepen, false);
    m_pThinPenItem = entry("MainWindow.ThinPen", "Thin Pen", ui->tab_thinpen, false);
    // The divider has no page in m_itemPages and is disabled, so a click cannot choose it. It and
    // Preferences are in the list from the start but hidden.
    m_pDividerItem = new QListWidgetItem(list);
    m_pDividerItem->setFlags(m_pDividerItem->flags() & ~Qt::ItemIsEnabled);
    m_pDividerItem->setHidden(true);
    m_pPreferencesItem = entry("MainWindow.Preferences", "Preferences", ui->tab_preferences, true);
    m_pPreferencesItem->setHidden(true);
    ui->RMCustomTabButtonA->setToolTip(m_pHomeItem->text());
    // The set-up can run again on the same list, and a plain connect would then handle each click
    // twice.
    connect(list, &QListWidget::itemClicked, this, &MainWindow::onClickListItem, Qt::UniqueConnection);
    list->setFocusPolicy(Qt::NoFocus);
    if (list->count() > 0) {
        m_pHomeItem->setSelected(true);
        ui->tabWidget->setCurrentIndex(0);
        list->setCurrentItem(m_pHomeItem);
    }
}

// Qt's naming rule for slots ties this one to listWidget_left in setupUi, so renaming either
// breaks the link without a build error. If the divider becomes current, the row before it is
// chosen again, or none (-1) if there was none.
void MainWindow::on_listWidget_left_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    if (current != m_pDividerItem) {
        onClickListItem(current);
        return;
    }
    qCDebug(lcAgent) << "divider chosen" << current;
    ui->listWidget_left->setCurrentRow(previous ? ui->listWidget_left->row(previous) : -1);
}


void MainWindow::on_btn_setting_clicked()
{
    const QPoint at = mapToGlobal(QPoint(0, 0)) + QPoint(765, 62);
    SettingMenuList menu;
    menu.DisableRemoveAppaction(m_apps.m_nSelectedApp == 1);
    QListWidgetItem *current = ui->listWidget_left->currentItem();
    if (current == m_pHomeItem || current == m_pPreferencesItem)
        menu.RemoveAppaction(true);
    // Direct, so the action runs while the menu, which lives on the stack, still exists.
    connect(&menu, &SettingMenuList::MenuSelected, this, &MainWindow::SettingMenuSelectedAction, Qt::DirectConnection);
    // Has to be sent before exec, which blocks until the menu has closed.
    emit settingMenuOpened(&menu);
    menu.exec(at);
}

void MainWindow::SettingMenuSelectedAction(QString text, int index)
{
    qCDebug(lcAgent) << "SettingMenuList:" << text << "--" << index;
    // The index decides, because the text changes with the language and is only logged.
    switch (index) {
    case SettingMenuList::DeleteApp:
        OnDeleteApp();
        break;
    case SettingMenuList::Export:
        onExportConfiguration();
        break;
    case SettingMenuList::Import:
        onImportConfiguration();
        break;
    case SettingMenuList::ResetAll:
        onRestoreAllSetting();
        break;
    case SettingMenuList::Pair:
        onPairDevice();
        break;
    case SettingMenuList::Diagnostics:
        onDiagnosisFun();
        break;
    default:
        break;
    }
}

// The application list and the settings transfer carry these out with
// their pages.

void MainWindow::onRestoreAllSetting()
{
    ApplyToAllAPP box(this);
    box.InitLanguageUI(3, QString());
    // A device change while the box is open is a refusal.
    connect(this, &MainWindow::PenTabletChange, &box, &QWidget::close);
    connect(this, &MainWindow::HideDialog, &box, &QWidget::close);
    box.ShowDialogInCenter();
    if (box.exec() != QDialog::Accepted)
        return;
    for (RemoteWidget *page : m_devices.m_remotePages)
        page->ResetRemoteCurAppSetting();
    for (PentabletWidget *page : m_devices.m_devicePages) {
        page->ResetPenTabletSetting();
        CTablet *device = page->GetWidgetTablet();
        ResetLPenPageSetting(device);
        ResetTPenPageSetting(device);
        ResetPreferenceSetting(device);
    }
    ResetRadialSetting();
    qCDebug(lcAgent) << "every page reset to its defaults";
}

void MainWindow::sendPenDataForwarding(bool on)
{
    // With no current device nothing is sent. The cast keeps the low 16 bits of vend_pid.
    if (CTablet *tablet = CurrentDevice())
        MacDriverHandleClass().sendOpenRadioMenu(on, uint16_t(tablet->m_DeviceAttributes.vend_pid));
}

// Counts the users of the pen data, so that one of them ending does not cut off another. Two calls
// with true send a single "on"; the first release then leaves one user, and the second sends
// "off". A call with false is counted too but does not switch anything on.
void MainWindow::AcquirePenDataForwarding(bool switchOn)
{
    ++m_nPenDataUsers;
    if (switchOn && !m_bPenDataForwarded) {
        m_bPenDataForwarded = true;
        sendPenDataForwarding(true);
    }
}

void MainWindow::ReleasePenDataForwarding()
{
    // The test for > 0 makes a release too many harmless: the count cannot drop below zero, and
    // "off" is not sent twice.
    if (m_nPenDataUsers > 0 && --m_nPenDataUsers == 0) {
        m_bPenDataForwarded = false;
        sendPenDataForwarding(false);
    }
}

} // namespace quill
