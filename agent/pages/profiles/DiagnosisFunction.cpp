/*
 * Fills the diagnostic window from two sources: the attached device chosen by product name, and
 * the reports that arrive while it is open. Choosing a name looks up the device's details and
 * remembers its slot, and the low-lag switch and its reply are both tied to that slot. Each report
 * goes through applyRecord, which keeps running sums in m_live, and the resulting texts are
 * written to the labels. Boxes set from code have their signals blocked, so that showing a state
 * is not taken for a user's change.
 */
#include "agent/pages/profiles/DiagnosisFunction.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TipsToolButton.h"
#include "ui_DiagnosisFunction.h"

#include <QListView>

namespace quill {

namespace {

const char kLowLagTips[] =
    "<font>Optimizing Pen Display Performance<br><br>"
    "A display panel can have a warm spot. The pen display keeps it away from your hand by mounting the panel "
    "rotated, so the display's scaler rotates the picture, which adds some pen lag.<br><br>"
    "The \"Low Lag Mode\" setting turns the display's internal rotation off and lets the computer's graphics rotate "
    "the picture instead; on slower computers the benefit is smaller.<br><br>"
    "When the pen display is moved to a computer without this setting, the picture can appear upside down.<br><br>"
    "Solutions:<br>"
    "1. Install the pen display driver on the new computer.<br>"
    "2. Reselect the Low Lag Mode setting.<br>"
    "3. Alternatively, adjust the display orientation in the operating system Display Settings or our Settings "
    "Panel under Device Settings.</font>";

// The pauses before the low-lag command: the display needs them between two
// commands, longer while an earlier one is still unanswered.
constexpr unsigned long kLowLagPauseUs = 2000;
// Added to the first pause, not used in its place: with a command still unanswered the wait is
// 2000 + 3500 = 5500 microseconds.
constexpr unsigned long kLowLagPendingPauseUs = 3500;

} // namespace

DiagnosisFunction::DiagnosisFunction(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::DiagnosisFunction)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->widget_Diagnosis);
    ui->DiagnosisDevicecomboBox->setView(new QListView(ui->DiagnosisDevicecomboBox));
    connect(ui->Diagnosis_closebtn, &QPushButton::clicked, this, &QDialog::accept);
    ui->Diagnosis_closebtn->setIcon(QIcon(QStringLiteral(":/image/Res/close.png")));
    // Comes before any device is shown, because it loads the words that the device details and the
    // live values are built with, and hides the rows that later calls show when they apply.
    InitLanguageUI();
    m_nSelectedSlot = 0;
    m_live = diagnosis::LiveState();
    UpdateBoardSelection();
}

DiagnosisFunction::~DiagnosisFunction()
{
    delete ui;
}

// Besides setting captions, this caches the translated words for later texts, so a language change
// reaches the live values with the next report and the pairing lines with the next device choice.
// It also hides the low-lag and driver-install rows again;
// on_DiagnosisDevicecomboBox_currentIndexChanged and UpDriverVersion decide afterwards whether
// they show.
void DiagnosisFunction::InitLanguageUI()
{
    setTranslatedText(ui->labelDiagnosisFunctionTitle, "DiagnosisFunction.Title");
    setTranslatedText(ui->labeldiagnosis_DTestName, "DiagnosisFunction.Group1.Name");
    setTranslatedText(ui->labeldiagnosis_ProductName, "DiagnosisFunction.product");
    setTranslatedText(ui->labeldiagnosis_DeviceName, "DiagnosisFunction.device");
    setTranslatedText(ui->labeldiagnosis_KeyBoard, "DiagnosisFunction.KeyBoard");
    setTranslatedText(ui->labeldiagnosis_ICVersion, "DiagnosisFunction.icversion");
    setTranslatedText(ui->labeldiagnosis_ConnectedDUT, "DiagnosisFunction.PairedDevices");
    setTranslatedText(ui->labeldiagnosis_currentX, "DiagnosisFunction.currentx");
    setTranslatedText(ui->labeldiagnosis_currentY, "DiagnosisFunction.currenty");
    setTranslatedText(ui->labeldiagnosis_currentZ, "DiagnosisFunction.currentz");
    setTranslatedText(ui->labeldiagnosis_currentXTilt, "DiagnosisFunction.XTilt");
    setTranslatedText(ui->labeldiagnosis_currentYTilt, "DiagnosisFunction.YTilt");
    setTranslatedText(ui->labeldiagnosis_curPen, "DiagnosisFunction.Pen");
    setTranslatedText(ui->labeldiagnosis_curPenBTN, "DiagnosisFunction.PenButton");
    setTranslatedText(ui->labeldiagnosis_EraserDir, "DiagnosisFunction.EraserDirection");
    setTranslatedText(ui->labeldiagnosis_curBTNCode, "DiagnosisFunction.ButtonCode");
    setTranslatedText(ui->labeldiagnosis_Wheel, "DiagnosisFunction.Wheel");
    setTranslatedText(ui->labeldiagnosis_systemVersion, "DiagnosisFunction.systemversion");
    setTranslatedText(ui->labeldiagnosis_DriverVerion, "DiagnosisFunction.deviceversion");
    setTranslatedText(ui->labeldiagnosis_XmlVerion, "DiagnosisFunction.xmlversion");
    setTranslatedText(ui->labeldiagnosis_WintableTest, "DiagnosisFunction.wintabletest");
    setTranslatedText(ui->labellabel_Driverinstall, "DiagnosisFunction.driverinstalltest");
    setTranslatedText(ui->DisplayModeNoLabel, "DiagnosisFunction.DisplayModeNoLabel");
    setTranslatedText(ui->DisplayPoweron, "DiagnosisFunction.DisplayPoweron");
    setTranslatedText(ui->DisplayContext, "DiagnosisFunction.DisplayContext");
    setTranslatedText(ui->AutomaticUpdateCheckBox, "DiagnosisFunction.AutomaticUpdateCheckBox");
    setTranslatedText(ui->LogLagMode, "DiagnosisFunction.LogLagMode");
    setTranslatedText(ui->Diagnosis_closebtn, "Common.Close");
    m_strPen = languageText(QStringLiteral("DiagnosisFunction.Pen"), QStringLiteral("Pen"));
    m_strInvert = languageText(QStringLiteral("DiagnosisFunction.Invert"), QStringLiteral("Invert"));
    m_strPenTablet = languageText(QStringLiteral("Common.PenTablet"), QStringLiteral("Pen Tablet"));
    m_strKeyvane = languageText(QStringLiteral("Common.Keyvane"), QStringLiteral("Keyvane"));

    ui->DisplayPoweron->hide();
    ui->diagnosis_DisplayPoweron->hide();
    ui->LogLagModeWidget->hide();
    ui->labeldiagnosis_WintableTest->hide();
    ui->diagnosis_WintableTest->hide();
    ui->labellabel_Driverinstall->hide();
    ui->label_Driverinstall->hide();

    // The help button follows the check box's text.
    ui->LogLagMode->adjustSize();
    const QRect box = ui->LogLagMode->geometry();
    // x + width - 1 is the last pixel column of the check box, and the button starts 5 further on:
    // a box at x 10 and 100 wide puts it at 114. The adjustSize above must come first, or the
    // width would be that of the previous text.
    ui->PreferTipsButton1->move(box.x() + box.width() - 1 + 5, ui->PreferTipsButton1->y());
    ui->PreferTipsButton1->SetTipsText(
        languageText(QStringLiteral("DiagnosisFunction.LogLagModeTips"), QString::fromUtf8(kLowLagTips)), false);
    ui->PreferTipsButton1->SetTipsWidgetSize(400, 649);
    ui->PreferTipsButton1->SetTipsWidgetPos(20, -640);
}

void DiagnosisFunction::UpdateBoardSelection()
{
    // Both labels are hidden first, so an index without a name, outside 0..10, leaves the whole
    // row away instead of showing an old name.
    ui->labeldiagnosis_KeyBoard->hide();
    ui->diagnosis_KeyBoard_2->hide();
    const QString name = diagnosis::keyboardName(CGlobalData::g_key_select);
    if (name.isEmpty())
        return;
    ui->diagnosis_KeyBoard_2->setText(name);
    ui->labeldiagnosis_KeyBoard->show();
    ui->diagnosis_KeyBoard_2->show();
}

void DiagnosisFunction::ReflashDeviceItem()
{
    QComboBox *list = ui->DiagnosisDevicecomboBox;
    // Must be read before clear(), which empties the current text. Clearing and refilling also
    // move the current index, so the selection slot runs along the way: with A and B listed and B
    // remembered, it runs for no device, then for A, then for B. If the remembered name is gone,
    // the first entry stays chosen.
    const QString remembered = list->currentText();
    list->clear();
    const QStringList names = diagnosis::productNames();
    list->addItems(names);
    const int again = names.indexOf(remembered);
    if (again >= 0)
        list->setCurrentIndex(again);
}

void DiagnosisFunction::on_DiagnosisDevicecomboBox_currentIndexChanged(const QString &name)
{
    ui->Diagnosis_groupbox2_2->hide();
    ui->diagnosisDisplayModeNoLabel->clear();
    ui->diagnosis_DisplayPoweron->clear();
    const diagnosis::Details d = diagnosis::deviceDetails(name, m_strPenTablet, m_strKeyvane);
    auto pairedRows = [this](bool shown, const QString &first, const QString &second) {
        // Without a dongle the lines are emptied, not hidden.
        ui->labeldiagnosis_ConnectedDUT->setVisible(shown);
        if (shown) {
            ui->diagnosis_ConnectDut1->show();
            ui->diagnosis_ConnectDut2->show();
        }
        ui->diagnosis_ConnectDut1->setText(first);
        ui->diagnosis_ConnectDut2->setText(second);
    };
    if (!d.found) {
        // A device that left names no slot: a later one there is not it.
        m_nSelectedSlot = -1;
        ui->diagnosis_Pid->clear();
        ui->diagnosis_ICVersion->clear();
        ui->labeldiagnosis_DeviceName->setEnabled(false);
        ui->labeldiagnosis_ICVersion->setEnabled(false);
        pairedRows(false, QString(), QString());
        return;
    }
    // The low-lag slots use this number later, not the name, to find the device and to match its
    // reply.
    m_nSelectedSlot = d.slot;
    ui->diagnosis_Pid->setText(d.pid);
    ui->diagnosis_ICVersion->setText(d.firmware);
    ui->labeldiagnosis_DeviceName->setEnabled(true);
    ui->labeldiagnosis_ICVersion->setEnabled(true);
    pairedRows(d.pairedRows, d.line1, d.line2);
    if (d.penDisplay) {
        ui->Diagnosis_groupbox2_2->show();
        ui->diagnosisDisplayModeNoLabel->setText(d.model);
        ui->diagnosis_DisplayPoweron->setText(d.powerOn);
        if (!d.connection.isEmpty())
            ui->diagnosis_DisplayContext->setText(d.connection);
    }
    if (d.lowLagRow) {
        ui->LogLagModeWidget->show();
        // Without the blocker, showing the device's state would run on_LogLagMode_stateChanged and
        // send the display a command nobody asked for.
        const QSignalBlocker quiet(ui->LogLagMode);
        ui->LogLagMode->setChecked(d.lowLagChecked);
        // Choosing a device also ends the wait for a reply: the box may still be disabled from a
        // switch made on the device shown before.
        ui->LogLagMode->setEnabled(true);
    } else {
        ui->LogLagModeWidget->hide();
    }
}

void DiagnosisFunction::UpSystemVersion(QString text)
{
    // A long distribution name is cut to the line; the whole text stays at hand.
    QLabel *label = ui->diagnosis_systemVersion;
    // The cut is made for the label's width at this moment; a later change of width does not cut
    // the text anew.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

void DiagnosisFunction::UpDriverVersion(QString driverText, QString configText)
{
    ui->diagnosis_DriverVerion->setText(driverText);
    ui->diagnosis_XmlVerion->setText(configText);
    // Called with the driver text alone; the settings version has no say in whether the install
    // row shows.
    const bool shown = diagnosis::driverInstallRowShown(driverText);
    ui->labellabel_Driverinstall->setVisible(shown);
    ui->label_Driverinstall->setVisible(shown);
}

void DiagnosisFunction::UpdateCheckUpdateDriver(bool hide)
{
    // Keeps a stored choice that is only being displayed from going out again as CheckUpdateDriver
    // through the toggled slot.
    const QSignalBlocker quiet(ui->AutomaticUpdateCheckBox);
    ui->AutomaticUpdateCheckBox->setChecked(hide);
}

void DiagnosisFunction::on_AutomaticUpdateCheckBox_toggled(bool checked)
{
    emit CheckUpdateDriver(checked);
}

// Sends the user's choice to the selected display. The box is disabled at once and, after a
// command has gone out, stays so until SetLogLagModeBoxState reports for this slot or a device is
// chosen again; that keeps a second switch from overtaking the first. With no device in the slot
// nothing is sent and the box is enabled again.
void DiagnosisFunction::on_LogLagMode_stateChanged(int state)
{
    ui->LogLagMode->setEnabled(false);
    // repaint() draws at once, whereas update() would wait for the event loop, which the sleeps
    // below hold up; the box is thus seen disabled during the pause.
    repaint();
    ui->LogLagMode->blockSignals(true);
    // The bounds check covers the -1 that a missing device leaves in m_nSelectedSlot; a slot in
    // range can still be empty, which gives null as well.
    CTablet *device = m_nSelectedSlot >= 0 && m_nSelectedSlot < kUsedTabletSlots
                          ? CGlobalData::TabletArray[m_nSelectedSlot]
                          : nullptr;
    devicelink::sleeper().sleepUs(kLowLagPauseUs);
    if (device && device->m_bDisplayResetFlag)
        devicelink::sleeper().sleepUs(kLowLagPendingPauseUs);
    ui->LogLagMode->blockSignals(false);
    if (!device) {
        ui->LogLagMode->setEnabled(true);
        return;
    }
    // The fifth argument carries the choice: 1 for checked, 2 for unchecked. Off is a value of its
    // own, not 0.
    device->SetColorCommand(1, 5, 9, 0, state == Qt::Checked ? 1 : 2, 0);
    // Marks a command as pending, so another switch made while the flag is set takes the longer
    // pause.
    device->m_bDisplayResetFlag = 1;
}

void DiagnosisFunction::SetLogLagModeBoxState(bool checked, int slot)
{
    // A reply from another device must not alter the box: with slot 2 selected, a report for slot
    // 1 is dropped. The range check also drops a negative slot, which would otherwise equal the -1
    // of no selection.
    if (slot < 0 || slot >= kUsedTabletSlots || slot != m_nSelectedSlot)
        return;
    const QSignalBlocker quiet(ui->LogLagMode);
    ui->LogLagMode->setChecked(checked);
    ui->LogLagMode->setEnabled(true);
}

bool DiagnosisFunction::ShowsReportsOf(const CTablet &device) const
{
    const QString chosen = ui->DiagnosisDevicecomboBox->currentText();
    // The comparison is by name, not by slot, so two attached devices of the same product both
    // pass, just as they share one entry in the list. With nothing chosen the answer is false,
    // even for a device whose name is empty.
    return !chosen.isEmpty() && diagnosis::productName(device) == chosen;
}

// Shows one report. Pen and dial labels are rewritten every time, so a report without that part
// blanks the values and greys their captions. The key sum is written only when the report changes
// it, and therefore stays readable between key events.
void DiagnosisFunction::UpdataXYZ(tagMultiDriverData record)
{
    const diagnosis::LiveView v = diagnosis::applyRecord(m_live, record, m_strPen, m_strInvert);
    // The three arrays run in parallel: entry i of the values, captions and texts belongs to one
    // row. A new row goes into all three at the same place, and the loop's 8 grows with them.
    QLabel *const penValues[] = {ui->diagnosis_curPen,     ui->diagnosis_currentX,     ui->diagnosis_currentY,
                                 ui->diagnosis_currentZ,   ui->diagnosis_currentXTilt, ui->diagnosis_currentYTilt,
                                 ui->diagnosis_curPenBTN,  ui->diagnosis_curEraserMode};
    QLabel *const penCaptions[] = {ui->labeldiagnosis_curPen,      ui->labeldiagnosis_currentX,
                                   ui->labeldiagnosis_currentY,    ui->labeldiagnosis_currentZ,
                                   ui->labeldiagnosis_currentXTilt, ui->labeldiagnosis_currentYTilt,
                                   ui->labeldiagnosis_curPenBTN,   ui->labeldiagnosis_EraserDir};
    const QString penTexts[] = {v.proximity, v.x, v.y, v.pressure, v.tiltX, v.tiltY, v.penButtons, v.penStatus};
    for (int i = 0; i < 8; ++i) {
        penValues[i]->setText(penTexts[i]);
        penCaptions[i]->setEnabled(v.pen);
    }
    ui->diagnosis_curRingCode->setText(v.dialText);
    ui->labeldiagnosis_Wheel->setEnabled(v.dial);
    if (v.keysChanged) {
        ui->diagnosis_curBTNCode->setText(v.keysText);
        ui->labeldiagnosis_curBTNCode->setEnabled(true);
    }
}

} // namespace quill
