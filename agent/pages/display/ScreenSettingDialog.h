#pragma once
// The modal dialog in which the user draws the part of the desktop a tablet
// is mapped to. It changes no record and sends nothing: the mapping page
// takes GetScreenRect() when it is accepted.

#include "agent/widgets/PentabletDialog.h"

#include <QPixmap>
#include <QRect>

namespace Ui {
class ScreenSettingDialog;
}

namespace quill {

class ScreenSettingDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit ScreenSettingDialog(QWidget *owner);
    ~ScreenSettingDialog() override;

    void InitLanguageUI();
    void InitUI(const QRect *screens, int &n, QRect area, const QPixmap *pictures);
    QRect GetScreenRect() const;

    Ui::ScreenSettingDialog *form() const { return ui; }

private slots:
    void on_btn_ok_clicked();

private:
    Ui::ScreenSettingDialog *ui;
};

} // namespace quill
