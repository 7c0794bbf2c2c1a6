#pragma once
// "Change Pairing": the choice shown for a slot that already holds a device.
// REMOVE and REPLACE close the box first and then say which was chosen;
// the pairing dialog acts on those signals only.

#include "agent/widgets/PentabletDialog.h"

namespace Ui {
class RemovePairDevice;
}

namespace quill {

class RemovePairDevice : public PentabletDialog
{
    Q_OBJECT
public:
    explicit RemovePairDevice(QWidget *parent);
    ~RemovePairDevice() override;

    void SetChangePairDeviceTextEdit(QString name, int slot);

    Ui::RemovePairDevice *form() const { return ui; }

signals:
    void on_remove_device();
    void on_replace_device();

private slots:
    void on_button_remove_clicked();
    void on_button_replace_clicked();
    void on_button_cancel_clicked();

private:
    Ui::RemovePairDevice *ui;
};

} // namespace quill
