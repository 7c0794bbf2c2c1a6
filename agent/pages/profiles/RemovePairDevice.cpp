#include "agent/pages/profiles/RemovePairDevice.h"

#include "agent/pages/profiles/PairDeviceComfirDialog.h"
#include "agent/pages/profiles/PairingTexts.h"
#include "agent/widgets/LanguageText.h"
#include "ui_RemovePairDevice.h"

namespace quill {

RemovePairDevice::RemovePairDevice(QWidget *parent)
    : PentabletDialog(parent)
    , ui(new Ui::RemovePairDevice)
{
    ui->setupUi(this);
    // Connected here rather than by object name: the binding by name takes
    // the two answers (signals named on_...) for slots of objects the form
    // does not have, and says so for each.
    connect(ui->button_remove, &QPushButton::clicked, this, &RemovePairDevice::on_button_remove_clicked);
    connect(ui->button_replace, &QPushButton::clicked, this, &RemovePairDevice::on_button_replace_clicked);
    connect(ui->button_cancel, &QPushButton::clicked, this, &RemovePairDevice::on_button_cancel_clicked);
    SetQGraphicsDropShadowEffect(ui->RemoveDeviceWidget);
    setTranslatedText(ui->RemoveDeviceTitlelabel, "ChangePair.title");
    setTranslatedText(ui->button_cancel, "Common.cancel");
    setTranslatedText(ui->button_remove, "ChangePair.remove");
    setTranslatedText(ui->button_replace, "ChangePair.replace");
}

RemovePairDevice::~RemovePairDevice()
{
    delete ui;
}

void RemovePairDevice::SetChangePairDeviceTextEdit(QString name, int slot)
{
    showCentredText(ui->PairTextEdit, pairing::changeQuestion(name, slot));
}

void RemovePairDevice::on_button_remove_clicked()
{
    reject();
    emit on_remove_device();
}

void RemovePairDevice::on_button_replace_clicked()
{
    reject();
    emit on_replace_device();
}

void RemovePairDevice::on_button_cancel_clicked()
{
    reject();
}

} // namespace quill
