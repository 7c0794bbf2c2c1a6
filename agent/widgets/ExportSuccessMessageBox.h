#pragma once
// The general notice: a picture, a title, a text and one OK button.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class ExportSuccessMessageBox;
}

namespace quill {

class ExportSuccessMessageBox : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ExportSuccessMessageBox(QWidget *owner);
    ~ExportSuccessMessageBox() override;

    void SetMessageLogo(QString path);
    void SetMessageTitle(QString title);
    void SetEditText(QString text);
    // The wide layout (590 x 270); the argument is not read.
    void SetResizeMessageFrameSize(int);

    Ui::ExportSuccessMessageBox *form() const { return ui; }

private slots:
    void on_ApplyAPP_ok_clicked();

private:
    Ui::ExportSuccessMessageBox *ui;
};

} // namespace quill
