#pragma once
// The user's display name and notes for one application. OK hands both to
// whoever listens and closes; the dialog stores nothing itself.

#include "agent/widgets/PentabletDialog.h"

namespace Ui { class EditAppDialog; }

namespace quill {

class EditAppDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit EditAppDialog(QWidget *owner);
    ~EditAppDialog() override;

    // name: the application's own name; displayName and notes: the fields.
    void SetDisplayName(QString name, QString displayName, QString notes);
    Ui::EditAppDialog *form() const { return ui; }

signals:
    void EditApplicationNameNotes(QString displayName, QString notes);

private slots:
    void on_EditAppOkBtn_clicked();
    void on_EditAppCancelBtn_clicked() { reject(); }

private:
    Ui::EditAppDialog *ui;
};

} // namespace quill
