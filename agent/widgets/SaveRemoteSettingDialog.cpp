/*
 * Offers three ways out before settings are imported, told apart by the dialog result and a signal
 * together. Backup accepts the dialog and cancel rejects it; import first runs a TitleMessageBox,
 * then emits clickImportRemoteConfig and rejects as well. A caller cannot tell import from cancel
 * by the result alone and has to listen for the signal.
 */
#include "agent/widgets/SaveRemoteSettingDialog.h"

#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TitleMessageBox.h"
#include "ui_SaveRemoteSettingDialog.h"

namespace quill {

SaveRemoteSettingDialog::SaveRemoteSettingDialog(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::SaveRemoteSettingDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ApplyToAllAPPwidget);
    ui->TitleMessageBoxTitle->setText(
        languageText(QStringLiteral("SaveRemoteSetting.Title"), QStringLiteral("Save Your Settings!")));
    ui->TitleMessageBoxText->setText(languageText(QStringLiteral("SaveRemoteSetting.Tips1"),
        QStringLiteral("Imported settings will overwrite current settings. We recommend exporting a copy of "
                       "your current settings as a backup for yourself.")));
    ui->TitleMessageBox_cancel->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
    ui->SaveRemoteSettingImport->setText(
        languageText(QStringLiteral("SaveRemoteSetting.Import"), QStringLiteral("IMPORT")));
    ui->TitleMessageBox_ok->setText(languageText(QStringLiteral("SaveRemoteSetting.backup"), QStringLiteral("BACKUP")));
}

SaveRemoteSettingDialog::~SaveRemoteSettingDialog()
{
    delete ui;
}

void SaveRemoteSettingDialog::on_SaveRemoteSettingImport_clicked()
{
    TitleMessageBox confirm(this);
    confirm.InitLanguageUI(2);
    confirm.ShowDialogInCenter();
    // Only the confirmation shows while it runs.
    const QSize size = this->size();
    // The size is read before this shrink so that going back can restore it; a confirmed import
    // closes the dialog and needs no restore.
    resize(0, 0);
    if (confirm.exec() == QDialog::Accepted) {
        // Emitted before the dialog closes, so a directly connected slot runs to its end first.
        emit clickImportRemoteConfig();
        reject();
        return;
    }
    resize(size);
}

void SaveRemoteSettingDialog::on_TitleMessageBox_ok_clicked()
{
    accept();
}

void SaveRemoteSettingDialog::on_TitleMessageBox_cancel_clicked()
{
    reject();
}

} // namespace quill
