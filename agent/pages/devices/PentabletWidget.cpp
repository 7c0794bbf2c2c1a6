/*
 * Fills the page from two sources: the device's record, read afresh through record(), and the
 * shown profile m_pProfile, which stays null until an application is selected. The constructor
 * builds texts first and then the device-specific parts. OnSelectAppItem finds the profile and
 * hands it to UpdateTabletUIByAppChange, which loads the widgets with their signals blocked, so
 * that loading is not taken for an edit. The edit slots run the other way, from widget to profile
 * to device, and return early without a profile. A restore goes through those same slots for the
 * keys, the colour and the level.
 */
#include "agent/pages/devices/PentabletWidget.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/TabletLight.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/store/AssignmentSlots.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLValues.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "agent/widgets/LanguageText.h"
#include "platform/LogCategories.h"
#include "ui_PentabletWidget.h"

#include <QButtonGroup>
#include <QDebug>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>

#include <cstring>
#include <memory>

namespace quill {

using xmlvalue::fromUtf8;

namespace {

constexpr short kDisplayWithKeys = 48;
constexpr short kDisplayWithoutKeys = 50;
// Also the length of the selector and mark arrays, and so the bound for the key index in changeKey
// and highlightKey.
constexpr int kKeyCount = 3;
// As an action id this asks changeKey to fetch the key's default assignment instead of storing the
// value itself.
constexpr int16_t kDefaultKeyId = 10;

const QString kNessaHelpAddressKey = QStringLiteral("NessaSettingsHelpAddress");
const QString kNessaHelpAddressDefault = QStringLiteral("https://quillmere.org/support/pen-display-nessa");
const QString kRemoteDesktopAddressKey = QStringLiteral("RemoteDesktopHelpAddress");
const QString kRemoteDesktopAddressDefault = QStringLiteral("https://quillmere.org/support/remote-desktop");

// A help text with its link: the address from the language file's link key,
// else the agent's setting.
QString helpWithLink(const char *key, const char *english, const char *linkKey, const QString &settingKey,
                     const QString &settingDefault, bool *linked)
{
    // The English text is the fallback when the language has no entry, while the address lookup
    // has no fallback and so comes back empty, which sends it on to the settings.
    const QString text = languageText(QLatin1String(key), QString::fromUtf8(english));
    QString address = languageText(QLatin1String(linkKey));
    if (address.isEmpty())
        address = QSettings().value(settingKey, settingDefault).toString();
    return linkedText(text, address, linked);
}

} // namespace

// Only forward slashes separate folders. Without one, lastIndexOf gives -1 and the name starts at
// 0, so a bare file name also works. "C:/Apps/Sketch.exe" gives "Sketch".
QString DefaultProfileName(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // Asks for at least two more digits after "20" and then the architecture: "Painter 2019 x64"
    // becomes "painter", while "Painter 20 x64" keeps its name. The match is case-sensitive, so it
    // has to run before the caller lower-cases the result.
    static const QRegularExpression painter(QStringLiteral("Painter 20+(\\d)(\\d)+ x(64|86)"));
    if (name.contains(QLatin1String("Painter 20")) && painter.match(name).hasMatch())
        name = QStringLiteral("painter");
    return name;
}

// The device may be null; the page then shows only its translated texts, and the slots that need a
// record or a profile do nothing.
PentabletWidget::PentabletWidget(CTablet *device, short type, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PentabletWidget)
    , m_nType(type)
    , m_pTablet(device)
{
    // Besides building the form, this connects the slots named on_object_signal by their names, so
    // renaming a form object or such a slot silently cuts the link.
    ui->setupUi(this);
    // Names from settings and imported files: never markup.
    for (QLabel *name : {ui->PenDisplayNameLabel, ui->DisplayAPPNameLabel})
        name->setTextFormat(Qt::PlainText);
    // The page's own boxes and pickers close before the device's records go.
    if (device)
        connect(device, &CTablet::Leaving, this, &PentabletWidget::PenTabletChange);
    InitLanguageUI();
    InitUI();
}

// The signal goes out while the form still exists, because the key selectors that react to it
// belong to that form. Deleting ui first would leave nothing valid to close.
PentabletWidget::~PentabletWidget()
{
    emit PenTabletChange();
    delete ui;
}

// Looked up at each use and not kept, so a caller gets the device's current record. Null without a
// device, which callers have to check.
tagTablet_XMLData *PentabletWidget::record() const
{
    return m_pTablet ? m_pTablet->GetTabletXMLData() : nullptr;
}

// Sets the texts and the parts that depend on the type alone. It runs before InitUI, which
// replaces the device name set here when a record exists.
void PentabletWidget::InitLanguageUI()
{
    setTranslatedText(ui->PenTabletBatteryLabel, "RemoteWidget.Battery");
    const QString configName = m_pTablet ? fromUtf8(m_pTablet->m_DeviceAttributes.ConfigName) : QString();
    if (m_nType == kDisplayWithKeys) {
        ui->PendisplayWidget1->SetBackgroundPic(configName, m_nType);
        ui->PenDisplayNameLabel->setText(
            languageText(QStringLiteral("Preference.DisplayNameLabel"), QStringLiteral("Pen Display Ziruz")));
        ui->PenTabletBattery->hide();
        ui->PenTabletBatteryLabel->hide();
        setTranslatedText(ui->PenDisplayRestoreBtn, "PenDisplayRestoreBtn");
        ui->PenDisplayLabelCornerLight->setText(
            languageText(QStringLiteral("PenTablet.DeviceButtons"), QStringLiteral("Device Buttons")));
        ui->CornerLightwidget->show();
        ui->TabletButtonWidget->show();
    } else if (m_nType == kDisplayWithoutKeys) {
        ui->PendisplayWidget1->SetBackgroundPic(configName, m_nType);
        // The keyless display shares the language entry of the display with keys and swaps the
        // model word in it. An empty entry would leave nothing to swap, so a complete name stands
        // in.
        const QString name = languageText(QStringLiteral("Preference.DisplayNameLabel"));
        ui->PenDisplayNameLabel->setText(name.isEmpty() ? QStringLiteral("Pen Display Nessa")
                                                        : QString(name).replace(QLatin1String("Ziruz"),
                                                                                QLatin1String("Nessa")));
        ui->PenTabletBattery->hide();
        ui->PenTabletBatteryLabel->hide();
        setTranslatedText(ui->PenDisplayRestoreBtn, "PenDisplayRestoreBtn");
        ui->CornerLightwidget->hide();
        ui->TabletButtonWidget->hide();
    } else {
        ui->PenTabletWidget2->SetBackgroundPic(configName, m_nType);
        ui->PenDisplayNameLabel->setText(languageText(QStringLiteral("MainWindow.PenTablet"), QStringLiteral("Pen Tablet")));
        setTranslatedText(ui->PenDisplayRestoreBtn, "PenTablet.Resetbtn");
        ui->pushButton_editDisplayName->hide();
        setTranslatedText(ui->PenDisplayLabelCornerLight, "PenTablet.CornerLights");
        ui->CornerLightwidget->show();
        ui->TabletButtonWidget->show();
    }
    // Has to follow the name text, since the edit button is placed at the end of the label's
    // fitted width.
    onDynamicUpdateEditBtnPosition(ui->PenDisplayNameLabel, ui->pushButton_editDisplayName, 740);

    setTranslatedText(ui->DisplayAPPNameTipsLabel, "PenTablet.AllAppSettingTips");
    setTranslatedText(ui->PenDisplayOFFtLabel, "PenTablet.Off");
    setTranslatedText(ui->PenDisplayDimLabel, "PenTablet.Dim");
    setTranslatedText(ui->PenDisplayMediumtLabel, "PenTablet.Medium");
    setTranslatedText(ui->PenDisplayBrightLabel, "PenTablet.Bright");
    setTranslatedText(ui->PenDisplayLeftBtnLabel, "PenTablet.LeftButton");
    setTranslatedText(ui->PenDisplayMidBtnLabel, "PenTablet.MinButton");
    setTranslatedText(ui->PenDisplayRightBtnLabel, "PenTablet.RightButton");
    setTranslatedText(ui->DisableInkCheckBox, "LargePen.lnk");
    setTranslatedText(ui->PenDisplayNessaTips1, "PenTablet.PenDisplayNessaTips1");

    bool linked = false;
    QString tip = helpWithLink("PenTablet.PenDisplayNessaTips2",
                               "<font>For suggestions and directions on creating Keyvane and pen settings for your "
                               "Pen Display Nessa, [click here].</font>",
                               "PenTablet.PenDisplayNessaTips2_lnk", kNessaHelpAddressKey, kNessaHelpAddressDefault,
                               &linked);
    // The flag tells the tip whether a link was really put into the text; the same variable is
    // filled again for the second tip below.
    ui->PenDisplayNessaTips2->SetTipsText(tip, linked);
    ui->PenDisplayNessaTips2->SetTipsWidgetSize(220, 105);
    ui->PenDisplayNessaTips2->SetTipsWidgetPos(-235, -90);

    onDynamicUpdateEditBtnPosition(ui->PenDisplayLabelCornerLight, ui->PenDisplayNessaTips3, 287);

    tip = helpWithLink("PenTablet.PenDisplayNessaTips3",
                       "<font>Some settings are currently disabled due to the use of PCoIP software in local "
                       "termination mode. For more information on this, [click here].</font>",
                       "PenTablet.PenDisplayNessaTips3_lnk", kRemoteDesktopAddressKey, kRemoteDesktopAddressDefault,
                       &linked);
    ui->PenDisplayNessaTips3->SetTipsText(tip, linked);
    ui->PenDisplayNessaTips3->SetTipsWidgetSize(220, 140);
    ui->PenDisplayNessaTips3->SetTipsWidgetPos(22, -10);
    ui->PenDisplayNessaTips3->setPressIcons(QStringLiteral(":/image/Res/Action-Info.png"),
                                            QStringLiteral(":/image/Res/iconmonstrwarning.png"));
    // Stays hidden after setup; its text, size and icons are prepared here so that showing it
    // later needs no further work.
    ui->PenDisplayNessaTips3->hide();
}

// Wires the widgets and lays out what depends on the device's record. The key and colour
// connections are made without a record too, which is harmless as their slots check for a profile.
void PentabletWidget::InitUI()
{
    // No application is selected yet; OnSelectAppItem decides whether its name may be edited.
    ui->pushButton_editApp_Display->hide();
    m_pColorGroup = new QButtonGroup(this);
    QRadioButton *colours[] = {ui->PenDisplayCLRB1, ui->PenDisplayCLRB2, ui->PenDisplayCLRB3, ui->PenDisplayCLRB4,
                               ui->PenDisplayCLRB5, ui->PenDisplayCLRB6, ui->PenDisplayCLRB7, ui->PenDisplayCLRB8};
    // The button id is the colour index itself, which the toggle slot stores as ColorId and
    // button() looks up again. The order of the array is therefore part of the saved data, and
    // kTabletLedColours must not exceed its eight entries.
    for (int i = 0; i < kTabletLedColours; ++i)
        m_pColorGroup->addButton(colours[i], i);
    connect(m_pColorGroup, &QButtonGroup::idToggled, this, &PentabletWidget::on_PenTableColorRadioBtnToggled);

    KeyCombox *selectors[] = {ui->PenDisplayLeftCMB, ui->PenDisplayMidCMB, ui->PenDisplayRightCMB};
    if (tagTablet_XMLData *data = record()) {
        // The record's own name wins over the translated one, and as its width differs the edit
        // button has to be placed again.
        ui->PenDisplayNameLabel->setText(fromUtf8(data->Name));
        onDynamicUpdateEditBtnPosition(ui->PenDisplayNameLabel, ui->pushButton_editDisplayName, 740);
        ui->CornerLightwidget->setEnabled(true);
        ui->PenDisplayNessaTips3->hide();
        const QString configName = fromUtf8(m_pTablet->m_DeviceAttributes.ConfigName);
        if (m_nType == kDisplayWithKeys) {
            ui->PendisplayWidget1->SetBackgroundPic(configName, m_nType);
            // The form holds both pictures, one for displays and one for tablets; each branch
            // hides the one that does not fit the type.
            ui->PenTabletWidget2->hide();
            for (KeyCombox *selector : selectors)
                selector->SetKeyBoxType(8);
            ui->PenDisplayNessaTips1->hide();
            ui->PenDisplayNessaTips2->hide();
        } else if (m_nType == kDisplayWithoutKeys) {
            ui->PendisplayWidget1->SetBackgroundPic(configName, m_nType);
            ui->PenTabletWidget2->hide();
            ui->PendisplayWidget1->SetCornerColor(QStringLiteral("transparent"));
            ui->PenDisplayNessaTips1->show();
            ui->PenDisplayNessaTips2->show();
            ui->PenDisplayNessaTips3->hide();
        } else {
            ui->PendisplayWidget1->hide();
            ui->PenTabletWidget2->SetBackgroundPic(configName, m_nType);
            for (KeyCombox *selector : selectors)
                selector->SetKeyBoxType(3);
            ui->PenDisplayNessaTips1->hide();
            ui->PenDisplayNessaTips2->hide();
        }
        // Connected only with a record, since the marks these slots light up are positioned just
        // below from the same record's configuration.
        connect(ui->PenDisplayLeftCMB, &KeyCombox::HighLignSignal, this, &PentabletWidget::onTableButton1LabelHighLight);
        connect(ui->PenDisplayMidCMB, &KeyCombox::HighLignSignal, this, &PentabletWidget::onTableButton2LabelHighLight);
        connect(ui->PenDisplayRightCMB, &KeyCombox::HighLignSignal, this, &PentabletWidget::onTableButton3LabelHighLight);
        QLabel *tabletMarks[] = {ui->PenTabletBtn1Label, ui->PenTabletBtn2Label, ui->PenTabletBtn3Label};
        QLabel *displayMarks[] = {ui->PenDisplayBtn1label, ui->PenDisplayBtn2label, ui->PenDisplayBtn3label};
        // The marks lie over the keys drawn in the picture, so their places depend on the
        // configuration name and not on the type code. A name not listed keeps the geometry from
        // the form.
        if (configName == QLatin1String("PenTabletBrisk")) {
            const int xs[] = {172, 200, 227};
            for (int i = 0; i < kKeyCount; ++i)
                tabletMarks[i]->setGeometry(xs[i], 30, 26, 16);
        } else if (configName == QLatin1String("PenTablet")) {
            // Evenly spaced keys: the left edges come to 180, 202 and 224, each mark 22 wide, so
            // they touch without overlapping.
            for (int i = 0; i < kKeyCount; ++i)
                tabletMarks[i]->setGeometry(180 + 22 * i, 21, 22, 15);
        } else if (configName == QLatin1String("DisplayTabletZiruz")) {
            const int xs[] = {339, 355, 373};
            for (int i = 0; i < kKeyCount; ++i)
                displayMarks[i]->setGeometry(xs[i], 10, 8, 8);
        } else if (configName == QLatin1String("DisplayTabletQZ")) {
            // This configuration has no marks to place, so highlightKey still styles them but
            // nothing becomes visible.
            for (QLabel *mark : displayMarks)
                mark->hide();
        }
    }
    connect(ui->PenDisplayLeftCMB, &KeyCombox::KeyComBoxChange, this, &PentabletWidget::OnTabletKey1ComBoxChange);
    connect(ui->PenDisplayMidCMB, &KeyCombox::KeyComBoxChange, this, &PentabletWidget::OnTabletKey2ComBoxChange);
    connect(ui->PenDisplayRightCMB, &KeyCombox::KeyComBoxChange, this, &PentabletWidget::OnTabletKey3ComBoxChange);
    // Lets a single signal close the selectors' dialogs, both when the device leaves and when the
    // page is destroyed.
    for (KeyCombox *selector : selectors)
        connect(this, &PentabletWidget::PenTabletChange, selector, &KeyCombox::OnHideDialog);
    // Hidden for each type, yet its state is still loaded and written like the other settings, so
    // the profile's TablePC value stays in step with it.
    ui->DisableInkCheckBox->hide();
}

// Index 1 stands for the settings common to all applications, which cannot be renamed and show a
// tip instead. Any other index is looked up by path among the device's application profiles.
void PentabletWidget::OnSelectAppItem(QString path, int index, bool sendColour)
{
    m_nAppIndex = index;
    m_strAppPath = path;
    ui->pushButton_editApp_Display->setVisible(index != 1);
    ui->DisplayAPPNameTipsLabel->setVisible(index == 1);
    tagTablet_XMLData *data = record();
    if (!data)
        return;
    if (index == 1) {
        // The common profile is a member of the record and not shared, so there is nothing to
        // hold.
        m_ProfileHold.reset();
        UpdateTabletUIByAppChange(&data->CommonAppConfig, 0, sendColour);
    } else if (TabletProfilePtr profile = data->AppConfigs.value(path)) {
        // The hold has to be set before the call, because UpdateTabletUIByAppChange drops a hold
        // that does not match the profile it receives.
        m_ProfileHold = profile;
        UpdateTabletUIByAppChange(profile.get(), 0, sendColour);
    }
    // Cut like DefaultProfileName but without its painter rule, so the shown name keeps the
    // version. A name the user gave in EditAppMap replaces it.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const auto edited = CGlobalData::EditAppMap.constFind(path);
    if (edited != CGlobalData::EditAppMap.constEnd())
        name = edited->Name;
    ui->DisplayAPPNameLabel->setText(name);
    onDynamicUpdateEditBtnPosition(ui->DisplayAPPNameLabel, ui->pushButton_editApp_Display, 720);
}

// Loads all widgets from one profile and makes it the target of later edits. A null profile leaves
// the page and its current target as they are.
void PentabletWidget::UpdateTabletUIByAppChange(tagAppTabletConfigNode *profile, short, bool sendColour)
{
    if (!profile)
        return;
    // A caller may pass a profile other than the held one; keeping the old hold would then only
    // prolong the life of a profile no longer shown.
    if (profile != m_ProfileHold.get())
        m_ProfileHold.reset();
    m_pProfile = profile;
    // Raised for the whole load and lowered at the end. A return added in between would have to
    // lower it as well.
    if (m_pTablet)
        m_pTablet->SetResetFalg(true);
    UpdateInkStatus();
    if (m_nType != kDisplayWithoutKeys) {
        KeyCombox *selectors[] = {ui->PenDisplayLeftCMB, ui->PenDisplayMidCMB, ui->PenDisplayRightCMB};
        for (int i = 0; i < kKeyCount; ++i)
            selectors[i]->SetKeyUIData(profile->Keys[i].Actid, profile->Keys[i].data);
        // The result is used as a button id without a check, so it has to lie between 0 and
        // kTabletLedColours - 1 whatever ColorId holds.
        const int colour = tabletLedColourIndex(profile->ColorId);
        {
            // Blocks the group and not the buttons: the old button is still unchecked, but
            // idToggled stays silent, so loading neither sends a light nor saves.
            const QSignalBlocker block(m_pColorGroup);
            m_pColorGroup->button(colour)->setChecked(true);
        }
        // Set by hand since the blocked slot did not run. The slot compares against it to tell a
        // new colour from the current one.
        m_nColorIndex = colour;
        QSlider *slider = m_nType == kDisplayWithKeys ? ui->PenDisplayHorizontalSlider : ui->PenDisplayHorizontalSlider_2;
        {
            const QSignalBlocker block(slider);
            slider->setValue(tabletLedLevel(profile->ColorBright));
        }
        UpdateSliderLabelPosition(m_nType);
        // With the signals blocked this is the only light command of the load, sent once and only
        // if the caller wants the device to follow.
        if (sendColour && m_pTablet)
            SendTabletLight(m_pTablet, colour, profile->ColorBright);
    }
    // Comes after the radio buttons are set, because the picture takes its colour from the checked
    // one.
    showPictureColour();
    if (m_pTablet)
        m_pTablet->SetResetFalg(false);
}

// The captions of the radio buttons double as the colour values given to the picture, so changing
// a caption changes the drawn colour. White is used while none is checked.
QString PentabletWidget::checkedColourText() const
{
    QAbstractButton *checked = m_pColorGroup->checkedButton();
    return checked ? checked->text() : QStringLiteral("#FFFFFF");
}

void PentabletWidget::showPictureColour()
{
    if (m_nType == kDisplayWithKeys)
        ui->PendisplayWidget1->SetCornerColor(checkedColourText());
    else if (m_nType == kDisplayWithoutKeys)
        ui->PendisplayWidget1->SetCornerColor(QStringLiteral("transparent"));
    else
        ui->PenTabletWidget2->SetCornerColor(checkedColourText());
}

// Sends the shown profile's light again without touching the widgets or saving. The display
// without keys is skipped because it has no lights to set.
void PentabletWidget::UpdateTabletLEDLight()
{
    if (!m_pProfile || !m_pTablet || m_nType == kDisplayWithoutKeys)
        return;
    SendTabletLight(m_pTablet, m_pProfile->ColorId, m_pProfile->ColorBright);
}

void PentabletWidget::UpdateInkStatus()
{
    if (!m_pProfile)
        return;
    // Without the block, showing the stored state would run the checkbox slot, which writes the
    // profile and saves it.
    const QSignalBlocker block(ui->DisableInkCheckBox);
    ui->DisableInkCheckBox->setChecked(m_pProfile->TablePC != 0);
}

// A display with keys has three light captions and a tablet a fourth one for off, so the left ones
// are spaced differently and only the matching slider is shown.
void PentabletWidget::UpdateSliderLabelPosition(int type)
{
    // The captions stand below the slider's tick marks, not across them.
    const int y = ui->PenDisplayHorizontalSlider->geometry().bottom() + 1;
    ui->PenDisplayHorizontalSlider->hide();
    ui->PenDisplayHorizontalSlider_2->hide();
    if (type == kDisplayWithKeys) {
        ui->PenDisplayOFFtLabel->hide();
        ui->PenDisplayDimLabel->move(32, y);
        ui->PenDisplayMediumtLabel->move(106, y);
        ui->PenDisplayHorizontalSlider->show();
    } else {
        ui->PenDisplayOFFtLabel->show();
        ui->PenDisplayOFFtLabel->move(32, y);
        ui->PenDisplayDimLabel->move(90, y);
        ui->PenDisplayMediumtLabel->move(140, y);
        ui->PenDisplayHorizontalSlider_2->show();
    }
    ui->PenDisplayBrightLabel->move(178, y);
}

void PentabletWidget::onDynamicUpdateEditBtnPosition(QLabel *label, QAbstractButton *button, int maxWidth)
{
    // adjustSize changes the height along with the width, so the old height is kept and put back
    // to leave the line where it was.
    const int h = label->height();
    label->adjustSize();
    int w = label->width();
    // Long names are cut so the button stays on the page: a label at x 30 with text 800 wide and a
    // limit of 740 puts the button at 771. A limit of 0 or less means no cut.
    if (maxWidth > 0 && w > maxWidth)
        w = maxWidth;
    label->resize(w, h);
    button->move(label->x() + w + 1, button->y());
}

void PentabletWidget::UpdateUIPenTabletName(QString name)
{
    ui->PenDisplayNameLabel->setText(name);
    onDynamicUpdateEditBtnPosition(ui->PenDisplayNameLabel, ui->pushButton_editDisplayName, 740);
}

void PentabletWidget::OnUpdateCurAppRenameForUI(QString name)
{
    ui->DisplayAPPNameLabel->setText(name);
    onDynamicUpdateEditBtnPosition(ui->DisplayAPPNameLabel, ui->pushButton_editApp_Display, 720);
}

void PentabletWidget::SetBatteryValue(int level, int charging)
{
    ui->PenTabletBattery->SetBatteryValue(level, charging);
}

// Tries the defaults for the shown application first, then the record's general ones. `out` is
// written only when the result is true.
bool PentabletWidget::GetDefalutTabletAppConfig(tagAppTabletConfigNode *out)
{
    if (!out)
        return false;
    const QString path = m_pProfile ? fromUtf8(m_pProfile->path) : QString();
    // The map is keyed by lower-case names, so a profile path ending in "Painter 2019 x64.exe"
    // finds its entry under "painter".
    const QString name = DefaultProfileName(path).toLower();
    const auto found = CGlobalData::PreDefaultAppMap.constFind(name);
    if (found != CGlobalData::PreDefaultAppMap.constEnd() && *found) {
        const bool display = m_nType == kDisplayWithKeys || m_nType == kDisplayWithoutKeys;
        const TabletProfilePtr &defaults = display ? (*found)->pDisplayTablet : (*found)->pTablet;
        // An application may have defaults for one kind of device only; the search then goes on to
        // the record's general defaults.
        if (defaults) {
            *out = *defaults;
            return true;
        }
    }
    const tagTablet_XMLData *data = record();
    if (!data)
        return false;
    *out = data->DefaultAppConfig;
    return true;
}

// The common path of the three key slots; `key` is 0 to 2 and is not checked. It writes the
// assignment, shows it and then saves it, in that order.
void PentabletWidget::changeKey(int key, short group, short id, const QString &data)
{
    if (!m_pProfile)
        return;
    KeyCombox *selectors[] = {ui->PenDisplayLeftCMB, ui->PenDisplayMidCMB, ui->PenDisplayRightCMB};
    tagKeyItemNode &to = m_pProfile->Keys[key];
    // Written as one step against the worker, which copies the key as it
    // goes down; the data is cut to the field between characters.
    if (id == kDefaultKeyId) {
        auto defaults = std::make_unique<tagAppTabletConfigNode>();
        // Without defaults the key keeps its assignment, and nothing is shown anew or saved.
        if (!GetDefalutTabletAppConfig(defaults.get()))
            return;
        const tagKeyItemNode &from = defaults->Keys[key];
        // The node's `id` goes in the place of the group and its `Actid` in the place of the
        // action id, matching the order of the other branch.
        writeAssignment(to, from.id, from.Actid, fromUtf8(from.data));
    } else {
        writeAssignment(to, group, id, data);
    }
    // Shows what was stored and not what was asked for, so a default or shortened data appears as
    // it will be used.
    selectors[key]->SetKeyUIData(to.Actid, to.data);
    if (m_pTablet)
        m_pTablet->SavePenTabletConfig();
}

// The selectors' signal does not say which key it came from, so each has its own slot that adds
// the index.
void PentabletWidget::OnTabletKey1ComBoxChange(short group, short id, QString data)
{
    changeKey(0, group, id, data);
}

void PentabletWidget::OnTabletKey2ComBoxChange(short group, short id, QString data)
{
    changeKey(1, group, id, data);
}

void PentabletWidget::OnTabletKey3ComBoxChange(short group, short id, QString data)
{
    changeKey(2, group, id, data);
}

// Styles the mark in both pictures, since the one of the hidden picture cannot be seen; this
// spares a check of the type.
void PentabletWidget::highlightKey(int key, bool on)
{
    QLabel *tabletMarks[] = {ui->PenTabletBtn1Label, ui->PenTabletBtn2Label, ui->PenTabletBtn3Label};
    QLabel *displayMarks[] = {ui->PenDisplayBtn1label, ui->PenDisplayBtn2label, ui->PenDisplayBtn3label};
    const QString style = on ? QStringLiteral("background:rgba(255,195,15,1);") : QStringLiteral("background:transparent;");
    for (QLabel *mark : {tabletMarks[key], displayMarks[key]}) {
        mark->setStyleSheet(style);
        // Draws at once instead of waiting for the event loop, so the mark follows the selector
        // without delay.
        mark->repaint();
    }
}

void PentabletWidget::onTableButton1LabelHighLight(bool on)
{
    highlightKey(0, on);
}

void PentabletWidget::onTableButton2LabelHighLight(bool on)
{
    highlightKey(1, on);
}

void PentabletWidget::onTableButton3LabelHighLight(bool on)
{
    highlightKey(2, on);
}

// A change of colour arrives here twice, once for the button going off and once for the one coming
// on. Only the second call carries the new colour.
void PentabletWidget::on_PenTableColorRadioBtnToggled(int id, bool checked)
{
    qCDebug(lcAgent) << "operatingFadioBtnFunToggled" << id << "--" << (checked ? "true" : "false");
    if (!m_pProfile || !m_pTablet)
        return;
    if (!checked) {
        m_pTablet->SavePenTabletConfig();
        return;
    }
    // The light already has this colour, so only the profile is brought into line, with no command
    // and no save.
    if (id == m_nColorIndex) {
        m_pProfile->ColorId = int16_t(id);
        return;
    }
    m_nColorIndex = id;
    // The level goes along with the colour in one command, so it is taken from the profile and
    // stays unchanged.
    SendTabletLight(m_pTablet, id, m_pProfile->ColorBright);
    showPictureColour();
    m_pProfile->ColorId = int16_t(id);
    m_pTablet->SavePenTabletConfig();
}

void PentabletWidget::on_PenDisplayHorizontalSlider_valueChanged(int level)
{
    if (!m_pProfile || !m_pTablet)
        return;
    m_pProfile->ColorBright = int16_t(level);
    SendTabletLight(m_pTablet, m_pProfile->ColorId, level);
    m_pTablet->SavePenTabletConfig();
}

// The tablet's slider; both share one slot body because only one of them is visible for a given
// type.
void PentabletWidget::on_PenDisplayHorizontalSlider_2_valueChanged(int level)
{
    on_PenDisplayHorizontalSlider_valueChanged(level);
}

void PentabletWidget::on_DisableInkCheckBox_stateChanged(int state)
{
    if (!m_pProfile)
        return;
    // Qt::Unchecked is 0, so any other state is stored as 1.
    m_pProfile->TablePC = state != 0;
    if (m_pTablet)
        m_pTablet->SavePenTabletConfig();
}

void PentabletWidget::on_pushButton_editApp_Display_clicked()
{
    emit RenameApp();
}

void PentabletWidget::on_pushButton_editDisplayName_clicked()
{
    // The device's own index is preferred; the slot number given to the page serves only when
    // there is no device.
    emit RenamePenTablet(m_pTablet ? int(m_pTablet->m_nIndex) : m_nSlot);
}

void PentabletWidget::on_PenDisplayRestoreBtn_clicked()
{
    auto *box = new ApplyToAllAPP(this);
    box->InitLanguageUI(1, ui->PenDisplayNameLabel->text());
    // If the device leaves while the box is open, the box closes and exec returns, so the page
    // does not wait on a device that is gone.
    connect(this, &PentabletWidget::PenTabletChange, box, &QDialog::close);
    box->ShowDialogInCenter();
    const int result = box->exec();
    delete box;
    // 1 is QDialog::Accepted; any other result leaves the settings alone.
    if (result == 1)
        ResetPenTabletSetting();
}

// Puts the shown profile back to its defaults: first the keys, then light and ink, then one final
// save. Other applications' profiles are not touched.
void PentabletWidget::ResetPenTabletSetting()
{
    if (!m_pTablet)
        return;
    int kind = 0;
    for (const tagDeviceInfo *d : m_pTablet->m_DeviceList) {
        // The kind comes from the first listed device with a fitting type, not from the page's
        // type: a list with types 5 and 18 gives 18. With no match nothing is reset.
        if (d->DevType == kDisplayWithKeys || d->DevType == kDisplayWithoutKeys || (d->DevType >= 16 && d->DevType <= 31)) {
            kind = d->DevType;
            break;
        }
    }
    if (kind == 0)
        return;
    m_pTablet->SetResetFalg(true);
    if (kind != kDisplayWithoutKeys) {
        // The id alone selects the default branch in changeKey, which then ignores the group and
        // the empty data. Each call saves for itself.
        OnTabletKey1ComBoxChange(kDefaultKeyId, kDefaultKeyId, QString());
        OnTabletKey2ComBoxChange(kDefaultKeyId, kDefaultKeyId, QString());
        OnTabletKey3ComBoxChange(kDefaultKeyId, kDefaultKeyId, QString());
    }
    auto defaults = std::make_unique<tagAppTabletConfigNode>();
    if (!m_pProfile || !GetDefalutTabletAppConfig(defaults.get())) {
        // The flag was raised above, so this early way out has to lower it too.
        m_pTablet->SetResetFalg(false);
        return;
    }
    // Written before the widgets move, because the colour slot sends the light with the profile's
    // ColorBright and would otherwise use the old level.
    m_pProfile->ColorBright = defaults->ColorBright;
    m_pProfile->ColorId = defaults->ColorId;
    m_pProfile->TablePC = defaults->TablePC;
    if (kind != kDisplayWithoutKeys) {
        // Not blocked: the slots send the light when the value changed.
        m_pColorGroup->button(tabletLedColourIndex(m_pProfile->ColorId))->setChecked(true);
        QSlider *slider = kind == kDisplayWithKeys ? ui->PenDisplayHorizontalSlider : ui->PenDisplayHorizontalSlider_2;
        slider->setValue(tabletLedLevel(m_pProfile->ColorBright));
    }
    {
        // TablePC is already written and the final save covers it, so the slot would only save
        // once more.
        const QSignalBlocker block(ui->DisableInkCheckBox);
        ui->DisableInkCheckBox->setChecked(m_pProfile->TablePC != 0);
    }
    m_pTablet->SetResetFalg(false);
    // Still needed after the slots: a button or slider already at its default emits nothing and so
    // saves nothing.
    m_pTablet->SavePenTabletConfig();
}

} // namespace quill
