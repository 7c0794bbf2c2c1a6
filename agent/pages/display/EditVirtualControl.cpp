/*
 * Edits the work area, colour style and opacity of a virtual tablet and draws the choice on a
 * picture of the device. InitPentablet must come first: it copies the stored settings into members
 * and selects the preset. A preset then becomes m_workRect in tablet units, which
 * UpdateCurUITabletArea scales into picture pixels. The getters hand the result to the caller;
 * apart from a default custom area, which is saved at once, nothing here writes the choice back to
 * the tablet.
 */
#include "agent/pages/display/EditVirtualControl.h"

#include "agent/pages/display/VirtualArea.h"
#include "agent/store/TabletXMLData.h"
#include "agent/widgets/LanguageText.h"
#include "ui_EditVirtualControl.h"

#include <QButtonGroup>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <cstring>

namespace quill {

EditVirtualControl::EditVirtualControl(QWidget *owner)
    : PentabletDialog(owner), ui(new Ui::EditVirtualControl)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->PentabletDialogWidget);
    m_colourGroup = new QButtonGroup(this);
    // The order matters: a button's place in the array becomes its id, and the id is the style
    // number. The first button is therefore style 0.
    QRadioButton *buttons[virtualarea::kStyles] = {
        ui->EditVirtualControlCLRB1, ui->EditVirtualControlCLRB2, ui->EditVirtualControlCLRB3,
        ui->EditVirtualControlCLRB4, ui->EditVirtualControlCLRB5, ui->EditVirtualControlCLRB6,
        ui->EditVirtualControlCLRB7, ui->EditVirtualControlCLRB8, ui->EditVirtualControlCLRB9,
        ui->EditVirtualControlCLRB10, ui->EditVirtualControlCLRB11, ui->EditVirtualControlCLRB12,
    };
    for (int id = 0; id < virtualarea::kStyles; ++id)
        m_colourGroup->addButton(buttons[id], id);
    // This signal comes both for the button that loses the check and for the one that gains it;
    // the slot ignores the first.
    connect(m_colourGroup, &QButtonGroup::idToggled, this, &EditVirtualControl::on_PenTableColorRadioBtnToggled);
    // Accepts 0 to 100 without leading zeros, with or without a percent sign: 7, 70 and 100% pass,
    // 07 and 101 do not.
    ui->EditVirtualControllineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^([1-9]?\\d|100)%?$")), ui->EditVirtualControllineEdit));
    ui->EditVirtualControllineEdit->setPlaceholderText(QStringLiteral("70%"));
    connect(ui->btn_ok_black, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btn_cancel_gray, &QPushButton::clicked, this, &QDialog::reject);
    InitLanguageUI();
}

EditVirtualControl::~EditVirtualControl()
{
    delete ui;
}

void EditVirtualControl::InitLanguageUI()
{
    // Entries are added in preset order because the menu index is later used directly as the
    // preset number.
    for (int p = 0; p < virtualarea::kPresets; ++p)
        ui->EditVirtualControlCMB->addMenuItem(
            languageText(virtualarea::presetKey(p), virtualarea::presetEnglish(p)));
    const struct { QLabel *label; const char *key; } labels[] = {
        {ui->EditVirtualControlLabel, "Preference.DisplaySwitchBtn"},
        {ui->EditVirtualControlLabel2, "EditDeviceName.Label1"},
        {ui->EditVirtualControlLabel3, "Preference.Color"},
        {ui->EditVirtualControlLabel4, "Preference.Opacity"},
        {ui->EditVirtualControlLabel5, "Preference.PresetTablet"},
        {ui->EditVirtualControlLabel7, "Preference.Or"},
        {ui->EditVirtualControlLabel6, "Preference.CustomTablet"},
    };
    // The text already in the form is the fallback when the language has no entry for the key.
    for (const auto &l : labels)
        l.label->setText(languageText(QLatin1String(l.key), l.label->text()));
    const struct { QPushButton *button; const char *key; } buttons[] = {
        {ui->btn_ok_black, "Common.confirm"},
        {ui->btn_cancel_gray, "Common.cancel"},
        {ui->EditVirtualControlSetButton, "Preference.Set"},
    };
    for (const auto &b : buttons)
        b.button->setText(languageText(QLatin1String(b.key), b.button->text()));
}

void EditVirtualControl::InitPentablet(CTablet *tablet, bool custom)
{
    m_tablet = tablet;
    m_record = tablet ? tablet->GetTabletXMLData() : nullptr;
    if (!m_record)
        return;
    // The record is a plain pointer obtained from the tablet, so it has to be cleared by hand when
    // the device leaves. Clearing both pointers before reject keeps anything that runs during the
    // closing from using them.
    connect(tablet, &CTablet::Leaving, this, [this] {
        m_record = nullptr;
        m_tablet = nullptr;
        reject();
    });
    m_attributes = tablet->m_DeviceAttributes;
    // A name that fills the whole array has no terminating zero, so the length is limited to the
    // array's size.
    ui->EditVirtualControlPic->SetDisplayType(QString::fromUtf8(
        m_attributes.ConfigName, int(strnlen(m_attributes.ConfigName, sizeof m_attributes.ConfigName))));
    m_fullArea = QRect(0, 0, m_attributes.Width, m_attributes.Height);
    const tagTabletConfig &c = m_record->TabletConfig;
    m_preset = custom ? virtualarea::kCustomPreset : c.PannelId;
    m_style = c.PannelStyle;
    m_opacity = c.Opacity;
    {
        // Without the blocker, textChanged could replace the stored opacity with the value parsed
        // back from its own text.
        const QSignalBlocker blocker(ui->EditVirtualControllineEdit);
        ui->EditVirtualControllineEdit->setText(virtualarea::percentText(m_opacity));
    }
    // The remainder of a negative number is negative in C++, so 4 is added before the second one:
    // an orientation of -1 becomes index 3, and 5 becomes 1.
    const tagPictureRect &pr = c.PictureRect[(c.Orientation % 4 + 4) % 4];
    const QRect screen = ui->EditVirtualControlPic->ScreenInPicture();
    // The screen rectangle known to the picture wins; the stored one is the fallback when that is
    // empty.
    m_pictureArea = screen.isEmpty() ? QRect(pr.X, pr.Y, pr.W, pr.H) : screen;
    // An unknown preset ends the setup here, with the work area and the picture's marked area not
    // updated.
    if (m_preset < 0 || m_preset > virtualarea::kCustomPreset)
        return;
    const bool isCustom = m_preset == virtualarea::kCustomPreset;
    {
        // A toggled signal would compute the area while the controls are half set. With the
        // signals blocked it is computed once, by the call at the end, and the enabled states have
        // to be set by hand below.
        const QSignalBlocker b1(ui->EditVirtualControlRadioButton1);
        const QSignalBlocker b2(ui->EditVirtualControlRadioButton2);
        const QSignalBlocker b3(ui->EditVirtualControlCMB);
        if (!isCustom)
            ui->EditVirtualControlCMB->setCurrentIndex(m_preset);
        ui->EditVirtualControlRadioButton1->setChecked(!isCustom);
        ui->EditVirtualControlRadioButton2->setChecked(isCustom);
    }
    ui->EditVirtualControlCMB->setEnabled(!isCustom);
    ui->EditVirtualControlSetButton->setEnabled(isCustom);
    on_EditVirtualControlCMB_activated(m_preset);
}

QRect EditVirtualControl::GetWorkRect(short &preset) const
{
    preset = short(m_preset);
    return m_workRect;
}

void EditVirtualControl::GetStyleItem(short &style, float &opacity) const
{
    style = m_style;
    opacity = m_opacity;
}

void EditVirtualControl::on_EditVirtualControlCMB_activated(int preset)
{
    m_preset = preset;
    const float Aw = m_fullArea.width(), Ah = m_fullArea.height();
    float x = 0, y = 0, w = 0, h = 0;
    if (preset >= 0 && preset < virtualarea::kCustomPreset) {
        const QRectF a = virtualarea::presetArea(preset, Aw, Ah);
        x = float(a.x()); y = float(a.y()); w = float(a.width()); h = float(a.height());
    } else if (preset == virtualarea::kCustomPreset && m_tablet && m_record) {
        // A stored custom area is used if there is one; otherwise a centred default is made and
        // saved.
        if (m_tablet->LoadCustomVirtualWorkArea(x, y, w, h)) {
            const tagTabletConfig &c = m_record->TabletConfig;
            // In these orientations the stored values are measured along the swapped sides, so
            // each is rescaled to keep its share of the side. With a full area of 16000 x 9000, a
            // TW of 4500 is half of 9000 and becomes 8000, half of 16000. The check for positive
            // sizes also prevents a division by zero.
            if ((c.Orientation == 1 || c.Orientation == 3) && Aw > 0 && Ah > 0) {
                w = c.TW * Aw / Ah;
                h = c.TH * Ah / Aw;
                x = c.TX * Aw / Ah;
                y = c.TY * Ah / Aw;
            }
        } else {
            // Half of each side, centred: a width of 16000 gives w 8000 and x 4000.
            w = Aw * 0.5f;
            h = Ah * 0.5f;
            x = (Aw - w) * 0.5f;
            y = (Ah - h) * 0.5f;
            m_tablet->SaveCustomVirtualWorkArea(x, y, w, h);
        }
    }
    const int ix = int(x), iy = int(y), iw = int(w), ih = int(h);
    // The second point is inclusive, hence the - 1, which keeps the width at iw. Fractions are cut
    // off. If no branch above applied, the zeros give an empty rectangle.
    m_workRect = QRect(QPoint(ix, iy), QPoint(ix + iw - 1, iy + ih - 1));
    UpdateCurUITabletArea();
}

void EditVirtualControl::UpdateCurUITabletArea()
{
    const QRect &C = m_pictureArea, &A = m_fullArea, &B = m_workRect;
    if (A.width() > 0 && A.height() > 0) {
        // Multiplying before dividing keeps the integer result exact to the pixel. With a picture
        // area 320 wide starting at 50 and a full width of 16000, a work area at 4000 that is 8000
        // wide lands at 130 and is 160 wide.
        const int left = C.left() + B.left() * C.width() / A.width();
        const int top = C.top() + B.top() * C.height() / A.height();
        const int width = B.width() * C.width() / A.width();
        const int height = B.height() * C.height() / A.height();
        m_pictureWorkRect = QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
        ui->EditVirtualControlPic->SetYellowAreaItem(m_pictureWorkRect);
    }
    // Checking a button that was not checked colours the picture through the toggle slot. An
    // already checked one sends no signal, and a style without a button changes nothing.
    if (QAbstractButton *b = m_colourGroup->button(m_style))
        b->setChecked(true);
    ui->EditVirtualControlPic->repaint();
}

float EditVirtualControl::recolour(QAbstractButton *button)
{
    // The part before the percent sign is read, so 70% gives 0.7. Text that is not a number,
    // including an empty field, counts as 0.
    const QString typed = ui->EditVirtualControllineEdit->text().section(QLatin1Char('%'), 0, 0);
    bool ok = false;
    double percent = typed.toDouble(&ok);
    if (!ok)
        percent = 0;
    const float fraction = float(percent * 0.01);
    ui->EditVirtualControlPic->SetYellowStyle(virtualarea::dialogColourText(button->text(), fraction));
    return fraction;
}

void EditVirtualControl::on_PenTableColorRadioBtnToggled(int id, bool checked)
{
    if (!checked)
        return;
    m_style = short(id);
    // The returned fraction is dropped on purpose of the split: a colour change redraws with the
    // typed opacity but leaves m_opacity alone.
    if (QAbstractButton *b = m_colourGroup->button(id))
        recolour(b);
}

void EditVirtualControl::on_EditVirtualControllineEdit_textChanged(const QString &text)
{
    QAbstractButton *b = m_colourGroup->checkedButton();
    // Clearing the field while typing keeps the last opacity instead of dropping it to 0.
    if (text.isEmpty() || !b)
        return;
    m_opacity = recolour(b);
}

void EditVirtualControl::on_EditVirtualControlRadioButton1_toggled(bool checked)
{
    ui->EditVirtualControlCMB->setEnabled(checked);
    ui->EditVirtualControlSetButton->setEnabled(!checked);
    // One slot serves both radio buttons' states: checked restores the preset still selected in
    // the menu, unchecked switches to the custom area.
    on_EditVirtualControlCMB_activated(checked ? ui->EditVirtualControlCMB->currentIndex()
                                               : virtualarea::kCustomPreset);
}

void EditVirtualControl::on_EditVirtualControlSetButton_clicked()
{
    // The signal goes out before the dialog closes, and the dialog ends as rejected, so the caller
    // sees no confirmed choice from this path.
    emit EditInCustomMode(1);
    reject();
}

} // namespace quill
