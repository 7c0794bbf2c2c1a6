#pragma once
// The "Edit Device Name" dialog: a pen tablet's or pen display's own name and
// a short note of the user's. The name keeps to 40 UTF-16 units and the
// notes to 60 characters of plain text, so that both fit their fields in
// the settings record.

#include "agent/widgets/PentabletDialog.h"

#include <QString>

namespace Ui {
class EditDeviceName;
}

namespace quill {

class EditDeviceName : public PentabletDialog
{
    Q_OBJECT
public:
    explicit EditDeviceName(QWidget *owner);
    ~EditDeviceName() override;

    // The notes are always taken as plain text: notes that look like markup
    // (an imported file may hold them) are shown and kept as written.
    void LoadName(QString name, QString notes);
    QString GetControllerName() const;
    QString GetNotesText() const;

    Ui::EditDeviceName *form() const { return ui; }

private slots:
    void on_edit_app_lineEdit_display_textChanged(const QString &text);
    void on_edit_app_pushButton_ok_clicked();
    void on_edit_app_textEdit_notes_textChanged();

private:
    Ui::EditDeviceName *ui;
};

} // namespace quill
