/*
 * Lets the user tick modifiers and mouse clicks and turns the ticks into one assignment string.
 * The box index ties the parts together: codeOf gives the number used for both loading and saving,
 * and storedText gives the word saved beside it. The caller may load an earlier choice first, runs
 * the dialog, and after OK fetches the result with GetKeyStrokeData.
 */
#include "DefineModifiersDialog.h"
#include "ui_DefineModifiersDialog.h"

#include "agent/store/AssignmentData.h"
#include "agent/widgets/LanguageText.h"
#include "platform/KeyNames.h"

namespace quill {

namespace {

constexpr int kCommandIndex = 4;

void translate(QAbstractButton *button, const char *key)
{
    button->setText(languageText(QString::fromLatin1(key), button->text()));
}

} // namespace

// Chooses by code, not by label, because the constructor puts local key names on these three
// boxes. The other boxes store what they show, so their stored words follow the interface
// language.
QString DefineModifiersDialog::storedText(int index) const
{
    switch (codeOf(index)) {
    case assignment::kModifierCommand: return QStringLiteral("Command");
    case assignment::kModifierOption: return QStringLiteral("Option");
    case assignment::kModifierControl: return QStringLiteral("Control");
    default: return m_boxes[size_t(index)]->text();
    }
}

// Indexes 0 to 3 give 1 to 4, Command at 4 gives 10, and 5 to 8 stay as they are. Without its own
// case Command would give 4 and clash with Space.
int DefineModifiersDialog::codeOf(int index)
{
    if (index < kCommandIndex)
        return index + 1;
    return index == kCommandIndex ? 10 : index;
}

DefineModifiersDialog::DefineModifiersDialog(QWidget *owner) : PentabletDialog(owner), ui(new Ui::DefineModifiersDialog)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->DefineModifiersDialogWidget);
    ui->ModifiersTitlelabel->setText(languageText(QStringLiteral("ModifiersDialog.Title"), ui->ModifiersTitlelabel->text()));
    ui->KeyboardKeyLabel->setText(languageText(QStringLiteral("ModifiersDialog.KeyboardKey"), ui->KeyboardKeyLabel->text()));
    ui->KeyboardKeyLabel2->setText(languageText(QStringLiteral("ModifiersDialog.Mouseclicks"), ui->KeyboardKeyLabel2->text()));
    translate(ui->shiftcheckBox, "Actions.301");
    translate(ui->SpacecheckBox, "Actions.304");
    translate(ui->LeftClickcheckBox, "Actions.305");
    translate(ui->RightClickcheckBox, "Actions.306");
    translate(ui->MidClickcheckBox, "Actions.307");
    translate(ui->WheelcheckBox, "Actions.308");
    translate(ui->ModifiersDiaOKBtn, "Common.ok");
    translate(ui->ModifiersDiaCancelBtn, "Common.cancel");
    // This order fixes the index that codeOf and kCommandIndex count on; moving a box changes the
    // code it is stored under.
    m_boxes = {ui->shiftcheckBox, ui->altcheckBox, ui->ctrlcheckBox, ui->SpacecheckBox, ui->cmdcheckBox,
               ui->LeftClickcheckBox, ui->RightClickcheckBox, ui->MidClickcheckBox, ui->WheelcheckBox};
    // The boxes show this system's key names; the texts stored with the
    // choice keep the design's words, which other readers expect.
    ui->ctrlcheckBox->setText(platform::localModifierName(QStringLiteral("Control")));
    ui->altcheckBox->setText(platform::localModifierName(QStringLiteral("Option")));
    ui->cmdcheckBox->setText(platform::localModifierName(QStringLiteral("Command")));
    connect(ui->ModifiersDiaCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DefineModifiersDialog::~DefineModifiersDialog()
{
    delete ui;
}

// Goes by the codes and ignores the stored texts. Boxes are ticked but not unticked, so a second
// load adds to the first.
void DefineModifiersDialog::LoadDataForDialog(const QString &data)
{
    const QStringList parts = assignment::fields(data);
    if (parts.size() != assignment::kModifiersFields || parts[0] != QLatin1String("3") || parts[2].isEmpty())
        return;
    // An unreadable code reads as 0, which names no box.
    for (short code : assignment::readModifierCodes(parts[2])) {
        for (int i = 0; i < int(m_boxes.size()); ++i)
            if (codeOf(i) == code)
                m_boxes[size_t(i)]->setChecked(true);
    }
}

// Both strings are filled by OK, so after a mere load they are still empty.
QString DefineModifiersDialog::GetKeyStrokeData(QString &data) const
{
    data = m_data;
    return m_texts;
}

// setupUi connects this slot by its name, so the name must keep matching the button's. With Shift,
// Command and the left click ticked, the codes become 10+1+5.
void DefineModifiersDialog::on_ModifiersDiaOKBtn_clicked()
{
    QStringList texts;
    QStringList codes;
    if (m_boxes[kCommandIndex]->isChecked()) {
        texts << storedText(kCommandIndex);
        codes << QStringLiteral("10");
    }
    for (int i = 0; i < int(m_boxes.size()); ++i) {
        if (i == kCommandIndex || !m_boxes[size_t(i)]->isChecked())
            continue;
        texts << storedText(i);
        codes << QString::number(codeOf(i));
    }
    // With nothing ticked the dialog stays open and m_data is left as it was.
    if (codes.isEmpty())
        return;
    m_texts = texts.join(QLatin1Char('+'));
    m_data = QStringLiteral("3|") + m_texts + QLatin1Char('|') + codes.join(QLatin1Char('+'));
    accept();
}

} // namespace quill
