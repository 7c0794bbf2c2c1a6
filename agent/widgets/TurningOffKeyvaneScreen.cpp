/*
 * Asks a question that can be accepted or rejected, and ties its check box to one value in the
 * program's settings. The constructor fills in the texts, two slots end the dialog, and a third
 * writes the value at each change of the box. The dialog does not consult that value itself:
 * NotAskedAgain() is static, so a caller can ask it before building one.
 */
#include "agent/widgets/TurningOffKeyvaneScreen.h"

#include "platform/IniFile.h"
#include "agent/widgets/LanguageText.h"
#include "ui_TurningOffKeyvaneScreen.h"


namespace quill {

namespace {

const QString kGroup = QStringLiteral("General");
const QString kKey = QStringLiteral("ShowOffKeyvaneScreen");

} // namespace

TurningOffKeyvaneScreen::TurningOffKeyvaneScreen(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::TurningOffKeyvaneScreen)
{
    // Comes first because it creates the widgets used below. It also connects the on_ slots by
    // object name, so a slot renamed alone still compiles but is no longer called.
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->MissAppMainWidget);
    ui->TitleMessageBox_cancel->setText(languageText(QStringLiteral("Common.cancel"), QStringLiteral("Cancel")));
    ui->TurningOffKeyvaneScreenTitle->setText(
        languageText(QStringLiteral("TurningOffKeyvaneScreen.Title"), QStringLiteral("Turning Off Keyvane Screen")));
    ui->TurningOffKeyvaneScreenTips1->setText(languageText(QStringLiteral("TurningOffKeyvaneScreen.Tips1"),
        QString::fromUtf8("Are you sure you want to set the Keyvane screen brightness  to \u2018Off\u2019? The screen "
                          "will be black and you won\u2019t be able to see your button names.")));
    ui->WiredConnectionTips1->setText(
        languageText(QStringLiteral("NewDriverNeeds.Tips3"), QString::fromUtf8("Don\u2019t show this again")));
    ui->MissAppContinuePushButton->setText(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")));
}

bool TurningOffKeyvaneScreen::NotAskedAgain()
{
    // Just 2 silences the question; 1, or text that is no number (read as 0), leaves it on.
    return ini::ReadValue(ini::ProgramSettingsPath(), kGroup, kKey).toInt() == 2;
}

TurningOffKeyvaneScreen::~TurningOffKeyvaneScreen()
{
    delete ui;
}

void TurningOffKeyvaneScreen::on_MissAppContinuePushButton_clicked()
{
    accept();
}

void TurningOffKeyvaneScreen::on_TitleMessageBox_cancel_clicked()
{
    reject();
}

void TurningOffKeyvaneScreen::on_WiredConnectionTips1_stateChanged(int state)
{
    // Stored at once: the choice holds whether the user then confirms or not.
    ini::WriteValues(ini::ProgramSettingsPath(), kGroup, {{kKey, state == Qt::Checked ? 2 : 1}});
}

} // namespace quill
