/*
 * Frames the area editor as a dialog: InitUI hands the screens and the starting area to the
 * embedded widget, and GetScreenRect reads the area back from it, so the dialog keeps no copy of
 * its own.
 */
#include "agent/pages/display/ScreenSettingDialog.h"
#include "ui_ScreenSettingDialog.h"

#include "agent/widgets/LanguageText.h"

namespace quill {

ScreenSettingDialog::ScreenSettingDialog(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::ScreenSettingDialog)
{
    ui->setupUi(this);
    // Raised first, so that the two buttons raised after it lie above it where they overlap.
    ui->screensettingwidget->raise();
    ui->btn_cancel->raise();
    ui->btn_ok->raise();
    SetQGraphicsDropShadowEffect(ui->screenSettingDlg_widget);
    InitLanguageUI();
}

ScreenSettingDialog::~ScreenSettingDialog()
{
    delete ui;
}

void ScreenSettingDialog::InitLanguageUI()
{
    ui->btn_cancel->setText(languageText(QStringLiteral("Common.cancel"), ui->btn_cancel->text()));
    ui->btn_ok->setText(languageText(QStringLiteral("Common.ok"), ui->btn_ok->text()));
    ui->ScreenSettingTitle->setText(languageText(QStringLiteral("ScreenSetWidget.title"), ui->ScreenSettingTitle->text()));
}

void ScreenSettingDialog::InitUI(const QRect *screens, int &n, QRect area, const QPixmap *pictures)
{
    ui->screensettingwidget->InitUI(screens, n, area, pictures);
}

QRect ScreenSettingDialog::GetScreenRect() const
{
    return ui->screensettingwidget->GetScreenRect();
}

// setupUi connects this slot by its name.
void ScreenSettingDialog::on_btn_ok_clicked()
{
    accept();
}

} // namespace quill
