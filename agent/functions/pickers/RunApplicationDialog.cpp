/*
 * Lets the user name an application and pick its file, and converts both to and from a string such
 * as "6|1|Editor|/Applications/Editor.app". LoadDataForDialog fills the fields, TakePickedFile
 * overwrites them from the file dialog, and after an accepted exec() GetAppRunData joins them
 * again. Names are held to 24 characters and "|" is kept out of them, since it separates the
 * fields.
 */
#include "RunApplicationDialog.h"
#include "ui_RunApplicationDialog.h"

#include "agent/store/AssignmentData.h"
#include "agent/widgets/ApplicationChooser.h"
#include "agent/widgets/LanguageText.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QFileDialog>
#include <QRegularExpressionValidator>

namespace quill {

RunApplicationDialog::RunApplicationDialog(QWidget *owner) : PentabletDialog(owner), ui(new Ui::RunApplicationDialog)
{
    ui->setupUi(this);
    auto translate = [](auto *widget, const char *key) {
        widget->setText(languageText(QString::fromLatin1(key), widget->text()));
    };
    translate(ui->RunAPPTitlelabel, "RunAppDialog.Title");
    translate(ui->RunAPPlabel1, "RunAppDialog.Runapp");
    translate(ui->RunAppPreviewBtn, "Common.scan");
    translate(ui->RunAPPlabel2, "RunAppDialog.Name");
    translate(ui->RunAppDiaOKBtn, "Common.ok");
    translate(ui->RunAppDiaCancelBtn, "Common.cancel");
    SetQGraphicsDropShadowEffect(ui->RunApplicationwidget);
    ui->RunApplineEdit->setMaxLength(24);
    // Restrains typing only: setText() goes past a validator, so TakePickedFile has to test for
    // "|" itself.
    ui->RunApplineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\|]+$")), ui->RunApplineEdit));
    ui->RunAppNoticeLabel->clear();
    connect(ui->RunAppDiaCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

RunApplicationDialog::~RunApplicationDialog()
{
    delete ui;
}

void RunApplicationDialog::LoadDataForDialog(const QString &data)
{
    // Anything but the exact field count and a leading "6" leaves the dialog's fields unchanged.
    const QStringList parts = assignment::fields(data);
    if (parts.size() != assignment::kRunApplicationFields || parts[0] != QLatin1String("6"))
        return;
    ui->RunApplineEdit->setText(parts[2].left(24));
    ui->RunApptextEdit->setPlainText(parts[3]);
}

QString RunApplicationDialog::GetAppRunData(QString &data) const
{
    const QString name = ui->RunApplineEdit->text();
    data = QStringLiteral("6|1|") + name + QLatin1Char('|') + ui->RunApptextEdit->toPlainText();
    return name;
}

bool RunApplicationDialog::TakePickedFile(const QString &path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    // Only the last extension goes: "Text.Edit.app" becomes "Text.Edit", while ".profile" becomes
    // an empty name, which the OK button will not accept.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    // "|" separates the stored string's fields: such a path could not be
    // read back, so it is refused here.
    if (path.contains(QLatin1Char('|')) || name.contains(QLatin1Char('|'))) {
        qWarning() << "run application: a path holding \"|\" is refused" << path;
        ui->RunAppNoticeLabel->setText(languageText(QStringLiteral("RunAppDialog.BadPath"),
                                                    QStringLiteral("This file's path holds \"|\" and cannot be used.")));
        // The name and path fields still hold the earlier choice.
        return false;
    }
    ui->RunAppNoticeLabel->clear();
    ui->RunApptextEdit->setPlainText(path);
    ui->RunApplineEdit->setText(name.left(24));
    return true;
}

void RunApplicationDialog::on_RunAppPreviewBtn_clicked()
{
    QFileDialog dialog(this, languageText(QStringLiteral("HotKeySetting.selectexe"), QStringLiteral("Select EXE")));
    ShowApplicationFolders(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Points at a local object, so it must be null again before this method returns.
    m_pFileDialog = &dialog;
    const int result = dialog.exec();
    m_pFileDialog = nullptr;
    if (result != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty())
        TakePickedFile(files.last());
}

void RunApplicationDialog::on_RunAppDiaOKBtn_clicked()
{
    // Only the name is required here. If it is missing, the dialog stays open and focus moves to
    // what comes next: the name field when a path is set, otherwise the browse button.
    if (!ui->RunApplineEdit->text().isEmpty()) {
        accept();
        return;
    }
    if (!ui->RunApptextEdit->toPlainText().isEmpty())
        ui->RunApplineEdit->setFocus();
    else
        ui->RunAppPreviewBtn->setFocus();
}

} // namespace quill
