/*
 * Fills one confirmation box from a table of translation keys and English fallbacks, with the row
 * picked by mode. InitLanguageUI sets the question and the button labels, except for the notice
 * mode, whose text comes from the caller through SetEditText. The two button slots then end the
 * dialog with accept or reject.
 */
#include "agent/widgets/ApplyToAllAPP.h"

#include "agent/widgets/LanguageText.h"
#include "ui_ApplyToAllAPP.h"

namespace quill {

namespace {

// Each key is looked up for a translation, with the text beside it as fallback; a null `ok` means
// no fallback label is passed.
struct ModeTexts
{
    const char *questionKey;
    const char *question;
    const char *okKey;
    const char *ok;
};

// Indexed by mode; mode 4 has no question of its own.
const ModeTexts kModes[] = {
    {"PenPresDialog.OverTips",
     "Are you sure you want to overwrite the current pressure settings for all applications?",
     "PenPresDialog.OverWrite", nullptr},
    {"Common.ResetTips1", "\nAre you sure to reset ###'s settings in this page?", "Common.Reset", "RESET"},
    {"Common.ResetTips3", "Are you sure to reset all these Tabs's settings?", "Common.Reset", "RESET"},
    {"Common.ResetTips2", "Are you sure to reset all settings in every page for current Application?",
     "Common.Reset", "RESET"},
    {nullptr, nullptr, "Common.ok", "OK"},
    {"Common.DeleteApp", "Are you sure you want to remove the selected application?", "Common.Remove", "Remove"},
};

} // namespace

ApplyToAllAPP::ApplyToAllAPP(QWidget *owner)
    : PentabletDialog(owner)
    , ui(new Ui::ApplyToAllAPP)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->ApplyToAllAPPwidget);
}

ApplyToAllAPP::~ApplyToAllAPP()
{
    delete ui;
}

void ApplyToAllAPP::InitLanguageUI(int mode, QString name)
{
    // kModes has six rows, 0 to 5; any other mode returns before the index is used and leaves the
    // box as it was.
    if (mode < 0 || mode > 5)
        return;
    const ModeTexts &texts = kModes[mode];
    if (mode == 4) {
        ui->ApplyAPP_ok->setText(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")));
        ui->ApplyAPP_ok->setGeometry(137, 185, 152, 40);
        ui->ApplyAPP_cancel->setVisible(false);
        // A notice has one answer: Enter and Space give it, as the button
        // drawn as the default promises. The text would take the keys first.
        ui->ApplyAPP_ok->setDefault(true);
        ui->ApplyAPP_ok->setFocus();
        // Returning here leaves the text alone, so one set through SetEditText before this call
        // stays.
        return;
    }

    QString question = languageText(QLatin1String(texts.questionKey), QString::fromUtf8(texts.question));
    if (mode == 1 && !name.isEmpty())
        question = insertName(question, QStringLiteral("###"), name);
    SetEditText(question);

    // Mode 0 keeps the form's "Overwrite" unless a translation replaces it.
    const QString ok = texts.ok ? languageText(QLatin1String(texts.okKey), QLatin1String(texts.ok))
                                : languageText(QLatin1String(texts.okKey));
    if (!ok.isEmpty())
        ui->ApplyAPP_ok->setText(ok);

    const QString cancel = languageText(QStringLiteral("Common.cancel"));
    if (!cancel.isEmpty())
        ui->ApplyAPP_cancel->setText(cancel);
    // Shows the button again if an earlier call with mode 4 hid it.
    ui->ApplyAPP_cancel->setVisible(true);
}

void ApplyToAllAPP::SetEditText(QString text)
{
    ui->ApplyTextEdit->setGeometry(50, 83, 331, 71);
    ui->ApplyTextEdit->setText(text);
    ui->ApplyTextEdit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
}

// setupUi connects this slot by its name, so the button's object name and the slot's name must
// change together.
void ApplyToAllAPP::on_ApplyAPP_ok_clicked()
{
    accept();
}

void ApplyToAllAPP::on_ApplyAPP_cancel_clicked()
{
    reject();
}

} // namespace quill
