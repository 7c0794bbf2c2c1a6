#pragma once
// Renames a remote (at most 20 characters) or one of its key sets or dial
// tabs (`bSetName`, at most 12). Cannot be accepted with an empty name.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class RenameControllerDialog;
}

namespace quill {

class RenameControllerDialog : public PentabletDialog
{
    Q_OBJECT
public:
    RenameControllerDialog(QWidget *owner, bool bSetName);
    ~RenameControllerDialog() override;

    void LoadName(QString name);
    QString GetControllerName();

    Ui::RenameControllerDialog *form() const { return ui; }

private slots:
    void on_RenameControllerOKBtn_clicked();
    void on_RenameControllerCancelBtn_clicked();
    void on_RenameControllerlineEdit_textChanged(QString text);

private:
    int maximumLength() const;

    Ui::RenameControllerDialog *ui;
    bool bSetName;
};

} // namespace quill
