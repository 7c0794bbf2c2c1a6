/*
 * Edits one name and leaves storing it to the caller, who loads the old name, runs the dialog and
 * reads the new one back. The field also keeps its text after cancel, so the dialog result has to
 * be checked first. The limit depends on what is renamed and is fixed at construction.
 */
#include "agent/widgets/RenameControllerDialog.h"

#include "agent/widgets/LanguageText.h"
#include "ui_RenameControllerDialog.h"

namespace quill {

RenameControllerDialog::RenameControllerDialog(QWidget *owner, bool setName)
    : PentabletDialog(owner)
    , ui(new Ui::RenameControllerDialog)
    , bSetName(setName)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->RenameControllerwidget);
    ui->RenameDiaTitlelabel->setText(languageText(
        bSetName ? QStringLiteral("RenameDia.Title2") : QStringLiteral("RenameDia.Title"),
        QStringLiteral("Remame Controller")));
    ui->RenameControllerLabelName->setText(languageText(QStringLiteral("RenameDia.Name"), QStringLiteral("Name")));
    ui->RenameControllerOKBtn->setText(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")));
    ui->RenameControllerCancelBtn->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
    // Set before LoadName can run, so a loaded name is cut to the limit as well.
    ui->RenameControllerlineEdit->setMaxLength(maximumLength());
}

RenameControllerDialog::~RenameControllerDialog()
{
    delete ui;
}

int RenameControllerDialog::maximumLength() const
{
    // Counted in UTF-16 units, so a character outside the basic plane takes two.
    return bSetName ? 12 : 20;
}

void RenameControllerDialog::LoadName(QString name)
{
    ui->RenameControllerlineEdit->setText(name);
}

QString RenameControllerDialog::GetControllerName()
{
    return ui->RenameControllerlineEdit->text();
}

void RenameControllerDialog::on_RenameControllerOKBtn_clicked()
{
    // Only the empty string is refused, and the dialog then stays open with the cursor in the
    // field; a single space counts as a name.
    if (ui->RenameControllerlineEdit->text().isEmpty()) {
        ui->RenameControllerlineEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void RenameControllerDialog::on_RenameControllerCancelBtn_clicked()
{
    reject();
}

void RenameControllerDialog::on_RenameControllerlineEdit_textChanged(QString text)
{
    // Setting the shortened text triggers this slot again, but its length now passes the test, so
    // the calls end there.
    if (text.size() > maximumLength())
        ui->RenameControllerlineEdit->setText(text.left(maximumLength()));
}

} // namespace quill
