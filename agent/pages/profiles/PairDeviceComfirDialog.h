#pragma once
// The pairing dialog's question before a device is paired into a slot or
// removed from it (modes 0 and 1), and its "Connect Dongle" notice (mode 2).

#include "agent/widgets/PentabletDialog.h"

class QTextEdit;

namespace Ui {
class PairDeviceComfirDialog;
}

namespace quill {

// Shows `text` as it is written (no markup), centred both ways in the box.
void showCentredText(QTextEdit *box, const QString &text);

class PairDeviceComfirDialog : public PentabletDialog
{
    Q_OBJECT
public:
    explicit PairDeviceComfirDialog(QWidget *parent);
    ~PairDeviceComfirDialog() override;

    void InitLanguageUI(int mode);
    // The pair question (`slotName` empty) or the replace question.
    void SetPairDeviceName(QString rowText, QString slotName, int slot);
    // The removal question.
    void SetPairTextEdit(QString name, int slot);

    Ui::PairDeviceComfirDialog *form() const { return ui; }

private slots:
    void on_ApplyAPP_ok_clicked();
    void on_ApplyAPP_cancel_clicked();

private:
    Ui::PairDeviceComfirDialog *ui;
};

} // namespace quill
