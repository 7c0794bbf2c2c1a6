#pragma once
// Shown while a settings file made for an application the agent does not
// list is imported: cancel, or continue and choose another application.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class MissAppDialog;
}

namespace quill {

class MissAppDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit MissAppDialog(QWidget *owner);
    ~MissAppDialog() override;

    // The file's application name, without its extension, in place of "#1".
    void SetApplicationName(QString name);

    Ui::MissAppDialog *form() const { return ui; }

private slots:
    void on_MissAppContinuePushButton_clicked();
    void on_MissAppCancelPushButton_clicked();

private:
    Ui::MissAppDialog *ui;
};

// "Photoshop.app" -> "Photoshop"; a name whose only "." comes first, or that
// has none, stays whole.
QString applicationNameWithoutExtension(const QString &name);

} // namespace quill
