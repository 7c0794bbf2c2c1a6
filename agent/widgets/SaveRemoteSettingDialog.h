#pragma once
// Asked before remote settings are imported: cancel, back up first (1), or
// import after a second confirmation (clickImportRemoteConfig, then 0).

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class SaveRemoteSettingDialog;
}

namespace quill {

class SaveRemoteSettingDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit SaveRemoteSettingDialog(QWidget *owner);
    ~SaveRemoteSettingDialog() override;

    Ui::SaveRemoteSettingDialog *form() const { return ui; }

signals:
    void clickImportRemoteConfig();

private slots:
    void on_SaveRemoteSettingImport_clicked();
    void on_TitleMessageBox_ok_clicked();
    void on_TitleMessageBox_cancel_clicked();

private:
    Ui::SaveRemoteSettingDialog *ui;
};

} // namespace quill
