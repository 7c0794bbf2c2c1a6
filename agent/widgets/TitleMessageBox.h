#pragma once
// The titled yes/no box: mode 1 "App Already Added", mode 2 "Overwrite
// Settings".

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class TitleMessageBox;
}

namespace quill {

class TitleMessageBox : public PentabletDialog
{
    Q_OBJECT
public:
    explicit TitleMessageBox(QWidget *owner);
    ~TitleMessageBox() override;

    void InitLanguageUI(int mode);

    Ui::TitleMessageBox *form() const { return ui; }

private slots:
    void on_TitleMessageBox_ok_clicked();
    void on_TitleMessageBox_cancel_clicked();

private:
    Ui::TitleMessageBox *ui;
};

} // namespace quill
