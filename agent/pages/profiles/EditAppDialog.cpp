/*
 * Edits one application's display name and notes, keeping both within fixed lengths counted in
 * UTF-16 units. SetDisplayName fills the fields, the textChanged slots shorten what is typed or
 * pasted, and OK emits the two texts. The cuts go through splitsPair so that no half of a
 * surrogate pair is left over.
 */
#include "agent/pages/profiles/EditAppDialog.h"

#include "agent/widgets/LanguageText.h"
#include "ui_EditAppDialog.h"

#include <QFont>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

namespace quill {

namespace {

// A cut at `at` would leave half of a surrogate pair behind it.
bool splitsPair(const QString &text, int at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

} // namespace

QString limitNotes(const QString &text, int limit, int &cursor)
{
    const int n = text.size();
    if (n <= limit)
        return text;
    // With limit 160, 165 units and the cursor at 100, the excess is 5: units 95 to 99 go and the
    // cursor moves to 95.
    const int excess = n - limit;
    int c = std::clamp(cursor, 0, n);
    // Too little text stands before the cursor to absorb the excess, as with cursor 3 and excess
    // 5, so the tail is cut instead. The cursor moves only if it lay beyond the cut.
    if (c < excess) {
        int keep = limit;
        if (splitsPair(text, keep))
            --keep;
        cursor = std::min(cursor, keep);
        return text.left(keep);
    }
    int from = c - excess;
    // Widen the cut rather than leave half a pair on either side.
    if (splitsPair(text, from))
        --from;
    // Widening on both sides can remove up to two units more than the excess, so the result may be
    // shorter than the limit but never longer.
    int to = c;
    if (splitsPair(text, to))
        ++to;
    cursor = from;
    return text.left(from) + text.mid(to);
}

EditAppDialog::EditAppDialog(QWidget *owner) : PentabletDialog(owner), ui(new Ui::EditAppDialog)
{
    ui->setupUi(this);
    setTranslatedText(ui->edit_app_label_title, "EditApp.Title");
    setTranslatedText(ui->edit_app_label_name, "EditApp.Name");
    setTranslatedText(ui->edit_app_label_display, "EditApp.Display");
    setTranslatedText(ui->edit_app_label_notes, "EditApp.Notes");
    setTranslatedText(ui->edit_app_pushButton_cancel, "Common.cancel");
    setTranslatedText(ui->edit_app_pushButton_ok, "Common.ok");
    ui->edit_app_lineEdit_display->setMaxLength(kDisplayNameLimit);

    // The name follows its caption, measured as the title's font shows it.
    QFont font = ui->edit_app_label_title->font();
    font.setPixelSize(15);
    const int caption = QFontMetrics(font).horizontalAdvance(languageText(QStringLiteral("EditApp.Name")));
    QLabel *name = ui->edit_app_label_name_text;
    // The smaller of the two widths keeps the name from starting beyond the title's right edge
    // when the caption is long.
    const int left = ui->edit_app_label_title->x() + std::min(ui->edit_app_label_title->width(), caption);
    // The title lies on the dialog, the name inside the group box.
    name->move(name->parentWidget()->mapFrom(this, QPoint(left, 0)).x(), name->y());
}

EditAppDialog::~EditAppDialog()
{
    delete ui;
}

void EditAppDialog::SetDisplayName(QString name, QString displayName, QString notes)
{
    ui->edit_app_label_name_text->setText(name);
    // The field's own limit would cut without regard to surrogate pairs.
    if (displayName.size() > kDisplayNameLimit)
        displayName.truncate(splitsPair(displayName, kDisplayNameLimit) ? kDisplayNameLimit - 1 : kDisplayNameLimit);
    ui->edit_app_lineEdit_display->setText(displayName);
    ui->edit_app_textEdit_notes->setPlainText(notes);
}

void EditAppDialog::on_edit_app_pushButton_ok_clicked()
{
    // Emitted before accept, so directly connected listeners have the texts before the dialog
    // closes.
    emit EditApplicationNameNotes(ui->edit_app_lineEdit_display->text(),
                                  ui->edit_app_textEdit_notes->toPlainText());
    accept();
}

void EditAppDialog::on_edit_app_lineEdit_display_textChanged(const QString &text)
{
    if (text.size() <= kDisplayNameLimit)
        return;
    int keep = kDisplayNameLimit;
    if (splitsPair(text, keep))
        --keep;
    // setText runs this slot again; the shortened text then passes the length check, which ends
    // the recursion.
    ui->edit_app_lineEdit_display->setText(text.left(keep));
}

void EditAppDialog::on_edit_app_textEdit_notes_textChanged()
{
    QTextEdit *box = ui->edit_app_textEdit_notes;
    const QString text = box->toPlainText();
    if (text.size() <= kNotesLimit)
        return;
    int cursor = box->textCursor().position();
    const QString cut = limitNotes(text, kNotesLimit, cursor);
    {
        // setPlainText would otherwise emit textChanged and enter this slot again. It also puts
        // the cursor at the start, so the position from limitNotes is restored afterwards.
        const QSignalBlocker blocker(box);
        box->setPlainText(cut);
    }
    QTextCursor place = box->textCursor();
    place.setPosition(std::clamp(cursor, 0, int(cut.size())));
    box->setTextCursor(place);
}

} // namespace quill
