// The main window's colour tab of the pen-display page: the colour-space
// presets, the user colour mode and its live preview.

#include "agent/shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/pages/display/ModePreference.h"
#include "agent/pages/display/PenDisplayCommands.h"
#include "agent/store/TabletXMLData.h"
#include "agent/widgets/ExportSuccessMessageBox.h"
#include "agent/widgets/LanguageText.h"

#include <QButtonGroup>
#include <QDate>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QtDebug>

namespace quill {

using devicelink::MacDriverHandleClass;

namespace {

QString todayNote()
{
    return pendisplay::colorDateNote(languageText(QStringLiteral("ColorNotes")),
                                     QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

void MainWindow::RgbAppliedBtnMessage(int id)
{
    RgbAppliedBtnFunction(CurrentDevice(), id, true);
}

// Works in two ways. With ask true it sends the preset's commands, confirms them and stores the
// number on the device; with ask false it only moves the marker, the list row and the tab. A null
// device sends and stores nothing, yet the marker still moves.
void MainWindow::RgbAppliedBtnFunction(CTablet *device, int preset, bool ask)
{
    // box.exec() below runs a nested event loop in which the device can be deleted. The guarded
    // pointer turns null then, so the preset is stored through it and not through the raw
    // argument.
    QPointer<CTablet> target(device);
    bool sent = false;
    if (ask && device) {
        const QVector<pendisplay::PictureCommand> commands =
            pendisplay::presetApplyCommands(preset, pendisplay::recordOf(device));
        pendisplay::sendPictureCommands(device, commands);
        sent = !commands.isEmpty();
    }
    // Only a preset that went to a present display is confirmed.
    if (ask && sent) {
        QListWidgetItem *row = ui->PreferColorListView->currentItem();
        const QString name = row ? row->text()
                                 : languageText(QStringLiteral("Preference.ColorListView") + QString::number(preset));
        ExportSuccessMessageBox box(this);
        box.SetEditText(pendisplay::colorApplyMessage(languageText(QStringLiteral("Preference.ColorApplyTips")), name));
        connect(this, &MainWindow::PenTabletChange, &box, &QDialog::close);
        connect(this, &MainWindow::HideDialog, &box, &QDialog::close);
        box.ShowDialogInCenter();
        box.exec();
    }

    // Hiding the markers first leaves at most one of them visible. A preset that presetMarker does
    // not know shows none and keeps the row remembered earlier.
    for (int n : pendisplay::markerNumbers())
        if (QWidget *marker = findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis%1").arg(n)))
            marker->hide();
    pendisplay::PresetMarker marker;
    if (pendisplay::presetMarker(preset, marker)) {
        if (QWidget *shown = findChild<QWidget *>(QStringLiteral("RgbAppliedBtnDis%1").arg(marker.marker)))
            shown->show();
        if (preset == 8)
            ui->RgbLabelCustomtextEdit10->setPlainText(todayNote());
        // Kept one higher than the list row, so that 0 can mean no row: marker row 3 is stored as
        // 4 and selected below as row 3.
        m_penDisplay.m_nColorRow = marker.row + 1;
    }
    if (ask && target)
        target->m_nColorPreset = uint8_t(preset);
    if (m_penDisplay.m_nColorRow > 0 && m_penDisplay.m_nColorRow <= ui->PreferColorListView->count()) {
        // setCurrentRow fires currentItemChanged at once, and this flag makes that handler stop
        // before it raises the window. The tab is set here too, because an unchanged row fires no
        // signal.
        m_penDisplay.m_bColorRowByCode = true;
        ui->PreferColorListView->setCurrentRow(m_penDisplay.m_nColorRow - 1);
        ui->PreferDisplayTabWidget2->setCurrentIndex(m_penDisplay.m_nColorRow - 1);
        m_penDisplay.m_bColorRowByCode = false;
    }
}

// Two device types share row 6 and its labels, so each branch sets the same widgets to replace
// what the other left. Other types leave everything as it was, and a list of fewer than seven rows
// only misses the row text.
void MainWindow::SetPreferColorLisetViewItemForDevice(short deviceType)
{
    QListWidgetItem *row6 = ui->PreferColorListView->item(6);
    if (deviceType == 0x30) {
        const QString pantone = languageText(QStringLiteral("Preference.ColorListView9"), QStringLiteral("Pantone"));
        ui->PantoneLogo->show();
        ui->RgbLabelContext7->show();
        if (row6)
            row6->setText(pantone + QStringLiteral("®"));
        ui->RgbLabel7->setText(pantone + QStringLiteral("<font>&reg;</font>"));
        ui->RgbLabelContext7->setText(languageText(
            QStringLiteral("Preference.RgbLabelContext7"),
            QStringLiteral("A proprietary color space used across creative industries to manage color from design "
                           "to production. The Quillmere Pen Display accurately simulates the full range of Pantone "
                           "Colors.")));
        ui->RgbLabel7_2->hide();
    } else if (deviceType == 0x32) {
        ui->PantoneLogo->hide();
        ui->RgbLabelContext7->show();
        if (row6)
            row6->setText(QStringLiteral("P3-D65"));
        ui->RgbLabel7->setText(QStringLiteral("P3-D65"));
        ui->RgbLabelContext7->setText(languageText(
            QStringLiteral("Preference.RgbLabelContext7QZ"),
            QStringLiteral("The DCI-P3 gamut with the D65 white point of everyday displays: wide colour for video "
                           "and photographs that stay true on other screens.")));
        ui->RgbLabel7_2->hide();
    }
}

void MainWindow::on_PreferColorListView_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    QListWidget *list = ui->PreferColorListView;
    int row = list->row(current);
    // The gap row is no page of its own: the selection returns to the previous row. With no
    // previous row, row() gives -1 and the handler stops.
    if (row == pendisplay::kGapRow)
        row = list->row(previous);
    if (row < 0)
        return;
    if (list->currentRow() != row) {
        // Without the blocker, setCurrentRow would call this handler again from inside itself.
        const QSignalBlocker blocker(list);
        list->setCurrentRow(row);
    }
    ui->PreferDisplayTabWidget2->setCurrentIndex(row);
    // A selection the page makes itself (a reported preset, a refresh) leaves
    // the window where it is; the user's click brings it to the front.
    if (m_penDisplay.m_bColorRowByCode)
        return;
    showNormal();
    raise();
    activateWindow();
    MacDriverHandleClass().onShowWindow(this);
}

void MainWindow::on_RgbAppliedCustBtn11_clicked()
{
    // The device can go away while the dialog's event loop runs, so it is held by a guarded
    // pointer and its record is fetched again after exec().
    QPointer<CTablet> device(CurrentDevice());
    tagTablet_XMLData *record = pendisplay::recordOf(device);
    if (!record)
        return;
    ModePreference dialog(this);
    dialog.ShowDialogInCenter();
    dialog.LoadRGBAndBCG(record->ColorR, record->ColorG, record->ColorB, record->Brightness, record->Contrast,
                         record->Gamma);
    dialog.LoadNotes(record->ColorNotes, record->Temperature);
    connect(this, &MainWindow::TskDisConnect, &dialog, &QDialog::reject);
    connect(this, &MainWindow::PenTabletChange, &dialog, &QDialog::reject);
    connect(this, &MainWindow::HideDialog, &dialog, &QDialog::reject);
    // Runs the preview inside the dialog's own signal, while exec() is still waiting.
    connect(&dialog, &ModePreference::SetCustomRgb, this, &MainWindow::onShowCustomRGBChange, Qt::DirectConnection);
    const int result = dialog.exec();
    // The display may have left while the dialog ran: nothing is written then.
    record = pendisplay::recordOf(device);
    if (!record)
        return;
    if (result != QDialog::Accepted) {
        // Reached on a cancel and also when one of the three signals above rejects the dialog;
        // this method has written nothing to the record by then.
        device->SetColorCommand(2, 18, 0, 0, 0, 0);
        return;
    }
    const short mode = dialog.ReadRGBAndBCG(record->ColorR, record->ColorG, record->ColorB, record->Brightness,
                                            record->Contrast, record->Gamma);
    // A dialog in which no mode was picked keeps the stored one.
    if (dialog.bSetColorValue())
        record->ColorMode = mode;
    QString notes;
    dialog.ReadNotes(notes, record->Temperature);
    if (!dialog.bSetColorValue())
        pendisplay::sendPictureCommands(device, pendisplay::storedModePreviews(*record));
    // setPlainText fires textChanged, whose handler writes to the current device's record. If
    // another display became current during the dialog, these notes would overwrite its own.
    if (device == CurrentDevice())
        ui->RgbLabelCustomtextEdit11->setPlainText(notes);
    record->ColorNotes = notes;
    // With ask false the marker and row move to preset 11 without a second send or a message box.
    RgbAppliedBtnFunction(device, 11, false);
    device->SetColorCommand(2, 19, 0, 0, 0, 0);
    device->SavePreferencesConfig();
}

// A code for which previewCommand returns false sends nothing. The record is not touched here, so
// a cancelled dialog has no preview to take back from it.
void MainWindow::onShowCustomRGBChange(int code, int value)
{
    pendisplay::PictureCommand command;
    if (CurrentDevice() && pendisplay::previewCommand(code, value, command))
        pendisplay::sendPictureCommands(CurrentDevice(), {command});
}

// Runs for typing and for setPlainText alike. It changes the record in memory and starts no save.
void MainWindow::on_RgbLabelCustomtextEdit11_textChanged()
{
    if (tagTablet_XMLData *record = pendisplay::recordOf(CurrentDevice()))
        record->ColorNotes = ui->RgbLabelCustomtextEdit11->toPlainText();
}

} // namespace quill
