/*
 * Edits a device name and its notes in a form, and keeps the result in the widgets, where the
 * getters read it. The textChanged slots enforce both length limits, so they hold for text set by
 * LoadName as well as for typing. The slots are connected by their names in setupUi: renaming a
 * widget or a slot alone breaks the link without a compile error.
 */
#include "agent/pages/devices/EditDeviceName.h"

#include "agent/store/XMLValues.h"
#include "agent/widgets/LanguageText.h"
#include "ui_EditDeviceName.h"

#include <QTextCursor>

namespace quill {

using xmlvalue::leftCharacters;

namespace {

constexpr int kNameUnits = 40;
constexpr int kNotesUnits = 60;

} // namespace

EditDeviceName::EditDeviceName(QWidget *owner) : PentabletDialog(owner), ui(new Ui::EditDeviceName)
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->EditAppMainWidget);
    // Pasted formatting is dropped as it comes in.
    ui->edit_app_textEdit_notes->setAcceptRichText(false);
    ui->edit_app_label_name_text->setTextFormat(Qt::PlainText);
    setTranslatedText(ui->edit_app_label_title, "EditDeviceName.title");
    setTranslatedText(ui->edit_app_label_name, "EditDeviceName.DeviceName");
    setTranslatedText(ui->edit_app_label_display, "EditDeviceName.DisplayName");
    setTranslatedText(ui->edit_app_label_notes, "EditDeviceName.Notes");
    setTranslatedText(ui->edit_app_pushButton_cancel, "Common.cancel");
    setTranslatedText(ui->edit_app_pushButton_ok, "Common.ok");
    // The dialog is opened to type a name: the keys go there at once.
    ui->edit_app_lineEdit_display->setFocus();
    // The translated caption decides where the name starts, so it is sized first. A caption at x
    // 20 that is 90 wide puts the name at 120.
    ui->edit_app_label_name->adjustSize();
    ui->edit_app_label_name_text->move(ui->edit_app_label_name->x() + ui->edit_app_label_name->width() + 10,
                                       ui->edit_app_label_name_text->y());
}

EditDeviceName::~EditDeviceName()
{
    delete ui;
}

// The name fills both the editable field and the fixed label. Only the field is trimmed, so the
// label shows a longer name in full.
void EditDeviceName::LoadName(QString name, QString notes)
{
    ui->edit_app_lineEdit_display->setText(name);
    ui->edit_app_textEdit_notes->setPlainText(notes);
    ui->edit_app_label_name_text->setText(name);
}

QString EditDeviceName::GetControllerName() const
{
    return ui->edit_app_lineEdit_display->text();
}

QString EditDeviceName::GetNotesText() const
{
    return ui->edit_app_textEdit_notes->toPlainText();
}

void EditDeviceName::on_edit_app_lineEdit_display_textChanged(const QString &text)
{
    // setText emits textChanged again and re-enters this slot. The nested call stops at this test
    // because the trimmed text is within the limit.
    if (text.size() > kNameUnits)
        ui->edit_app_lineEdit_display->setText(leftCharacters(text, kNameUnits));
}

void EditDeviceName::on_edit_app_textEdit_notes_textChanged()
{
    const QString plain = ui->edit_app_textEdit_notes->toPlainText();
    if (plain.size() <= kNotesUnits)
        return;
    ui->edit_app_textEdit_notes->setPlainText(leftCharacters(plain, kNotesUnits));
    // setPlainText puts the cursor back at the start, and further typing would go in front of the
    // notes.
    ui->edit_app_textEdit_notes->moveCursor(QTextCursor::End);
}

void EditDeviceName::on_edit_app_pushButton_ok_clicked()
{
    if (ui->edit_app_lineEdit_display->text().isEmpty()) {
        ui->edit_app_lineEdit_display->setFocus();
        return;
    }
    accept();
}

} // namespace quill
