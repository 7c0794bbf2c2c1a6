/*
 * Edits the four ring modes of a profile, one tab each, in a private working copy.
 * InitUIForCurrenAPP fills the copy and selects a tab; from then on the colour buttons, the
 * sliders and the menus write their values straight into the current mode, and the handlers do
 * nothing before the copy exists. The order of the modes is the exception: it lives in the drag
 * strip and is read back at OK. Menus and nested dialogs run their own event loops and are tied to
 * DeleteWidget, which closes them when this dialog goes away.
 */
#include "DiaClickSequenceSettings.h"
#include "platform/LogCategories.h"
#include "ui_DiaClickSequenceSettings.h"

#include "agent/pages/remote/DialModeEditing.h"
#include "agent/pages/remote/DialPopupMenus.h"
#include "agent/pages/remote/RemoteKeystoreDia.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/RenameControllerDialog.h"

#include <QButtonGroup>
#include <QDebug>
#include <QEvent>
#include <QMenu>

#include <cstring>

namespace quill {

namespace {

// Both styles draw the yellow line of a chosen tab. That suits a switch of the current tab; after
// a change to several tabs OnSelectTabButton must run to give the others their white line.
const QString kTabEnabledStyle = QStringLiteral("QPushButton{color:rgba(51,51,51,1);border-bottom:4px solid rgba(254,191,0,1);}");
const QString kTabDisabledStyle = QStringLiteral("QPushButton{color:rgba(160,160,160,160);border-bottom:4px solid rgba(254,191,0,1);}");

// An unselected tab keeps a white line of the same 4px, so its text does not move when the
// selection changes.
QString tabStyle(bool selected, bool enabled)
{
    const char *text = enabled ? "rgba(51,51,51,1)" : "rgba(160,160,160,160)";
    const char *border = selected ? "rgba(254,191,0,1)" : "rgba(255,255,255,1)";
    const char *hover = enabled ? "rgba(0,0,0,1)" : "rgba(160,160,160,160)";
    return QStringLiteral("QPushButton{color:%1;border-bottom:4px solid %2;}QPushButton:enabled:hover{color:%3;}")
        .arg(QLatin1String(text), QLatin1String(border), QLatin1String(hover));
}

template <typename Widget>
void translate(Widget *widget, const char *key)
{
    // The text from the form is handed over as the fallback for the key.
    widget->setText(languageText(QString::fromLatin1(key), widget->text()));
}

QString functionText(int function)
{
    return languageText(QStringLiteral("RemoteRing.%1").arg(function));
}

} // namespace

DiaClickSequenceSettings::DiaClickSequenceSettings(QWidget *owner)
    : PentabletDialog(owner), ui(new Ui::DiaClickSequenceSettings)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ClickSeqSetDialWidget);
    InitLanguageUI();

    m_pColourGroup = new QButtonGroup(this);
    m_pColourGroup->setExclusive(true);
    QRadioButton *const colours[] = {ui->ClickSeqSetDialCLRB1, ui->ClickSeqSetDialCLRB2, ui->ClickSeqSetDialCLRB3,
                                     ui->ClickSeqSetDialCLRB4, ui->ClickSeqSetDialCLRB5, ui->ClickSeqSetDialCLRB6,
                                     ui->ClickSeqSetDialCLRB7, ui->ClickSeqSetDialCLRB8};
    // The button id is the colour number stored in the mode, so the order of this array must match
    // the stored values 0 to 7.
    for (int id = 0; id < 8; ++id)
        m_pColourGroup->addButton(colours[id], id);
    SetZoomComboText(languageText(QStringLiteral("RemoteRing.2"), QStringLiteral("Zoom")));
    connect(m_pColourGroup, &QButtonGroup::idToggled, this, &DiaClickSequenceSettings::on_WheelColorRadioBtnToggled);
    connect(ui->ClickSeqSetDialCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The box serves as a display with one item; its mouse events are taken over in eventFilter to
    // open a menu instead.
    ui->ZoomComboBox->installEventFilter(this);
    ui->ClickSeqSetDialModeLabel->hide();
    ui->ModeDragWidget->hide();
}

DiaClickSequenceSettings::~DiaClickSequenceSettings()
{
    // Sent while the form still exists, so that an open menu or nested dialog is closed before its
    // parent's widgets are deleted.
    emit DeleteWidget();
    delete ui;
}

void DiaClickSequenceSettings::InitLanguageUI()
{
    translate(ui->ClickSeqSetDialTitleLabel, "ClickSeqSetDial.Title");
    translate(ui->ClickSeqSetDialModeLabel, "ClickSeqSetDial.Label");
    translate(ui->ClickSeqSetDialColLabel, "ClickSeqSetDial.ColLabel");
    translate(ui->DialSensitivityLabel, "ClickSeqSetDial.Sensitivity");
    translate(ui->DialSensitivitySliderSlowlabel, "ClickSeqSetDial.Slow");
    translate(ui->DialSensitivitySliderFastlabel, "ClickSeqSetDial.Fast");
    translate(ui->ClickSeqSetDialCancelBtn, "Common.cancel");
    translate(ui->ClickSeqSetDialOKBtn, "Common.ok");
    translate(ui->DialLevelDimLabel, "PenTablet.Dim");
    translate(ui->DialLevelBrightLabel, "PenTablet.Bright");
    translate(ui->DialLevelMediumLabel, "PenTablet.Medium");
    translate(ui->DialLevelOffLabel, "PenTablet.Off");
    translate(ui->CustomTabButtonOption, "RemoteWidget.Options");
}

void DiaClickSequenceSettings::SetClickSeqSetDialWheelWidgetImage(unsigned char deviceType)
{
    // Device types other than 32 and 33 keep the picture they have.
    const char *picture = deviceType == 32 ? "RotaryTable" : deviceType == 33 ? "RotaryTable21" : nullptr;
    if (!picture)
        return;
    ui->ClickSeqSetDialWheelWidget->setStyleSheet(
        QStringLiteral("#ClickSeqSetDialWheelWidget{border: 0px;background: transparent;image:url(:/image/Res/%1.png)}")
            .arg(QLatin1String(picture)));
}

FixLengTextButton *DiaClickSequenceSettings::tab(int index) const
{
    switch (index) {
    case 0: return ui->ClickSeqSetDialMode1Btn;
    case 1: return ui->ClickSeqSetDialMode2Btn;
    case 2: return ui->ClickSeqSetDialMode3Btn;
    // Index 3 and whatever is out of range end here, so callers that take an index from outside
    // check it first.
    default: return ui->ClickSeqSetDialMode4Btn;
    }
}

void DiaClickSequenceSettings::InitUIForCurrenAPP(const tagRemoteAppConfigNode *profile, const tagRingNode *defaults,
                                                  int mode)
{
    // A new copy starts zeroed. With a null profile the copy keeps what it holds, and the tabs are
    // drawn from that.
    if (!m_pWorkCopy)
        m_pWorkCopy = std::make_unique<tagRemoteAppConfigNode>();
    // Copied as raw bytes, so the structure must stay trivially copyable. Later edits do not reach
    // the caller's profile.
    if (profile)
        std::memcpy(static_cast<void *>(m_pWorkCopy.get()), profile, sizeof *profile);
    int orders[4];
    for (int i = 0; i < 4; ++i) {
        const tagRingNode &ring = m_pWorkCopy->Rings[i];
        DisableTabNButton(i, ring.enable);
        SetTabName(i, dialmodes::nameOf(ring));
        orders[i] = ring.orderid;
    }
    // Just the pointer is kept: the caller's array of four rings must outlive its use by the menu
    // actions below.
    m_pDefaults = defaults;
    ui->ModeDragWidget->InitSequenceMode(orders);
    // mode counts from 1, so 3 opens tab index 2; a value outside 1 to 4 opens the first tab.
    OnSelectTabButton(mode >= 1 && mode <= 4 ? mode - 1 : 0);
}

void DiaClickSequenceSettings::SetZoomComboText(const QString &text)
{
    if (text.isEmpty())
        return;
    ui->ZoomComboBox->clear();
    ui->ZoomComboBox->addItem(text);
}

void DiaClickSequenceSettings::DisableTabNButton(int index, bool enabled)
{
    // The flag is the new state, true for on. This changes the button and m_bTabEnable but not the
    // mode, whose enable field the callers set themselves.
    if (index < 0 || index > 3)
        return;
    FixLengTextButton *button = tab(index);
    if (enabled) {
        button->setIconSize(QSize(0, 0));
        button->setIcon(QIcon());
        button->setStyleSheet(kTabEnabledStyle);
    } else {
        button->setIcon(QIcon(QStringLiteral(":/image/Res/icon.png")));
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet(kTabDisabledStyle);
    }
    m_bTabEnable[index] = enabled;
}

void DiaClickSequenceSettings::SetTabName(int index, const QString &name)
{
    if (index < 0 || index > 3)
        return;
    // A mode without a name shows a numbered default: index 2 looks up "ClickSeqSetDial.Mode3".
    tab(index)->setText(name.isEmpty() ? languageText(QStringLiteral("ClickSeqSetDial.Mode%1").arg(index + 1)) : name);
}

void DiaClickSequenceSettings::OnSelectTabButton(int index)
{
    if (index < 0 || index > 3 || !m_pWorkCopy)
        return;
    for (int i = 0; i < 4; ++i)
        tab(i)->setStyleSheet(tabStyle(i == index, m_bTabEnable[i]));
    // Set before the controls are loaded, because they read from and write to the mode of the
    // current tab.
    m_iCurTab = index;
    InitUIForCurTab();
}

void DiaClickSequenceSettings::InitUIForCurTab()
{
    // A stored colour outside 0 to 7, such as -1 or 9, is shown as colour 7.
    const int colour = mode().color < 0 || mode().color > 7 ? 7 : mode().color;
    // Checking another button writes its id back into the mode.
    m_pColourGroup->button(colour)->setChecked(true);
    {
        // A slider limits a value to its range and would report the result; blocking the signal
        // keeps loading from writing that back into the mode. The speed slider below is blocked
        // for the same reason.
        const QSignalBlocker block(ui->PenTabletHorizontalSlider);
        ui->PenTabletHorizontalSlider->setValue(mode().colorbright);
    }
    // Called directly because checking a button that is already checked emits no toggle, and two
    // tabs may share a colour but differ in brightness.
    SetCircleColor(int16_t(colour), mode().colorbright);
    if (mode().id >= 0)
        LoadSelectedActionForUI(functionText(mode().id), mode().id);
    const QSignalBlocker block(ui->DialSensitivitySlider);
    ui->DialSensitivitySlider->setValue(mode().speed);
}

void DiaClickSequenceSettings::SetCircleColor(short colour, short level)
{
    const QColor c = dialmodes::previewColour(colour, level);
    // An invalid colour leaves the ring as it was.
    if (c.isValid())
        ui->ClickSeqSetDialRingWidget->SetCircleColor(c);
}

void DiaClickSequenceSettings::LoadSelectedActionForUI(const QString &text, int function)
{
    if (function < 0)
        return;
    // The labels depend on the mode's data as well as on the function, so callers must store new
    // data before calling this. The upper and lower pairs are replaced independently.
    const dialmodes::DirectionLabels labels =
        dialmodes::directionLabels(function, text, dialmodes::dataOf(mode()));
    if (labels.upperSet) {
        ui->ZoomInlabel->setText(labels.upper);
        ui->ZoomInlabel2->setText(labels.upper2);
    }
    if (labels.lowerSet) {
        ui->ZoomOutlabel->setText(labels.lower);
        ui->ZoomOutlabel2->setText(labels.lower2);
    }
    SetZoomComboText(text);
}

bool DiaClickSequenceSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ZoomComboBox) {
        qCDebug(lcAgent) << "function box event" << event->type();
        switch (event->type()) {
        case QEvent::Enter:
            m_bZoomHover = true;
            // Returning true keeps the event from the box, so it does not open its own list.
            return true;
        case QEvent::Leave:
            m_bZoomHover = false;
            return true;
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click; it is handled alike so that
        // it opens the menu too.
        case QEvent::MouseButtonDblClick:
            if (m_bZoomHover)
                ZoomButtonOption();
            return true;
        default:
            break;
        }
    }
    return PentabletDialog::eventFilter(watched, event);
}

void DiaClickSequenceSettings::ZoomButtonOption()
{
    // The list lives on the stack, which works because exec() returns only after the menu has
    // closed.
    ZoomComboList list;
    connect(this, &DiaClickSequenceSettings::DeleteWidget, list.menu(), &QMenu::close);
    connect(&list, &ZoomComboList::MenuSelected, this, &DiaClickSequenceSettings::MenuSelectedAction,
            Qt::DirectConnection);
    // The list drops from the box it belongs to, as the box's own would.
    list.menu()->setMinimumWidth(ui->ZoomComboBox->width());
    list.menu()->exec(ui->ZoomComboBox->mapToGlobal(QPoint(0, ui->ZoomComboBox->height())));
}

void DiaClickSequenceSettings::MenuSelectedAction(QString text, int id)
{
    if (!m_pWorkCopy)
        return;
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 5:
        // These functions carry no data, so what a former keystroke left there is cleared before
        // the labels are built.
        std::memset(mode().data, 0, sizeof mode().data);
        mode().id = int16_t(id);
        LoadSelectedActionForUI(text, id);
        break;
    case 6: {
        // Back to the default of the current tab, or function 1 when no defaults were given. A
        // default of 4 is a keystroke and needs its data as well, copied before the labels read
        // it.
        int function = 1;
        if (m_pDefaults) {
            const tagRingNode &fallback = m_pDefaults[m_iCurTab];
            function = fallback.id;
            if (function == 4)
                std::memcpy(mode().data, fallback.data, sizeof mode().data);
        }
        mode().id = int16_t(function);
        LoadSelectedActionForUI(functionText(function), function);
        break;
    }
    case 4:
        // The id is not set here: a cancelled editor must leave the former function in place.
        EditKeystroke(text);
        break;
    default:
        break;
    }
}

void DiaClickSequenceSettings::EditKeystroke(const QString &text)
{
    auto dialog = std::make_unique<RemoteKeystoreDia>(this);
    connect(this, &DiaClickSequenceSettings::DeleteWidget, dialog.get(), &QWidget::close);
    dialog->LoadDataForDialog(dialmodes::dataOf(mode()));
    // The preview needs a colour from 0 to 7 and a level from 0 to 3; a value outside its range is
    // replaced by 0 for the editor without changing the mode.
    const int colour = mode().color >= 0 && mode().color <= 7 ? mode().color : 0;
    const int level = mode().colorbright >= 0 && mode().colorbright <= 3 ? mode().colorbright : 0;
    dialog->onWheelColorToggled(dialmodes::previewColour(colour, level));
    dialog->ShowDialogInCenter();
    // The copy is tested again because the nested event loop ran in between. Up to this point the
    // mode is unchanged.
    if (dialog->exec() != QDialog::Accepted || !m_pWorkCopy)
        return;
    QString name;
    // The name comes back through the argument and the second label's text as the result; an empty
    // name leaves both labels alone.
    const QString left = dialog->GetKLData(name);
    if (!name.isEmpty()) {
        ui->ZoomInlabel->setText(name);
        ui->ZoomInlabel2->setText(left);
    }
    const QString right = dialog->GetKRData(name);
    if (!name.isEmpty()) {
        ui->ZoomOutlabel->setText(name);
        ui->ZoomOutlabel2->setText(right);
    }
    const QString data = dialog->GetData();
    // Accepting a keystroke also switches the mode on, so the tab loses its disabled look.
    mode().enable = true;
    DisableTabNButton(m_iCurTab, true);
    SetZoomComboText(text);
    mode().id = 4;
    dialmodes::putData(mode(), data);
}

void DiaClickSequenceSettings::on_CustomTabButtonOption_clicked()
{
    DialClickSeqSettiOptionMenuList list(tab(m_iCurTab)->text());
    list.SetCurrerntTabState(m_bTabEnable[m_iCurTab]);
    connect(&list, &DialClickSeqSettiOptionMenuList::MenuSelected, this,
            &DiaClickSequenceSettings::OptionMenuSelectedAction, Qt::DirectConnection);
    connect(this, &DiaClickSequenceSettings::DeleteWidget, list.menu(), &QMenu::close);
    list.menu()->exec(mapToGlobal(QPoint(0, 0)) + QPoint(498, 110));
}

void DiaClickSequenceSettings::OptionMenuSelectedAction(QString, int id)
{
    if (!m_pWorkCopy)
        return;
    // 3 switches the current mode off and 5 switches it on, 10 restores the four modes from the
    // defaults, and 11 renames the current one.
    switch (id) {
    case 3:
        mode().enable = false;
        DisableTabNButton(m_iCurTab, false);
        break;
    case 5:
        mode().enable = true;
        DisableTabNButton(m_iCurTab, true);
        break;
    case 10:
        if (!m_pDefaults)
            break;
        // The orders come back from the strip at OK, as they were loaded.
        std::memcpy(static_cast<void *>(m_pWorkCopy->Rings), m_pDefaults, sizeof m_pWorkCopy->Rings);
        for (int i = 0; i < 4; ++i) {
            DisableTabNButton(i, m_pWorkCopy->Rings[i].enable);
            qCDebug(lcAgent) << "i" << dialmodes::nameOf(m_pWorkCopy->Rings[i]);
            SetTabName(i, dialmodes::nameOf(m_pWorkCopy->Rings[i]));
        }
        // Redraws the tab lines, since the loop has just given all four the yellow one, and loads
        // the restored values into the controls.
        OnSelectTabButton(m_iCurTab);
        break;
    case 11:
        Rename();
        break;
    default:
        break;
    }
}

void DiaClickSequenceSettings::Rename()
{
    auto dialog = std::make_unique<RenameControllerDialog>(this, true);
    connect(this, &DiaClickSequenceSettings::DeleteWidget, dialog.get(), &QWidget::close);
    // Starts from the text on the tab, which is the numbered default when the mode has no name of
    // its own.
    dialog->LoadName(tab(m_iCurTab)->text());
    dialog->ShowDialogInCenter();
    if (dialog->exec() != QDialog::Accepted || !m_pWorkCopy)
        return;
    const QString name = dialog->GetControllerName();
    SetTabName(m_iCurTab, name);
    dialmodes::putName(mode(), name);
}

void DiaClickSequenceSettings::on_WheelColorRadioBtnToggled(int id, bool checked)
{
    // An exclusive group reports the button that goes off as well as the one that goes on; just
    // the latter carries the new colour.
    if (!checked || !m_pWorkCopy)
        return;
    mode().color = int16_t(id);
    SetCircleColor(int16_t(id), mode().colorbright);
}

void DiaClickSequenceSettings::on_PenTabletHorizontalSlider_valueChanged(int value)
{
    if (!m_pWorkCopy)
        return;
    qCDebug(lcAgent) << "on_PenTabletHorizontalSlider_valueChanged" << m_iCurTab << value;
    mode().colorbright = int16_t(value);
    // The colour is passed on as stored, and the new level takes effect in the preview at once.
    SetCircleColor(mode().color, int16_t(value));
}

void DiaClickSequenceSettings::on_DialSensitivitySlider_valueChanged(int value)
{
    if (m_pWorkCopy)
        mode().speed = int16_t(value);
}

void DiaClickSequenceSettings::on_ClickSeqSetDialOKBtn_clicked()
{
    // The strip holds the order the user dragged, so its numbers replace those in the copy,
    // including those brought in by a restore of the defaults.
    if (m_pWorkCopy)
        for (int i = 1; i <= 4; ++i)
            m_pWorkCopy->Rings[i - 1].orderid = int16_t(ui->ModeDragWidget->GetModeSequence(i - 1));
    accept();
}

void DiaClickSequenceSettings::on_RemoteWidgetDelete()
{
    // Nested menus and dialogs are closed first, so their event loops can end before this dialog
    // closes.
    emit DeleteWidget();
    close();
}

} // namespace quill
