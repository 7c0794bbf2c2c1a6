#pragma once
// Picks another known remote whose settings should replace this remote's,
// and asks once more before the owner copies them. Copies nothing itself.

#include "agent/widgets/PentabletDialog.h"

#include <QStringList>

class QModelIndex;
class QStandardItemModel;

namespace Ui { class CopyDeviceSettings; }

namespace quill {

class CopyDeviceSettings : public PentabletDialog
{
    Q_OBJECT
public:
    explicit CopyDeviceSettings(QWidget *owner);
    ~CopyDeviceSettings() override;

    // Lists the names of the remotes the devices in slots 0..4 hold, each
    // once and never `currentName`; the first is picked.
    void EmumRemote(QString currentName);
    QStringList listedNames() const { return m_listRemoteName; }
    Ui::CopyDeviceSettings *form() const { return ui; }

    QString m_strSelectName;

private slots:
    void on_listView_clicked(const QModelIndex &index);
    void on_CopyDeviceSettingsOKBtn_clicked();
    void on_CopyDeviceSettingsCancelBtn_clicked() { reject(); }
    void on_CopyDeviceSettingsCancelBtn_2_clicked();
    void on_CopyDeviceSettingsOverwriteBtn_clicked() { accept(); }
    void on_stackedWidget_currentChanged(int index);

private:
    Ui::CopyDeviceSettings *ui;
    QString m_strCurrentName;
    QStandardItemModel *m_pModel;
    QStringList m_listRemoteName;
};

} // namespace quill
