#pragma once
// The general yes/no box of the settings pages (overwrite, reset, remove) and
// the agent's plain notice with a single OK button (mode 4).

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class ApplyToAllAPP;
}

namespace quill {

class ApplyToAllAPP : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ApplyToAllAPP(QWidget *owner);
    ~ApplyToAllAPP() override;

    // Modes: 0 overwrite the pressure settings, 1 reset the named page
    // ("###" takes `name`), 2 reset the tabs, 3 reset every page, 4 notice
    // (the caller sets the text), 5 remove the application.
    void InitLanguageUI(int mode, QString name);
    void SetEditText(QString text);

    Ui::ApplyToAllAPP *form() const { return ui; }

private slots:
    void on_ApplyAPP_ok_clicked();
    void on_ApplyAPP_cancel_clicked();

private:
    Ui::ApplyToAllAPP *ui;
};

} // namespace quill
