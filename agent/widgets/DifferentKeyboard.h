#pragma once
// Warnings while a settings file is imported: kind 0 a different keyboard
// layout (go on or not), 1 a driver version and 2 an operating system that
// do not match (OK only).

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class DifferentKeyboard;
}

namespace quill {

class DifferentKeyboard : public PentabletDialog
{
    Q_OBJECT
public:
    explicit DifferentKeyboard(QWidget *owner);
    ~DifferentKeyboard() override;

    void InitLanguageUI(int kind);

    Ui::DifferentKeyboard *form() const { return ui; }

private slots:
    void on_ApplyAPP_ok_clicked();
    void on_ApplyAPP_cancel_clicked();

private:
    Ui::DifferentKeyboard *ui;
};

} // namespace quill
