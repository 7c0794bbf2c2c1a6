/*
 * Tells the user which application is missing and returns the choice as the dialog result:
 * continue accepts, cancel rejects. The constructor sets the fixed texts, and SetApplicationName
 * then fills the two texts that carry the name, so it has to run before the dialog is shown.
 */
#include "agent/widgets/MissAppDialog.h"

#include "agent/widgets/LanguageText.h"
#include "ui_MissAppDialog.h"

namespace quill {

QString applicationNameWithoutExtension(const QString &name)
{
    // Only the last extension goes: "My.Tool.exe" becomes "My.Tool".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

MissAppDialog::MissAppDialog(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::MissAppDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->MissAppMainWidget);
    const QString title = languageText(QStringLiteral("MissApp.Title"));
    if (!title.isEmpty())
        ui->MissAppTitleLabel->setText(title);
    const QString tips2 = languageText(QStringLiteral("MissApp.Tips2"));
    if (!tips2.isEmpty())
        ui->MissAppTextEdit_2->setText(tips2);
    const QString cancel = languageText(QStringLiteral("Common.cancel"));
    if (!cancel.isEmpty())
        ui->MissAppCancelPushButton->setText(cancel);
    const QString next = languageText(QStringLiteral("Common.continue"));
    if (!next.isEmpty())
        ui->MissAppContinuePushButton->setText(next);
}

MissAppDialog::~MissAppDialog()
{
    delete ui;
}

void MissAppDialog::SetApplicationName(QString name)
{
    name = applicationNameWithoutExtension(name);
    const QString marker = QStringLiteral("#1");

    // Without a translation the marker comes from the form's own text, which this call overwrites,
    // so one dialog takes one name.
    const QString text = languageText(QStringLiteral("MissApp.Tips"), ui->MissAppTextEdit->toPlainText());
    ui->MissAppTextEdit->setText(insertName(text, marker, name));

    const QString tip = languageText(QStringLiteral("MissApp.Tips3"), ui->MissAppTipsLabel->text());
    ui->MissAppTipsLabel->setText(insertName(tip, marker, name));

    // A QTextEdit aligns its current paragraph and setText replaces the paragraphs, so the
    // alignment is set after the text.
    ui->MissAppTextEdit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    ui->MissAppTextEdit_2->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
}

void MissAppDialog::on_MissAppContinuePushButton_clicked()
{
    accept();
}

void MissAppDialog::on_MissAppCancelPushButton_clicked()
{
    reject();
}

} // namespace quill
