/*
 * Runs the remote's page: application profile, five key-set tabs, eight key pickers, dial-mode
 * tiles, battery and picture. m_pCurAppConfig is the profile shown, and the tabs, pickers and
 * tiles are filled from it. A picked key is written into that profile under RemoteMutex, then
 * saved, and sent to the remote's screen if the profile and set are also the live ones. Saving and
 * sending depend on ServingDevice, which finds the tablet object for the page's record or gives
 * null. After a profile change the tab states must be loaded before a tab is selected, because the
 * selection styles the tabs from them.
 */
#include "RemoteWidget.h"
#include "platform/LogCategories.h"
#include "ui_RemoteWidget.h"

#include "RemoteDialClickSeqWidget.h"
#include "RemoteKeyAllSetsView.h"
#include "RemotePageRules.h"
#include "agent/devicelink/CTablet.h"
#include "agent/functions/KeyMenuListView.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"

#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QMutexLocker>

#include <cstring>

namespace quill {

namespace {

// One style for each pairing of selected and enabled. The bottom border shows the selection, the
// text colour the enabled state; OnSelectTabButton chooses among them.
const char *const kSelectedEnabledTab =
    "QPushButton{border-bottom:4px solid rgba(254,191,0,1);color: #000000;}QPushButton:enabled:hover{color: #000000;}";
const char *const kEnabledTab =
    "QPushButton{border-bottom:4px solid rgba(234,234,234,1);color:rgba(77,82,92,1);}"
    "QPushButton:enabled:hover{color: #000000;}";
const char *const kSelectedDisabledTab =
    "QPushButton{color:rgba(160,160,160,160);border-bottom:4px solid rgba(254,191,0,1);}"
    "QPushButton:enabled:hover{color:rgba(160,160,160,160);}";
const char *const kDisabledTab =
    "QPushButton{color:rgba(160,160,160,160);border-bottom:4px solid rgba(234,234,234,1);}"
    "QPushButton:enabled:hover{color:rgba(160,160,160,160);}";

// The text of a language key on a widget, when the language file has one.
template <typename Widget>
void setLanguageText(Widget *widget, const char *key)
{
    // A key missing from the language file leaves the widget's present text alone instead of
    // blanking it.
    const QString text = CGlobalData::LanguageText(QString::fromLatin1(key));
    if (!text.isEmpty())
        widget->setText(text);
}

} // namespace

// The record is borrowed and may be null; the destructor does not delete it. m_pCurAppConfig
// points into it, so it has to outlive the page's use of it.
RemoteWidget::RemoteWidget(tagRemote_XMLData *record, QWidget *parent)
    : QWidget(parent), ui(new Ui::RemoteWidget), m_pCatalog(std::make_unique<KeyMenuListView>())
{
    ui->setupUi(this);
    m_pRemoteXml = record;
    m_pEditAppDialog = nullptr;
    m_iDeviceNum = -1;
    m_iCurAppIndex = 1;
    // Filled before CreateDialClickSequence, which gives the tiles their first colours from this
    // array.
    for (int i = 0; i < 8; ++i)
        m_strColorBorder[i] = remotepage::colourBorder(i);
    m_strNoBorder = QStringLiteral("border:0px");
    m_pCatalog->CreateMenuList(remotepage::kRemoteCatalogMode);

    // The pickers and tiles must exist before the profile is loaded below, as the loaders use
    // their pointers without a null check.
    CreateRemotKeyUI();
    CreateDialClickSequence();
    InitLanguageUI();

    connect(ui->pushButton_editApp_remote, &QPushButton::clicked, this, &RemoteWidget::onEditApplicationButtonClicked);
    // Index 0..4 is the set number. SetKeyTabEnable and OnSelectTabButton use these pointers, so
    // they are assigned before either runs.
    m_pTabButton[0] = ui->CustomTabButtonA;
    m_pTabButton[1] = ui->CustomTabButtonB;
    m_pTabButton[2] = ui->CustomTabButtonC;
    m_pTabButton[3] = ui->CustomTabButtonD;
    m_pTabButton[4] = ui->CustomTabButtonE;

    // Also brings the record's rotation into 0..3 before other code reads it.
    OnRemoteDeviceVerticalDisplay();

    m_pCurAppConfig = m_pRemoteXml ? &m_pRemoteXml->CommonAppConfig : nullptr;
    // Fills m_bTabEnable, from which OnSelectTabButton picks the styles. It also replaces the tab
    // texts from InitLanguageUI; without a record those texts stay.
    SetKeyTabEnable();
    OnSelectTabButton(0);
    LoadConfigToDialClickSequence();

    m_bLowBatteryShown = false;
    for (FixLengTextButton *tab : m_pTabButton)
        tab->installEventFilter(this);

    // The menu entry id, not the level: 504 stands for level 3, as UpdateOledBrightness adds 501.
    m_iOledBright = 504;

    // Highlight0..3 carry a key's number and Highlight00..03 answer to the tabs, one of each per
    // orientation.
    for (QLabel *label : {ui->Highlight0, ui->Highlight1, ui->Highlight2, ui->Highlight3, ui->Highlight00,
                          ui->Highlight01, ui->Highlight02, ui->Highlight03})
        label->hide();
    ui->SortPushWidget->hide();
    ui->pushButton_editApp_remote->hide();
    OnDynamicUpdatePosition();
    ui->RemoteSettingSaveBtn->hide();
    // Made once and reused by every "View All Sets".
    m_pAllSetsView = new RemoteKeyAllSetsView(this);
}

RemoteWidget::~RemoteWidget()
{
    // Comes before the pickers are deleted, since their OnHideDialog is connected to it and the
    // connections end with them.
    emit DeleteWidget();
    delete m_pAllSetsView;
    m_pAllSetsView = nullptr;
    // The pickers are also children of this page; deleting one takes it off the child list, so
    // QWidget's destructor does not delete it again.
    for (NumberCombox *&picker : m_pKeyCombox) {
        delete picker;
        picker = nullptr;
    }
    delete ui;
}

void RemoteWidget::InitLanguageUI()
{
    setLanguageText(ui->RemoteSequenceLabel, "RemoteWidget.Sequence");
    setLanguageText(ui->RemoteCustomsizeButton, "RemoteWidget.Customize");
    setLanguageText(ui->RemoteRestoreBtn, "RemoteWidget.Reset");
    setLanguageText(ui->CustomTabButtonOption, "RemoteWidget.Options");
    setLanguageText(ui->RemoteBatteryLabel, "RemoteWidget.Battery");
    setLanguageText(ui->CustomTabButtonA, "RemoteWidget.SetA");
    setLanguageText(ui->CustomTabButtonB, "RemoteWidget.SetB");
    setLanguageText(ui->CustomTabButtonC, "RemoteWidget.SetC");
    setLanguageText(ui->CustomTabButtonD, "RemoteWidget.SetD");
    setLanguageText(ui->CustomTabButtonE, "RemoteWidget.SetE");
    setLanguageText(ui->RemoteClearBtn, "Common.clearbtn");
    setLanguageText(ui->RemoteSaveBtn, "Common.Savebtn");
    setLanguageText(ui->DisplayAPPNameTipsLabel, "PenTablet.AllAppSettingTips");
    // Names from settings and imported files: never markup.
    ui->RemoteAPPNameLabel->setTextFormat(Qt::PlainText);
    ui->RemoteNameLabel->setTextFormat(Qt::PlainText);
    ui->RemoteAPPNameLabel->setText(QStringLiteral("OTHER"));
    ui->RemoteNameLabel->setText(QStringLiteral("My Keyvane"));
}

// ------------------------------------------------------------ devices

CTablet *RemoteWidget::ServingDevice() const
{
    // m_iDeviceNum starts at -1, so until a slot number is set no device is served.
    if (!m_pRemoteXml || m_iDeviceNum < 0 || m_iDeviceNum >= kUsedTabletSlots)
        return nullptr;
    CTablet *device = CGlobalData::TabletArray[m_iDeviceNum];
    if (!device)
        return nullptr;
    // First the strict test: the record itself, by address, is in the device's own list.
    if (device->m_pDevicesXMLData) {
        for (const RemoteDataPtr &remote : device->m_pDevicesXMLData->RemoteDataList)
            if (remote.get() == m_pRemoteXml)
                return device;
    }
    // Otherwise the device must know the address text and report the same mac bytes. An empty
    // MacAddr matches nothing.
    tagDeviceInfo info;
    if (m_pRemoteXml->MacAddr[0] && device->FindDevice(info, m_pRemoteXml->MacAddr) &&
        std::memcmp(info.mac, m_pRemoteXml->mac, sizeof info.mac) == 0)
        return device;
    // strnlen bounds the read in case the field has no terminator.
    qCDebug(lcAgent) << "remote page: the device in slot" << m_iDeviceNum << "does not serve"
             << QString::fromLatin1(m_pRemoteXml->MacAddr, int(strnlen(m_pRemoteXml->MacAddr, sizeof m_pRemoteXml->MacAddr)))
             << "; nothing sent or saved";
    return nullptr;
}

tagRemoteAppConfigNode *RemoteWidget::LiveAppConfig() const
{
    CTablet *device = ServingDevice();
    if (!device)
        return nullptr;
    // No live profile on the device means the record's common one is in force. Null is returned
    // just when no device serves the record.
    tagRemoteAppConfigNode *live = device->m_pRemoteAppConfig;
    return live ? live : &m_pRemoteXml->CommonAppConfig;
}

bool RemoteWidget::SaveShownProfile()
{
    // The && skips the save without a serving device, and the result is then false.
    CTablet *device = ServingDevice();
    return device && device->SaveRemoteConfig(m_pRemoteXml, m_pCurAppConfig);
}

// ------------------------------------------------------------ application switch

void RemoteWidget::OnSelectAppItem(QString path, int index, bool sendOled)
{
    // Index 1 is the entry for all applications; its path is not looked up.
    m_iCurAppIndex = index;
    if (m_pRemoteXml) {
        if (index == 1) {
            m_pCurAppConfig = &m_pRemoteXml->CommonAppConfig;
        } else {
            // An application without a profile of its own gets the common one.
            const RemoteProfilePtr found = m_pRemoteXml->AppConfigs.value(path);
            // A plain pointer is kept while the map's smart pointer owns the profile, so it is
            // valid for as long as the profile stays in AppConfigs.
            m_pCurAppConfig = found ? found.get() : &m_pRemoteXml->CommonAppConfig;
        }
    }
    ui->pushButton_editApp_remote->setVisible(index != 1);
    ui->DisplayAPPNameTipsLabel->setVisible(index == 1);

    // These three calls read m_pCurAppConfig, so they follow its change. The page returns to the
    // first tab with each application.
    LoadConfigToDialClickSequence();
    SetKeyTabEnable();
    OnSelectTabButton(0);

    m_strCurAppPath = path;
    QString name = remotepage::shortAppName(path);
    // A name edited by the user, kept by full path, wins over the one derived from the path.
    const auto entry = CGlobalData::EditAppMap.constFind(m_strCurAppPath);
    if (entry != CGlobalData::EditAppMap.constEnd())
        name = entry->Name;
    ui->RemoteAPPNameLabel->setText(name);
    // Measures the label's text, so it has to follow setText.
    OnDynamicUpdateEditBtnPosition();

    if (sendOled)
        UpdateRemoteOLEDText();
}

void RemoteWidget::UpdateRemoteOLEDText()
{
    CTablet *device = ServingDevice();
    if (!device || !m_pCurAppConfig)
        return;
    // Makes the shown profile the live one. From here LiveAppConfig returns it, and key changes on
    // its live set reach the remote's screen.
    device->m_pRemoteAppConfig = m_pCurAppConfig;
    SendCurrentDialMode();
    device->UpdateRemoteOLED(m_pCurAppConfig, m_pRemoteXml->mac);
}

// ------------------------------------------------------------ keys and sets

void RemoteWidget::CreateRemotKeyUI()
{
    // Keys are numbered from 1, the array from 0.
    for (int k = 1; k <= kKeys; ++k) {
        auto *picker = new NumberCombox(this);
        picker->SetLabel0Text(k);
        picker->SetBranchSymbolVisable(false);
        picker->SetKeyBoxType(remotepage::kRemoteCatalogMode);
        // Two rows of four: key 6 has column 1, so it sits at x = 33 + 192 = 225 and y = 435.
        picker->move(33 + 192 * ((k - 1) % 4), k <= 4 ? 375 : 435);
        connect(picker, &NumberCombox::NumberComboxChange, this, &RemoteWidget::OnNumberComboxChange,
                Qt::DirectConnection);
        connect(picker, &NumberCombox::HighLignSignal, this, &RemoteWidget::onRemoteButtonLabelHighLight);
        connect(this, &RemoteWidget::DeleteWidget, picker, &NumberCombox::OnHideDialog);
        m_pKeyCombox[k - 1] = picker;
    }
}

void RemoteWidget::SetToolButtonEnable(int num, bool isenable)
{
    if (num < 0 || num >= kRemoteSetCount)
        return;
    // The state is recorded before the button is looked at, so it is kept even when the tab
    // pointer is null.
    m_bTabEnable[num] = isenable;
    FixLengTextButton *tab = m_pTabButton[num];
    if (!tab)
        return;
    // The style set here has no selection border. OnSelectTabButton replaces it, so call that
    // afterwards to mark the selected tab again.
    if (isenable) {
        tab->setIconSize(QSize(0, 0));
        tab->setIcon(QIcon());
        tab->setStyleSheet(QStringLiteral(
            "QPushButton{color:rgba(77,82,92,1);}QPushButton:enabled:hover{color: #000000;}"));
    } else {
        tab->setIcon(QIcon(QStringLiteral(":/image/Res/icon.png")));
        tab->setIconSize(QSize(20, 20));
        tab->setStyleSheet(QStringLiteral(
            "QPushButton{color:rgba(160,160,160,160);}QPushButton:enabled:hover{color:rgba(160,160,160,160);}"));
    }
}

void RemoteWidget::SetKeyTabEnable()
{
    if (!m_pCurAppConfig)
        return;
    for (int i = 0; i < kRemoteSetCount; ++i) {
        QString name;
        bool enabled = false;
        {
            // The lock covers the copying alone; the widget calls below run after it is released.
            QMutexLocker lock(&CGlobalData::RemoteMutex);
            const tagRemoteKeySet &set = m_pCurAppConfig->Sets[i];
            enabled = set.enable;
            name = assignment::readField(set.name, sizeof set.name);
        }
        SetToolButtonEnable(i, enabled);
        m_pTabButton[i]->setText(remotepage::tabName(name, i));
    }
}

void RemoteWidget::OnSelectTabButton(int n)
{
    // All five tabs are restyled, so the former selection loses its mark without being remembered.
    for (int i = 0; i < kRemoteSetCount; ++i) {
        const bool selected = i == n;
        const char *style = m_bTabEnable[i] ? (selected ? kSelectedEnabledTab : kEnabledTab)
                                            : (selected ? kSelectedDisabledTab : kDisabledTab);
        m_pTabButton[i]->setStyleSheet(QString::fromLatin1(style));
    }
    // An index out of range leaves every tab unmarked but keeps m_iCurTab and the pickers as they
    // were.
    if (n < 0 || n >= kRemoteSetCount)
        return;
    m_iCurTab = n;
    LoadConfigToTabKeyUI();
}

int16_t RemoteWidget::AnalysisCustomString(QString &label, QString &tip, int set, int key)
{
    // On a bad index or without a profile, 0 is returned and label, tip and picker stay untouched.
    // Here key counts from 0.
    if (!m_pCurAppConfig || set < 0 || set >= kRemoteSetCount || key < 0 || key >= kKeys)
        return 0;
    tagKeyNode node;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        // The slot is copied whole under the lock, so id and data belong together when they are
        // analysed.
        node = m_pCurAppConfig->Sets[set].Keys[key];
    }
    const remotepage::KeyTexts texts = remotepage::analyseKey(node, m_pCatalog->GetActionString(node.Actid));
    label = texts.label;
    // A slot without a second line leaves the caller's tip alone.
    if (texts.hasTip)
        tip = texts.tip;
    // A side effect to keep in mind: the picker of this key takes the slot's data, whichever set
    // was asked for.
    m_pKeyCombox[key]->SetData(texts.data);
    return texts.id;
}

void RemoteWidget::LoadConfigToTabKeyUI()
{
    for (int i = 0; i < kKeys; ++i) {
        // Fresh for each key, so no second line carries over from the key before.
        QString label;
        QString tip;
        const int16_t id = AnalysisCustomString(label, tip, m_iCurTab, i);
        label = CGlobalData::CustomNameText(label);
        m_pKeyCombox[i]->SetLabel1Text(label, tip, id);
    }
}

void RemoteWidget::OnNumberComboxChange(int key, short kind, short id, QString data)
{
    // The picker reports its key number from 1; 0 and anything above kKeys is dropped.
    if (key <= 0 || key > kKeys || !m_pCurAppConfig || !m_pRemoteXml)
        return;
    // Restore default is an instruction, not an assignment: kind, id and data are replaced by the
    // default's before anything is stored. The profile defaults for the application come first,
    // then the record's own DefaultKeys.
    if (id == remotepage::kRestoreDefaultId) {
        auto defaults = std::make_unique<tagRemoteAppConfigNode>();
        if (GetDefalutRemoteAppConfig(defaults.get())) {
            const tagKeyNode &node = defaults->Sets[m_iCurTab].Keys[key - 1];
            kind = node.id;
            id = node.Actid;
            data = assignment::readField(node);
        } else {
            const tagKeyItemNode &node = m_pRemoteXml->DefaultKeys[key - 1];
            kind = node.id;
            id = node.Actid;
            data = assignment::readField(node.data, sizeof node.data);
        }
    }
    QByteArray stored;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        tagKeyNode &slot = m_pCurAppConfig->Sets[m_iCurTab].Keys[key - 1];
        slot.id = kind;
        slot.Actid = id;
        remotepage::copyText(slot.data, sizeof slot.data, data);
        // Read back from the slot, because copyText may have cut a long text. The picker then
        // shows exactly what was stored.
        stored = QByteArray(slot.data, int(strnlen(slot.data, sizeof slot.data)));
    }
    NumberCombox *picker = m_pKeyCombox[key - 1];
    picker->SetKeyUIData(id, stored.constData());
    // Runs after the lock's block has ended, so RemoteMutex is not held by this function during
    // the save.
    SaveShownProfile();

    // Taken from the picker after it has received the new id and data.
    const QString text = remotepage::assignedKeyText(id, picker->functionText(), picker->secondLine());
    CTablet *device = ServingDevice();
    tagRemoteAppConfigNode *live = LiveAppConfig();
    // The screen shows one set of the live profile. Editing another profile, or another tab than
    // the live set, is saved but not sent.
    if (device && live == m_pCurAppConfig && remotestate::KeySet(*live) == m_iCurTab)
        device->SetRemoteOledText(0, short(key), 0, text, m_pRemoteXml->mac);
}

void RemoteWidget::onRemoteButtonLabelHighLight(int num, bool isHighlight)
{
    if (num < 1 || num > kKeys || !m_pRemoteXml)
        return;
    // The label is chosen as keyHighlightPosition chooses its formula: 1..3 have their own, any
    // other value falls to orientation 0.
    const int orientation = m_pRemoteXml->rotation;
    QLabel *label = orientation == 1 ? ui->Highlight1
                    : orientation == 2 ? ui->Highlight2
                    : orientation == 3 ? ui->Highlight3
                                       : ui->Highlight0;
    // Text and place are set before the label is shown; leaving the key just hides it.
    if (isHighlight) {
        label->setText(QString::number(num));
        label->move(remotepage::keyHighlightPosition(orientation, num));
    }
    label->setVisible(isHighlight);
}

bool RemoteWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Enter || type == QEvent::Leave) &&
        watched->objectName().contains(QLatin1String("CustomTabButton"))) {
        QLabel *const highlights[] = {ui->Highlight00, ui->Highlight01, ui->Highlight02, ui->Highlight03};
        const int orientation = m_pRemoteXml ? m_pRemoteXml->rotation : -1;
        // Without a record the orientation is -1, so no highlight is touched and the array is not
        // indexed.
        if (orientation >= 0 && orientation < 4)
            highlights[orientation]->setVisible(type == QEvent::Enter);
        // Returning true ends the event here, so the tab's own Enter and Leave handling does not
        // run. Other events pass on to QWidget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RemoteWidget::ReFlashOLEDForReset()
{
    CTablet *device = ServingDevice();
    tagRemoteAppConfigNode *live = LiveAppConfig();
    // Acts only when the shown profile is the live one; otherwise the remote's screen would get
    // texts of a profile it is not using.
    if (!device || !live || live != m_pCurAppConfig)
        return;
    tagRingNode ring;
    int set = 0;
    QString setName;
    tagKeyNode keys[kKeys];
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        // DialMode counts from 1, Rings from 0.
        ring = live->Rings[remotestate::DialMode(*live) - 1];
        set = remotestate::KeySet(*live);
        setName = assignment::readField(live->Sets[set].name, sizeof live->Sets[set].name);
        // Everything to be sent is copied under one lock, so the texts come from a single state of
        // the profile; the sending happens after release.
        for (int i = 0; i < kKeys; ++i)
            keys[i] = live->Sets[set].Keys[i];
    }
    const uint8_t *address = m_pRemoteXml->mac;
    const tagRingColour colour = ringColour(ring.color, ring.colorbright);
    device->SetColor(colour.r, colour.g, colour.b, address);
    device->SetRemoteOledText(5, 1, 0, ui->RemoteAPPNameLabel->text(), address);
    qCDebug(lcAgent) << "ChangeOLEDFunctions" << assignment::readField(live->path, sizeof live->path);
    // The set name goes out with a leading dash, for example "-Set B" for an unnamed second set.
    device->SetRemoteOledText(6, 1, 0, QLatin1Char('-') + remotepage::screenSetName(setName, set), address);
    for (int i = 0; i < kKeys; ++i) {
        // Calls analyseKey directly rather than AnalysisCustomString, which would overwrite the
        // pickers' data while another tab may be shown.
        const remotepage::KeyTexts texts = remotepage::analyseKey(keys[i], m_pCatalog->GetActionString(keys[i].Actid));
        device->SetRemoteOledText(0, short(i + 1), 0, remotepage::screenLabel(texts), address);
    }
}

bool RemoteWidget::GetDefalutRemoteAppConfig(tagRemoteAppConfigNode *out) const
{
    if (!out || !m_pCurAppConfig)
        return false;
    // Looked up by the shown profile's own path, not by m_strCurAppPath, so an application showing
    // the common profile gets the common defaults.
    const QString key = remotepage::defaultsKey(assignment::readField(m_pCurAppConfig->path, sizeof m_pCurAppConfig->path));
    const auto found = CGlobalData::PreDefaultAppMap.constFind(key);
    // An entry may exist without a remote part, hence the checks for null on both pointers.
    if (found != CGlobalData::PreDefaultAppMap.constEnd() && *found && (*found)->pRemote) {
        *out = *(*found)->pRemote;
        return true;
    }
    // Records of default group 2 have a second source when the application has none.
    if (m_pRemoteXml && m_pRemoteXml->defaultgroup == 2) {
        const auto other = CGlobalData::PreDefaultAppMap.constFind(QStringLiteral("otherqz"));
        if (other != CGlobalData::PreDefaultAppMap.constEnd() && *other && (*other)->pRemote) {
            *out = *(*other)->pRemote;
            // The copy brings along the path of its source, which is replaced here.
            remotepage::copyText(out->path, sizeof out->path, QStringLiteral("OTHER"));
            return true;
        }
    }
    // Nothing was written to out; OnNumberComboxChange then falls back to DefaultKeys.
    return false;
}

QString RemoteWidget::ConvertAppNameToConfigName(const QString &name)
{
    return remotepage::configName(name);
}

// ------------------------------------------------------------ dial-mode tiles

void RemoteWidget::CreateDialClickSequence()
{
    // Tiles are 36 px apart, the third at y = 203. The index 4 + i must stay below 8, so kTiles
    // may not exceed 4 with this colour table.
    for (int i = 0; i < kTiles; ++i) {
        auto *tile = new RemoteDialClickSeqWidget(i + 1, this);
        tile->move(32, 131 + 36 * i);
        tile->SetCircleColor(m_strColorBorder[4 + i]);
        connect(tile, &RemoteDialClickSeqWidget::DialSeqWidgetHover, this, &RemoteWidget::onDialSeqWidgetHover,
                Qt::DirectConnection);
        connect(tile, &RemoteDialClickSeqWidget::DialSeqWidgetLeave, this, &RemoteWidget::onDialSeqWidgetLeave,
                Qt::DirectConnection);
        connect(tile, &RemoteDialClickSeqWidget::DialSeqWidgetMousePress, this,
                &RemoteWidget::onDialSeqWidgetMousePress, Qt::DirectConnection);
        m_pDialSeqWidget[i] = tile;
    }
}

void RemoteWidget::LoadConfigToDialClickSequence()
{
    if (!m_pCurAppConfig)
        return;
    // No tile keeps a mode of the profile shown before.
    for (RemoteDialClickSeqWidget *tile : m_pDialSeqWidget)
        tile->Clear();
    tagRingNode rings[kRemoteRingCount];
    {
        // The modes are copied under the lock and the tiles filled after it.
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        for (int m = 0; m < kRemoteRingCount; ++m)
            rings[m] = m_pCurAppConfig->Rings[m];
    }
    for (int m = 1; m <= kRemoteRingCount; ++m) {
        const tagRingNode &ring = rings[m - 1];
        const int order = ring.orderid;
        // orderid is the tile position, from 1. The first mode outside 1..kTiles ends the loop, so
        // modes after it in the array get no tile.
        if (order < 1 || order > kTiles)
            break;
        // Position and identity differ: mode 3 with orderid 1 fills the first tile, which then
        // carries widget id 3.
        RemoteDialClickSeqWidget *tile = m_pDialSeqWidget[order - 1];
        tile->SetWidgetID(m);
        tile->SetCircleColor(remotepage::colourBorder(ring.color));
        tile->SetRadioName(assignment::readField(ring.name, sizeof ring.name));
        tile->SetRemoteSeModeLabel2(remotepage::dialModeLabel(ring));
        tile->SetWidgetEnable(ring.enable);
    }
}

// ------------------------------------------------------------ name, label, battery

void RemoteWidget::SetBatteryValue(int level, int charging)
{
    ui->RemoteBattery->SetBatteryValue(level, charging);
    // Charging, or a level of 20 or more, arms the warning again.
    if (charging == 1 || level >= 20) {
        m_bLowBatteryShown = false;
        return;
    }
    // One warning per low period: falling from 19 to 18 emits once, with 1019. The 1000 added
    // keeps these codes apart from the 999 of a rename.
    if (!m_bLowBatteryShown) {
        emit QStringAndIntSignals(ui->RemoteNameLabel->text(), 1000 + level, m_pRemoteXml);
        m_bLowBatteryShown = true;
    }
}

void RemoteWidget::SetRemoteWidgetName()
{
    if (m_pRemoteXml)
        ui->RemoteNameLabel->setText(assignment::readField(m_pRemoteXml->name, sizeof m_pRemoteXml->name));
    // The label is hidden, yet its text is still used for the low-battery signal.
    OnDynamicUpdatePosition();
    ui->RemoteNameLabel->hide();
}

void RemoteWidget::OnDynamicUpdatePosition()
{
    QFont font = ui->RemoteNameLabel->font();
    // Set on a copy of the font, so the label itself does not change.
    font.setPixelSize(28);
    const int textWidth = QFontMetrics(font).horizontalAdvance(ui->RemoteNameLabel->text());
    const QRect label = ui->RemoteNameLabel->geometry();
    // A name wider than the label counts as the label's width. With x = 30, width 200 and text 120
    // the button lands at x = 166.
    ui->RemoteSettingSaveBtn->move(label.x() + std::min(label.width(), textWidth) + 16, label.y() + 6);
}

void RemoteWidget::OnDynamicUpdateEditBtnPosition()
{
    const int textWidth =
        QFontMetrics(ui->RemoteAPPNameLabel->font()).boundingRect(ui->RemoteAPPNameLabel->text()).width();
    // The same cap as above, so a long name cannot push the button beyond the label's width plus
    // 35.
    ui->pushButton_editApp_remote->move(std::min(ui->RemoteAPPNameLabel->width(), textWidth) + 35,
                                        ui->pushButton_editApp_remote->height());
}

void RemoteWidget::OnUpdateCurAppRenameForUI(QString name)
{
    // Changes the display alone; EditAppMap is left as it is.
    ui->RemoteAPPNameLabel->setText(name);
    OnDynamicUpdateEditBtnPosition();
}

void RemoteWidget::onEditApplicationNameNotes(QString name, QString notes)
{
    ui->RemoteAPPNameLabel->setText(name);
    OnDynamicUpdateEditBtnPosition();
    // The key is the path stored by OnSelectAppItem, which finds the name here when the
    // application is selected again.
    auto entry = CGlobalData::EditAppMap.find(m_strCurAppPath);
    if (entry == CGlobalData::EditAppMap.end()) {
        tagEditAppNode node;
        node.Name = name;
        node.Notes = notes;
        node.bStored = 0;
        CGlobalData::EditAppMap.insert(m_strCurAppPath, node);
    } else {
        entry->Name = name;
        entry->Notes = notes;
        entry->bStored = 1;
    }
    // The map is updated before the save, and the signal follows last, so its receivers find the
    // new name in EditAppMap.
    if (CGlobalData::g_pxmlHelp)
        CGlobalData::g_pxmlHelp->SaveEditAppList();
    emit QStringAndIntSignals(name, 999, m_pRemoteXml);
}


// ------------------------------------------------------------ remote settings and echoes

void RemoteWidget::UpdateSleepTimeForRemote(int minutes)
{
    if (m_pRemoteXml)
        m_pRemoteXml->SleepTime = int16_t(minutes);
}

void RemoteWidget::UpdateOledBrightness(short level)
{
    // Level 0 becomes 501 and level 3 becomes 504, the form in which GetCustomizeMarks returns it.
    m_iOledBright = level + 501;
}


void RemoteWidget::OnRemoteDeviceVerticalDisplay()
{
    QWidget *const views[] = {ui->RemoteHorDeviceView0, ui->RemoteHorDeviceView1, ui->RemoteHorDeviceView2,
                              ui->RemoteHorDeviceView3};
    // All four are hidden first, so exactly one shows afterwards, or none without a record.
    for (QWidget *view : views)
        view->hide();
    if (!m_pRemoteXml)
        return;
    // The correction is written into the record, since rotation serves as an index here and
    // elsewhere.
    if (m_pRemoteXml->rotation < 0 || m_pRemoteXml->rotation > 3)
        m_pRemoteXml->rotation = 0;
    const int orientation = m_pRemoteXml->rotation;
    views[orientation]->show();
    const uint8_t type = m_pRemoteXml->DevType;
    // Other device types keep the pictures their views already have.
    if (type == 0x20 || type == 0x21) {
        // For type 0x21 view 1 gets "Remote21_1.png": the first arg fills both places of %1, the
        // second puts in the picture name.
        const QString picture = type == 0x20 ? QStringLiteral("Remote") : QStringLiteral("Remote21");
        for (int o = 0; o < 4; ++o)
            views[o]->setStyleSheet(QStringLiteral("#RemoteHorDeviceView%1{border: 0px;background: "
                                                   "transparent;image:url(:/image/Res/%2_%1.png)}")
                                        .arg(o)
                                        .arg(picture));
    }
    // Orientations 1 and 3 share one battery position, 0 and 2 the other.
    ui->RemoteBatteryWidget->move(orientation % 2 ? QPoint(632, 273) : QPoint(383, 78));
}

void RemoteWidget::OnRemoteChangeVerticalDisplay()
{
    // Expects the new rotation to be in the record already, and brings it into 0..3 before it is
    // sent.
    OnRemoteDeviceVerticalDisplay();
    CTablet *device = ServingDevice();
    // The device counts directions from 1, so 0..3 go out as 1..4.
    if (device && m_pRemoteXml->rotation >= 0)
        device->SetRemoteDirection(uint8_t(m_pRemoteXml->rotation + 1), m_pRemoteXml->mac);
}


bool RemoteWidget::AddAPPSaveToConfigFile(tagRemoteAppConfigNode *profile)
{
    // False covers both a missing serving device and a failed add; in the first case the profile
    // is not touched.
    CTablet *device = ServingDevice();
    return device && device->AddRemoteAPPConfig(m_pRemoteXml, profile);
}

bool RemoteWidget::RemoveAPPSaveToConfigFile(tagRemoteAppConfigNode *profile)
{
    CTablet *device = ServingDevice();
    return device && device->RemoveRemoteAPPConfig(m_pRemoteXml, profile);
}

// ------------------------------------------------------------ page buttons

void RemoteWidget::on_CustomTabButtonA_pressed()
{
    OnSelectTabButton(0);
}

void RemoteWidget::on_CustomTabButtonB_clicked()
{
    OnSelectTabButton(1);
}

void RemoteWidget::on_CustomTabButtonC_clicked()
{
    OnSelectTabButton(2);
}

void RemoteWidget::on_CustomTabButtonD_clicked()
{
    OnSelectTabButton(3);
}

void RemoteWidget::on_CustomTabButtonE_clicked()
{
    OnSelectTabButton(4);
}

void RemoteWidget::on_RemoteCustomsizeButton_clicked()
{
    RemoteCustomsizeButton();
}

void RemoteWidget::on_RemoteSaveBtn_clicked()
{
    // Passes no profile, where SaveShownProfile names the one shown.
    if (CTablet *device = ServingDevice())
        device->SaveRemoteConfig(m_pRemoteXml, nullptr);
}

RemoteWidget::CustomizeMarks RemoteWidget::GetCustomizeMarks() const
{
    CustomizeMarks marks;
    // Without a record, orientation and sleep keep the defaults of CustomizeMarks. Rotation 2 and
    // 60 minutes give 103 and 302, ids of the customize menu.
    if (m_pRemoteXml) {
        marks.orientation = m_pRemoteXml->rotation + 101;
        marks.sleep = remotepage::sleepChoice(m_pRemoteXml->SleepTime);
    }
    marks.brightness = m_iOledBright;
    return marks;
}


} // namespace quill
