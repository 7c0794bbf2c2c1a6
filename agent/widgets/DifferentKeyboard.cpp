/*
 * Warns during an import and hands the user's decision back as the dialog result: OK accepts,
 * cancel rejects. The constructor only builds the form, so InitLanguageUI has to run before the
 * dialog is shown. No connect call links the two click slots; setupUi finds them by name, so a
 * button renamed in the form would lose its slot.
 */
#include "agent/widgets/DifferentKeyboard.h"

#include "agent/widgets/LanguageText.h"
#include "ui_DifferentKeyboard.h"

namespace quill {

DifferentKeyboard::DifferentKeyboard(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::DifferentKeyboard)
{
    // Fills the pointers in ui, so it has to come before the first use of one.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ApplyToAllAPPwidget);
}

DifferentKeyboard::~DifferentKeyboard()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void DifferentKeyboard::InitLanguageUI(int kind)
{
    QString title, text;
    if (kind == 1) {
        title = languageText(QStringLiteral("DriverVersion.Title"), QStringLiteral("Driver Version Incompatibility"));
        // The text has an apostrophe outside ASCII, so the bytes are decoded as UTF-8, which the
        // compiler must also use for narrow literals.
        text = languageText(QStringLiteral("DriverVersion.Tips"),
            QString::fromUtf8("This file cannot be imported because there is an incompatibility between the "
                              "driver version it was created in and the one you\u2019re using now."));
    } else if (kind == 2) {
        title = languageText(QStringLiteral("OperatSystem.Title"), QStringLiteral("Operating System Incompatibility"));
        text = languageText(QStringLiteral("OperatSystem.Tips"),
            QStringLiteral("This file cannot be imported because it was created using a different operating system."));
    } else {
        // Every kind other than 1 and 2 lands here, not just 0.
        title = languageText(QStringLiteral("DiffKeyboard.Title"), QStringLiteral("Different Keyboard"));
        text = languageText(QStringLiteral("DiffKeyboard.KeyboardTip"),
            QStringLiteral("This file was created using a different keyboard layout. Some presets may not work properly."));
    }
    ui->KeyboardTitle->setText(title);
    ui->KeyboardTextEdit->setText(text);
    ui->KeyboardTextEdit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    ui->ApplyAPP_ok->setText(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")));
    if (kind == 1 || kind == 2) {
        ui->ApplyAPP_ok->move(209, 190);
        ui->ApplyAPP_cancel->setVisible(false);
    } else {
        ui->ApplyAPP_cancel->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("CANCEL")));
        ui->ApplyAPP_cancel->setVisible(true);
    }
}

void DifferentKeyboard::on_ApplyAPP_ok_clicked()
{
    accept();
}

void DifferentKeyboard::on_ApplyAPP_cancel_clicked()
{
    reject();
}

} // namespace quill
