#include "EditAppDialog.h"
#include "ui_EditAppDialog.h"

#include "agent/widgets/LanguageText.h"

namespace quill {

EditAppDialog::EditAppDialog(QWidget *owner) : PentabletDialog(owner), ui(new Ui::EditAppDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->EditAppMainWidget);
    setTranslatedText(ui->EditAppOkBtn, "Common.ok");
    setTranslatedText(ui->EditAppCancelBtn, "Common.cancel");
}

EditAppDialog::~EditAppDialog()
{
    delete ui;
}

void EditAppDialog::SetDisplayName(QString name, QString displayName, QString notes)
{
    ui->EditAppNameLabel->setText(name);
    ui->EditAppDisplayNameEdit->setText(displayName);
    ui->EditAppNotesEdit->setPlainText(notes);
}

void EditAppDialog::on_EditAppOkBtn_clicked()
{
    emit EditApplicationNameNotes(ui->EditAppDisplayNameEdit->text(), ui->EditAppNotesEdit->toPlainText());
    accept();
}

} // namespace quill
