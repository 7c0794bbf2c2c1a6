/*
 * Runs a choice in two steps on a stacked widget: page 0 lists remote names, page 1 asks for
 * confirmation. EmumRemote fills the view's model and m_listRemoteName in the same order, so a
 * clicked row number is also the index of its name. The picked name is kept in m_strSelectName,
 * goes into the question when OK is pressed, and is there for the owner to read once Overwrite has
 * accepted the dialog.
 */
#include "CopyDeviceSettings.h"
#include "ui_CopyDeviceSettings.h"

#include "agent/devicelink/CTablet.h"
#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"

#include <QStandardItemModel>

namespace quill {

CopyDeviceSettings::CopyDeviceSettings(QWidget *owner)
    : PentabletDialog(owner), ui(new Ui::CopyDeviceSettings), m_pModel(new QStandardItemModel(this))
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->CopyDeviceSettings2);
    setTranslatedText(ui->CopyDeviceSettingsTitlelabel, "CopyDeviceSet.title");
    setTranslatedText(ui->Previouslylabel, "CopyDeviceSet.Previous");
    setTranslatedText(ui->CopyDeviceSettingsOKBtn, "RemoteOptionMenu.1");
    setTranslatedText(ui->CopyDeviceSettingsCancelBtn, "Common.cancel");
    setTranslatedText(ui->CopyDeviceSettingsCancelBtn_2, "Common.cancel");
    setTranslatedText(ui->CopyDeviceSettingsOverwriteBtn, "PenPresDialog.OverWrite");
    ui->TipstextEdit->setAlignment(Qt::AlignCenter);
    ui->listView->setModel(m_pModel);
    ui->stackedWidget->setCurrentIndex(0);
}

CopyDeviceSettings::~CopyDeviceSettings()
{
    delete ui;
}

void CopyDeviceSettings::EmumRemote(QString currentName)
{
    m_strCurrentName = currentName;
    m_pModel->clear();
    m_listRemoteName.clear();
    m_strSelectName.clear();
    for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
        const CTablet *device = CGlobalData::TabletArray[slot];
        if (!device || !device->m_pDevicesXMLData)
            continue;
        for (const RemoteDataPtr &remote : device->m_pDevicesXMLData->RemoteDataList) {
            if (!remote)
                continue;
            const QString name = assignment::readField(remote->name, sizeof remote->name);
            // Names are the identity here: two devices that hold a remote of the same name give
            // one row.
            if (name == currentName || m_listRemoteName.contains(name))
                continue;
            m_listRemoteName << name;
            m_pModel->appendRow(new QStandardItem(name));
        }
    }
    ui->listView->setModel(m_pModel);
    // Stays off when no other remote was found, so the question cannot be reached without a picked
    // name.
    ui->CopyDeviceSettingsOKBtn->setEnabled(false);
    if (m_pModel->rowCount() > 0) {
        const QModelIndex first = m_pModel->index(0, 0);
        ui->listView->setCurrentIndex(first);
        // setCurrentIndex does not emit clicked, so the slot is called directly to store the name
        // and enable OK.
        on_listView_clicked(first);
    }
}

void CopyDeviceSettings::on_listView_clicked(const QModelIndex &index)
{
    if (index.row() < 0 || index.row() >= m_listRemoteName.size())
        return;
    m_strSelectName = m_listRemoteName.at(index.row());
    ui->CopyDeviceSettingsOKBtn->setEnabled(true);
}

void CopyDeviceSettings::on_CopyDeviceSettingsOKBtn_clicked()
{
    QString text = languageText(QStringLiteral("CopyDeviceSet.Tips"));
    // Without a translated template the question is put together in English; otherwise the markers
    // ###1 and ###2 take the current and the picked name.
    if (text.isEmpty()) {
        text = QStringLiteral("Are you sure you want to replace \"") + m_strCurrentName + QStringLiteral("\" with \"") +
               m_strSelectName + QStringLiteral("\" settings?\n\nThis will overwrite previously saved settings.");
    } else {
        text.replace(QStringLiteral("###1"), m_strCurrentName);
        text.replace(QStringLiteral("###2"), m_strSelectName);
    }
    ui->TipstextEdit->setPlainText(text);
    ui->TipstextEdit->setAlignment(Qt::AlignCenter);
    ui->stackedWidget->setCurrentIndex(1);
}

void CopyDeviceSettings::on_CopyDeviceSettingsCancelBtn_2_clicked()
{
    // Back to the list with the picked name unchanged, so OK can be pressed again at once.
    ui->stackedWidget->setCurrentIndex(0);
}

void CopyDeviceSettings::on_stackedWidget_currentChanged(int index)
{
    if (index == 1) {
        // The question needs less height than the list. In both sizes the inner widget is 20
        // smaller than the dialog each way (502 - 482, 360 - 340, 468 - 448), so the two must be
        // changed together.
        resize(502, 360);
        ui->CopyDeviceSettings2->resize(482, 340);
    } else if (index == 0) {
        resize(502, 468);
        ui->CopyDeviceSettings2->resize(482, 448);
    }
}

} // namespace quill
