/*
 * Lets the user tune colour channels or a colour temperature, gamma, brightness, contrast and a
 * note, with a preview signal sent while the values change. The owner fills the widgets through
 * LoadRGBAndBCG and LoadNotes, listens to SetCustomRgb during editing and collects the outcome
 * through the two Read methods. The widgets hold the values; the class itself keeps just the mode
 * and two flags. Handlers of picture values emit a code with its value, then call onCustomChange,
 * which enables the confirm button and dates an empty note.
 */
#include "agent/pages/display/ModePreference.h"

#include "agent/pages/display/PenDisplayLogic.h"
#include "agent/widgets/LanguageText.h"
#include "ui_ModePreference.h"

#include <QDate>
#include <QSignalBlocker>

namespace quill {

ModePreference::ModePreference(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::ModePreference)
    , m_gammaValidator(QRegExp(QStringLiteral("^[1-3]{1}(?:.[0-9]{0,1}$|$)")))
{
    // setupUi also binds the slots named after a widget and its signal, such as
    // on_PSlider3_valueChanged, so they have no connect call below. Renaming such a widget or slot
    // breaks the link without a compile error.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ModePreferenceWidget);
    ui->ModePreferenceMax->hide();
    ui->ColorgroupBox->hide();
    ui->RGBgroupBox->hide();
    ui->btn_ok_black->setEnabled(false);
    for (TeskSettingQSlider *s : {ui->TeskREDSlider, ui->TeskGreenSlider, ui->TeskBlueSlider}) {
        s->setSliderMaxValue(255);
        s->setHalfValueVisable(false);
    }
    // The boxes are filled before the connections below exist, so adding entries cannot reach the
    // handlers and be taken for a user's choice.
    InitLanguage();
    connect(ui->EditRGBCMB, &MenuCombox::MenuComboxActiveItem, this, &ModePreference::on_IndexChanged);
    connect(ui->EditVirtualControlCMB, &MenuCombox::MenuComboxActiveItem, this,
            &ModePreference::on_ColorTemperatureIndexChanged);
    connect(ui->TeskREDSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &ModePreference::on_TeskRedQSliderValueChanged);
    connect(ui->TeskGreenSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &ModePreference::on_TeskGreenQSliderValueChanged);
    connect(ui->TeskBlueSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &ModePreference::on_TeskBlueQSliderValueChanged);
    connect(ui->TeskBrightSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &ModePreference::on_TeskBrightQSliderValueChanged);
    connect(ui->TeskContrastSlider, &TeskSettingQSlider::QSliderValueChanged, this,
            &ModePreference::on_TeskContrastQSliderValueChanged);
}

ModePreference::~ModePreference()
{
    // Frees the struct of widget pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void ModePreference::InitLanguage()
{
    const QString temperature = languageText(QStringLiteral("TeskUMP.Temperature"), QStringLiteral("Color Temperature"));
    ui->EditRGBCMB->addMenuItem(QStringLiteral("RGB"));
    ui->EditRGBCMB->addMenuItem(temperature);
    ui->EditRGBCMB->setTitleText(languageText(QStringLiteral("TeskUMP.Select"), QStringLiteral("Select...")));
    // The order matters: an entry's index plus one is the temperature number that is emitted and
    // read back, 1 for 5000K up to 6 for 10000K. Moving an entry would change the meaning of
    // numbers already stored.
    for (const char *t : {"5000K", "5700K", "6500K", "7500K", "9300K", "10000K"})
        ui->EditVirtualControlCMB->addMenuItem(QLatin1String(t));
    {
        const QSignalBlocker blocker(ui->EditVirtualControlCMB);
        ui->EditVirtualControlCMB->setCurIndex(2);
    }
    ui->PLabel10->setText(temperature);
    ui->TeskREDSlider->setSliderTitleText(languageText(QStringLiteral("Preference.Red"), QStringLiteral("Red")));
    ui->TeskGreenSlider->setSliderTitleText(languageText(QStringLiteral("Preference.Green"), QStringLiteral("Green")));
    ui->TeskBlueSlider->setSliderTitleText(languageText(QStringLiteral("Preference.Blue"), QStringLiteral("Blue")));
    ui->TeskBrightSlider->setSliderTitleText(
        languageText(QStringLiteral("Preference.Brightness"), QStringLiteral("Brightness")));
    ui->TeskContrastSlider->setSliderTitleText(
        languageText(QStringLiteral("Preference.Contrast"), QStringLiteral("Contrast")));
    ui->PLabel3->setText(languageText(QStringLiteral("TeskUMP.Color"), QStringLiteral("Color")));
    ui->PLabel4->setText(languageText(QStringLiteral("TeskUMP.Gamma"), QStringLiteral("Gamma")));
    ui->PLabelTitle->setText(
        languageText(QStringLiteral("ModePreference.Title"), QStringLiteral("Set User Mode Preferences")));
    ui->PLabel21->setText(languageText(QStringLiteral("ModePreference.Note"), QStringLiteral("My Notes:")));
    ui->btn_cancel_gray->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
    ui->btn_ok_black->setText(languageText(QStringLiteral("Common.confirm"), QStringLiteral("CONFIRM")));
    ui->TipsButton->SetTipsText(
        languageText(QStringLiteral("ModePreference.Tips"),
                     QStringLiteral("If your colorimeter struggles to automatically input a calibration to your pen "
                                    "display, you can manually input one here. For easy input alongside colorimeter "
                                    "software windows, this dialog can be minimized using the icon in the top right "
                                    "corner.")),
        false);
    ui->TipsButton->SetTipsWidgetSize(220, 207);
    // Measured in the title's own font, which the style sheet sets.
    ui->PLabelTitle->ensurePolished();
    // The tips button follows the visible end of the title. The label's width caps the text's, so
    // a long translation cannot push the button further: a label at 20, 300 wide, with a text of
    // 180 ends at 200 and puts the button at 210.
    const int titleEnd = ui->PLabelTitle->x()
        + qMin(ui->PLabelTitle->fontMetrics().horizontalAdvance(ui->PLabelTitle->text()), ui->PLabelTitle->width());
    ui->TipsButton->move(titleEnd + 10, ui->TipsButton->y());
}

// Leaves the mode alone: m_nMode is still 0 and both group boxes stay hidden until the user picks
// an entry in the mode box.
void ModePreference::LoadRGBAndBCG(short r, short g, short b, short brightness, short contrast, float gamma)
{
    ui->TeskREDSlider->setSliderValue(r, false);
    ui->TeskGreenSlider->setSliderValue(g, false);
    ui->TeskBlueSlider->setSliderValue(b, false);
    ui->TeskBrightSlider->setSliderValue(brightness, false);
    ui->TeskContrastSlider->setSliderValue(contrast, false);
    {
        // Unblocked, a loaded gamma would run on_PSlider3_valueChanged, which sends a preview and
        // enables the confirm button with nothing edited.
        const QSignalBlocker blocker(ui->PSlider3);
        ui->PSlider3->setValue(pendisplay::gammaTenths(gamma));
    }
    ui->PValue4->setText(QString::number(double(gamma), 'g', 6));
}

// The temperature counts from 1 and the box from 0, so 3 selects index 2, 6500K.
void ModePreference::LoadNotes(QString notes, short temperature)
{
    {
        const QSignalBlocker blocker(ui->EditVirtualControlCMB);
        ui->EditVirtualControlCMB->setCurIndex(temperature - 1);
    }
    // Keeps the loaded note from counting as an edit, which would enable the confirm button.
    const QSignalBlocker blocker(ui->PLabelTextEdit);
    ui->PLabelTextEdit->setPlainText(notes);
}

// Returns 1 for RGB and 0 for colour temperature. The 0 is also the starting value, so
// bSetColorValue is needed to tell a picked temperature mode from no pick at all. Gamma comes from
// the slider in tenths, 22 giving 2.2, and not from the text box.
short ModePreference::ReadRGBAndBCG(short &r, short &g, short &b, short &brightness, short &contrast, float &gamma)
{
    r = short(ui->TeskREDSlider->CurrentSliderValue());
    g = short(ui->TeskGreenSlider->CurrentSliderValue());
    b = short(ui->TeskBlueSlider->CurrentSliderValue());
    brightness = short(ui->TeskBrightSlider->CurrentSliderValue());
    contrast = short(ui->TeskContrastSlider->CurrentSliderValue());
    gamma = float(ui->PSlider3->value()) * 0.1f;
    return m_nMode;
}

void ModePreference::ReadNotes(QString &notes, short &temperature)
{
    notes = ui->PLabelTextEdit->toPlainText();
    temperature = short(ui->EditVirtualControlCMB->currentIndex() + 1);
}

void ModePreference::on_IndexChanged(int index)
{
    m_bModeChosen = true;
    if (index == 0) {
        ui->ColorgroupBox->hide();
        m_nMode = 1;
        ui->RGBgroupBox->show();
        // Announces the RGB mode before its three channel values; 130 carries no value of its own.
        emit SetCustomRgb(130, 0);
        emit SetCustomRgb(131, ui->TeskREDSlider->CurrentSliderValue());
        onCustomChange();
        emit SetCustomRgb(132, ui->TeskGreenSlider->CurrentSliderValue());
        onCustomChange();
        emit SetCustomRgb(133, ui->TeskBlueSlider->CurrentSliderValue());
        onCustomChange();
    } else if (index == 1) {
        ui->ColorgroupBox->show();
        ui->RGBgroupBox->hide();
        m_nMode = 0;
        const int position = ui->EditVirtualControlCMB->currentIndex() + 1;
        emit SetCustomRgb(121, position);
        emit SetCustomRgb(121, position);
    }
    onCustomChange();
}

void ModePreference::on_ColorTemperatureIndexChanged(int index)
{
    emit SetCustomRgb(121, index + 1);
    onCustomChange();
}

void ModePreference::on_TeskRedQSliderValueChanged(int v)
{
    emit SetCustomRgb(131, v);
    onCustomChange();
}

void ModePreference::on_TeskGreenQSliderValueChanged(int v)
{
    emit SetCustomRgb(132, v);
    onCustomChange();
}

void ModePreference::on_TeskBlueQSliderValueChanged(int v)
{
    emit SetCustomRgb(133, v);
    onCustomChange();
}

void ModePreference::on_TeskBrightQSliderValueChanged(int v)
{
    emit SetCustomRgb(300, v);
    onCustomChange();
}

void ModePreference::on_TeskContrastQSliderValueChanged(int v)
{
    emit SetCustomRgb(400, v);
    onCustomChange();
}

void ModePreference::on_PSlider3_valueChanged(int v)
{
    ui->PValue4->setText(QString::number(double(v) * 0.1, 'g', 6));
    emit SetCustomRgb(200, v);
    onCustomChange();
}

// Text becomes tenths, "2.2" giving 22. Anything up to 10 is left as typed and not sent, which
// covers "1", an empty box and text that is no number; the slider then keeps its previous value,
// and that is what ReadRGBAndBCG returns.
void ModePreference::on_PValue4_textEdited(const QString &text)
{
    ui->PValue4->setValidator(&m_gammaValidator);
    int g = int(text.toFloat() * 10.0f);
    if (g <= 10)
        return;
    // The top of the range is 3.0: "3.5" gives 35, is shown as 3 and sent as 30. setText does not
    // emit textEdited, so this does not call the slot again.
    if (g >= 30) {
        ui->PValue4->setText(QStringLiteral("3"));
        g = 30;
    }
    {
        // A slider signal here would rewrite the text during typing and send code 200 twice.
        const QSignalBlocker blocker(ui->PSlider3);
        ui->PSlider3->setValue(g);
    }
    emit SetCustomRgb(200, g);
    onCustomChange();
}

void ModePreference::on_PLabelTextEdit_textChanged()
{
    ui->btn_ok_black->setEnabled(true);
}

// Stamps the date at most once per dialog, so a note the user clears after the stamp stays empty.
// An existing note leaves the flag unset: if it is cleared later, the next value change stamps it.
void ModePreference::onCustomChange()
{
    ui->btn_ok_black->setEnabled(true);
    if (!ui->PLabelTextEdit->toPlainText().isEmpty() || m_bNotesStamped)
        return;
    // Set before setPlainText, whose textChanged signal runs a slot of this class while the call
    // is still in progress.
    m_bNotesStamped = true;
    ui->PLabelTextEdit->setPlainText(pendisplay::colorDateNote(
        languageText(QStringLiteral("ColorNotes")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}

// Compact form: only the colour part remains, moved to the top left corner, with the button that
// restores the full size. The values are untouched.
void ModePreference::on_ModePreferenceMin_clicked()
{
    setFixedSize(534, 355);
    ui->ModePreferenceWidget->setGeometry(0, 0, 534, 355);
    ui->ModePreferenceColorWidget->move(0, 0);
    ui->ModePreferenceMax->show();
    ui->MaxWidget->hide();
    update();
}

// Must undo each step of on_ModePreferenceMin_clicked, including the colour part's offset of 54
// from the top.
void ModePreference::on_ModePreferenceMax_clicked()
{
    setFixedSize(750, 483);
    ui->ModePreferenceWidget->setGeometry(0, 0, 750, 483);
    ui->MaxWidget->show();
    ui->ModePreferenceColorWidget->move(0, 54);
    ui->ModePreferenceMax->hide();
    update();
}

void ModePreference::on_btn_cancel_gray_clicked()
{
    reject();
}

void ModePreference::on_btn_ok_black_clicked()
{
    accept();
}

} // namespace quill
