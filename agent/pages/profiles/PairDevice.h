#pragma once
// The dialog that pairs pen tablets and remotes with the dongle's two slots:
// page 0 shows what each slot holds, page 1 lists the cable-connected
// devices that can go into the chosen slot. The reports go to the devices
// through their device objects.

#include "agent/pages/profiles/PairingTexts.h"
#include "agent/widgets/PentabletDialog.h"

#include <QList>
#include <QModelIndex>
#include <QString>

class QStandardItemModel;

namespace Ui {
class PairDevice;
}

namespace quill {

class NumberCombox;

class PairDevice : public PentabletDialog
{
    Q_OBJECT
public:
    explicit PairDevice(QWidget *parent);
    ~PairDevice() override;

    Ui::PairDevice *form() const { return ui; }
    // What a slot box shows: its type name and its address (empty when free).
    static QString shownName(const NumberCombox *box);
    static QString shownAddress(const NumberCombox *box);
    int currentSlot() const { return m_iCurrentSlot; }
    int dongleIndex() const { return m_iDongleIndex; }
    bool dongleFound() const { return m_bFindDongle; }
    QStringList rowTexts() const;

public slots:
    void on_stackedWidget_currentChanged(int index);
    void on_PairDeviceBackBtn_clicked();
    void OnNumberComboxClick(int slot);
    void showClick(QModelIndex index);
    void on_PairDeviceRefreshBtn_clicked();
    void onRemovePairDevice();
    void onReplacePairDevice();
    void onDongleConnect(bool connected, int index);

private slots:
    void on_PairDeviceCloseBtn_clicked();

private:
    void InitLanguageUI();
    bool Init();
    void EmumUsbDevice();
    NumberCombox *slotBox(int slot) const;
    // Runs a question or notice of this dialog modally, centred over it,
    // with this dialog shrunk away meanwhile; true when it was accepted.
    bool runOver(PentabletDialog &dialog, const QPoint &offsetFromThis = QPoint(-1, -1));
    // The dongle and the chosen device are still where the lists saw them;
    // otherwise it says so in the log and shows the slots afresh.
    bool stillValid(const pairing::Row *row);

    Ui::PairDevice *ui;
    QStandardItemModel *m_pDeviceModel = nullptr;
    QString m_strSlotDeviceName;
    bool m_bFindDongle = false;
    int m_iCurrentSlot = 1;
    int m_iDongleIndex = -1;
    bool m_bListClickConnected = false;
    QString m_strTabletTypeName;
    QString m_strRemoteTypeName;
    // For each list row: the device's slot in CGlobalData::TabletArray and
    // the address listed.
    QList<pairing::Row> m_vecRowDeviceIndex;
};

} // namespace quill
