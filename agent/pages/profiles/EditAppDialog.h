#pragma once
// The user's display name (25 characters at most) and notes (160) for one
// application. OK hands both to whoever listens and closes; the dialog stores
// nothing itself.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class EditAppDialog;
}

namespace quill {

// Notes shortened to `limit` UTF-16 units: the excess just before the cursor
// goes (what was just typed or pasted), else the tail. A surrogate pair is
// never split. `cursor` is moved with the text.
QString limitNotes(const QString &text, int limit, int &cursor);

class EditAppDialog : public PentabletDialog
{
    Q_OBJECT
public:
    static constexpr int kDisplayNameLimit = 25;
    static constexpr int kNotesLimit = 160;

    explicit EditAppDialog(QWidget *owner);
    ~EditAppDialog() override;

    // name: the application's own name; displayName and notes: the fields.
    void SetDisplayName(QString name, QString displayName, QString notes);
    Ui::EditAppDialog *form() const { return ui; }

signals:
    void EditApplicationNameNotes(QString displayName, QString notes);

private slots:
    void on_edit_app_pushButton_ok_clicked();
    void on_edit_app_lineEdit_display_textChanged(const QString &text);
    void on_edit_app_textEdit_notes_textChanged();

private:
    Ui::EditAppDialog *ui;
};

} // namespace quill
