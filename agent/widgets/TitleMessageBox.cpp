/*
 * Asks a two-button question whose wording depends on a mode, and returns the answer as the dialog
 * result. The owner constructs the box, calls InitLanguageUI and then runs it; the ok button ends
 * it as accepted, the cancel button as rejected. SaveRemoteSettingDialog uses mode 2 this way to
 * confirm an overwrite.
 */
#include "agent/widgets/TitleMessageBox.h"

#include "agent/widgets/LanguageText.h"
#include "ui_TitleMessageBox.h"

namespace quill {

TitleMessageBox::TitleMessageBox(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::TitleMessageBox)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ApplyToAllAPPwidget);
}

TitleMessageBox::~TitleMessageBox()
{
    // Frees only the struct of pointers; the widgets themselves are children of the dialog and go
    // with it.
    delete ui;
}

// Each known mode sets the title, the message and both button texts, so switching modes leaves
// nothing of the earlier wording. Any other mode changes nothing and the form's own texts stay.
void TitleMessageBox::InitLanguageUI(int mode)
{
    if (mode == 1) {
        ui->TitleMessageBoxText->setText(languageText(QStringLiteral("Common.APPAreadyAddTip"),
            QStringLiteral("This application has already been added to your app bar.")));
        // The accepting button reads "CANCEL": accepting ends the add dialog.
        ui->TitleMessageBox_ok->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
        // This button rejects, so in mode 1 a caller reads "Go Back" as rejected and "CANCEL" as
        // accepted.
        ui->TitleMessageBox_cancel->setText(languageText(QStringLiteral("Common.GoBack"), QStringLiteral("Go Back")));
        ui->TitleMessageBox_cancel->setVisible(true);
        ui->TitleMessageBoxTitle->setText(
            languageText(QStringLiteral("Common.APPAreadyAddTitle"), QStringLiteral("App Already Added")));
    } else if (mode == 2) {
        ui->TitleMessageBoxText->setText(languageText(QStringLiteral("Common.OverWriteSetting"),
            QStringLiteral("Are you sure you want to import and overwrite your current settings? "
                           "This action cannot be undone.")));
        ui->TitleMessageBox_ok->setText(languageText(QStringLiteral("Common.Import"), QStringLiteral("IMPORT")));
        ui->TitleMessageBox_cancel->setText(languageText(QStringLiteral("Common.GoBack"), QStringLiteral("Go Back")));
        ui->TitleMessageBox_cancel->setVisible(true);
        ui->TitleMessageBoxTitle->setText(
            languageText(QStringLiteral("Common.OverWriteSetTitle"), QStringLiteral("Overwrite Settings")));
    }
}

void TitleMessageBox::on_TitleMessageBox_ok_clicked()
{
    accept();
}

void TitleMessageBox::on_TitleMessageBox_cancel_clicked()
{
    reject();
}

} // namespace quill
